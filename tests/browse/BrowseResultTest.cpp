// Browse choices into the tray: a caption, a month bar and a radio fill the tray with what
// they find; a choice without result empties a tray that held pictures and leaves an empty
// tray alone; the group panel's ticks follow the tray's own selection.

#include "BrowseFixture.h"

#include "model/records/Group.h"
#include "core/Image.h"
#include "browse/QNDateBrowsePanel.h"
#include "browse/QNDateYearGroup.h"
#include "browse/QNGroupBrowsePanel.h"
#include "tray/QNImageTray.h"
#include "browse/QNMonthBar.h"
#include "tray/QNRefreshablePanel.h"

#include <QListWidget>
#include <QRadioButton>
#include <QStyle>
#include <QTest>

#include <algorithm>

namespace {

using QNBrowseTest::BrowseFixture;

// Counts the refreshes the tray's layouts with redraw cause.
struct CountingPanel : QNRefreshablePanel {
    CountingPanel() { RegisterPanel(this); }
    ~CountingPanel() { UnregisterPanel(this); }
    bool IsUnchanged() override { return true; }
    void ConfirmSave() override {}
    void Refresh() override { ++refreshes; }
    int refreshes = 0;
};

std::vector<long> TrayIds(const QNImageTray& tray)
{
    std::vector<long> ids;
    for (Image* image : tray.VisibleImages())
        ids.push_back(image->GetImageId());
    std::sort(ids.begin(), ids.end());
    return ids;
}

class BrowseResultTest : public BrowseFixture {
protected:
    void SetUp() override
    {
        BrowseFixture::SetUp();
        FillCatalogue();
        ConnectCatalogue();
    }

    // Waits (bounded) until the tray's loader has finished and the tray holds count entries.
    static bool WaitForTray(const QNImageTray& tray, int count)
    {
        return QTest::qWaitFor([&] { return !QNImageTray::IsLoaderRunning() && tray.GetTotalCount() == count; },
                               10000);
    }
};

TEST_F(BrowseResultTest, DateChoicesFillAndEmptyTheTray)
{
    QNImageTray tray;
    tray.resize(400, 300);
    ASSERT_EQ(QNImageTray::Instance(), &tray);
    QNDateBrowsePanel panel;
    ASSERT_TRUE(QNBrowseTest::WaitForCounts(panel));
    panel.resize(200, 600);
    panel.show();

    panel.OnCommand(QNDateYearGroup::CaptionId(2004));
    ASSERT_TRUE(WaitForTray(tray, 2));
    EXPECT_EQ(TrayIds(tray), (std::vector<long>{7, 8}));

    panel.OnCommand(QNDateYearGroup::IconId(2003));
    QTest::mouseClick(panel.YearGroup(2003)->Bar(12), Qt::LeftButton);
    ASSERT_TRUE(WaitForTray(tray, 1));
    EXPECT_EQ(TrayIds(tray), (std::vector<long>{6}));

    // February 2003 has no picture: the tray empties; a second empty choice leaves the empty
    // tray as it is (no layout, so no refresh of the panels).
    panel.OnCommand(QNMonthBar::BaseId + 2);
    EXPECT_EQ(tray.GetTotalCount(), 0);
    CountingPanel counter;
    panel.OnCommand(QNMonthBar::BaseId + 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(tray.GetTotalCount(), 0);
    EXPECT_EQ(counter.refreshes, 0);
    EXPECT_TRUE(prompts.empty());
}

TEST_F(BrowseResultTest, GroupChoicesFillTheTrayAndTicksFollowItsSelection)
{
    QNImageTray tray;
    tray.resize(400, 300);
    QNGroupBrowsePanel panel;
    panel.resize(200, 400);
    panel.show();

    QTest::mouseClick(panel.CataloguedImages(), Qt::LeftButton, {}, QPoint(6, 11));
    ASSERT_TRUE(WaitForTray(tray, 2));
    EXPECT_EQ(TrayIds(tray), (std::vector<long>{7, 8}));

    QTest::mouseClick(panel.AllImages(), Qt::LeftButton, {}, QPoint(6, 11));
    for (int row = 0; row < panel.List()->count(); ++row)
        if (panel.List()->item(row)->text().startsWith("beta"))
            panel.List()->setCurrentRow(row);
    ASSERT_TRUE(WaitForTray(tray, 1));
    EXPECT_EQ(TrayIds(tray), (std::vector<long>{2}));

    // Picture 2 selected in the tray: it is in Alpha and beta, not in Zoo.
    tray.SetSelected(0, true);
    panel.Refresh();
    for (int row = 0; row < panel.List()->count(); ++row) {
        const QListWidgetItem* item = panel.List()->item(row);
        const Group* group = QNGroupBrowsePanel::ItemGroup(item);
        const bool member = group && group->GetName() != "Zoo";
        EXPECT_EQ(QNGroupBrowsePanel::GetTick(item), member ? QNGroupBrowsePanel::Ticked : QNGroupBrowsePanel::Unticked)
            << item->text().toStdString();
    }

    // The catalogued pictures of beta: none, so the tray empties.
    QTest::mouseClick(panel.CataloguedImages(), Qt::LeftButton, {}, QPoint(6, 11));
    EXPECT_EQ(tray.GetTotalCount(), 0);
    EXPECT_TRUE(prompts.empty());
}

TEST_F(BrowseResultTest, ACheckBoxClickTicksWithoutChangingTheChoice)
{
    QNImageTray tray;
    tray.resize(400, 300);
    QNGroupBrowsePanel panel;
    panel.resize(200, 400);
    panel.show();
    QTest::mouseClick(panel.CataloguedImages(), Qt::LeftButton, {}, QPoint(6, 11));
    ASSERT_TRUE(WaitForTray(tray, 2));
    tray.SetSelected(0, true);
    tray.SetSelected(1, true);
    panel.Refresh();

    QListWidget* list = panel.List();
    QListWidgetItem* zoo = nullptr;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->text().startsWith("Zoo"))
            zoo = list->item(row);
    ASSERT_NE(zoo, nullptr);
    // The check box sits at the left of the item; the rest of the item chooses the group.
    const QRect rect = list->visualItemRect(zoo);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 4 + list->style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2, rect.center().y()));
    EXPECT_EQ(Sql("SELECT imageId FROM QNGroupImageLink WHERE groupId = 3 ORDER BY imageId;"), "7\n8");
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(tray.GetTotalCount(), 2);
    EXPECT_EQ(tray.GetSelectedCount(), 2);

    // The list is rebuilt after the click; its counts come from a worker.
    QCoreApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&panel] { return panel.CountsShownNow(); }, 10000));
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->text().startsWith("Zoo"))
            zoo = list->item(row);
    EXPECT_EQ(zoo->text(), "Zoo - 2");
    EXPECT_EQ(QNGroupBrowsePanel::GetTick(zoo), QNGroupBrowsePanel::Ticked);
    EXPECT_TRUE(prompts.empty());
}

} // namespace
