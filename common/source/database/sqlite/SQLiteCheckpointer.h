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

// Folds the catalogue's write-ahead log into its file on a thread of its own and keeps the log
// short. SQLite folds the log in the commit that takes it past its limit, on the committing
// thread: the window's commits then wait while the log's pages are copied and the file is
// synced, seconds on a busy disk. Instead the catalogue's connection tells this thread after
// each commit how long the log is, and past FoldPages pages the thread folds as much of it as
// no reader still needs (a passive checkpoint on a connection of its own).
//
// Folding alone never shortens the log: SQLite starts it again from its head only when a
// write begins while all of it is folded, and with the next slice or batch already writing
// that moment never comes. So a commit that takes the log past RestartPages (on the writer's
// thread, between its transactions) folds the pages written since the thread's last fold and
// truncates the log, waiting at most a few milliseconds for readers; while the thread folds,
// the next commit does it instead (or, once the log is twice that long, stops the fold and
// truncates); after a fold of all of it, the thread truncates the log itself when no
// transaction or reader is in it. A reader that holds an older state defers
// the truncation to the next commit. The last connection's close folds the rest.
class SQLiteCheckpointer {
public:
    // SQLite's own limit, given back to the connection when the thread ends.
    static constexpr int LogPages = 1000;
    // The log's length at which the thread folds.
    static constexpr int FoldPages = 250;
    // The log's length at which the writer truncates it.
    static constexpr int RestartPages = 500;
    // How long a truncation waits for readers that still read the log.
    static constexpr int ReaderWaitMs = 10;
    // The size the log file is cut back to whenever SQLite starts it again by itself
    // (PRAGMA journal_size_limit of the catalogue's connection).
    static constexpr long long LogFileLimit = 4LL * 1024 * 1024;
    // What one transaction of a sliced write should add to the log at most, in pages: a slice
    // ends early once the log file holds that much (IsLogLong; with what SQLite's cache of
    // 2 MB still holds, a slice adds at most about 4 MB), and a batch that added more makes
    // the next one smaller (LastCommitPages).
    static constexpr int SlicePages = 500;

    // Takes over the folds of the catalogue's connection (whose file is path). Null when no
    // connection of its own can be opened: SQLite then folds in the commits, as without it.
    static std::unique_ptr<SQLiteCheckpointer> Start(sqlite3* catalogue, const std::string& path);
    SQLiteCheckpointer(const SQLiteCheckpointer&) = delete;
    SQLiteCheckpointer& operator=(const SQLiteCheckpointer&) = delete;
    // Stops a fold that runs (it is not waited for), ends the thread and gives the folds back
    // to the catalogue's connection.
    ~SQLiteCheckpointer();

    // Whether the log file holds SlicePages pages or more (pages a transaction has not
    // committed yet included, once they no longer fit SQLite's cache).
    bool IsLogLong() const;
    // The pages the last commit of the catalogue's connection added to the log (0 while no
    // fold thread runs). Read without the database mutex, by a sliced write after its commit.
    static int LastCommitPages() { return s_lastCommitPages; }

    // While one lives, no thread begins a fold, and it waits for one that runs to end: a
    // backup folds and truncates the log itself first, which a fold of the thread's would make
    // fail (SQLite lets one fold run at a time).
    class FoldsHeld {
    public:
        FoldsHeld();
        ~FoldsHeld();
        FoldsHeld(const FoldsHeld&) = delete;
        FoldsHeld& operator=(const FoldsHeld&) = delete;
    };

    // The folds done so far by the thread, and the truncations of the log (tests).
    int Folds() const { return m_folds; }
    int Restarts() const { return m_restarts; }

private:
    SQLiteCheckpointer(sqlite3* catalogue, sqlite3* own, std::string log);
    static int OnCommit(void* self, sqlite3* connection, const char* database, int pages);
    static int WaitForReaders(void* self, int calls);
    bool Truncate(sqlite3* connection, int pages);
    void Run();

    sqlite3* m_catalogue;
    sqlite3* m_own;
    const std::string m_log;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_folded; // the thread's fold ended
    bool m_wanted = false;
    bool m_stop = false;
    bool m_folding = false;
    // The writer's truncation waits for the fold that runs: the thread begins no other.
    bool m_holdFolds = false;
    // The last truncation found a reader holding an older state: the thread is not woken
    // until one succeeds.
    bool m_readerHolds = false;
    // The log's length after the last commit (0 once truncated), only on the writer's thread.
    int m_logPages = 0;
    static std::atomic<int> s_lastCommitPages;
    // The FoldsHeld alive, and the mutex a fold of the thread's runs under.
    static std::atomic<int> s_held;
    static std::mutex s_foldMutex;
    std::atomic<int> m_folds{0};
    std::atomic<int> m_restarts{0};
    std::thread m_thread;
};

} // namespace QN

using QN::SQLiteCheckpointer;

#endif
