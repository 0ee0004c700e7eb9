/*
 * A mutex-guarded flag with a condition variable: Signal wakes the waiting threads, and whichever
 * Test or WaitFor sees the flag first consumes it.
 */
#include "tray/QNStopEvent.h"

void QNStopEvent::Signal()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set = true;
    }
    m_changed.notify_all();
}

void QNStopEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

bool QNStopEvent::Test()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool set = m_set;
    m_set = false;
    return set;
}

bool QNStopEvent::WaitFor(std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate catches a signal set before the wait and ignores spurious wakeups.
    const bool set = m_changed.wait_for(lock, time, [this] { return m_set; });
    m_set = false;
    return set;
}
