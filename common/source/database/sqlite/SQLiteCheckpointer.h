#ifndef QN_DATABASE_SQLITE_SQLITECHECKPOINTER_H
#define QN_DATABASE_SQLITE_SQLITECHECKPOINTER_H

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace QN {

// Folds the catalogue's write-ahead log into its file on a thread of its own. SQLite folds
// the log in the commit that takes it past its limit, on the committing thread: the window's
// commits then wait while the log's pages are copied and the file is synced, seconds on a busy
// disk. Instead the catalogue's connection tells this thread after each commit how long the log
// is, and past LogPages pages the thread folds as much of it as no reader still needs (a
// passive checkpoint on a connection of its own). The last connection's close folds the rest,
// as before.
class SQLiteCheckpointer {
public:
    // SQLite's own limit.
    static constexpr int LogPages = 1000;

    // Takes over the folds of the catalogue's connection (whose file is path). Null when no
    // connection of its own can be opened: SQLite then folds in the commits, as without it.
    static std::unique_ptr<SQLiteCheckpointer> Start(sqlite3* catalogue, const std::string& path);
    SQLiteCheckpointer(const SQLiteCheckpointer&) = delete;
    SQLiteCheckpointer& operator=(const SQLiteCheckpointer&) = delete;
    // Stops a fold that runs (it is not waited for), ends the thread and gives the folds back
    // to the catalogue's connection.
    ~SQLiteCheckpointer();

    // The folds done so far (tests).
    int Folds() const { return m_folds; }

private:
    SQLiteCheckpointer(sqlite3* catalogue, sqlite3* own);
    static int OnCommit(void* self, sqlite3* connection, const char* database, int pages);
    void Run();

    sqlite3* m_catalogue;
    sqlite3* m_own;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_wanted = false;
    bool m_stop = false;
    std::atomic<int> m_folds{0};
    std::thread m_thread;
};

} // namespace QN

using QN::SQLiteCheckpointer;

#endif
