#include "database/sqlite/SQLiteCheckpointer.h"

#include "database/sqlite/SQLiteDatabase.h"
#include "model/exceptions/DebugSink.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <chrono>
#include <utility>

namespace QN {

std::atomic<int> SQLiteCheckpointer::s_lastCommitPages{0};
std::atomic<int> SQLiteCheckpointer::s_held{0};
std::mutex SQLiteCheckpointer::s_foldMutex;

SQLiteCheckpointer::FoldsHeld::FoldsHeld()
{
    ++s_held;
    // A fold that began before is waited for.
    const std::lock_guard<std::mutex> fold(s_foldMutex);
}

SQLiteCheckpointer::FoldsHeld::~FoldsHeld() { --s_held; }

std::unique_ptr<SQLiteCheckpointer> SQLiteCheckpointer::Start(sqlite3* catalogue, const std::string& path)
{
    if (!catalogue || path.empty())
        return nullptr;
    sqlite3* own = nullptr;
    if (sqlite3_open_v2(path.c_str(), &own, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK || !own) {
        DebugOutput("Catalogue: the log is folded in the commits (no connection for the folds: " +
                    std::string(own ? sqlite3_errmsg(own) : "out of memory") + ")");
        sqlite3_close_v2(own);
        return nullptr;
    }
    sqlite3_busy_timeout(own, SQLiteDatabase::BusyTimeout());
    std::unique_ptr<SQLiteCheckpointer> checkpointer(new SQLiteCheckpointer(catalogue, own, path + "-wal"));
    try {
        checkpointer->m_thread = std::thread([self = checkpointer.get()] { self->Run(); });
    } catch (const std::system_error& e) {
        DebugOutput(std::string("Catalogue: the log is folded in the commits (no thread for the folds: ") +
                    e.what() + ")");
        return nullptr;
    }
    // From now on the commits only tell the thread (this replaces SQLite's own folds).
    sqlite3_wal_hook(catalogue, &SQLiteCheckpointer::OnCommit, checkpointer.get());
    return checkpointer;
}

SQLiteCheckpointer::SQLiteCheckpointer(sqlite3* catalogue, sqlite3* own, std::string log)
    : m_catalogue(catalogue), m_own(own), m_log(std::move(log))
{
}

bool SQLiteCheckpointer::IsLogLong() const
{
    struct stat st {};
    return ::stat(m_log.c_str(), &st) == 0 && static_cast<long long>(st.st_size) >= SlicePages * 4096LL;
}

SQLiteCheckpointer::~SQLiteCheckpointer()
{
    // The commits fold again themselves (the limit SQLite uses by default).
    sqlite3_wal_autocheckpoint(m_catalogue, LogPages);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    sqlite3_interrupt(m_own);
    if (m_thread.joinable())
        m_thread.join();
    sqlite3_close_v2(m_own);
    s_lastCommitPages = 0;
}

int SQLiteCheckpointer::OnCommit(void* self, sqlite3* connection, const char*, int pages)
{
    auto* checkpointer = static_cast<SQLiteCheckpointer*>(self);
    // A shorter log than after the last commit: SQLite started it again itself.
    s_lastCommitPages = pages >= checkpointer->m_logPages ? pages - checkpointer->m_logPages : pages;
    checkpointer->m_logPages = pages;
    if (pages < FoldPages)
        return SQLITE_OK;
    bool truncate = false;
    {
        std::unique_lock<std::mutex> lock(checkpointer->m_mutex);
        if (pages >= RestartPages) {
            // A fold that runs now would only make the truncation wait: the thread begins no
            // other, and the next commit truncates, folding what this one and that one wrote.
            // One that has run through several commits (a large catalogue's pages lie far
            // apart) is stopped, and the log is cut now.
            if (checkpointer->m_folding && pages < 2 * RestartPages) {
                checkpointer->m_holdFolds = true;
                return SQLITE_OK;
            }
            if (checkpointer->m_folding) {
                sqlite3_interrupt(checkpointer->m_own);
                checkpointer->m_folded.wait_for(lock, std::chrono::milliseconds(ReaderWaitMs),
                                                [checkpointer] { return !checkpointer->m_folding; });
            }
            checkpointer->m_holdFolds = false;
            truncate = true;
        } else {
            checkpointer->m_holdFolds = false;
        }
    }
    if (truncate) {
        const bool truncated = checkpointer->Truncate(connection, pages);
        std::lock_guard<std::mutex> lock(checkpointer->m_mutex);
        // Else a reader holds an older state, which no fold may pass: the next commit tries
        // again, and the thread is left alone meanwhile (a fold of all the log when the
        // reader lets go would make that try wait for it while the writes go on).
        checkpointer->m_readerHolds = !truncated;
        if (truncated)
            return SQLITE_OK;
    }
    {
        std::lock_guard<std::mutex> lock(checkpointer->m_mutex);
        if (checkpointer->m_readerHolds)
            return SQLITE_OK;
        checkpointer->m_wanted = true;
    }
    checkpointer->m_wake.notify_one();
    return SQLITE_OK;
}

int SQLiteCheckpointer::WaitForReaders(void*, int calls)
{
    if (calls >= ReaderWaitMs)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

bool SQLiteCheckpointer::Truncate(sqlite3* connection, int pages)
{
    // The writer's own wait for other programs' locks is put back right after.
    sqlite3_busy_handler(connection, &SQLiteCheckpointer::WaitForReaders, this);
    int logged = 0;
    int folded = 0;
    const int result =
        sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logged, &folded);
    sqlite3_busy_timeout(connection, SQLiteDatabase::BusyTimeout());
    if (result == SQLITE_OK) {
        ++m_restarts;
        m_logPages = 0;
        return true;
    }
    // Busy: a reader still reads the log (or the thread's fold began meanwhile).
    if (result != SQLITE_BUSY && result != SQLITE_LOCKED)
        DebugOutput("Catalogue: the log of " + std::to_string(pages) +
                    " pages was not truncated: " + sqlite3_errmsg(connection));
    return false;
}

void SQLiteCheckpointer::Run()
{
    // A connection knows the catalogue's log once it has read the file: before that, a fold
    // on it finds no log and does nothing. Read at the first fold, so that a catalogue whose
    // log never grows long is open on the catalogue's connection alone.
    bool knowsLog = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return (m_wanted && !m_holdFolds) || m_stop; });
            if (m_stop)
                return;
            m_wanted = false;
            m_folding = true;
        }
        // Looked at under the fold's mutex: a hold taken after this waits for the fold.
        std::unique_lock<std::mutex> fold(s_foldMutex);
        if (s_held > 0) {
            fold.unlock();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_folding = false;
            }
            m_folded.notify_all();
            continue; // the next commit asks again
        }
        if (!knowsLog)
            knowsLog = sqlite3_exec(m_own, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr) == SQLITE_OK;
        int logged = 0;
        int folded = 0;
        const int result = sqlite3_wal_checkpoint_v2(m_own, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &folded);
        if (result == SQLITE_OK && logged > 0 && folded == logged) {
            // All of it folded: between two transactions of the writer (and with no reader in
            // the log) the log is cut back now, without waiting for either.
            sqlite3_busy_timeout(m_own, 0);
            if (sqlite3_wal_checkpoint_v2(m_own, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK)
                ++m_restarts;
            sqlite3_busy_timeout(m_own, SQLiteDatabase::BusyTimeout());
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_folding = false;
        }
        m_folded.notify_all();
        // Busy: another fold runs (a backup's); the next commit asks again.
        if (result == SQLITE_OK) {
            if (logged >= 0)
                ++m_folds;
        } else if (result != SQLITE_BUSY && result != SQLITE_INTERRUPT)
            DebugOutput(std::string("Catalogue: the log was not folded: ") + sqlite3_errmsg(m_own));
    }
}

} // namespace QN
