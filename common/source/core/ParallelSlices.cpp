/*
 * Holds the process-wide minimum slice size, swapped atomically.
 */
#include "core/ParallelSlices.h"

namespace QN {

namespace {

std::atomic<std::size_t> g_minimumPerSlice{25000};

} // namespace

std::size_t ParallelSlices::SetMinimumPerSlice(std::size_t items)
{
    // Count divides by this value, so 0 is raised to 1.
    return g_minimumPerSlice.exchange(std::max<std::size_t>(1, items));
}

std::size_t ParallelSlices::MinimumPerSlice() { return g_minimumPerSlice.load(); }

} // namespace QN
