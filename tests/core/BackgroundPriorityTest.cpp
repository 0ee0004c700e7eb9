// Work behind the window gives way to it: a thread that lowers itself (and what it starts)
// runs at the background niceness, while the thread that started it keeps its own.

#include "core/BackgroundPriority.h"

#include <gtest/gtest.h>

#include <thread>

TEST(BackgroundPriorityTest, OnlyTheLoweredThreadAndThoseItStartsGiveWay)
{
    const int own = BackgroundPriority::OfThisThread();
    ASSERT_LT(own, BackgroundPriority::Niceness);
    int lowered = own;
    int started = own;
    int again = own;
    std::thread worker([&] {
        BackgroundPriority::LowerThisThread();
        lowered = BackgroundPriority::OfThisThread();
        std::thread child([&] { started = BackgroundPriority::OfThisThread(); });
        child.join();
        BackgroundPriority::LowerThisThread();
        again = BackgroundPriority::OfThisThread();
    });
    worker.join();
    EXPECT_EQ(lowered, BackgroundPriority::Niceness);
    EXPECT_EQ(started, BackgroundPriority::Niceness);
    EXPECT_EQ(again, BackgroundPriority::Niceness);
    // The window's thread and the slices it starts are not lowered with it.
    EXPECT_EQ(BackgroundPriority::OfThisThread(), own);
    int slice = BackgroundPriority::Niceness;
    std::thread([&] { slice = BackgroundPriority::OfThisThread(); }).join();
    EXPECT_EQ(slice, own);
}
