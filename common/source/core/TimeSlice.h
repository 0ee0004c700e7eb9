#ifndef QN_CORE_TIMESLICE_H
#define QN_CORE_TIMESLICE_H

#include <chrono>
#include <cstddef>

namespace QN {

// Work of the window's thread over many items, cut into slices of about the same time (so
// that the window handles its events between them however long one item takes): a loop that
// handles one item at a time ends its slice once Due() holds; a call that takes a batch of
// items at once gets its size from Next(), which scales the last batch to the time it took.
//     TimeSlice slice;
//     while (from < items.size()) {
//         slice.Start();
//         while (from < items.size() && !slice.Due()) { Store(items[from++]); }
//         Commit(); progress.PumpMessages();
//     }
class TimeSlice {
public:
    using Clock = std::chrono::steady_clock;

    // The time a slice aims at (200 ms). Tests lower it (0: one item or the first batch size
    // per slice); returns the previous value.
    static constexpr int DefaultMilliseconds = 200;
    static int SetMilliseconds(int milliseconds);
    static int Milliseconds();

    // firstBatch: what Next() answers before any batch was timed; limit: the most it answers.
    explicit TimeSlice(std::size_t firstBatch = 1000, std::size_t limit = static_cast<std::size_t>(-1));

    // A slice begins now.
    void Start();
    // The slice's time has passed.
    bool Due() const;
    // The size of the next batch: at least 1 (0 when nothing remains), at most remaining and
    // the limit, and at most four times the last one (a batch that went fast because its
    // items cost nothing says little about the next).
    std::size_t Next(std::size_t remaining) const;
    // The batch begun with Start() has ended with that many items: Next() follows its time.
    void Took(std::size_t items);

private:
    Clock::time_point m_start;
    std::size_t m_next;
    std::size_t m_limit;
};

} // namespace QN

using QN::TimeSlice;

#endif
