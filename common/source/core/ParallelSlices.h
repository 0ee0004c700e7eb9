#ifndef QN_CORE_PARALLELSLICES_H
#define QN_CORE_PARALLELSLICES_H

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace QN {

// A read-only pass over many items cut into slices that run on threads of their own, for the
// passes over a large selection that the window waits for (each picture's details lie
// elsewhere in memory, so one thread spends its time waiting for memory). work(slice, begin,
// end) runs once per slice, slices in [0, Count(items)); the caller combines what each slice
// found. Small passes run on the calling thread as one slice. A failure in a slice is thrown
// again here once every slice has ended.
class ParallelSlices {
public:
    static constexpr std::size_t MaximumSlices = 8;

    // The number of slices Run cuts the items into.
    static std::size_t Count(std::size_t items)
    {
        const std::size_t cores = std::max<std::size_t>(1, std::thread::hardware_concurrency());
        return std::max<std::size_t>(1, std::min({items / MinimumPerSlice(), cores, MaximumSlices}));
    }
    // Fewer items than this per slice make one slice: a thread costs more than it saves
    // (25,000). Tests lower it; returns the previous value.
    static std::size_t SetMinimumPerSlice(std::size_t items);
    static std::size_t MinimumPerSlice();

    template <class Work>
    static void Run(std::size_t items, Work&& work)
    {
        const std::size_t slices = Count(items);
        if (slices == 1) {
            work(std::size_t(0), std::size_t(0), items);
            return;
        }
        std::vector<std::exception_ptr> failures(slices);
        std::vector<std::thread> threads;
        threads.reserve(slices - 1);
        auto slice = [&](std::size_t s) {
            try {
                work(s, items * s / slices, items * (s + 1) / slices);
            } catch (...) {
                failures[s] = std::current_exception();
            }
        };
        try {
            for (std::size_t s = 1; s < slices; ++s)
                threads.emplace_back(slice, s);
        } catch (...) {
            // No thread to be had: the rest runs here.
            for (std::size_t s = threads.size() + 1; s < slices; ++s)
                slice(s);
        }
        slice(0);
        for (std::thread& thread : threads)
            thread.join();
        for (const std::exception_ptr& failure : failures)
            if (failure)
                std::rethrow_exception(failure);
    }
};

} // namespace QN

using QN::ParallelSlices;

#endif
