// Where the windows that come up over the main window go: the similar-groups window lies inside
// the main window (its title bar and menu uncovered) and within the screen, at the default font
// and at one and a half times it, wherever the main window is, and clear of the tray's cells
// that its groups fill.

#include "LayoutFixture.h"
#include "frame/QNMainFrame.h"
#include "frame/QNSimilarGroupsWindow.h"

#include "core/Image.h"
#include "tray/QNImageTray.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace QNLayoutTest {
namespace {

class PlacementTest : public ::testing::TestWithParam<double> {};

TEST_P(PlacementTest, TheSimilarGroupsWindowGoesInsideTheMainWindow)
{
    LayoutFixture fixture(GetParam());
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        GTEST_SKIP() << "no screen on this platform";
    const QRect area = screen->availableGeometry();
    // Centred, in the upper left corner, and against the right edge of the screen, each time
    // wholly on the screen.
    int checked = 0;
    for (int where = 0; where < 3; ++where) {
        QNMainFrame frame;
        const QSize least = frame.minimumSizeHint().expandedTo(frame.minimumSize());
        const QSize size = (area.size() * 3 / 4).expandedTo(least).boundedTo(area.size() - QSize(0, 40));
        QRect main(QPoint(0, 0), size);
        if (where == 0)
            main.moveCenter(area.center());
        else if (where == 1)
            main.moveTopLeft(area.topLeft() + QPoint(0, 30));
        else
            main.moveTopRight(area.topRight() + QPoint(0, 30));
        frame.setGeometry(main);
        frame.show();
        Pump();
        const QRect inside = frame.geometry();
        if (!area.contains(inside))
            continue; // the main window alone does not fit this screen
        ++checked;
        auto* window = new QNSimilarGroupsWindow(&frame, {{1, 2}, {2, 3}});
        window->PlaceOver(&frame);
        window->show();
        Pump();
        const QRect placed = window->frameGeometry();
        EXPECT_TRUE(area.contains(placed)) << where;
        EXPECT_TRUE(inside.contains(placed))
            << where << ": window at " << placed.x() << "," << placed.y() << " " << placed.width() << "x"
            << placed.height() << " over the main window at " << inside.x() << "," << inside.y() << " "
            << inside.width() << "x" << inside.height();
        // Below the menu bar: the main window's own controls stay in reach.
        EXPECT_GE(placed.top(), inside.top() + frame.menuWidget()->height()) << where;
        window->close();
        Pump();
    }
    if (checked == 0)
        GTEST_SKIP() << "the main window does not fit the screen of this platform";
}

// In Check mode, with the tray beside the preview: the window covers none of the cells that
// the groups fill, and Close gives the tray back the new pictures of Check mode.
TEST_P(PlacementTest, TheSimilarGroupsWindowHidesNoMemberOfAGroupAndCloseShowsTheModeAgain)
{
    LayoutFixture fixture(GetParam());
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    for (const QSize size : {area.size() * 3 / 4, area.size() - QSize(0, 40)}) {
        QNMainFrame frame;
        frame.setGeometry(QRect(area.topLeft() + QPoint(0, 30), size));
        frame.show();
        frame.SetMode(2);
        Pump();
        Pump();
        QNImageTray* tray = QNImageTray::Instance();
        ASSERT_NE(tray, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tray->GetTotalCount() == 1; }, 5000));
        // Groups of up to five pictures (ids repeat: only the cells count here).
        auto* window = new QNSimilarGroupsWindow(&frame, {{1, 2, 1, 2, 1}, {1, 2}});
        window->PlaceOver(&frame);
        window->show();
        Pump();
        const QRect placed = window->frameGeometry();
        const int columns = std::max(1, tray->ColumnCount());
        for (int i = 0; i < 5; ++i) {
            const QRect cell(tray->viewport()->mapToGlobal(QPoint(i % columns * QNImageTray::CellWidth,
                                                                   i / columns * QNImageTray::CellHeight)),
                             QSize(QNImageTray::CellWidth, QNImageTray::CellHeight));
            EXPECT_FALSE(placed.intersects(cell.intersected(QRect(tray->viewport()->mapToGlobal(QPoint(0, 0)),
                                                                   tray->viewport()->size()))))
                << size.width() << ": the window at " << placed.x() << "," << placed.y() << " " << placed.width()
                << "x" << placed.height() << " covers cell " << i << " at " << cell.x() << "," << cell.y();
        }
        EXPECT_TRUE(frame.geometry().contains(placed));
        EXPECT_GE(placed.top(), frame.geometry().top() + frame.menuWidget()->height());

        // The tray shows the group; Close brings back the new picture of Check mode.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tray->GetTotalCount() == 5; }, 5000)) << tray->GetTotalCount();
        window->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tray->GetTotalCount() == 1; }, 5000)) << tray->GetTotalCount();
        const std::vector<Image*> shown = tray->VisibleImages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->GetImageId(), 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, PlacementTest, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return info.param > 1.0 ? std::string("Large") : std::string("Default");
                         });

} // namespace
} // namespace QNLayoutTest
