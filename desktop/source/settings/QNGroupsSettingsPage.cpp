/*
 * Lists the catalogue's groups by name and lets the user add, rename and delete them. Changes go
 * to ImageManager during the button's handler and do not wait for the sheet's OK. The list items
 * hold bare Group pointers, so an item has to go before its group is deleted. The handlers run
 * inside Guarded, which reports a failure and refills the list from the manager. UpdateButtons
 * follows the selection and the write hold, and the handlers still ask RefuseIfHeld before they
 * change anything.
 */
#include "settings/QNGroupsSettingsPage.h"

#include "model/records/Group.h"
#include "core/ImageManager.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "settings/QNGroupDialog.h"
#include "system/QNPrompt.h"
#include "commands/QNWriteHold.h"
#include "tray/QNRefreshablePanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <exception>

namespace {

// One runner for all instances, empty until SetDialogRunner installs one; RunDialog then calls it
// in place of exec().
QNGroupsSettingsPage::DialogRunner& Runner()
{
    static QNGroupsSettingsPage::DialogRunner runner;
    return runner;
}

QVariant Data(Group* group) { return QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(group)); }

QPushButton* NewButton(const QString& text, int id, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    ControlId::Set(button, id);
    button->setAutoDefault(false);
    return button;
}

} // namespace

QNGroupsSettingsPage::DialogRunner QNGroupsSettingsPage::SetDialogRunner(DialogRunner runner)
{
    DialogRunner previous = std::move(Runner());
    // Must follow the move above, which leaves the stored function in an unspecified state.
    Runner() = std::move(runner);
    return previous;
}

// An installed runner receives the built but unopened dialog, and its return value stands for
// acceptance.
bool QNGroupsSettingsPage::RunDialog(QNGroupDialog& dialog)
{
    if (Runner())
        return Runner()(dialog);
    return dialog.exec() == QDialog::Accepted;
}

QNGroupsSettingsPage::QNGroupsSettingsPage()
    : QNPropertyPage(LabelText(XercesLabelFile::Instance().GetLabel("UISettingsGroupsCaption")))
{
}

QNGroupsSettingsPage::~QNGroupsSettingsPage() = default;

// An item without data yields 0 and so a null group, which the edit and delete handlers check for.
Group* QNGroupsSettingsPage::GroupOf(const QVariant& data)
{
    return reinterpret_cast<Group*>(data.value<quintptr>());
}

void QNGroupsSettingsPage::OnInitDialog()
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    auto* layout = new QGridLayout(this);
    auto* label = new QLabel(LabelText(labels.GetLabel("UISettingsGroupsLabel")), this);
    ControlId::Set(label, LabelId);
    m_list = new QListWidget(this);
    ControlId::Set(m_list, ListId);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* add = NewButton(LabelText(labels.GetLabel("UISettingsGroupsAdd")), AddId, this);
    auto* edit = NewButton(LabelText(labels.GetLabel("UISettingsGroupsEdit")), EditId, this);
    auto* remove = NewButton(LabelText(labels.GetLabel("UISettingsGroupsDelete")), DeleteId, this);

    layout->addWidget(label, 0, 0, 1, 2);
    // The list spans rows 1 to 4 beside the three buttons; row 4 has no button and takes the spare
    // height, so the buttons stay at the top.
    layout->addWidget(m_list, 1, 0, 4, 1);
    layout->addWidget(add, 1, 1);
    layout->addWidget(edit, 2, 1);
    layout->addWidget(remove, 3, 1);
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(0, 1);

    connect(add, &QPushButton::clicked, this, [this] { OnAddGroup(); });
    connect(edit, &QPushButton::clicked, this, [this] { OnEditGroup(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDeleteGroup(); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // With the page as context object, the connection ends when the page is destroyed, although
    // the hold is a shared instance.
    connect(&QNWriteHold::Instance(), &QNWriteHold::Changed, this, [this] { UpdateButtons(); });

    // A failure to read the groups is reported and leaves the page usable, if need be with an
    // empty list.
    Guarded([this] { FillList(); });
    UpdateButtons();
}

void QNGroupsSettingsPage::UpdateButtons()
{
    // Edit and Delete need a chosen row; nothing that writes while the catalogue refuses writes.
    const bool writable = !QNWriteHold::IsHeld();
    const bool chosen = m_list && !m_list->selectedItems().isEmpty();
    // The buttons are found by control id because the page keeps no pointers to them; each lookup
    // is checked, so a missing button is simply skipped.
    if (auto* add = ControlId::Find<QPushButton>(this, AddId))
        add->setEnabled(writable);
    if (auto* edit = ControlId::Find<QPushButton>(this, EditId))
        edit->setEnabled(writable && chosen);
    if (auto* remove = ControlId::Find<QPushButton>(this, DeleteId))
        remove->setEnabled(writable && chosen);
}

void QNGroupsSettingsPage::FillList()
{
    m_list->clear();
    for (Group* group : ImageManager::Instance().GetGroups())
        AddEntry(group);
    // Clears the current row too, so that no group is preselected and Edit and Delete start
    // disabled.
    ClearSelection();
}

void QNGroupsSettingsPage::AddEntry(Group* group)
{
    const QString text = QString::fromStdString(group->GetName());
    // Sorted by text, ignoring case: a new entry goes before the first that sorts after it.
    int at = 0;
    // Equal names count as sorting before the new one. With "Birds" and "cats" listed, "Cats"
    // passes both (the second comparison gives 0) and is inserted at 2, the end.
    while (at < m_list->count() && QString::compare(text, m_list->item(at)->text(), Qt::CaseInsensitive) >= 0)
        ++at;
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, Data(group));
    m_list->insertItem(at, item);
}

void QNGroupsSettingsPage::ClearSelection()
{
    m_list->clearSelection();
    m_list->setCurrentRow(-1);
}

// Runs the operation and turns any exception into a prompt, since none may escape into Qt's event
// handling. An early return inside the operation counts as success and leaves the list alone.
template <class F>
void QNGroupsSettingsPage::Guarded(F&& operation)
{
    bool failed = true;
    try {
        operation();
        failed = false;
    } catch (const QN::QNException& e) {
        QNPrompt::ReportException(this, e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(this, e.what());
    } catch (...) {
        QNPrompt::ReportUnexpected(this);
    }
    if (!failed)
        return;
    // Show what the catalogue holds after the failure.
    try {
        // Needed because an operation may fail halfway: OnDeleteGroup removes the entry before the
        // manager deletes the group, and this brings back a group that is still there. If reading
        // fails as well, an empty list is shown rather than entries that may be stale.
        FillList();
    } catch (...) {
        m_list->clear();
    }
}

void QNGroupsSettingsPage::OnAddGroup()
{
    if (!m_list)
        return;
    Guarded([this] {
        if (QNWriteHold::RefuseIfHeld(this))
            return;
        // Created outside the loop so that the typed name survives a refused save.
        QNGroupDialog dialog(this);
        // A group the catalogue refuses is reported and the dialog comes again with the name
        // typed; only Cancel ends without a group.
        ImageManager& manager = ImageManager::Instance();
        Group* group = nullptr;
        while (!group) {
            if (!RunDialog(dialog))
                return;
            group = manager.NewGroup();
            group->SetName(dialog.Name().toStdString());
            try {
                manager.SaveGroupIfDirty(group);
            } catch (const QN::QNException& e) {
                // A group that did not reach the catalogue leaves the manager's list again.
                if (!group->IsStored()) {
                    // A failure of this clean-up is swallowed so that the user sees the original
                    // error, reported below.
                    try {
                        manager.DeleteGroup(group);
                    } catch (...) {
                    }
                }
                // Keeps the loop going; the dialog is shown again after the report.
                group = nullptr;
                QNPrompt::ReportException(this, e);
            }
        }
        AddEntry(group);
        ClearSelection();
        RefreshAllPanels();
    });
}

void QNGroupsSettingsPage::OnEditGroup()
{
    if (!m_list)
        return;
    Guarded([this] {
        const QList<QListWidgetItem*> selected = m_list->selectedItems();
        Group* group = selected.isEmpty() ? nullptr : GroupOf(selected.front()->data(Qt::UserRole));
        if (!group)
            return;
        QListWidgetItem* item = selected.front();
        if (QNWriteHold::RefuseIfHeld(this))
            return;
        QNGroupDialog dialog(group, this);
        // The catalogue keeps the old name when it refuses the new one; so does the group, and
        // the dialog comes again with what was typed.
        for (;;) {
            if (!RunDialog(dialog))
                return;
            // Read afresh on each pass, but still the original name, because the handler below
            // restores it. The dialog's check for an unchanged name depends on that too.
            const std::string oldName = group->GetName();
            group->SetName(dialog.Name().toStdString());
            try {
                ImageManager::Instance().SaveGroupIfDirty(group);
                break;
            } catch (const QN::QNException& e) {
                group->SetName(oldName);
                QNPrompt::ReportException(this, e);
            }
        }
        // Deleting a QListWidgetItem also takes it out of its list. AddEntry then inserts a new
        // one, since the new name may sort elsewhere: "Birds" renamed to "Trees" moves down past
        // "Cats".
        delete item;
        AddEntry(group);
        ClearSelection();
        RefreshAllPanels();
    });
}

void QNGroupsSettingsPage::OnDeleteGroup()
{
    if (!m_list)
        return;
    Guarded([this] {
        const QList<QListWidgetItem*> selected = m_list->selectedItems();
        if (selected.isEmpty())
            return;
        QListWidgetItem* item = selected.front();
        Group* group = GroupOf(item->data(Qt::UserRole));
        if (!group || QNWriteHold::RefuseIfHeld(this))
            return;
        // A group that pictures use is deleted only once the user agreed, told how many.
        unsigned used = 0;
        for (const auto& [each, count] : ImageManager::Instance().GetGroupsWithImageCounts())
            if (each == group)
                used = count;
        if (used > 0) {
            XercesLabelFile& labels = XercesLabelFile::Instance();
            const QString name = QString::fromStdString(group->GetName());
            const QString text =
                used == 1 ? LabelFormatter::Format(LabelText(labels.GetLabel("UISettingsGroupsConfirmDeleteOne")), {name})
                          : LabelFormatter::Format(LabelText(labels.GetLabel("UISettingsGroupsConfirmDelete")),
                                                   {name, QString::number(used)});
            // Keeping the group is the answer of Enter.
            if (QNPrompt::Show({this, QMessageBox::Warning, {}, text, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No}) != QMessageBox::Yes)
                return;
        }
        // The entry goes first: the group object is gone once the manager deleted it.
        delete item;
        ImageManager::Instance().DeleteGroup(group);
        ClearSelection();
        RefreshAllPanels();
    });
}
