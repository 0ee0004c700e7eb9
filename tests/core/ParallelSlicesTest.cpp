// Passes cut into slices: every item in exactly one slice, slices in order and as many as
// Count says, small passes on the calling thread, and a failure in any slice thrown again.

#include "core/ParallelSlices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Sets the shared minimum for one scope. The setter returns the former value, which the destructor
// puts back, so a test that leaves early does not change the slicing of later ones.
struct MinimumPerSlice {
    explicit MinimumPerSlice(std::size_t items) : previous(ParallelSlices::SetMinimumPerSlice(items)) {}
    ~MinimumPerSlice() { ParallelSlices::SetMinimumPerSlice(previous); }
    std::size_t previous;
};

TEST(ParallelSlicesTest, EveryItemIsInExactlyOneSliceInOrder)
{
    const MinimumPerSlice small(10);
    // Around the minimum of 10: nothing, less than one slice, exactly one, and sizes that do not
    // divide evenly.
    for (std::size_t items : {0u, 1u, 9u, 10u, 25u, 1000u, 1003u}) {
        SCOPED_TRACE(items);
        const std::size_t slices = ParallelSlices::Count(items);
        // Slices may run at the same time, so the counters are atomic; ranges needs no lock
        // because each slice writes its own element.
        std::vector<std::atomic<int>> seen(items);
        std::vector<std::pair<std::size_t, std::size_t>> ranges(slices);
        ParallelSlices::Run(items, [&](std::size_t slice, std::size_t begin, std::size_t end) {
            // A failure returns from this lambda only, before the write below could go out of
            // bounds.
            ASSERT_LT(slice, slices);
            ranges[slice] = {begin, end};
            for (std::size_t i = begin; i < end; ++i)
                ++seen[i];
        });
        for (std::size_t i = 0; i < items; ++i)
            EXPECT_EQ(seen[i], 1) << i;
        // Each slice must begin where the one before ended, from 0 up to items, which rules out
        // gaps and overlaps.
        std::size_t next = 0;
        for (const auto& [begin, end] : ranges) {
            EXPECT_EQ(begin, next);
            next = end;
        }
        EXPECT_EQ(next, items);
    }
}

TEST(ParallelSlicesTest, ASmallPassRunsOnTheCallingThread)
{
    const MinimumPerSlice large(1000);
    // One item short of two slices of 1000, so it stays a single slice.
    EXPECT_EQ(ParallelSlices::Count(1999), 1u);
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ran;
    ParallelSlices::Run(1999, [&](std::size_t, std::size_t, std::size_t) { ran = std::this_thread::get_id(); });
    EXPECT_EQ(ran, caller);
}

TEST(ParallelSlicesTest, AFailureInASliceIsThrownAfterAllHaveEnded)
{
    const MinimumPerSlice small(1);
    const std::size_t items = 64;
    const std::size_t slices = ParallelSlices::Count(items);
    std::atomic<std::size_t> ended{0};
    EXPECT_THROW(ParallelSlices::Run(items, [&](std::size_t slice, std::size_t, std::size_t) {
                     ++ended;
                     // Only the last slice throws, after counting itself. The count must still
                     // reach slices, so Run may not pass the failure on before the others have
                     // run.
                     if (slice + 1 == slices)
                         throw std::runtime_error("slice failed");
                 }),
                 std::runtime_error);
    EXPECT_EQ(ended, slices);
}

} // namespace
