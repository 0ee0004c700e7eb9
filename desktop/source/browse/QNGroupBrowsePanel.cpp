#include "browse/QNGroupBrowsePanel.h"

#include "model/records/Group.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "core/SelectionLinks.h"
#include "core/TimeSlice.h"
#include "database/Database.h"
#include "database/GroupEntity.h"
#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "model/search/SearchTerm.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "files/ImageFileHelpers.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "browse/QNBrowseSearch.h"
#include "tray/QNImageTray.h"
#include "system/QNPrompt.h"
#include "controls/QNProgressWnd.h"
#include "system/QNFreedMemory.h"
#include "commands/QNWriteHold.h"

#include <QListWidget>
#include <QMetaObject>
#include <QPointer>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <unordered_map>

namespace {

QNGroupBrowsePanel::SelectionSource& Source()
{
    static QNGroupBrowsePanel::SelectionSource source;
    return source;
}

// The counts per group id the list showed last (empty before the first count): shown again
// while the worker counts anew.
std::unordered_map<long, unsigned>& LastCounts()
{
    static std::unordered_map<long, unsigned> counts;
    return counts;
}
bool g_countsKnown = false;

// The pictures of a tick's slice at most (tests lower it).
std::size_t g_tickSlice = QNGroupBrowsePanel::NoTickSliceLimit;
// A sliced tick runs, and what waits for its end.
bool g_tickRunning = false;
std::vector<std::pair<QPointer<QObject>, std::function<void()>>>& AfterTick()
{
    static std::vector<std::pair<QPointer<QObject>, std::function<void()>>> actions;
    return actions;
}

// Name order as the list shows it: case ignored first, then exact.
bool SortsBefore(const QString& a, const QString& b)
{
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

} // namespace

QNGroupBrowsePanel::QNGroupBrowsePanel(QWidget* parent) : QWidget(parent)
{
    RegisterPanel(this);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    XercesLabelFile& labels = XercesLabelFile::Instance();
    const QFont font = QNAppFonts::AppDefaultFont();

    m_all = new QRadioButton(LabelText(labels.GetLabel("UIShowAllImages")), this);
    m_new = new QRadioButton(LabelText(labels.GetLabel("UIShowNewImages")), this);
    m_catalogued = new QRadioButton(LabelText(labels.GetLabel("UIShowCataloguedImages")), this);
    ControlId::Set(m_all, AllImagesId);
    ControlId::Set(m_new, NewImagesId);
    ControlId::Set(m_catalogued, CataloguedImagesId);
    m_all->setChecked(true);
    m_list = new QListWidget(this);
    ControlId::Set(m_list, ListId);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShadow(QFrame::Sunken);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (QWidget* w : {static_cast<QWidget*>(m_all), static_cast<QWidget*>(m_new),
                       static_cast<QWidget*>(m_catalogued), static_cast<QWidget*>(m_list)})
        w->setFont(font);
    Fill();

    for (QRadioButton* radio : {m_all, m_new, m_catalogued})
        connect(radio, &QRadioButton::clicked, this, [this] { RunGroupSearch(); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { RunGroupSearch(); });
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { OnItemChanged(item); });
    connect(&QNWriteHold::Instance(), &QNWriteHold::Changed, this, [this](bool) { FollowWriteHold(); });
}

void QNGroupBrowsePanel::FollowWriteHold()
{
    const QSignalBlocker block(m_list);
    const bool writable = TicksWritable();
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        item->setFlags(item->flags().setFlag(Qt::ItemIsUserCheckable, writable));
    }
}

bool QNGroupBrowsePanel::TicksWritable() { return !QNWriteHold::IsHeld() && !g_tickRunning; }

std::size_t QNGroupBrowsePanel::SetTickSlice(std::size_t pictures)
{
    const std::size_t previous = g_tickSlice;
    g_tickSlice = std::max<std::size_t>(1, pictures);
    return previous;
}

bool QNGroupBrowsePanel::IsTickRunning() { return g_tickRunning; }

void QNGroupBrowsePanel::WhenTickEnds(QObject* context, std::function<void()> action)
{
    if (!g_tickRunning) {
        QMetaObject::invokeMethod(context, std::move(action), Qt::QueuedConnection);
        return;
    }
    AfterTick().emplace_back(context, std::move(action));
}

void QNGroupBrowsePanel::EndTick(QNGroupBrowsePanel* panel)
{
    g_tickRunning = false;
    if (panel) {
        panel->FollowWriteHold();
        // What came meanwhile (a selection change, a refused tick, memberships read before
        // the tick's end): the list is rebuilt for the selection as it is now.
        if (panel->m_refreshAfterTick) {
            panel->m_refreshAfterTick = false;
            panel->RefreshSoon();
        }
    }
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
    waiting.swap(AfterTick());
    for (auto& [context, action] : waiting)
        if (context)
            QMetaObject::invokeMethod(context.data(), std::move(action), Qt::QueuedConnection);
}

void QNGroupBrowsePanel::RefreshSoon()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        m_refreshQueued = false;
        Refresh();
    }, Qt::QueuedConnection);
}

struct QNGroupBrowsePanel::CountRun {
    std::atomic<bool> stop{false};
};

QNGroupBrowsePanel::~QNGroupBrowsePanel()
{
    UnregisterPanel(this);
    if (m_run)
        m_run->stop = true;
    if (m_counter.joinable())
        m_counter.join();
}

QString QNGroupBrowsePanel::ItemText(const Group* group)
{
    const QString name = QString::fromStdString(group->GetName());
    if (!g_countsKnown)
        return name;
    const auto found = LastCounts().find(group->GetGroupId());
    // One pass: a "%1" in a group's name stays as it is.
    return QStringLiteral("%1 - %2").arg(name, QString::number(found != LastCounts().end() ? found->second : 0));
}

void QNGroupBrowsePanel::StartCounting()
{
    if (m_counter.joinable()) {
        // The counts of the one that runs may be from before the change: once more after it.
        m_countAgain = true;
        return;
    }
    m_countAgain = false;
    m_run = std::make_shared<CountRun>();
    std::shared_ptr<CountRun> run = m_run;
    QPointer<QNGroupBrowsePanel> panel(this);
    m_counter = std::thread([panel, run] {
        GroupCounts counts;
        bool counted = false;
        try {
            std::unique_ptr<GroupEntity> entity(Database::CreateGroupEntity());
            counts = entity->GetImageCountsPerGroup(&run->stop);
            counted = true;
        } catch (const QNException& e) {
            if (!run->stop)
                QN::DebugOutput("Group browse: pictures per group not counted: " + e.GetMessage());
        } catch (const std::exception& e) {
            QN::DebugOutput(std::string("Group browse: pictures per group not counted: ") + e.what());
        }
        if (run->stop)
            return;
        QMetaObject::invokeMethod(
            panel.data(), [panel, counts, counted] {
                if (panel)
                    panel->ShowCounts(counts, counted);
            },
            Qt::QueuedConnection);
    });
}

void QNGroupBrowsePanel::ShowCounts(const GroupCounts& counts, bool counted)
{
    if (m_counter.joinable())
        m_counter.join();
    if (counted) {
        std::unordered_map<long, unsigned>& last = LastCounts();
        last.clear();
        for (const auto& [id, count] : counts)
            last[id] = count;
        g_countsKnown = true;
        // Only the texts change: the order of the names, the ticks and the selection stay.
        const QSignalBlocker block(m_list);
        for (int row = 0; row < m_list->count(); ++row)
            if (const Group* group = ItemGroup(m_list->item(row)))
                m_list->item(row)->setText(ItemText(group));
    }
    if (m_countAgain) {
        StartCounting();
        return;
    }
    emit CountsShown();
}

void QNGroupBrowsePanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_refreshWhenShown) {
        m_refreshWhenShown = false;
        Refresh();
    }
}

QNGroupBrowsePanel::SelectionSource QNGroupBrowsePanel::SetSelectionSource(SelectionSource source)
{
    SelectionSource previous = std::move(Source());
    Source() = std::move(source);
    return previous;
}

std::vector<Image*> QNGroupBrowsePanel::SelectedImages()
{
    if (Source())
        return Source()();
    if (const QNImageTray* tray = QNImageTray::Instance())
        return tray->SelectedImages();
    return {};
}

int QNGroupBrowsePanel::GetTick(const QListWidgetItem* item)
{
    switch (item->checkState()) {
    case Qt::Checked: return Ticked;
    case Qt::PartiallyChecked: return Indeterminate;
    default: return Unticked;
    }
}

void QNGroupBrowsePanel::SetTick(QListWidgetItem* item, int tick)
{
    item->setCheckState(tick == Ticked ? Qt::Checked : tick == Indeterminate ? Qt::PartiallyChecked : Qt::Unchecked);
}

Group* QNGroupBrowsePanel::ItemGroup(const QListWidgetItem* item)
{
    return item ? reinterpret_cast<Group*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

void QNGroupBrowsePanel::InsertSorted(QListWidgetItem* item)
{
    int row = 0;
    while (row < m_list->count() && !SortsBefore(item->text(), m_list->item(row)->text()))
        ++row;
    m_list->insertItem(row, item);
}

namespace {

QListWidgetItem* MakeItem(const QString& text, const Group* group)
{
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, ItemPointerData(group));
    // A tick writes to the catalogue: none while its writes are held (FollowWriteHold).
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                   (QNGroupBrowsePanel::TicksWritable() ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
    item->setCheckState(Qt::Unchecked);
    return item;
}

} // namespace

void QNGroupBrowsePanel::Fill()
{
    const QSignalBlocker block(m_list);
    m_list->clear();
    InsertSorted(MakeItem(LabelText(XercesLabelFile::Instance().GetLabel("UIAllImagesGroup")), nullptr));
    try {
        for (Group* group : ImageManager::Instance().GetGroups())
            InsertSorted(MakeItem(QString::fromStdString(group->GetName()), group));
    } catch (const QNException& e) {
        QNBrowseSearch::ReportReadFailure(this, e);
    }
    m_list->setCurrentRow(-1);
    m_list->clearSelection();
}

void QNGroupBrowsePanel::Refresh()
{
    // Hidden (browsing by date): nothing of it shows, so nothing is read until it does.
    if (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        m_refreshWhenShown = true;
        return;
    }
    // The list and its items stay as they are while a sliced tick is written.
    if (g_tickRunning) {
        m_refreshAfterTick = true;
        return;
    }
    // Nothing of the rebuild may reach the tick handler: it would write group links.
    const QSignalBlocker block(m_list);
    QListWidgetItem* selected = m_list->selectedItems().isEmpty() ? nullptr : m_list->selectedItems().front();
    const bool hadSelection = selected != nullptr;
    const Group* remembered = ItemGroup(selected);

    // The ticks shown stay until a worker brings the new ones.
    std::unordered_map<const Group*, int> shownTicks;
    for (int row = 0; row < m_list->count(); ++row)
        if (const Group* group = ItemGroup(m_list->item(row)))
            shownTicks[group] = GetTick(m_list->item(row));
    m_list->clear();
    InsertSorted(MakeItem(LabelText(XercesLabelFile::Instance().GetLabel("UIAllImagesGroup")), nullptr));
    try {
        // The names now, with the counts shown last; the worker brings the new counts.
        for (Group* group : ImageManager::Instance().GetGroups()) {
            QListWidgetItem* item = MakeItem(ItemText(group), group);
            const auto shown = shownTicks.find(group);
            if (shown != shownTicks.end())
                SetTick(item, shown->second);
            InsertSorted(item);
        }
        StartCounting();
    } catch (const QNException& e) {
        QNBrowseSearch::ReportReadFailure(this, e);
    }

    m_list->setCurrentRow(-1);
    m_list->clearSelection();
    if (hadSelection)
        for (int row = 0; row < m_list->count(); ++row)
            if (ItemGroup(m_list->item(row)) == remembered) {
                m_list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
                break;
            }

    LoadTicks(SelectedImages());
}

void QNGroupBrowsePanel::LoadTicks(const std::vector<Image*>& images)
{
    const std::size_t pictures = static_cast<std::size_t>(
        std::count_if(images.begin(), images.end(), [](const Image* image) { return image; }));
    if (pictures == 0) {
        m_tickLoad.Cancel();
        ShowTicks({}, 0);
        return;
    }
    if (!QNSelectionLinkLoad::OnWorker(images.size())) {
        m_tickLoad.Cancel();
        try {
            // One read of the link rows for the whole selection.
            ShowTicks(SelectionLinks::CountLinks(SelectionLinks::Kind::Group, images), pictures);
        } catch (const QNException& e) {
            QNBrowseSearch::ReportReadFailure(this, e);
        }
        return;
    }
    std::vector<long> ids = SelectionLinks::IdsOf(images);
    QPointer<QNGroupBrowsePanel> panel(this);
    m_tickLoad.Start([panel, ids = std::move(ids), pictures](const std::atomic<bool>* stop) -> QNSelectionLinkLoad::Answer {
        try {
            std::unordered_map<long, std::size_t> members =
                SelectionLinks::CountLinks(SelectionLinks::Kind::Group, ids, stop);
            return [panel, members = std::move(members), pictures] {
                if (panel)
                    panel->ShowTicks(members, pictures);
            };
        } catch (const QNException& e) {
            if (*stop)
                return {};
            return [panel, e] {
                if (panel)
                    QNBrowseSearch::ReportReadFailure(panel, e);
            };
        }
    });
}

void QNGroupBrowsePanel::ShowTicks(const std::unordered_map<long, std::size_t>& members, std::size_t pictures)
{
    // Memberships read before a sliced tick's end: read again after it.
    if (g_tickRunning) {
        m_refreshAfterTick = true;
        return;
    }
    // Nothing of it may reach the tick handler: it would write group links.
    const QSignalBlocker block(m_list);
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        const Group* group = ItemGroup(item);
        if (!group)
            continue;
        const auto found = members.find(group->GetGroupId());
        const std::size_t have = found != members.end() ? found->second : 0;
        SetTick(item, pictures == 0 || have == 0 ? Unticked : have >= pictures ? Ticked : Indeterminate);
    }
}

Search QNGroupBrowsePanel::BuildSearch() const
{
    Search search;
    search.SetMatchAll(true);
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    if (!m_all->isChecked()) {
        FieldDefinition* category = definitions.CategoryByName("General");
        SearchTerm term;
        term.SetCategory(category);
        term.SetField(definitions.FieldOfCategoryByKey(category, "MetadataGeneralCataloguingComplete"));
        term.SetValueType("Boolean");
        term.SetCondition(SearchTerm::Is);
        term.SetBoolValue(m_catalogued->isChecked());
        search.AddTerm(term);
    }
    for (const QListWidgetItem* item : m_list->selectedItems()) {
        const Group* group = ItemGroup(item);
        if (!group)
            continue;
        FieldDefinition* category = definitions.CategoryByName("Group");
        SearchTerm term;
        term.SetCategory(category);
        term.SetField(definitions.FieldOfCategoryByKey(category, "MetadataGroupDummy"));
        term.SetValueType("Group");
        term.SetCondition(SearchTerm::BelongsTo);
        term.SetStringValue(group->GetName());
        search.AddTerm(term);
    }
    return search;
}

void QNGroupBrowsePanel::RunGroupSearch()
{
    try {
        QNBrowseSearch::ShowResult(BuildSearch(), this);
    } catch (const QNException& e) {
        QNPrompt::ReportException(this, e);
    }
}

void QNGroupBrowsePanel::ApplyTicks()
{
    const std::vector<Image*> images = SelectedImages();
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem* item = m_list->item(row);
        Group* group = ItemGroup(item);
        if (!group)
            continue;
        const int tick = GetTick(item);
        if (tick == Indeterminate)
            continue;
        // Every picture at once (all or nothing); only a picture outside the group is added,
        // so that no link is listed twice.
        SelectionLinks::SetGroup(group, images, tick == Ticked);
    }
}

bool QNGroupBrowsePanel::ApplyTick(const QListWidgetItem* item)
{
    Group* group = ItemGroup(item);
    if (!group)
        return false;
    const int tick = GetTick(item);
    if (tick == Indeterminate)
        return false;
    // The selection as it is now: a selection change while the progress window handles
    // events waits for the tick's end.
    const std::vector<Image*> images = SelectedImages();
    const bool linked = tick == Ticked;
    // A large selection is written in slices of about the same time, each in a transaction of
    // its own (all or nothing; only a picture outside the group is added, so that no link is
    // listed twice), with the window alive between them behind a progress window that cannot
    // be closed half-way. The size of a slice follows what the last one cost.
    TimeSlice slice(FirstTickBatch, g_tickSlice);
    const QPointer<QNGroupBrowsePanel> self(this);
    std::unique_ptr<QNProgressWnd> progress;
    struct Ending {
        QNGroupBrowsePanel* panel = nullptr;
        const QPointer<QNGroupBrowsePanel>& self;
        ~Ending()
        {
            if (panel)
                EndTick(self.data());
        }
    } ending{nullptr, self};
    std::size_t refused = 0;
    std::size_t from = 0;
    do {
        const std::size_t count = slice.Next(images.size() - from);
        const auto begin = images.begin() + static_cast<std::ptrdiff_t>(from);
        slice.Start();
        refused += SelectionLinks::SetGroup(group, std::vector<Image*>(begin, begin + static_cast<std::ptrdiff_t>(count)),
                                            linked);
        slice.Took(count);
        from += count;
        if (from >= images.size())
            break;
        if (!progress) {
            g_tickRunning = true;
            ending.panel = this;
            FollowWriteHold();
            progress = std::make_unique<QNProgressWnd>(window());
            progress->SetCloseCancels(false);
            progress->BeginModal();
            progress->SetRange(0, static_cast<int>(images.size()));
            try {
                progress->SetText(LabelText(XercesLabelFile::Instance().GetLabel("UIProgressSavingGroups")));
            } catch (const QNException&) {
                progress->SetText(QStringLiteral("Saving the groups of the selected pictures..."));
            }
        }
        progress->SetPos(static_cast<int>(from));
        progress->PumpMessages();
        if (!self)
            return false;
    } while (from < images.size());
    if (progress) {
        progress.reset();
        QNFreedMemory::ReleaseSoonAfter(images.size());
    }
    return refused == 0 && std::any_of(images.begin(), images.end(), [](const Image* image) { return image; });
}

void QNGroupBrowsePanel::OnItemChanged(QListWidgetItem* item)
{
    // A second tick while one is written is refused: the list shows the catalogue again once
    // the first has ended.
    if (g_tickRunning) {
        m_refreshAfterTick = true;
        return;
    }
    const QPointer<QNGroupBrowsePanel> self(this);
    bool exact = false;
    try {
        // The other items show the selection as it is: only the clicked one changes anything.
        exact = ApplyTick(item);
    } catch (const QNException& e) {
        QNPrompt::ReportException(this, e);
    }
    if (!self)
        return;
    // Every tick holds as shown: only the counts in the texts change (the worker brings them).
    // Otherwise (nothing selected, a picture refused, a failure) the list is rebuilt from the
    // catalogue once it has finished with the click.
    // A refresh queued at a sliced tick's end counts and reads the ticks anew as well.
    if (exact && !m_refreshQueued) {
        StartCounting();
        // The memberships being read may be from before the click: read them again.
        if (m_tickLoad.Loading())
            LoadTicks(SelectedImages());
        return;
    }
    if (!exact)
        RefreshSoon();
}

QSize QNGroupBrowsePanel::minimumSizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QRadioButton* radio : {m_all, m_new, m_catalogued}) {
        width = std::max(width, radio->sizeHint().width());
        height += RowHeight(radio);
    }
    return {width, height + m_list->minimumSizeHint().height()};
}

int QNGroupBrowsePanel::RowHeight(const QWidget* choice)
{
    return std::max(23, choice->sizeHint().height());
}

void QNGroupBrowsePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // The classic rows of 23, higher where the font needs it.
    int y = 0;
    for (QRadioButton* radio : {m_all, m_new, m_catalogued}) {
        const int row = RowHeight(radio);
        radio->setGeometry(0, y, w, row);
        y += row;
    }
    m_list->setGeometry(0, y, w, std::max(0, h - y));
}
