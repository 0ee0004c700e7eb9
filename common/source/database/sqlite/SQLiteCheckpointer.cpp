#include "database/sqlite/SQLiteCheckpointer.h"

#include "database/sqlite/SQLiteDatabase.h"
#include "model/exceptions/DebugSink.h"

#include <sqlite3.h>

namespace QN {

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
    std::unique_ptr<SQLiteCheckpointer> checkpointer(new SQLiteCheckpointer(catalogue, own));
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

SQLiteCheckpointer::SQLiteCheckpointer(sqlite3* catalogue, sqlite3* own) : m_catalogue(catalogue), m_own(own) {}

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
}

int SQLiteCheckpointer::OnCommit(void* self, sqlite3*, const char*, int pages)
{
    if (pages < LogPages)
        return SQLITE_OK;
    auto* checkpointer = static_cast<SQLiteCheckpointer*>(self);
    {
        std::lock_guard<std::mutex> lock(checkpointer->m_mutex);
        checkpointer->m_wanted = true;
    }
    checkpointer->m_wake.notify_one();
    return SQLITE_OK;
}

void SQLiteCheckpointer::Run()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_wanted || m_stop; });
            if (m_stop)
                return;
            m_wanted = false;
        }
        int logged = 0;
        int folded = 0;
        const int result = sqlite3_wal_checkpoint_v2(m_own, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &folded);
        // Busy: another fold runs (a backup's); the next commit asks again.
        if (result == SQLITE_OK)
            ++m_folds;
        else if (result != SQLITE_BUSY && result != SQLITE_INTERRUPT)
            DebugOutput(std::string("Catalogue: the log was not folded: ") + sqlite3_errmsg(m_own));
    }
}

} // namespace QN
