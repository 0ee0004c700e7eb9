// Where the windows that come up over the main window go: the similar-groups window lies inside
// the main window (its title bar and menu uncovered) and within the screen, at the default font
// and at one and a half times it, wherever the main window is.

#include "LayoutFixture.h"
#include "frame/QNMainFrame.h"
#include "frame/QNSimilarGroupsWindow.h"

#include <QGuiApplication>
#include <QScreen>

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

INSTANTIATE_TEST_SUITE_P(Fonts, PlacementTest, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return info.param > 1.0 ? std::string("Large") : std::string("Default");
                         });

} // namespace
} // namespace QNLayoutTest
