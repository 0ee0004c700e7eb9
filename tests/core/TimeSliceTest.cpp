// Slices of about the same time: a loop's slice is due once the time has passed, and a batch's
// size follows the time the last batch took, within its bounds.

#include "core/TimeSlice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

struct SliceTime {
    explicit SliceTime(int ms) : previous(TimeSlice::SetMilliseconds(ms)) {}
    ~SliceTime() { TimeSlice::SetMilliseconds(previous); }
    int previous;
};

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(TimeSliceTest, ASliceIsDueOnceItsTimeHasPassed)
{
    const SliceTime time(30);
    TimeSlice slice;
    slice.Start();
    EXPECT_FALSE(slice.Due());
    Sleep(40);
    EXPECT_TRUE(slice.Due());
    slice.Start();
    EXPECT_FALSE(slice.Due());

    // No time: every slice is due at once (one item each).
    const SliceTime none(0);
    slice.Start();
    EXPECT_TRUE(slice.Due());
}

TEST(TimeSliceTest, BatchesStartAtTheirFirstSizeWithinWhatRemainsAndTheLimit)
{
    struct Case {
        std::size_t first, limit, remaining, expected;
    };
    for (const Case& c : {Case{1000, 50, 5000, 50}, Case{1000, std::size_t(-1), 300, 300},
                          Case{1000, std::size_t(-1), 0, 0}, Case{0, std::size_t(-1), 10, 1},
                          Case{1000, 0, 10, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.first << " " << c.limit << " " << c.remaining);
        EXPECT_EQ(TimeSlice(c.first, c.limit).Next(c.remaining), c.expected);
    }
}

TEST(TimeSliceTest, TheNextBatchFollowsTheTimeTheLastOneTook)
{
    const SliceTime time(40);
    // A batch that took at least twice the time: the next is at most half as large.
    TimeSlice slow(1000);
    slow.Start();
    Sleep(80);
    slow.Took(1000);
    EXPECT_LE(slow.Next(100000), 500u);
    EXPECT_GE(slow.Next(100000), 1u);

    // One that went fast grows, at most fourfold, and never beyond the limit.
    TimeSlice fast(1000);
    fast.Start();
    fast.Took(1000);
    EXPECT_EQ(fast.Next(100000), 4000u);
    TimeSlice limited(1000, 1500);
    limited.Start();
    limited.Took(1000);
    EXPECT_EQ(limited.Next(100000), 1500u);

    // However slow, at least one item.
    TimeSlice crawl(1);
    crawl.Start();
    Sleep(60);
    crawl.Took(1);
    EXPECT_EQ(crawl.Next(100), 1u);
}

} // namespace
