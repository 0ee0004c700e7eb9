/*
 * Runs SQLite's quick_check over a database file on a private read-only connection and sorts the
 * result into four outcomes. The caller's stop flag reaches the statement by two routes: a
 * progress handler called between instructions, and a watcher thread that interrupts the page
 * walk. The watcher lives only around the stepping, and the flag is consulted before the step
 * result is judged.
 */
#include "database/sqlite/SQLitePageCheck.h"

#include "database/sqlite/SQLiteDatabase.h"

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace QN {

namespace {

int StopRequested(void* stop)
{
    // A nonzero return makes SQLite abandon the statement with SQLITE_INTERRUPT.
    return static_cast<const std::atomic<bool>*>(stop)->load(std::memory_order_relaxed) ? 1 : 0;
}

// Interrupts the connection once the stop flag is set, until it is destroyed. SQLite's walk
// over the pages runs inside one step of the statement, where the progress handler is never
// called; an interrupt is honoured at every page it visits.
class InterruptWatch {
public:
    InterruptWatch(sqlite3* connection, const std::atomic<bool>* stop)
    {
        if (!stop)
            return;
        m_thread = std::thread([this, connection, stop] {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_done) {
                if (stop->load()) {
                    sqlite3_interrupt(connection);
                    return;
                }
                // Waiting releases the mutex, so the destructor can set m_done meanwhile. The 20
                // ms limit bounds how late a raised flag is noticed, since nothing notifies this
                // thread when the flag changes.
                m_wake.wait_for(lock, std::chrono::milliseconds(20));
            }
        });
    }
    ~InterruptWatch()
    {
        if (!m_thread.joinable())
            return;
        {
            // Set under the mutex, so that the change cannot slip in between the loop's test and
            // its wait and leave the notification unheard.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace

SQLitePageCheck::Result SQLitePageCheck::Run(const std::string& path, std::string& finding,
                                             const std::atomic<bool>* stop)
{
    finding.clear();
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // SQLite can hand back a handle even when opening fails, so ownership is taken before rc is
    // tested and each return closes it.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> connection(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK || !raw) {
        finding = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        return Result::Unavailable;
    }
    sqlite3_busy_timeout(raw, SQLiteDatabase::BusyTimeout());
    if (stop)
        sqlite3_progress_handler(raw, 1000, StopRequested,
                                 const_cast<void*>(static_cast<const void*>(stop)));
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(raw, "PRAGMA quick_check", -1, &statement, nullptr) != SQLITE_OK) {
        finding = sqlite3_errmsg(raw);
        // The low byte is the primary code: SQLITE_IOERR_READ, 266, becomes 10, SQLITE_IOERR.
        const int code = sqlite3_extended_errcode(raw) & 0xff;
        if (stop && stop->load())
            return Result::Stopped;
        // A file SQLite cannot read as a database is damaged; a lock is no finding.
        return code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_CANTOPEN ||
                       code == SQLITE_IOERR
                   ? Result::Unavailable
                   : Result::Damaged;
    }
    std::string first;
    int step;
    int code;
    std::string message;
    {
        // Ended before the connection closes.
        InterruptWatch watch(raw, stop);
        step = sqlite3_step(statement);
        if (step == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            first = text ? reinterpret_cast<const char*>(text) : "";
            while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            }
        }
        code = sqlite3_extended_errcode(raw) & 0xff;
        message = sqlite3_errmsg(raw);
        sqlite3_finalize(statement);
    }
    // Tested first because an interrupted walk ends with SQLITE_INTERRUPT and would otherwise
    // count as Unavailable; a walk that finished just as the flag rose is reported as Stopped too.
    if (stop && stop->load())
        return Result::Stopped;
    if (step != SQLITE_DONE) {
        finding = message;
        return code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_IOERR ||
                       code == SQLITE_INTERRUPT
                   ? Result::Unavailable
                   : Result::Damaged;
    }
    if (first != "ok") {
        finding = "Integrity check failed: " + first;
        return Result::Damaged;
    }
    return Result::Passed;
}

} // namespace QN
