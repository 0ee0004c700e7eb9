// The suite runs on a laptop's screen: the checks of the other cases mean something only there.

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

TEST(ScreenSizeTest, TheSuiteRunsOnALaptopScreen)
{
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        GTEST_SKIP() << "another platform's screen";
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->geometry(), QRect(0, 0, 1440, 810));
}
