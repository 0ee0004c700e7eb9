// The group browse panel: the list in name order with its counts, the selection kept over a
// refresh, the ticks from the selected pictures, a refresh that writes no group link, ticks
// applied to the selection (only the clicked group written), the counts from the worker (the
// last ones shown until they arrive), a hidden panel that refreshes once it shows, and the
// searches of the radios and the selected group.

#include "BrowseFixture.h"

#include "model/definitions/FieldDefinition.h"
#include "model/records/Group.h"
#include "core/Image.h"
#include "model/search/Search.h"
#include "core/SearchResultList.h"
#include "browse/QNGroupBrowsePanel.h"
#include "tray/QNRefreshablePanel.h"
#include "tray/QNSelectionLinkLoad.h"

#include "core/SelectionLinks.h"
#include "controls/QNProgressWnd.h"
#include "commands/QNWriteHold.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

using QNBrowseTest::BrowseFixture;
using QNBrowseTest::Label;

class GroupBrowseTest : public BrowseFixture {
protected:
    void SetUp() override
    {
        BrowseFixture::SetUp();
        FillCatalogue();
        ConnectCatalogue();
        QNGroupBrowsePanel::SetSelectionSource([this] { return selection; });
    }

    void TearDown() override
    {
        QNGroupBrowsePanel::SetSelectionSource({});
        BrowseFixture::TearDown();
    }

    void Select(std::vector<long> ids)
    {
        selection.clear();
        for (long id : ids)
            selection.push_back(ImageManager::Instance().GetImageById(id));
    }

    // The counts per group come from a worker: waits (bounded) until they are shown.
    static void WaitForCounts(QNGroupBrowsePanel& panel)
    {
        QElapsedTimer clock;
        clock.start();
        while (!panel.CountsShownNow() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(panel.CountsShownNow());
    }

    static void RefreshAndCount(QNGroupBrowsePanel& panel)
    {
        panel.Refresh();
        WaitForCounts(panel);
    }

    static QStringList Texts(const QNGroupBrowsePanel& panel)
    {
        QStringList texts;
        for (int i = 0; i < panel.List()->count(); ++i)
            texts << panel.List()->item(i)->text();
        return texts;
    }

    static QListWidgetItem* Item(const QNGroupBrowsePanel& panel, const QString& prefix)
    {
        for (int i = 0; i < panel.List()->count(); ++i)
            if (panel.List()->item(i)->text().startsWith(prefix))
                return panel.List()->item(i);
        ADD_FAILURE() << prefix.toStdString();
        return nullptr;
    }

    std::string Links() const { return Sql("SELECT groupId || ':' || imageId FROM QNGroupImageLink ORDER BY groupId, imageId;"); }

    std::vector<Image*> selection;
};

TEST_F(GroupBrowseTest, ListSortsByNameAndRefreshAddsCounts)
{
    QNGroupBrowsePanel panel;
    const QString all = QString::fromStdString(Label("UIAllImagesGroup"));
    QStringList expected{all, "Alpha", "beta", "Zoo"};
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(Texts(panel), expected);
    EXPECT_TRUE(panel.List()->selectedItems().isEmpty());
    EXPECT_TRUE(panel.AllImages()->isChecked());
    EXPECT_EQ(QNGroupBrowsePanel::ItemGroup(Item(panel, all)), nullptr);

    RefreshAndCount(panel);
    QStringList counted{all, "Alpha - 2", "beta - 1", "Zoo - 0"};
    std::sort(counted.begin(), counted.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(Texts(panel), counted);
    EXPECT_EQ(QNGroupBrowsePanel::ItemGroup(Item(panel, "beta"))->GetName(), "beta");

    // The geometry of the radios and the list.
    panel.resize(180, 300);
    panel.show();
    EXPECT_EQ(panel.NewImages()->geometry(), QRect(0, 23, 180, 23));
    EXPECT_EQ(panel.List()->geometry(), QRect(0, 69, 180, 231));
}

TEST_F(GroupBrowseTest, PlaceholdersInANameStayAsTheyAre)
{
    Sql("INSERT INTO QNGroup (groupId, name) VALUES (4, '%1 of %2');"
        "INSERT INTO QNGroupImageLink (groupId, imageId) VALUES (4, 3);");
    ImageManager::ResetInstance();
    QNGroupBrowsePanel panel;
    RefreshAndCount(panel);
    EXPECT_TRUE(Texts(panel).contains("%1 of %2 - 1")) << Texts(panel).join('|').toStdString();
}

TEST_F(GroupBrowseTest, RefreshKeepsTheSelectedGroupAndShowsMemberships)
{
    QNGroupBrowsePanel panel;
    panel.List()->setCurrentItem(Item(panel, "Zoo"));
    Select({1, 2});
    RefreshAndCount(panel);
    ASSERT_EQ(panel.List()->selectedItems().size(), 1);
    EXPECT_EQ(panel.List()->selectedItems().front()->text(), "Zoo - 0");
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "Alpha")), QNGroupBrowsePanel::Ticked);
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "beta")), QNGroupBrowsePanel::Indeterminate);
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "Zoo")), QNGroupBrowsePanel::Unticked);

    // Three pictures: 2 and 3 differ in beta after 1 (not in it): indeterminate stays.
    Select({1, 2, 3});
    panel.Refresh();
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "beta")), QNGroupBrowsePanel::Indeterminate);
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "Alpha")), QNGroupBrowsePanel::Indeterminate);

    Select({});
    panel.Refresh();
    for (int i = 0; i < panel.List()->count(); ++i)
        EXPECT_EQ(QNGroupBrowsePanel::GetTick(panel.List()->item(i)), QNGroupBrowsePanel::Unticked);
}

TEST_F(GroupBrowseTest, RefreshWritesNoGroupLinks)
{
    QNGroupBrowsePanel panel;
    const std::string before = Links();
    for (const std::vector<long>& ids : {std::vector<long>{1, 2}, {2}, {1}, {3, 4}, {}}) {
        Select(ids);
        panel.Refresh();
        RefreshAllPanels();
        QCoreApplication::processEvents();
        EXPECT_EQ(Links(), before);
    }
    EXPECT_TRUE(prompts.empty());
}

TEST_F(GroupBrowseTest, ATickAppliesEveryItemToTheSelection)
{
    QNGroupBrowsePanel panel;
    Select({1, 3});
    panel.Refresh();
    ASSERT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "Alpha")), QNGroupBrowsePanel::Indeterminate);
    // Ticking Zoo puts both pictures in it; Alpha (indeterminate) keeps its memberships, beta
    // (unticked: neither picture is in it) stays empty of them.
    Item(panel, "Zoo")->setCheckState(Qt::Checked);
    EXPECT_EQ(Links(), "1:1\n1:2\n2:2\n3:1\n3:3");
    QCoreApplication::processEvents();  // the list follows with its counts
    WaitForCounts(panel);
    EXPECT_EQ(Item(panel, "Zoo")->text(), "Zoo - 2");
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "Zoo")), QNGroupBrowsePanel::Ticked);

    // Unticking Alpha takes picture 1 out of it; picture 2 (not selected) stays.
    Item(panel, "Alpha")->setCheckState(Qt::Unchecked);
    EXPECT_EQ(Links(), "1:2\n2:2\n3:1\n3:3");
    // Ticking it again adds each picture once.
    QCoreApplication::processEvents();
    Item(panel, "Alpha")->setCheckState(Qt::Checked);
    Item(panel, "Zoo")->setCheckState(Qt::Checked);
    EXPECT_EQ(Links(), "1:1\n1:2\n1:3\n2:2\n3:1\n3:3");
    EXPECT_EQ(ImageManager::Instance().GetImageById(1)->GetGroups().size(), 2u);
}

TEST_F(GroupBrowseTest, SearchesOfTheRadiosAndTheGroup)
{
    QNGroupBrowsePanel panel;
    // All pictures with the all-images item selected: no term.
    panel.List()->setCurrentItem(Item(panel, QString::fromStdString(Label("UIAllImagesGroup"))));
    Search all = panel.BuildSearch();
    EXPECT_TRUE(all.GetMatchAll());
    EXPECT_TRUE(all.GetTerms().empty());

    panel.NewImages()->setChecked(true);
    panel.List()->setCurrentItem(Item(panel, "Alpha"));
    const std::vector<SearchTerm> terms = panel.BuildSearch().GetTerms();
    ASSERT_EQ(terms.size(), 2u);
    EXPECT_EQ(terms[0].GetCategory()->GetCategory(), "General");
    EXPECT_EQ(terms[0].GetField()->GetLabel(), "MetadataGeneralCataloguingComplete");
    EXPECT_EQ(terms[0].GetValueType(), "Boolean");
    EXPECT_EQ(terms[0].GetCondition(), SearchTerm::Is);
    EXPECT_FALSE(terms[0].GetBoolValue());
    EXPECT_EQ(terms[1].GetCategory()->GetCategory(), "Group");
    EXPECT_EQ(terms[1].GetField()->GetLabel(), "MetadataGroupDummy");
    EXPECT_EQ(terms[1].GetValueType(), "Group");
    EXPECT_EQ(terms[1].GetCondition(), SearchTerm::BelongsTo);
    EXPECT_EQ(terms[1].GetStringValue(), "Alpha");

    SearchResultList& results = SearchResultList::Instance();
    Search search = panel.BuildSearch();
    results.Run(&search);
    std::vector<long> ids = results.GetImageIds();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<long>{1, 2}));

    panel.CataloguedImages()->setChecked(true);
    panel.List()->clearSelection();
    search = panel.BuildSearch();
    ASSERT_EQ(search.GetTerms().size(), 1u);
    EXPECT_TRUE(search.GetTerms()[0].GetBoolValue());
    results.Run(&search);
    ids = results.GetImageIds();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<long>{7, 8}));
}

TEST_F(GroupBrowseTest, ATickWritesOnlyItsOwnGroup)
{
    QNGroupBrowsePanel panel;
    Select({1, 3});
    RefreshAndCount(panel);
    ASSERT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "beta")), QNGroupBrowsePanel::Unticked);
    // Picture 1 joins beta behind the list's back: its unticked item is not applied again
    // when Zoo is ticked, so the link stays.
    Group* beta = QNGroupBrowsePanel::ItemGroup(Item(panel, "beta"));
    SelectionLinks::SetGroup(beta, {selection.front()}, true);
    const std::string betaLinks = Sql("SELECT imageId FROM QNGroupImageLink WHERE groupId = 2 ORDER BY imageId;");
    Item(panel, "Zoo")->setCheckState(Qt::Checked);
    EXPECT_EQ(Sql("SELECT imageId FROM QNGroupImageLink WHERE groupId = 2 ORDER BY imageId;"), betaLinks);
    EXPECT_EQ(Sql("SELECT imageId FROM QNGroupImageLink WHERE groupId = 3 ORDER BY imageId;"), "1\n3");
    EXPECT_TRUE(prompts.empty());
}

// A tick writes group links: while the catalogue's writes are held the ticks take no clicks
// (items built then as well), and take them again when the hold ends.
TEST_F(GroupBrowseTest, TicksTakeNoClicksWhileWritesAreHeld)
{
    QNGroupBrowsePanel panel;
    Select({1});
    RefreshAndCount(panel);
    auto checkable = [&panel] {
        int count = 0;
        for (int i = 0; i < panel.List()->count(); ++i)
            count += panel.List()->item(i)->flags().testFlag(Qt::ItemIsUserCheckable) ? 1 : 0;
        return count;
    };
    const int items = panel.List()->count();
    ASSERT_GT(items, 1);
    EXPECT_EQ(checkable(), items);
    QNWriteHold::SetHeld(true);
    struct Release {
        ~Release() { QNWriteHold::SetHeld(false); }
    } release;
    EXPECT_EQ(checkable(), 0);
    RefreshAndCount(panel);
    EXPECT_EQ(checkable(), 0);
    QNWriteHold::SetHeld(false);
    EXPECT_EQ(checkable(), panel.List()->count());
}

// A tick that holds for every selected picture stays as it is (the counts follow); one with
// nothing selected changes nothing and the rebuilt list unticks it again.
TEST_F(GroupBrowseTest, ATickWithoutSelectionIsTakenBack)
{
    QNGroupBrowsePanel panel;
    Select({});
    RefreshAndCount(panel);
    const std::string before = Links();
    Item(panel, "Zoo")->setCheckState(Qt::Checked);
    QCoreApplication::processEvents();
    WaitForCounts(panel);
    EXPECT_EQ(Links(), before);
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "Zoo")), QNGroupBrowsePanel::Unticked);

    Select({1});
    RefreshAndCount(panel);
    Item(panel, "Zoo")->setCheckState(Qt::Checked);
    WaitForCounts(panel);
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "Zoo")), QNGroupBrowsePanel::Ticked);
    EXPECT_EQ(Item(panel, "Zoo")->text(), "Zoo - 1");
}

TEST_F(GroupBrowseTest, CountsShownLastStayUntilTheNewOnesArrive)
{
    QNGroupBrowsePanel panel;
    RefreshAndCount(panel);
    ASSERT_NE(Item(panel, "Zoo"), nullptr);
    ASSERT_EQ(Item(panel, "Zoo")->text(), "Zoo - 0");
    selection = {ImageManager::Instance().GetImageById(1)};
    SelectionLinks::SetGroup(QNGroupBrowsePanel::ItemGroup(Item(panel, "Zoo")), selection, true);
    // The rebuild shows the names with the last counts at once; the worker brings the new.
    panel.Refresh();
    EXPECT_EQ(Item(panel, "Zoo")->text(), "Zoo - 0");
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "Zoo")), QNGroupBrowsePanel::Ticked);
    WaitForCounts(panel);
    EXPECT_EQ(Item(panel, "Zoo")->text(), "Zoo - 1");
    // A second panel (the next Browse mode) starts from the last counts too.
    QNGroupBrowsePanel again;
    again.Refresh();
    EXPECT_EQ(Item(again, "Zoo")->text(), "Zoo - 1");
    WaitForCounts(again);
}

// A large selection's memberships come from a worker: the ticks shown stay until they
// arrive, and a tick clicked meanwhile holds for the whole selection.
TEST_F(GroupBrowseTest, TicksOfALargeSelectionComeFromAWorker)
{
    struct WorkerFrom {
        std::size_t previous = QNSelectionLinkLoad::SetWorkerFrom(1);
        ~WorkerFrom() { QNSelectionLinkLoad::SetWorkerFrom(previous); }
    } onWorker;
    auto waitForTicks = [](const QNGroupBrowsePanel& panel) {
        QElapsedTimer clock;
        clock.start();
        while (!panel.TicksShownNow() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(panel.TicksShownNow());
    };
    QNGroupBrowsePanel panel;
    const std::string before = Links();
    Select({1, 2});
    panel.Refresh();
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "Alpha")), QNGroupBrowsePanel::Unticked);
    waitForTicks(panel);
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "Alpha")), QNGroupBrowsePanel::Ticked);
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "beta")), QNGroupBrowsePanel::Indeterminate);
    EXPECT_EQ(Links(), before);

    // Picture 3 is in neither: until the worker answers, the last ticks show.
    Select({3});
    panel.Refresh();
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "Alpha")), QNGroupBrowsePanel::Ticked);
    waitForTicks(panel);
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "Alpha")), QNGroupBrowsePanel::Unticked);
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "beta")), QNGroupBrowsePanel::Unticked);
    EXPECT_EQ(Links(), before);

    // Zoo ticked before the answer: written for both, and still ticked once it has come.
    Select({1, 3});
    panel.Refresh();
    Item(panel, "Zoo")->setCheckState(Qt::Checked);
    waitForTicks(panel);
    WaitForCounts(panel);
    EXPECT_EQ(Sql("SELECT imageId FROM QNGroupImageLink WHERE groupId = 3 ORDER BY imageId;"), "1\n3");
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "Zoo")), QNGroupBrowsePanel::Ticked);
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "Alpha")), QNGroupBrowsePanel::Indeterminate);
    EXPECT_TRUE(prompts.empty());
}

// The pictures of a tick's slice limited for a test (a few pictures are then sliced as a
// large selection is by its time).
struct TickSlice {
    explicit TickSlice(std::size_t pictures) : previous(QNGroupBrowsePanel::SetTickSlice(pictures)) {}
    ~TickSlice() { QNGroupBrowsePanel::SetTickSlice(previous); }
    std::size_t previous;
};

bool ProgressShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QNProgressWnd*>(w) && w->isVisible())
            return true;
    return false;
}

// Runs during once while a sliced tick handles events between its slices (its first pause);
// ran tells whether it did.
class DuringTick {
public:
    explicit DuringTick(std::function<void()> during = {}) : m_during(std::move(during))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (!QNGroupBrowsePanel::IsTickRunning())
                return;
            m_progressShown = m_progressShown || ProgressShown();
            if (m_ran)
                return;
            m_ran = true;
            if (m_during)
                m_during();
        });
        m_timer.start();
    }
    bool Ran() const { return m_ran; }
    bool ProgressWasShown() const { return m_progressShown; }

private:
    std::function<void()> m_during;
    QTimer m_timer;
    bool m_ran = false;
    bool m_progressShown = false;
};

// A tick is written in slices, the window's events handled between them behind a progress
// window, and stores what one call for the whole selection stores.
TEST_F(GroupBrowseTest, ASlicedTickStoresWhatOneCallStores)
{
    const std::string original = Links();
    std::vector<std::string> results;
    for (const std::size_t limit : {QNGroupBrowsePanel::NoTickSliceLimit, std::size_t{1}, std::size_t{2}}) {
        SCOPED_TRACE(limit);
        Sql("DELETE FROM QNGroupImageLink; INSERT INTO QNGroupImageLink (groupId, imageId) VALUES (1, 1), (1, 2), (2, 2);");
        ImageManager::ResetInstance();
        ASSERT_EQ(Links(), original);
        const TickSlice slice(limit);
        QNGroupBrowsePanel panel;
        // Picture 2 has its details read (its lists in memory), the others have not.
        ImageManager::Instance().GetImageById(2)->GetGroups();
        Select({1, 2, 3, 4});
        RefreshAndCount(panel);
        DuringTick during;
        // Zoo for all of them, Alpha taken away, beta (picture 2 in it already) added.
        Item(panel, "Zoo")->setCheckState(Qt::Checked);
        Item(panel, "Alpha")->setCheckState(Qt::Unchecked);
        Item(panel, "beta")->setCheckState(Qt::Checked);
        EXPECT_EQ(during.Ran(), limit != QNGroupBrowsePanel::NoTickSliceLimit);
        EXPECT_EQ(during.ProgressWasShown(), during.Ran());
        EXPECT_FALSE(QNGroupBrowsePanel::IsTickRunning());
        EXPECT_FALSE(ProgressShown());
        WaitForCounts(panel);
        EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "Zoo")), QNGroupBrowsePanel::Ticked);
        EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "beta")), QNGroupBrowsePanel::Ticked);
        EXPECT_EQ(ImageManager::Instance().GetImageById(2)->GetGroups().size(), 2u);
        results.push_back(Links());
    }
    EXPECT_EQ(results[0], "2:1\n2:2\n2:3\n2:4\n3:1\n3:2\n3:3\n3:4");
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[2], results[0]);
    EXPECT_TRUE(prompts.empty());
}

// What arrives while a sliced tick handles events: a second tick is refused (nothing of it
// written, its item shown as the catalogue holds it once the first has ended); a selection
// change and a refresh wait, so that the tick is written whole for the pictures selected at
// its click and the list (its items) stays while it runs; the ticks take no clicks; what
// waits for the tick's end (the main window's mode switch and close) runs after it.
TEST_F(GroupBrowseTest, WhatComesDuringASlicedTickWaitsForItsEnd)
{
    const TickSlice slice(1);
    QNGroupBrowsePanel panel;
    Select({1, 3, 4});
    RefreshAndCount(panel);
    const int items = panel.List()->count();
    QListWidgetItem* zoo = Item(panel, "Zoo");
    bool waitedRan = false;
    bool waitedDuringTick = false;
    int checkableDuring = -1;
    DuringTick during([&] {
        checkableDuring = 0;
        for (int i = 0; i < panel.List()->count(); ++i)
            checkableDuring += panel.List()->item(i)->flags().testFlag(Qt::ItemIsUserCheckable) ? 1 : 0;
        Item(panel, "beta")->setCheckState(Qt::Checked);
        Select({5});
        panel.Refresh();
        RefreshAllPanels();
        QNGroupBrowsePanel::WhenTickEnds(&panel, [&] {
            waitedRan = true;
            waitedDuringTick = QNGroupBrowsePanel::IsTickRunning();
        });
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.List()->count(), items);
        EXPECT_EQ(Item(panel, "Zoo"), zoo);
        EXPECT_FALSE(waitedRan);
    });
    zoo->setCheckState(Qt::Checked);
    ASSERT_TRUE(during.Ran());
    EXPECT_EQ(checkableDuring, 0);
    // Zoo for the three pictures selected at the click; beta as it was.
    EXPECT_EQ(Links(), "1:1\n1:2\n2:2\n3:1\n3:3\n3:4");
    EXPECT_TRUE(QTest::qWaitFor([&] { return waitedRan; }, 5000));
    EXPECT_FALSE(waitedDuringTick);
    // The list is rebuilt for the selection of now (picture 5: in no group).
    WaitForCounts(panel);
    QCoreApplication::processEvents();
    WaitForCounts(panel);
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "beta")), QNGroupBrowsePanel::Unticked);
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(panel, "Zoo")), QNGroupBrowsePanel::Unticked);
    EXPECT_EQ(Item(panel, "Zoo")->text(), "Zoo - 3");
    for (int i = 0; i < panel.List()->count(); ++i)
        EXPECT_TRUE(panel.List()->item(i)->flags().testFlag(Qt::ItemIsUserCheckable));
    EXPECT_EQ(Links(), "1:1\n1:2\n2:2\n3:1\n3:3\n3:4");
    EXPECT_TRUE(prompts.empty());
}

TEST_F(GroupBrowseTest, AHiddenPanelRefreshesWhenItShows)
{
    QWidget host;
    auto* panel = new QNGroupBrowsePanel(&host);
    panel->hide();
    host.show();
    const QStringList names = Texts(*panel);
    Select({1, 2});
    panel->Refresh();
    EXPECT_EQ(Texts(*panel), names);
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(*panel, "Alpha")), QNGroupBrowsePanel::Unticked);
    panel->show();
    WaitForCounts(*panel);
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(Item(*panel, "Alpha")), QNGroupBrowsePanel::Ticked);
    EXPECT_TRUE(Texts(*panel).contains("Alpha - 2")) << Texts(*panel).join('|').toStdString();
}

} // namespace
