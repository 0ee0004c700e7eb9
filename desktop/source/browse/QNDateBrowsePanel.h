#ifndef QN_UI_QNDATEBROWSEPANEL_H
#define QN_UI_QNDATEBROWSEPANEL_H

#include "core/ImageManager.h"
#include "model/search/Search.h"
#include "tray/QNScrollHelper.h"

#include <QWidget>

#include <memory>
#include <thread>
#include <vector>

class QNDateYearGroup;
class QScrollBar;

// Browse by date: the years of the accepted pictures' creation dates, each with its total and,
// while expanded, a bar per month. A year's caption searches the year, a month bar the month;
// the result fills the tray. The years are built once, when the panel is made, from the counts
// a worker thread reads; until they arrive the panel shows the counts it showed last (nothing
// before the first), so that a large catalogue never holds up the window.
//
// Commands (the ids of the clicked controls): 41000 + year the year's icon (expand or
// collapse), 44000 + year its caption (search the year), 20628 to 20640 the month bars of the
// expanded year; the year whose creation year is not set is 9999 (icon 43999, caption 46999).
class QNDateBrowsePanel : public QWidget, public QNScrollHelper {
    Q_OBJECT

public:
    static constexpr int LineStep = 10;

    explicit QNDateBrowsePanel(QWidget* parent = nullptr);
    // Stops the counting worker (its statement stops at its next check) and joins it.
    ~QNDateBrowsePanel() override;
    // The worker's counts have arrived and the years show them.
    bool CountsShownNow() const { return !m_counter.joinable(); }

    // Builds the years from (year, month, count) triples ordered by year and month (month 99,
    // not set, becomes bar 13). The worker's counts come through here.
    void SetMonthCounts(const std::vector<ImageManager::MonthCount>& counts);

    // A click on a year icon, year caption or month bar.
    void OnCommand(int id);

    // The searches of a year (9999: the pictures without creation year) and of a month of a
    // year (13: the pictures of the year without month). All terms must hold.
    static Search YearSearch(int year);
    static Search MonthSearch(int year, int month);

    const std::vector<std::unique_ptr<QNDateYearGroup>>& Years() const { return m_years; }
    QNDateYearGroup* YearGroup(int year) const;
    unsigned MaxCount() const { return m_maxCount; }
    // The window the year controls live in (the panel's client area; it scrolls).
    QWidget* Client() const { return m_client; }
    QScrollBar* ScrollBar() const { return m_bar; }

    // Places the years from the scroll position down and updates the scroll bar.
    void LayoutYears();

    int GetLineStep() override { return LineStep; }
    int GetContentHeight() override;
    QWidget* GetScrollWnd() override;

signals:
    // The worker's counts are shown.
    void CountsShown();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnYearIcon(int year);
    void OnYearCaption(int year);
    void OnMonthBar(int month);
    // The expanded, highlighted and marked state of every year, by year.
    struct YearMarks;
    std::vector<YearMarks> SaveMarks() const;
    // Runs a year's or month's search; when it is cancelled, puts the marks back as they were.
    void ShowSearch(const Search& search, const std::vector<YearMarks>& before);
    void PlaceClient();
    void StartCounting();
    struct CountRun;
    std::shared_ptr<CountRun> m_run;
    std::thread m_counter;

    QWidget* m_client = nullptr;
    QScrollBar* m_bar = nullptr;
    std::vector<std::unique_ptr<QNDateYearGroup>> m_years;
    unsigned m_maxCount = 0;
    int m_contentHeight = 0;
    bool m_laying = false;
};

#endif
