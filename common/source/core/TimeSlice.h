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
    // The slice's time has passed, or the catalogue's log holds as much as a slice should add
    // to it (Database::IsLogLong), so that it can be cut back between the slices.
    bool Due() const;
    // The size of the next batch: at least 1 (0 when nothing remains), at most remaining and
    // the limit, and at most four times the last one (a batch that went fast because its
    // items cost nothing says little about the next).
    std::size_t Next(std::size_t remaining) const;
    // The batch begun with Start() has ended with that many items: Next() follows its time,
    // and is smaller when the batch's commit added more to the catalogue's log than one
    // should (Database::LastCommitLogShare).
    void Took(std::size_t items);

private:
    Clock::time_point m_start;
    std::size_t m_next;
    std::size_t m_limit;
    static constexpr unsigned LogLookEvery = 16;
    mutable unsigned m_calls = 0;
};

} // namespace QN

using QN::TimeSlice;

#endif
