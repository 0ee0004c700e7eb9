#include "core/TimeSlice.h"

#include "database/Database.h"

#include <algorithm>
#include <atomic>

namespace QN {

namespace {

std::atomic<int> g_milliseconds{TimeSlice::DefaultMilliseconds};

} // namespace

int TimeSlice::SetMilliseconds(int milliseconds) { return g_milliseconds.exchange(std::max(0, milliseconds)); }

int TimeSlice::Milliseconds() { return g_milliseconds; }

TimeSlice::TimeSlice(std::size_t firstBatch, std::size_t limit)
    : m_start(Clock::now()), m_next(std::max<std::size_t>(1, std::min(firstBatch, limit))),
      m_limit(std::max<std::size_t>(1, limit))
{
}

void TimeSlice::Start() { m_start = Clock::now(); }

bool TimeSlice::Due() const
{
    if (Clock::now() - m_start >= std::chrono::milliseconds(Milliseconds()))
        return true;
    // A slice of writes also ends once the catalogue's log is long (looked at every few items:
    // it costs a look at the file).
    if (++m_calls % LogLookEvery != 0)
        return false;
    const Database* database = Database::Instance();
    return database && database->IsLogLong();
}

std::size_t TimeSlice::Next(std::size_t remaining) const
{
    return std::min({m_next, m_limit, remaining});
}

void TimeSlice::Took(std::size_t items)
{
    if (items == 0)
        return;
    const double took = std::chrono::duration<double, std::milli>(Clock::now() - m_start).count();
    const double target = Milliseconds();
    // Scaled to the target, growing at most fourfold a batch; a batch that took no
    // measurable time grows by that much.
    const double scaled = took > 0.01 ? static_cast<double>(items) * target / took
                                      : static_cast<double>(items) * 4;
    double bounded = std::min(scaled, static_cast<double>(items) * 4);
    // A batch of writes: the next one adds no more to the catalogue's log than one should
    // (as much as this one added for its items), so that the log can be cut back between
    // the batches.
    const Database* database = Database::Instance();
    const double share = database ? database->LastCommitLogShare() : 0;
    if (share > 0)
        bounded = std::min(bounded, static_cast<double>(items) / share);
    m_next = std::max<std::size_t>(1, std::min(m_limit, static_cast<std::size_t>(std::max(1.0, bounded))));
}

} // namespace QN
