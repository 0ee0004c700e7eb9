/*
 * Shows picture counts as a scrolling list of years and turns clicks into date searches. Counts go
 * from a worker thread through a queued call to SetMonthCounts(), which rebuilds the year groups
 * and has LayoutYears() place them. Clicks on icons and captions arrive through the event filter,
 * those on month bars through their signal, and both meet in OnCommand(), which picks the handler
 * by id. Handlers change the marks before the search runs, so they save them first and
 * ShowSearch() puts them back after a cancel. The last counts outlive the panel and are touched
 * only on its own thread.
 */
#include "browse/QNDateBrowsePanel.h"

#include "model/exceptions/QNException.h"
#include "database/Database.h"
#include "database/ImageEntity.h"
#include "model/search/SearchTerm.h"
#include "xml/XercesDataElementManager.h"
#include "controls/ControlId.h"
#include "browse/QNBrowseSearch.h"
#include "controls/QNCaptionStatic.h"
#include "browse/QNDateYearGroup.h"
#include "browse/QNMonthBar.h"
#include "system/QNPrompt.h"
#include "search/QNSearchRunner.h"

#include <QEvent>
#include <QPointer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>

namespace {

// Searches use month 99 for a month that is not set; the panel shows such pictures as bar 13.
constexpr int kNotSetMonth = 99;
constexpr int kNotSetBar = 13;

// A creation-date term of the category "General".
SearchTerm DateTerm(int condition, const DateTime& value)
{
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    FieldDefinition* category = definitions.CategoryByName("General");
    SearchTerm term;
    term.SetCategory(category);
    term.SetField(definitions.FieldOfCategoryByKey(category, "MetadataGeneralCreationDate"));
    term.SetValueType("Date");
    term.SetCondition(condition);
    term.SetDateTimeValue(value);
    return term;
}

} // namespace

// Kept by year (the groups may be rebuilt while a search runs).
struct QNDateBrowsePanel::YearMarks {
    int year;
    bool expanded;
    bool highlighted;
    std::vector<bool> marked;
};

std::vector<QNDateBrowsePanel::YearMarks> QNDateBrowsePanel::SaveMarks() const
{
    std::vector<YearMarks> marks;
    for (const auto& group : m_years) {
        YearMarks m{group->Year(), group->IsExpanded(), group->IsHighlighted(), {}};
        for (const QNMonthBar* bar : group->Bars())
            m.marked.push_back(bar->IsMarked());
        marks.push_back(std::move(m));
    }
    return marks;
}

namespace {

// The counts the panel showed last (shown again while the worker counts anew).
std::vector<ImageManager::MonthCount>& LastMonths()
{
    static std::vector<ImageManager::MonthCount> months;
    return months;
}

} // namespace

// Shared by the panel and its worker. The flag is atomic because one thread sets it while the
// other reads it.
struct QNDateBrowsePanel::CountRun {
    std::atomic<bool> stop{false};
};

QNDateBrowsePanel::QNDateBrowsePanel(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setCursor(Qt::ArrowCursor);
    m_client = new QWidget(this);
    m_client->setAutoFillBackground(true);
    m_client->setBackgroundRole(QPalette::Button);
    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->hide();
    AttachScrollBar(m_bar);
    PlaceClient();
    // The counts outlive a panel, so without a catalogue they are dropped; otherwise a new panel
    // would show the years of one that is no longer open.
    if (!Database::IsConnected())
        LastMonths().clear();
    if (!LastMonths().empty())
        SetMonthCounts(LastMonths());
    StartCounting();
}

QNDateBrowsePanel::~QNDateBrowsePanel()
{
    // Stop comes before join, or the window would wait for the whole count. The join is needed
    // because the worker still uses the panel pointer, and because destroying a joinable
    // std::thread ends the process.
    if (m_run)
        m_run->stop = true;
    if (m_counter.joinable())
        m_counter.join();
}

// Call it only while m_counter is not joinable, since assigning to a running std::thread ends the
// process. The constructor is its one caller.
void QNDateBrowsePanel::StartCounting()
{
    m_run = std::make_shared<CountRun>();
    std::shared_ptr<CountRun> run = m_run;
    QPointer<QNDateBrowsePanel> panel(this);
    m_counter = std::thread([panel, run] {
        std::vector<ImageManager::MonthCount> months;
        std::shared_ptr<QNException> failure;
        try {
            std::unique_ptr<ImageEntity> entity(Database::CreateImageEntity());
            for (const ImageEntity::MonthCount& m : entity->GetCountsPerMonth(&run->stop))
                months.emplace_back(m.year, m.month, m.count);
        } catch (const QNException& e) {
            // An exception must not leave the thread function, so a copy travels to the panel's
            // thread, where it can be reported.
            failure = std::make_shared<QNException>(e);
        }
        // The destructor is already waiting in join(), so a stopped run posts nothing.
        if (run->stop)
            return;
        // Queued, so the lambda runs on the panel's thread, where widgets and LastMonths() may be
        // used. It owns copies of the counts and the failure, as the worker's locals are gone by
        // then.
        QMetaObject::invokeMethod(
            panel.data(), [panel, months, failure] {
                if (!panel)
                    return;
                // The worker has nothing left to do after posting, so this returns at once or
                // nearly so. It also makes CountsShownNow() true.
                panel->m_counter.join();
                if (failure) {
                    QNBrowseSearch::ReportReadFailure(panel, *failure);
                } else if (months != LastMonths() || panel->m_years.empty()) {
                    // Reached only when the counts differ or no year is shown; equal counts leave
                    // the groups alone, so a year already opened stays open.
                    LastMonths() = months;
                    panel->SetMonthCounts(months);
                }
                // Sent after a failure and after unchanged counts too: it marks the end of
                // counting.
                emit panel->CountsShown();
            },
            Qt::QueuedConnection);
    });
}

void QNDateBrowsePanel::SetMonthCounts(const std::vector<ImageManager::MonthCount>& counts)
{
    // Destroys the groups and with them their controls, so pointers to groups or bars from before
    // this call are dead.
    m_years.clear();
    m_maxCount = 0;
    // Per year (in the order given) the counts of bars 1 to 13. Months outside 1 to 12 are
    // the pictures whose month is not set (99); a month given twice adds up.
    struct YearCounts {
        int year;
        // Indexed by bar number 1 to 13; element 0 stays unused.
        unsigned months[kNotSetBar + 1] = {};
        bool notSet = false;
    };
    std::vector<YearCounts> years;
    for (const auto& [year, rawMonth, count] : counts) {
        // Only the last year is compared, so the input must be ordered by year; a year that came
        // back later would get a second group, which YearGroup() never finds.
        if (years.empty() || years.back().year != year)
            years.push_back(YearCounts{year});
        const int month = rawMonth >= 1 && rawMonth <= 12 ? rawMonth : kNotSetBar;
        // For (2020, 3, 5), (2020, 0, 1) and (2020, 99, 2), bar 3 gets 5 and bar 13 gets 1 + 2 =
        // 3, so 2020 has 13 bars and a total of 8.
        years.back().months[month] += count;
        if (month == kNotSetBar)
            years.back().notSet = true;
    }
    for (const YearCounts& y : years) {
        auto group = std::make_unique<QNDateYearGroup>(y.year);
        const int last = y.notSet ? kNotSetBar : 12;
        for (int m = 1; m <= last; ++m) {
            group->AddMonth(m, y.months[m]);
            m_maxCount = std::max(m_maxCount, y.months[m]);
        }
        m_years.push_back(std::move(group));
    }
    // A second loop, because the bars need the largest month count of all years as their scale,
    // known only after the first.
    for (const auto& group : m_years) {
        group->CreateControls(m_client, m_maxCount);
        group->Caption()->installEventFilter(this);
        group->Icon()->installEventFilter(this);
        for (QNMonthBar* bar : group->Bars())
            connect(bar, &QNMonthBar::clicked, this, [this](int id) { OnCommand(id); });
    }
    LayoutYears();
}

QNDateYearGroup* QNDateBrowsePanel::YearGroup(int year) const
{
    for (const auto& group : m_years)
        if (group->Year() == year)
            return group.get();
    return nullptr;
}

int QNDateBrowsePanel::GetContentHeight() { return m_contentHeight + 15; }

QWidget* QNDateBrowsePanel::GetScrollWnd() { return m_client; }

void QNDateBrowsePanel::PlaceClient()
{
    const int barWidth = m_bar->isVisible() ? m_bar->sizeHint().width() : 0;
    m_client->setGeometry(0, 0, std::max(0, width() - barWidth), height());
    m_bar->setGeometry(width() - barWidth, 0, barWidth, height());
}

void QNDateBrowsePanel::LayoutYears()
{
    // Placing widgets and showing the bar can lead back here through resize events; the flag ends
    // such nested calls.
    if (m_laying)
        return;
    m_laying = true;
    // Twice at most: showing or hiding the scroll bar changes the client width.
    for (int pass = 0; pass < 2; ++pass) {
        PlaceClient();
        // Scrolled down by 40, the first year starts at -40 and the others follow below it.
        int y = -ScrollPosition();
        const int width = m_client->width();
        m_contentHeight = 0;
        for (const auto& group : m_years) {
            group->Layout(0, y, width);
            y += group->GetHeight();
            m_contentHeight += group->GetHeight();
        }
        // Comes after the heights are summed, as the scroll helper gets the content height through
        // GetContentHeight().
        UpdateScrollInfo();
        const bool needBar = !ContentFits();
        if (needBar == m_bar->isVisible())
            break;
        m_bar->setVisible(needBar);
    }
    m_laying = false;
}

void QNDateBrowsePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutYears();
}

void QNDateBrowsePanel::wheelEvent(QWheelEvent* event)
{
    if (!ContentFits())
        OnMouseWheel(event->angleDelta().y());
    // Accepted even when everything fits, so the wheel does not go on to a parent widget.
    event->accept();
}

bool QNDateBrowsePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // A release counts as a click only inside the widget, so dragging off it cancels. The id
        // is read from the object name: "id46020" gives 46020, the caption of 2020.
        if (widget && mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
            const QString name = widget->objectName();
            bool ok = false;
            const int id = name.startsWith(QLatin1String("id")) ? name.mid(2).toInt(&ok) : 0;
            if (ok)
                OnCommand(id);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QNDateBrowsePanel::OnCommand(int id)
{
    try {
        // Year 0 is a valid answer, so the tests are for >= 0; -1 means the id belongs to another
        // kind of control.
        if (const int year = QNDateYearGroup::YearOfIconId(id); year >= 0)
            OnYearIcon(year);
        else if (const int captionYear = QNDateYearGroup::YearOfCaptionId(id); captionYear >= 0)
            OnYearCaption(captionYear);
        else if (id >= QNMonthBar::FirstId && id <= QNMonthBar::LastId)
            OnMonthBar(id - QNMonthBar::BaseId);
    } catch (const QNException& e) {
        QNPrompt::ReportException(this, e);
    }
}

// Toggles the clicked year and collapses the others, which keeps at most one year expanded;
// OnMonthBar() relies on that. No search runs.
void QNDateBrowsePanel::OnYearIcon(int year)
{
    if (year == QNDateYearGroup::NotSetYear)
        return;
    QNDateYearGroup* clicked = YearGroup(year);
    if (!clicked)
        return;
    for (const auto& group : m_years) {
        if (group.get() == clicked)
            group->SetExpanded(!group->IsExpanded());
        else if (group->IsExpanded())
            group->SetExpanded(false);
    }
    LayoutYears();
    update();
}

void QNDateBrowsePanel::OnYearCaption(int year)
{
    QNDateYearGroup* clicked = YearGroup(year);
    if (!clicked)
        return;
    // Saved before the first change, as collapsing a year also clears its bar marks.
    const std::vector<YearMarks> before = SaveMarks();
    for (const auto& group : m_years) {
        if (group.get() != clicked) {
            if (group->IsExpanded())
                group->SetExpanded(false);
            if (group->IsHighlighted())
                group->SetHighlighted(false);
        }
        group->ClearMarks();
    }
    // Shown before the search, so the choice is visible while it runs.
    clicked->SetHighlighted(true);
    LayoutYears();
    update();
    ShowSearch(YearSearch(year), before);
}

void QNDateBrowsePanel::OnMonthBar(int month)
{
    // A month bar's id holds no year, so the year is taken from the expanded group.
    QNDateYearGroup* expanded = nullptr;
    for (const auto& group : m_years)
        if (group->IsExpanded()) {
            expanded = group.get();
            break;
        }
    if (!expanded)
        return;
    const std::vector<YearMarks> before = SaveMarks();
    for (const auto& group : m_years)
        if (group->IsHighlighted())
            group->SetHighlighted(false);
    expanded->ClearMarks();
    QNMonthBar* bar = expanded->Bar(month);
    if (!bar || bar->IsMarked())
        return;
    bar->SetMarked(true);
    ShowSearch(MonthSearch(expanded->Year(), month), before);
}

void QNDateBrowsePanel::ShowSearch(const Search& search, const std::vector<YearMarks>& before)
{
    if (QNBrowseSearch::ShowResult(search, this) != QNSearchRunner::Cancelled)
        return;
    // The tray keeps the old pictures: so do the marks.
    for (const YearMarks& m : before) {
        // Looked up again by year because the groups may be new; a year that is gone is skipped.
        QNDateYearGroup* group = YearGroup(m.year);
        if (!group)
            continue;
        // Expansion must be restored before the bar marks, since SetExpanded() clears them.
        if (group->IsExpanded() != m.expanded)
            group->SetExpanded(m.expanded);
        if (group->IsHighlighted() != m.highlighted)
            group->SetHighlighted(m.highlighted);
        const std::vector<QNMonthBar*>& bars = group->Bars();
        // Bounded by both sizes: a rebuilt year can have 13 bars where 12 were saved, or the
        // reverse.
        for (std::size_t i = 0; i < bars.size() && i < m.marked.size(); ++i)
            if (bars[i]->IsMarked() != m.marked[i])
                bars[i]->SetMarked(m.marked[i]);
    }
    LayoutYears();
    update();
}

Search QNDateBrowsePanel::YearSearch(int year)
{
    Search search;
    search.SetMatchAll(true);
    // 2020 runs from 2020-00-00 up to but not including 2021-00-00, so a picture of 2020 with
    // month 99 is still inside.
    search.AddTerm(DateTerm(SearchTerm::IsMoreThanOrEqualTo, DateTime(year, 0, 0, 0, 0, 0)));
    if (year == QNDateYearGroup::NotSetYear)
        search.AddTerm(DateTerm(SearchTerm::IsLessThanOrEqualTo, DateTime(9999, 99, 99, 99, 99, 99)));
    else
        search.AddTerm(DateTerm(SearchTerm::IsLessThan, DateTime(year + 1, 0, 0, 0, 0, 0)));
    return search;
}

Search QNDateBrowsePanel::MonthSearch(int year, int month)
{
    Search search;
    search.SetMatchAll(true);
    if (month == kNotSetBar) {
        // Bar 13 of 2020 covers 2020-99-01 up to but not including 2021-00-00.
        search.AddTerm(DateTerm(SearchTerm::IsMoreThanOrEqualTo, DateTime(year, kNotSetMonth, 1, 0, 0, 0)));
        search.AddTerm(DateTerm(SearchTerm::IsLessThan, DateTime(year + 1, 0, 0, 0, 0, 0)));
    } else {
        search.AddTerm(DateTerm(SearchTerm::IsMoreThanOrEqualTo, DateTime(year, month, 1, 0, 0, 0)));
        // March 2020 ends before 2020-04-01. December ends before month 13, which lies above 12
        // and below the 99 of months not set.
        search.AddTerm(DateTerm(SearchTerm::IsLessThan, DateTime(year, month + 1, 1, 0, 0, 0)));
    }
    return search;
}
