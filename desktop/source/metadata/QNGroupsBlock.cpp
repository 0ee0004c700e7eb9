#include "metadata/QNGroupsBlock.h"

#include "model/records/Group.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "core/SelectionLinks.h"
#include "core/TimeSlice.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "settings/QNGroupDialog.h"
#include "commands/QNWriteHold.h"
#include "system/QNPrompt.h"
#include "controls/QNProgressWnd.h"
#include "system/QNFreedMemory.h"
#include "metadata/QNBlockModalScope.h"
#include "text/TextConversion.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <unordered_map>

using QN::Group;
using QN::ImageManager;
using QN::XercesLabelFile;

namespace {

QNGroupsBlock::DialogRunner& DialogRunnerSlot()
{
    static QNGroupsBlock::DialogRunner runner;
    return runner;
}

bool RunDialog(QNGroupDialog& dialog)
{
    if (DialogRunnerSlot())
        return DialogRunnerSlot()(dialog);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

QNGroupsBlock::QNGroupsBlock(QWidget* parent)
    : QNMetadataBlock(200, LabelText(XercesLabelFile::Instance().GetLabel("UIBlockCaptionGroups")),
                      true, parent)
{
}

QNGroupsBlock::~QNGroupsBlock() = default;

QNGroupsBlock::DialogRunner QNGroupsBlock::SetDialogRunner(DialogRunner runner)
{
    DialogRunner previous = std::move(DialogRunnerSlot());
    DialogRunnerSlot() = std::move(runner);
    return previous;
}

bool QNGroupsBlock::IsUnchanged()
{
    return std::none_of(m_entries.begin(), m_entries.end(),
                        [](const GroupEntry& e) { return e.changed; });
}

int QNGroupsBlock::CreateFields(int top)
{
    FreeEntries();
    CreateButtons(false);
    m_addButton = new QPushButton(LabelText(XercesLabelFile::Instance().GetLabel("UIBlockAdd")), Window());
    ControlId::Set(m_addButton, AddButtonId);
    m_addButton->setFont(DefaultFont());
    m_addButton->setGeometry(QRect(QPoint(170, 6), ButtonSize(m_addButton)));
    m_addButton->setToolTip(OnToolTipText(m_addButton));
    m_addButton->show();
    connect(m_addButton, &QPushButton::clicked, this, [this] { OnAddGroup(); });
    m_rowsTop = top;
    const int bottom = CreateGroupCheckboxes(top);
    LoadMembership();
    return bottom + 10;
}

QNGroupsBlock::GroupEntry QNGroupsBlock::MakeEntry(Group* group, int index)
{
    GroupEntry entry;
    entry.group = group;
    const int rowTop = m_rowsTop + RowStep() * index;
    const int id = FirstGroupId + index;
    const QString name = ToWideString(group ? group->GetName() : std::string());
    entry.checkBox = new QCheckBox(name, Window());
    ControlId::Set(entry.checkBox, id);
    entry.checkBox->setFont(DefaultFont());
    // As wide as the name and the box in front of it need, right of the conflict icon.
    entry.checkBox->setGeometry(25, rowTop, entry.checkBox->sizeHint().width(), RowStep());
    entry.checkBox->setEnabled(IsEditable());
    entry.checkBox->show();
    connect(entry.checkBox, &QCheckBox::clicked, this, [this, id] { OnGroupClicked(id); });
    entry.conflictIcon = MakeConflictIconStatic(QRect(8, rowTop + (RowStep() - 16) / 2, 16, 16));
    SetConflictIcon(id, entry.conflictIcon);
    return entry;
}

int QNGroupsBlock::CreateGroupCheckboxes(int top)
{
    std::vector<Group*> groups;
    try {
        groups = ImageManager::Instance().GetGroups();
    } catch (const QN::QNException& e) {
        // The window is being made: a refresh must wait until the box has closed.
        QNBlockModalScope scope;
        QNPrompt::ReportException(Window(), e);
    }
    for (Group* group : groups)
        m_entries.push_back(MakeEntry(group, static_cast<int>(m_entries.size())));
    return top + RowStep() * static_cast<int>(m_entries.size());
}

void QNGroupsBlock::LoadMembership()
{
    const std::vector<Image*>& images = GetImages();
    for (GroupEntry& entry : m_entries) {
        entry.changed = false;
        entry.held = false;
    }
    if (images.empty()) {
        m_load.Cancel();
        return;
    }
    if (!QNSelectionLinkLoad::OnWorker(images.size())) {
        m_load.Cancel();
        // One read of the link rows for the whole selection, however many pictures it holds.
        std::unordered_map<long, std::size_t> members;
        try {
            members = SelectionLinks::CountLinks(SelectionLinks::Kind::Group, images);
        } catch (const QN::QNException& e) {
            QNBlockModalScope scope;
            QNPrompt::ReportException(Window(), e);
        }
        ShowMembership(members, images.size());
        return;
    }
    // The boxes show what they showed last until the worker has counted.
    const std::unordered_map<long, std::size_t> last = m_shownMembers;
    ShowMembership(last, m_shownPictures);
    StartCount();
}

void QNGroupsBlock::StartCount()
{
    // The worker and its answer hold the block's own lists, not copies of them.
    SharedIds ids = GetSharedImageIds();
    SharedImages shown = GetSharedImages();
    m_load.Start([this, ids = std::move(ids), shown](const std::atomic<bool>* stop) -> QNSelectionLinkLoad::Answer {
        try {
            std::unordered_map<long, std::size_t> members =
                SelectionLinks::CountLinks(SelectionLinks::Kind::Group, *ids, stop);
            return [this, members = std::move(members), shown] {
                // Pictures set without a new count (the block is not shown): not their answer.
                if (ShowsImages(shown))
                    ShowMembership(members, shown->size());
            };
        } catch (const QN::QNException& e) {
            if (*stop)
                return {};
            return [this, e] {
                QNBlockModalScope scope;
                QNPrompt::ReportException(Window(), e);
            };
        }
    });
}

void QNGroupsBlock::ShowMembership(const std::unordered_map<long, std::size_t>& members, std::size_t pictures)
{
    m_shownMembers = members;
    m_shownPictures = pictures;
    const QString mixedText = LabelText(XercesLabelFile::Instance().GetLabel("MetadataOptionValueNotSet"));
    for (size_t i = 0; i < m_entries.size(); ++i) {
        GroupEntry& entry = m_entries[i];
        if (entry.changed || entry.held) {
            // The user's tick stands.
            entry.held = false;
            continue;
        }
        const auto found = entry.group ? members.find(entry.group->GetGroupId()) : members.end();
        const std::size_t have = found != members.end() ? found->second : 0;
        entry.someHave = have > 0;
        entry.someLack = have < pictures;
        if (!entry.checkBox)
            continue;
        entry.checkBox->setChecked(entry.someHave && !entry.someLack);
        const bool mixed = pictures > 1 && entry.someHave && entry.someLack;
        if (entry.conflictIcon)
            entry.conflictIcon->setVisible(mixed);
        if (mixed)
            AddConflictTool(IdOf(entry.checkBox), mixedText);
        else
            RemoveTool(IdOf(entry.checkBox));
        if (pictures == 1) {
            entry.someHave = false;
            entry.someLack = false;
        }
    }
}

void QNGroupsBlock::OnGroupClicked(int id)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const GroupEntry& e) {
        return e.checkBox && IdOf(e.checkBox) == id;
    });
    if (it == m_entries.end())
        return;
    it->changed = true;
    it->held = m_load.Loading();
    if (it->conflictIcon)
        it->conflictIcon->hide();
    RemoveTool(id);
    EnableButtons(true);
    PostToParent(QNBlockEvent::BlockChanged);
}

namespace {

std::size_t g_saveSlice = QNGroupsBlock::NoSaveSliceLimit;

} // namespace

std::size_t QNGroupsBlock::SetSaveSlice(std::size_t pictures)
{
    const std::size_t previous = g_saveSlice;
    g_saveSlice = std::max<std::size_t>(1, pictures);
    return previous;
}

bool QNGroupsBlock::SaveMembership()
{
    int failures = 0;
    QString detail;
    // The selection as it is now: a refresh while the progress window pumps waits for the scope.
    const SharedImages held = GetSharedImages();
    const std::vector<Image*>& images = held ? *held : GetImages();
    // A large selection is written in slices of about the same time, each in a transaction of
    // its own, with the window alive between them behind a progress window that cannot be
    // closed half-way. The size of a slice follows what the last one cost.
    TimeSlice slice(FirstSaveBatch, g_saveSlice);
    // A count that still runs reads the catalogue as it was before the save, and none of the log
    // written after its read began can be folded until it ends: every slice would lengthen the
    // log. Its answer would be out of date anyway; it is stopped and counted again afterwards.
    const bool recount = m_load.Loading();
    if (recount)
        m_load.Cancel();
    for (GroupEntry& entry : m_entries) {
        if (!entry.changed || !entry.checkBox)
            continue;
        const bool ticked = entry.checkBox->isChecked();
        std::optional<QNBlockModalScope> scope;
        std::unique_ptr<QNProgressWnd> progress;
        std::size_t from = 0;
        do {
            const std::size_t count = slice.Next(images.size() - from);
            const auto begin = images.begin() + static_cast<std::ptrdiff_t>(from);
            slice.Start();
            SaveSlicePart(entry, ticked, std::vector<Image*>(begin, begin + static_cast<std::ptrdiff_t>(count)),
                          failures, detail);
            slice.Took(count);
            from += count;
            if (from >= images.size())
                break;
            if (!progress) {
                scope.emplace(this);
                progress = std::make_unique<QNProgressWnd>(Window());
                progress->SetCloseCancels(false);
                progress->BeginModal();
                progress->SetRange(0, static_cast<int>(images.size()));
                try {
                    progress->SetText(LabelText(XercesLabelFile::Instance().GetLabel("UIProgressSavingGroups")));
                } catch (const QN::QNException&) {
                    progress->SetText(QStringLiteral("Saving the groups of the selected pictures..."));
                }
            }
            progress->SetPos(static_cast<int>(from));
            progress->PumpMessages();
            if (scope->Gone())
                return false;
        } while (from < images.size());
        if (progress)
            QNFreedMemory::ReleaseSoonAfter(images.size());
        if (entry.conflictIcon)
            entry.conflictIcon->hide();
        entry.changed = false;
        // Until the new count has come, the box shows what was saved.
        entry.held = recount;
    }
    if (failures == 0) {
        if (recount)
            StartCount();
        return true;
    }
    QString text = LabelFormatter::Format(
        LabelText(XercesLabelFile::Instance().GetLabel("UIBlockGroupLinkFailed")), {QString::number(failures)});
    if (!detail.isEmpty())
        text += QStringLiteral("\n\n") + detail;
    {
        QNBlockModalScope scope(this);
        QNPrompt::Error(Window(), text);
        if (scope.Gone())
            return false;
    }
    // The boxes show what the pictures hold now, not what was asked for.
    LoadMembership();
    return false;
}

void QNGroupsBlock::SaveSlicePart(const GroupEntry& entry, bool ticked, const std::vector<Image*>& images,
                                  int& failures, QString& detail)
{
    try {
        // These pictures at once, in one transaction.
        failures += static_cast<int>(SelectionLinks::SetGroup(entry.group, images, ticked));
    } catch (const QN::QNException&) {
        // Nothing of them was written: picture by picture, so that what can be written is and
        // the refusals are counted.
        SaveOneByOne(entry, ticked, images, failures, detail);
    }
}

void QNGroupsBlock::SaveOneByOne(const GroupEntry& entry, bool ticked, const std::vector<Image*>& images,
                                 int& failures, QString& detail)
{
    for (Image* image : images) {
        if (!image)
            continue;
        try {
            // The link as the catalogue holds it decides what is written.
            const bool linked = image->IsInGroup(entry.group);
            bool ok = true;
            if (ticked && !linked)
                ok = image->AddGroup(entry.group);
            else if (!ticked && linked)
                ok = image->RemoveGroup(entry.group);
            if (!ok)
                ++failures;
        } catch (const QN::QNException& e) {
            ++failures;
            if (detail.isEmpty())
                detail = ToWideString(e.GetMessage());
        }
    }
}

void QNGroupsBlock::OnSaveButton()
{
    // A failure is told in a box: the block may be gone when it closes.
    const QPointer<QObject> self(this);
    SaveMembership();
    if (!self)
        return;
    EnableButtons(false);
    PostToParent(QNBlockEvent::BlockSaved);
}

void QNGroupsBlock::SaveChanges()
{
    const QPointer<QObject> self(this);
    SaveMembership();
    if (!self)
        return;
    EnableButtons(false);
}

void QNGroupsBlock::OnRevertButton() { RevertChanges(); }

void QNGroupsBlock::RevertChanges()
{
    LoadMembership();
    EnableButtons(false);
    PostToParent(QNBlockEvent::BlockReverted);
}

void QNGroupsBlock::ApplyEditable()
{
    const bool editable = IsEditable();
    ShowButtons(editable);
    for (GroupEntry& entry : m_entries) {
        if (entry.checkBox)
            entry.checkBox->setEnabled(editable);
    }
    if (m_addButton)
        m_addButton->setVisible(editable);
}

void QNGroupsBlock::OnAddGroup()
{
    if (!HasWindow())
        return;
    {
        QNBlockModalScope scope(this);
        if (QNWriteHold::RefuseIfHeld(Window()) || scope.Gone())
            return;
    }
    // A group the catalogue refuses is reported and the dialog comes again with the name typed.
    QString typed;
    Group* group = nullptr;
    while (!group) {
        QString name;
        {
            // The dialog runs a loop of its own; a refresh waits until it has closed.
            QNBlockModalScope scope(this);
            QNGroupDialog dialog(Window());
            if (!typed.isEmpty())
                dialog.NameEdit()->setText(typed);
            if (!RunDialog(dialog) || scope.Gone())
                return;
            name = dialog.Name();
        }
        ImageManager* manager = nullptr;
        try {
            manager = &ImageManager::Instance();
            group = manager->NewGroup();
            group->SetName(ToUtf8String(name));
            manager->SaveGroupIfDirty(group);
        } catch (const QN::QNException& e) {
            // No group that the catalogue does not hold stays in the lists.
            if (manager && group) {
                try {
                    manager->DeleteGroup(group);
                } catch (const QN::QNException&) {
                }
            }
            group = nullptr;
            typed = name;
            QNBlockModalScope scope(this);
            QNPrompt::ReportException(Window(), e);
            if (scope.Gone())
                return;
        }
    }
    m_entries.push_back(MakeEntry(group, static_cast<int>(m_entries.size())));
    SetFullHeight(GetFullHeight() + RowStep());
    ApplyEditable();
    SendToParent(QNBlockEvent::BlocksRelayout);
}

void QNGroupsBlock::OnSize(int cx, int)
{
    SetWidth(cx);
    PlaceButtons();
    PlaceHeaderButton(m_addButton);
    for (const GroupEntry& entry : m_entries)
        if (entry.checkBox)
            RequireWidth(entry.checkBox->geometry().right() + 1 + RightMargin);
}

QString QNGroupsBlock::OnToolTipText(QWidget* tool)
{
    if (tool && tool == m_addButton)
        return LabelText(XercesLabelFile::Instance().GetLabel("UIToolTipGroupsAdd"));
    return QNMetadataBlock::OnToolTipText(tool);
}

void QNGroupsBlock::FreeEntries()
{
    m_load.Cancel();
    for (GroupEntry& entry : m_entries) {
        delete entry.checkBox;
        delete entry.conflictIcon;
    }
    m_entries.clear();
    m_addButton = nullptr;
}

void QNGroupsBlock::OnDestroy()
{
    QNMetadataBlock::OnDestroy();
    FreeEntries();
}
