#ifndef QN_BENCH_LOGSIZESAMPLER_H
#define QN_BENCH_LOGSIZESAMPLER_H

#include "database/sqlite/SQLiteDatabase.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace QNBench {

// The largest size the catalogue's write-ahead log file (path + "-wal") took while it lives,
// looked at every 5 ms on a thread of its own. Reset starts a new largest size.
class LogSizeSampler {
public:
    explicit LogSizeSampler(std::string catalogue)
        : m_log(std::move(catalogue) + "-wal"), m_thread([this] { Run(); })
    {
    }
    LogSizeSampler(const LogSizeSampler&) = delete;
    LogSizeSampler& operator=(const LogSizeSampler&) = delete;
    ~LogSizeSampler()
    {
        m_done = true;
        m_thread.join();
    }
    double LargestMB() const { return std::max(m_largest.load(), Now()) / (1024.0 * 1024.0); }
    void Reset() { m_largest = Now(); }

    // What the catalogue's connection does without the program's fold thread: SQLite folds
    // the log in the commit that takes it past 1,000 pages, and the file keeps its size.
    static void UseSQLiteFolds()
    {
        sqlite3* connection = SQLiteDatabase::CurrentConnection();
        sqlite3_wal_autocheckpoint(connection, 1000);
        sqlite3_exec(connection, "PRAGMA journal_size_limit = -1", nullptr, nullptr, nullptr);
    }

private:
    long long Now() const
    {
        struct stat st {};
        return ::stat(m_log.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    }
    void Run()
    {
        while (!m_done) {
            const long long size = Now();
            long long seen = m_largest.load();
            while (size > seen && !m_largest.compare_exchange_weak(seen, size)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::string m_log;
    std::atomic<bool> m_done{false};
    std::atomic<long long> m_largest{0};
    std::thread m_thread;
};

} // namespace QNBench

#endif
