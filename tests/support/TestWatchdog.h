/*
 * A background thread sleeps until the running test's deadline and ends the whole process if that
 * test is still going. The test listener callbacks and the thread share the test's name, deadline
 * and flags under one mutex; a condition variable wakes the thread for a new test or for shutdown.
 */
#ifndef QN_TESTS_TESTWATCHDOG_H
#define QN_TESTS_TESTWATCHDOG_H

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace QNTest {

// Ends the run when one test takes far longer than any of them should (a scanner that waits, a
// modal window nobody answers), naming the test, so that a suite never hangs.
class Watchdog : public ::testing::EmptyTestEventListener {
public:
    explicit Watchdog(std::chrono::seconds limit) : m_limit(limit), m_thread([this] { Watch(); }) {}
    ~Watchdog() override
    {
        {
            // The inner scope frees the mutex before join(), as Watch() needs it to leave its
            // wait.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void OnTestStart(const ::testing::TestInfo& info) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_test = std::string(info.test_suite_name()) + "." + info.name();
        m_deadline = std::chrono::steady_clock::now() + m_limit;
        m_running = true;
        m_wake.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // No wake-up needed: at the old deadline Watch() finds no test running and waits again.
        m_running = false;
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_done) {
            if (!m_running) {
                m_wake.wait(lock);
                continue;
            }
            const auto deadline = m_deadline;
            // With a 60 s limit, a test started at 0 s may end and another start at 60 s: the
            // deadline is now 120 s, not 60, so the timeout is ignored.
            if (m_wake.wait_until(lock, deadline) == std::cv_status::timeout && m_running && !m_done &&
                m_deadline == deadline) {
                std::fprintf(stderr, "\n%s did not end within %lld seconds: the run is stopped\n", m_test.c_str(),
                             static_cast<long long>(m_limit.count()));
                std::fflush(stderr);
                // Skips destructors and atexit handlers, which could block on the stuck test.
                std::_Exit(3);
            }
        }
    }

    const std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_test;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_running = false;
    bool m_done = false;
    // Declared last, so that the members Watch() uses are initialised before the thread starts.
    std::thread m_thread;
};

} // namespace QNTest

#endif
