// The date browse panel: years and month bars from the counts, captions, icons, expanding and
// collapsing with the layout, the searches of a year, a month, December, the month that is not
// set and the year that is not set, and what they find in the fixture catalogue.

#include "BrowseFixture.h"

#include "model/definitions/FieldDefinition.h"
#include "model/search/Search.h"
#include "core/SearchResultList.h"
#include "controls/QNCaptionStatic.h"
#include "browse/QNDateBrowsePanel.h"
#include "browse/QNDateYearGroup.h"
#include "browse/QNMonthBar.h"
#include "controls/ControlId.h"
#include "controls/QNProgressWnd.h"
#include "search/QNSearchRunner.h"
#include "database/Database.h"

#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace {

using QNBrowseTest::BrowseFixture;
using QNBrowseTest::Label;

// Runs the search through the shared result list and returns a sorted copy of the ids, so the
// expectations do not depend on the order in which the search delivers them.
std::vector<long> Found(const Search& search)
{
    SearchResultList& results = SearchResultList::Instance();
    results.Run(&search);
    std::vector<long> ids = results.GetImageIds();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// One expected end of a date range: the condition code of the term, then the six parts of its date
// in the order in which ExpectDateTerms reads them.
struct Bound {
    int condition;
    int year, month, day, hour, minute, second;
};

// Expects exactly two terms, the start of the range first and its end second, both on the creation
// date and both required. A failed ASSERT leaves only this helper; the calling test goes on with
// its next range.
void ExpectDateTerms(const Search& search, const Bound& from, const Bound& to)
{
    ASSERT_TRUE(search.GetMatchAll());
    const std::vector<SearchTerm> terms = search.GetTerms();
    ASSERT_EQ(terms.size(), 2u);
    int i = 0;
    for (const Bound& b : {from, to}) {
        // The index moves on before the trace is set, so a failure names the terms as 1 and 2.
        const SearchTerm& t = terms[i++];
        SCOPED_TRACE(i);
        ASSERT_NE(t.GetCategory(), nullptr);
        ASSERT_NE(t.GetField(), nullptr);
        EXPECT_EQ(t.GetCategory()->GetCategory(), "General");
        EXPECT_EQ(t.GetField()->GetLabel(), "MetadataGeneralCreationDate");
        EXPECT_EQ(t.GetValueType(), "Date");
        EXPECT_EQ(t.GetCondition(), b.condition);
        const DateTime v = t.GetDateTimeValue();
        // Comparing the six parts as one list makes a failure show the whole date rather than a
        // single part.
        EXPECT_EQ(std::vector<int>({v.GetYear(), v.GetMonth(), v.GetDay(), v.GetHour(), v.GetMinute(), v.GetSecond()}),
                  std::vector<int>({b.year, b.month, b.day, b.hour, b.minute, b.second}));
    }
}

class DateBrowseTest : public BrowseFixture {
protected:
    // The rows go in before the catalogue is connected, so a panel made in a test body finds them
    // when its worker counts.
    void SetUp() override
    {
        BrowseFixture::SetUp();
        FillCatalogue();
        ConnectCatalogue();
    }
};

// A range normally ends where the next year or month starts. The cases after the first two are
// those where this simple step does not apply.
TEST_F(DateBrowseTest, SearchesOfYearsAndMonths)
{
    ExpectDateTerms(QNDateBrowsePanel::YearSearch(2003), {6, 2003, 0, 0, 0, 0, 0}, {5, 2004, 0, 0, 0, 0, 0});
    ExpectDateTerms(QNDateBrowsePanel::MonthSearch(2003, 5), {6, 2003, 5, 1, 0, 0, 0}, {5, 2003, 6, 1, 0, 0, 0});
    // December ends at month 13 of its own year, not at the next January. Picture 6, stored as
    // 20031231, lies below 20031301, while picture 5 with 20039999 stays outside.
    ExpectDateTerms(QNDateBrowsePanel::MonthSearch(2003, 12), {6, 2003, 12, 1, 0, 0, 0}, {5, 2003, 13, 1, 0, 0, 0});
    // Month 13 is the panel's number for a month that is not set, which is stored as 99. The range
    // from 20039901 up to 20040000 takes in 20039999.
    ExpectDateTerms(QNDateBrowsePanel::MonthSearch(2003, 13), {6, 2003, 99, 1, 0, 0, 0}, {5, 2004, 0, 0, 0, 0, 0});
    // No four-digit year follows 9999, so the range ends at the highest parts of the same year,
    // and its end has another condition code than the ranges above.
    ExpectDateTerms(QNDateBrowsePanel::YearSearch(9999), {6, 9999, 0, 0, 0, 0, 0},
                    {7, 9999, 99, 99, 99, 99, 99});
}

TEST_F(DateBrowseTest, SearchesFindTheirPictures)
{
    using Ids = std::vector<long>;
    // Picture 10 is new: whether the catalogue's search admits it is the search's own rule.
    Ids year2003 = Found(QNDateBrowsePanel::YearSearch(2003));
    // Removes picture 10 if the search returned it and does nothing otherwise, so the expectation
    // below holds either way.
    year2003.erase(std::remove(year2003.begin(), year2003.end(), 10L), year2003.end());
    // Picture 5 belongs to the year although its month is not set.
    EXPECT_EQ(year2003, (Ids{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Found(QNDateBrowsePanel::MonthSearch(2003, 12)), (Ids{6}));
    EXPECT_EQ(Found(QNDateBrowsePanel::MonthSearch(2003, 13)), (Ids{5}));
    EXPECT_EQ(Found(QNDateBrowsePanel::MonthSearch(2004, 1)), (Ids{7, 8}));
    EXPECT_EQ(Found(QNDateBrowsePanel::MonthSearch(2004, 2)), (Ids{}));
    EXPECT_EQ(Found(QNDateBrowsePanel::YearSearch(9999)), (Ids{9}));
}

TEST_F(DateBrowseTest, YearsAndBarsFromTheCounts)
{
    QNDateBrowsePanel panel;
    ASSERT_TRUE(QNBrowseTest::WaitForCounts(panel));
    panel.resize(200, 400);
    // 2003, 2004 and 9999, the last one standing for pictures whose year is not set.
    ASSERT_EQ(panel.Years().size(), 3u);
    QNDateYearGroup* y2003 = panel.YearGroup(2003);
    QNDateYearGroup* y2004 = panel.YearGroup(2004);
    QNDateYearGroup* notSet = panel.YearGroup(9999);
    ASSERT_TRUE(y2003 && y2004 && notSet);
    // The largest count of a single month, here May 2003, not the largest year total, which would
    // be 6. Picture 10 is also from May 2003 and would make it 5 if new pictures were counted.
    EXPECT_EQ(panel.MaxCount(), 4u);

    ASSERT_EQ(y2003->Bars().size(), 13u);  // 1 to 12 and the month that is not set
    EXPECT_EQ(y2003->Bar(5)->Count(), 4u);
    EXPECT_EQ(y2003->Bar(12)->Count(), 1u);
    EXPECT_EQ(y2003->Bar(13)->Count(), 1u);
    EXPECT_EQ(y2003->Bar(1)->Count(), 0u);
    // Four in May, one in December and one with the month not set.
    EXPECT_EQ(y2003->Total(), 6u);
    // No picture of 2004 lacks its month, so the thirteenth bar is not made.
    ASSERT_EQ(y2004->Bars().size(), 12u);
    EXPECT_EQ(y2004->Bar(1)->Count(), 2u);
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(y2004->Bar(m)->Month(), m);

    EXPECT_EQ(y2003->Caption()->text().toStdString(), "2003 - 6");
    EXPECT_EQ(y2004->Caption()->text().toStdString(), "2004 - 2");
    EXPECT_EQ(notSet->Caption()->text().toStdString(), Label("UIBrowseModeNotSet") + " - 1");
    EXPECT_EQ(y2003->Caption()->objectName(), "id46003");
    // The year that is not set gets the number 999 above 46000, where 2003 gets 3. Simply counting
    // on from 2003 would put 2999 there too, which is why the far years have a test of their own
    // for shared ids.
    EXPECT_EQ(notSet->Caption()->objectName(), "id46999");
    EXPECT_EQ(notSet->Icon()->objectName(), "id43999");
    EXPECT_EQ(y2003->Bar(13)->objectName(), "id20640");
    EXPECT_EQ(y2003->IconResource(), QNDateYearGroup::IconCollapsed);
    EXPECT_EQ(notSet->IconResource(), QNDateYearGroup::IconNotSet);
    EXPECT_EQ(y2003->Caption()->GetTextColor(), QColor(Qt::black));
}

TEST_F(DateBrowseTest, CountsWithAMonthNotSet)
{
    QNDateBrowsePanel panel;
    // The worker's answer has to be in before counts are set by hand, or it could arrive later and
    // replace them.
    ASSERT_TRUE(QNBrowseTest::WaitForCounts(panel));
    // Each entry is year, month and count, with the month as stored: 99 becomes bar 13. The total
    // of 2003 is 4 + 1 = 5.
    panel.SetMonthCounts({{2003, 5, 4}, {2003, 99, 1}, {2004, 1, 2}});
    ASSERT_EQ(panel.Years().size(), 2u);
    EXPECT_EQ(panel.Years()[0]->Bars().size(), 13u);
    EXPECT_EQ(panel.Years()[1]->Bars().size(), 12u);
    EXPECT_EQ(panel.Years()[0]->Caption()->text().toStdString(), "2003 - 5");
    EXPECT_EQ(panel.Years()[1]->Caption()->text().toStdString(), "2004 - 2");
    EXPECT_EQ(panel.MaxCount(), 4u);

    // The scale is the largest count: May 2003 is full length, January 2004 half.
    panel.resize(215, 400);
    panel.OnCommand(QNDateYearGroup::IconId(2003));
    QNMonthBar* may = panel.Years()[0]->Bar(5);
    EXPECT_EQ(may->width(), panel.Client()->width());
    // The first 15 pixels of a bar's width are not part of its scale. At a width of 215 that
    // leaves 200 for the count of 4, and bar 13 with its count of 1 gets 200 / 4 = 50.
    EXPECT_EQ(may->BarLength(), may->width() - 15);
    EXPECT_EQ(panel.Years()[0]->Bar(13)->BarLength(), (may->width() - 15) / 4);

    panel.SetMonthCounts({});
    EXPECT_TRUE(panel.Years().empty());
}

TEST_F(DateBrowseTest, MonthBarsPaintTheirCountAgainstTheScale)
{
    QNDateBrowsePanel panel;
    ASSERT_TRUE(QNBrowseTest::WaitForCounts(panel));
    panel.SetMonthCounts({{2003, 5, 4}, {2003, 6, 1}});
    // 135 pixels leave 120 for the scale after the first 15, so a count of 1 out of 4 is 30 pixels
    // long.
    panel.resize(115 + 20, 400);
    panel.OnCommand(QNDateYearGroup::IconId(2003));
    const QColor face = panel.palette().color(QPalette::Button);
    const QColor navy(0, 0, 128), red(255, 0, 0), dark(128, 128, 128), light(196, 196, 196);
    QNMonthBar* may = panel.YearGroup(2003)->Bar(5);
    QNMonthBar* june = panel.YearGroup(2003)->Bar(6);
    QNMonthBar* july = panel.YearGroup(2003)->Bar(7);
    ASSERT_EQ(june->width(), panel.Client()->width());
    june->SetMarked(true);
    const int w = may->width();
    // The first column behind June's bar: 15 + 120 / 4 = 45. Column 44 must still be red and
    // column 45 the background.
    const int juneEnd = 15 + (w - 15) * 1 / 4;
    // The points lie on both sides of the painted edges, so a shift by one pixel shows. July has
    // no pictures: its label area is painted in the lighter grey, and column 15, where a bar would
    // begin, keeps the background colour.
    struct Pixel {
        QNMonthBar* bar;
        QPoint at;
        QColor colour;
    } pixels[] = {
        {may, {7, 1}, dark},     {may, {14, 8}, dark},       {may, {6, 5}, face},
        {may, {7, 9}, face},     {may, {15, 1}, navy},       {may, {w - 1, 8}, navy},
        {may, {20, 0}, face},    {june, {15, 5}, red},       {june, {juneEnd - 1, 5}, red},
        {june, {juneEnd, 5}, face}, {july, {10, 5}, light},  {july, {15, 5}, face},
    };
    for (const Pixel& p : pixels) {
        // The grab renders the bar itself, so the panel need not be shown.
        const QImage image = p.bar->grab().toImage();
        EXPECT_EQ(image.pixelColor(p.at), p.colour) << "month " << p.bar->Month() << " at " << p.at.x() << ","
                                                    << p.at.y();
    }
}

TEST_F(DateBrowseTest, IconsExpandOneYearAtATime)
{
    QNDateBrowsePanel panel;
    ASSERT_TRUE(QNBrowseTest::WaitForCounts(panel));
    panel.resize(200, 600);
    panel.show();
    QNDateYearGroup* y2003 = panel.YearGroup(2003);
    QNDateYearGroup* y2004 = panel.YearGroup(2004);
    QNDateYearGroup* notSet = panel.YearGroup(9999);

    QTest::mouseClick(y2003->Icon(), Qt::LeftButton);
    EXPECT_TRUE(y2003->IsExpanded());
    EXPECT_EQ(y2003->IconResource(), QNDateYearGroup::IconExpanded);
    EXPECT_TRUE(y2003->Bar(1)->isVisible());
    // A header of 23, thirteen bars of 10 and a gap of 6 make 159, which is where the next year
    // begins.
    EXPECT_EQ(y2003->GetHeight(), 23 + 13 * 10 + 6);
    // Layout: icon, caption, bars, and the next year below the expanded one.
    EXPECT_EQ(y2003->Icon()->geometry(), QRect(0, 0, 16, 16));
    EXPECT_EQ(y2003->Caption()->geometry(), QRect(20, 2, panel.Client()->width() - 20, 21));
    EXPECT_EQ(y2003->Bar(1)->geometry(), QRect(0, 23, panel.Client()->width(), 10));
    // Twelve bars of 10 lie above the thirteenth.
    EXPECT_EQ(y2003->Bar(13)->geometry().top(), 23 + 120);
    EXPECT_EQ(y2004->Icon()->geometry().top(), 159);
    EXPECT_EQ(notSet->Icon()->geometry().top(), 182);
    // The expanded year, two collapsed years of 23 and a margin of 15: 220 in all.
    EXPECT_EQ(panel.GetContentHeight(), 159 + 23 + 23 + 15);

    // A mark goes with a collapse.
    y2003->Bar(5)->SetMarked(true);
    // Expanding 2004 collapses 2003, so 2004 moves up to 23, right below a single header.
    panel.OnCommand(QNDateYearGroup::IconId(2004));
    EXPECT_FALSE(y2003->IsExpanded());
    EXPECT_FALSE(y2003->Bar(5)->IsMarked());
    EXPECT_FALSE(y2003->Bar(5)->isVisible());
    EXPECT_TRUE(y2004->IsExpanded());
    EXPECT_EQ(y2004->Icon()->geometry().top(), 23);

    // The same command on an expanded year collapses it again.
    panel.OnCommand(QNDateYearGroup::IconId(2004));
    EXPECT_FALSE(y2004->IsExpanded());
    EXPECT_EQ(y2004->IconResource(), QNDateYearGroup::IconCollapsed);

    // The year that is not set cannot be expanded.
    QTest::mouseClick(notSet->Icon(), Qt::LeftButton);
    EXPECT_FALSE(notSet->IsExpanded());
    EXPECT_EQ(notSet->IconResource(), QNDateYearGroup::IconNotSet);
}

TEST_F(DateBrowseTest, CaptionsTurnRedOneAtATime)
{
    QNDateBrowsePanel panel;
    ASSERT_TRUE(QNBrowseTest::WaitForCounts(panel));
    panel.resize(200, 600);
    panel.show();
    QNDateYearGroup* y2003 = panel.YearGroup(2003);
    QNDateYearGroup* y2004 = panel.YearGroup(2004);
    panel.OnCommand(QNDateYearGroup::IconId(2004));
    // 2004 is expanded and marked first, so that the click on the other caption has something to
    // undo.
    y2004->Bar(1)->SetMarked(true);

    QTest::mouseClick(y2003->Caption(), Qt::LeftButton);
    EXPECT_EQ(y2003->Caption()->GetTextColor(), QColor(255, 0, 0));
    EXPECT_FALSE(y2004->IsExpanded());  // other years collapse
    EXPECT_FALSE(y2004->Bar(1)->IsMarked());

    // The year that is not set cannot be expanded, but its caption can be chosen like any other.
    panel.OnCommand(QNDateYearGroup::CaptionId(9999));
    EXPECT_EQ(y2003->Caption()->GetTextColor(), QColor(Qt::black));
    EXPECT_EQ(panel.YearGroup(9999)->Caption()->GetTextColor(), QColor(255, 0, 0));
    EXPECT_TRUE(prompts.empty());
}

// A year or month whose search the user cancels gets no mark: the marks go back to what they
// were, as the tray keeps the pictures it showed.
TEST_F(DateBrowseTest, ACancelledSearchPutsTheMarksBack)
{
    QNDateBrowsePanel panel;
    ASSERT_TRUE(QNBrowseTest::WaitForCounts(panel));
    panel.resize(200, 600);
    panel.show();
    QNDateYearGroup* y2003 = panel.YearGroup(2003);
    QNDateYearGroup* y2004 = panel.YearGroup(2004);
    ASSERT_NE(y2003, nullptr);
    ASSERT_NE(y2004, nullptr);
    // The state that both cancelled choices must leave behind: 2003 expanded with May marked.
    panel.OnCommand(QNDateYearGroup::IconId(2003));
    panel.OnCommand(QNMonthBar::BaseId + 5);
    ASSERT_NE(y2003->Bar(5), nullptr);
    ASSERT_NE(y2003->Bar(12), nullptr);
    ASSERT_TRUE(y2003->Bar(5)->IsMarked());

    // The statement waits for the catalogue's lock, held for a while by another thread, so
    // the progress window shows; its Cancel is pressed.
    QNSearchRunner::SetProgressDelay(10);
    QNSearchRunner::SetProgressShownHandler([](QNProgressWnd* progress) {
        // The click is put off until the window is up and the event loop runs. The window is the
        // timer's context object, so no click follows if it has been destroyed by then.
        QTimer::singleShot(20, progress, [progress] {
            ControlId::Find<QPushButton>(progress, QNProgressWnd::CancelCommand)->click();
        });
    });
    // Runs one panel command while another thread holds the catalogue's lock. The mutex is
    // recursive, so the lock has to be held by a different thread; held by this one, it would not
    // make the search wait.
    auto cancelled = [&](int command) {
        std::promise<void> held;
        std::thread holder([&held] {
            std::lock_guard<std::recursive_mutex> lock(Database::Mutex());
            held.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        });
        // Goes on only once the lock is taken. Without this the command could get the lock first
        // and finish before there is anything to cancel.
        held.get_future().wait();
        panel.OnCommand(command);
        // A thread that is still joinable when destroyed ends the program, and the holder uses the
        // promise, a local of this function.
        holder.join();
    };
    cancelled(QNDateYearGroup::CaptionId(2004));
    EXPECT_FALSE(y2004->IsHighlighted());
    EXPECT_TRUE(y2003->IsExpanded());
    EXPECT_TRUE(y2003->Bar(5)->IsMarked());

    // This time a month within the expanded year: the mark must return from December to May.
    cancelled(QNMonthBar::BaseId + 12);
    EXPECT_TRUE(y2003->Bar(5)->IsMarked());
    EXPECT_FALSE(y2003->Bar(12)->IsMarked());
    // Handler and delay are static and outlive the test, so both are set again for the tests that
    // follow.
    QNSearchRunner::SetProgressShownHandler({});
    QNSearchRunner::SetProgressDelay(300);
}

// Years below 1000 and from 2999 on: each has its own month counts and controls whose ids
// no other control shares, and its icon and caption answer clicks.
class DateBrowseFarYearsTest : public BrowseFixture {
protected:
    // Fills in rows of its own instead of calling FillCatalogue, whose picture ids would clash
    // with these.
    void SetUp() override
    {
        BrowseFixture::SetUp();
        // Dates are stored as eight digits, year, month and day: 09990503 is 3 May 999. The two
        // dates in March 3000 give that bar its count of 2.
        Sql("INSERT INTO QNImage (imageId, statusLabel, formatId, creationDate) VALUES "
            "(1, 1, 2, 09990503), (2, 1, 2, 09990712), (3, 1, 2, 29980101), (4, 1, 2, 29990202), "
            "(5, 1, 2, 30000303), (6, 1, 2, 30000304), (7, 1, 2, 50001111), (8, 1, 2, 99999999);");
        ConnectCatalogue();
    }
};

TEST_F(DateBrowseFarYearsTest, EveryYearHasItsMonthsAndControlsOfItsOwn)
{
    QNDateBrowsePanel panel;
    ASSERT_TRUE(QNBrowseTest::WaitForCounts(panel));
    panel.resize(200, 900);
    panel.show();
    const std::vector<int> years = {999, 2998, 2999, 3000, 5000, 9999};
    ASSERT_EQ(panel.Years().size(), years.size());
    QNDateYearGroup* y999 = panel.YearGroup(999);
    ASSERT_NE(y999, nullptr);
    EXPECT_EQ(y999->Caption()->text().toStdString(), "999 - 2");
    EXPECT_EQ(y999->Bar(5)->Count(), 1u);
    EXPECT_EQ(y999->Bar(7)->Count(), 1u);
    ASSERT_NE(panel.YearGroup(3000), nullptr);
    EXPECT_EQ(panel.YearGroup(3000)->Bar(3)->Count(), 2u);

    QStringList names;
    // Only controls that show are compared. A month command carries the month but no year, so the
    // hidden bars of collapsed years are left out.
    for (QWidget* w : panel.Client()->findChildren<QWidget*>())
        if (w->objectName().startsWith(QLatin1String("id")) && w->isVisibleTo(&panel))
            names << w->objectName();
    // The set drops duplicates, so the sizes are equal only if no name occurs twice; on failure
    // the names are printed.
    EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size()) << names.join(' ').toStdString();

    for (int year : years) {
        SCOPED_TRACE(year);
        QNDateYearGroup* group = panel.YearGroup(year);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(QNDateYearGroup::YearOfIconId(QNDateYearGroup::IconId(year)), year);
        EXPECT_EQ(QNDateYearGroup::YearOfCaptionId(QNDateYearGroup::CaptionId(year)), year);
        // Icon and caption ids must not overlap either: each lookup answers -1 for an id of the
        // other kind.
        EXPECT_EQ(QNDateYearGroup::YearOfIconId(QNDateYearGroup::CaptionId(year)), -1);
        EXPECT_EQ(QNDateYearGroup::YearOfCaptionId(QNDateYearGroup::IconId(year)), -1);
        QTest::mouseClick(group->Caption(), Qt::LeftButton);
        EXPECT_EQ(group->Caption()->GetTextColor(), QColor(255, 0, 0));
        // This year has no months to expand, so the icon check does not apply to it.
        if (year == QNDateYearGroup::NotSetYear)
            continue;
        QTest::mouseClick(group->Icon(), Qt::LeftButton);
        EXPECT_TRUE(group->IsExpanded());
        // Every year is expanded in turn, so this also shows that the year from the previous round
        // has collapsed.
        for (int other : years) {
            if (other != year) {
                EXPECT_FALSE(panel.YearGroup(other)->IsExpanded()) << other;
            }
        }
    }
}

TEST_F(DateBrowseTest, MonthBarsMarkOnlyInTheExpandedYear)
{
    QNDateBrowsePanel panel;
    ASSERT_TRUE(QNBrowseTest::WaitForCounts(panel));
    panel.resize(200, 600);
    panel.show();
    QNDateYearGroup* y2003 = panel.YearGroup(2003);
    QNDateYearGroup* y2004 = panel.YearGroup(2004);

    // No year expanded: nothing happens.
    panel.OnCommand(QNMonthBar::BaseId + 5);
    EXPECT_FALSE(y2003->Bar(5)->IsMarked());

    // Highlights one year and then expands another, to show that marking a month takes the
    // highlight off the caption of 2004.
    panel.OnCommand(QNDateYearGroup::CaptionId(2004));
    panel.OnCommand(QNDateYearGroup::IconId(2003));
    QTest::mouseClick(y2003->Bar(12), Qt::LeftButton);
    EXPECT_TRUE(y2003->Bar(12)->IsMarked());
    EXPECT_EQ(y2004->Caption()->GetTextColor(), QColor(Qt::black));
    // The command names only the month; the expanded year, here 2003, decides whose bar is meant.
    panel.OnCommand(QNMonthBar::BaseId + 13);
    EXPECT_FALSE(y2003->Bar(12)->IsMarked());
    EXPECT_TRUE(y2003->Bar(13)->IsMarked());

    // 2004 has no bar 13: the marks are cleared and nothing else.
    panel.OnCommand(QNDateYearGroup::IconId(2004));
    panel.OnCommand(QNMonthBar::BaseId + 13);
    // Asking for a month without a bar gives null, so callers have to check before they use the
    // result.
    EXPECT_EQ(y2004->Bar(13), nullptr);
    for (QNMonthBar* bar : y2004->Bars())
        EXPECT_FALSE(bar->IsMarked());
    EXPECT_TRUE(prompts.empty());
}

TEST_F(DateBrowseTest, ScrollsWhenTheYearsDoNotFit)
{
    QNDateBrowsePanel panel;
    ASSERT_TRUE(QNBrowseTest::WaitForCounts(panel));
    panel.resize(200, 100);
    panel.show();
    EXPECT_FALSE(panel.ScrollBar()->isVisible());  // 3 x 23 + 15 fits in 100
    panel.OnCommand(QNDateYearGroup::IconId(2003));
    // The content is now 159 + 23 + 23 + 15 = 220 high in a panel of 100.
    EXPECT_TRUE(panel.ScrollBar()->isVisible());
    EXPECT_EQ(panel.Client()->width(), 200 - panel.ScrollBar()->width());
    panel.OnVScroll(QNScrollHelper::LineDown);
    // One line is 10 pixels, the height of a month bar.
    EXPECT_EQ(panel.ScrollPosition(), 10);
    panel.LayoutYears();
    // Positions are offset by the scroll position: the first year belongs at 0 and lies at -10.
    EXPECT_EQ(panel.YearGroup(2003)->Icon()->geometry().top(), -10);
    panel.OnCommand(QNDateYearGroup::IconId(2003));
    EXPECT_FALSE(panel.ScrollBar()->isVisible());
    // Once everything fits again the scroll position goes back to 0; otherwise the first year
    // would stay out of view with no bar to reach it.
    EXPECT_EQ(panel.YearGroup(2003)->Icon()->geometry().top(), 0);
}

TEST_F(DateBrowseTest, NoCatalogueGivesAnEmptyPanel)
{
    // Manager and connection go before the panel is made, so its counting starts without a
    // catalogue. The wait must still succeed: having nothing to count is an answer too.
    ImageManager::ResetInstance();
    Database::Disconnect();
    QNDateBrowsePanel panel;
    ASSERT_TRUE(QNBrowseTest::WaitForCounts(panel));
    EXPECT_TRUE(panel.Years().empty());
}

// The years come from a worker; a new panel shows the counts of the last one until then.
TEST_F(DateBrowseTest, TheLastCountsShowUntilTheWorkerHasNewOnes)
{
    {
        // The block ends the first panel before the new row goes in, so only the counts it left
        // behind can reach the second one.
        QNDateBrowsePanel first;
        ASSERT_TRUE(QNBrowseTest::WaitForCounts(first));
        ASSERT_EQ(first.Years().size(), 3u);
    }
    Sql("INSERT INTO QNImage (imageId, statusLabel, formatId, creationDate, width, height) "
        "VALUES (100, 1, 1, 20100505, 400, 300);");
    QNDateBrowsePanel panel;
    // Checked before the wait below runs the event loop, while the panel still shows the earlier
    // counts without 2010.
    EXPECT_EQ(panel.Years().size(), 3u);
    EXPECT_EQ(panel.YearGroup(2010), nullptr);
    ASSERT_TRUE(QNBrowseTest::WaitForCounts(panel));
    EXPECT_EQ(panel.Years().size(), 4u);
    ASSERT_NE(panel.YearGroup(2010), nullptr);
    EXPECT_TRUE(prompts.empty());
}

} // namespace
