#ifndef QN_UI_QNSTOPEVENT_H
#define QN_UI_QNSTOPEVENT_H

#include <chrono>
#include <condition_variable>
#include <mutex>

// The stop signal of one worker thread of the image tray: set by the user-interface thread,
// tested (without waiting) or waited for by the worker. Like an auto-reset event, a test or
// wait that finds it set clears it; the stop protocol resets it once the thread has ended.
class QNStopEvent {
public:
    QNStopEvent() = default;
    QNStopEvent(const QNStopEvent&) = delete;
    QNStopEvent& operator=(const QNStopEvent&) = delete;

    void Signal();
    void Reset();
    // True (and cleared) when set; never waits.
    bool Test();
    // Waits up to the time for the signal; true (and cleared) when it came.
    bool WaitFor(std::chrono::milliseconds time);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set = false;
};

#endif
