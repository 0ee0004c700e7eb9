/*
 * Gives a long read a second, read-only connection to the file the catalogue's connection has
 * open, and falls back to the catalogue's connection when there can be none. Query picks the
 * route; on either one the stop flag is attached before the statement runs, and a statement it
 * ends fails with an exception.
 */
#include "database/sqlite/SQLiteReaderConnection.h"

#include "database/Database.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteUnicodeLike.h"

#include <sqlite3.h>

#include <string>

namespace QN {

namespace {

int StopRequested(void* stop)
{
    return static_cast<const std::atomic<bool>*>(stop)->load(std::memory_order_relaxed) ? 1 : 0;
}

} // namespace

std::unique_ptr<SQLiteReaderConnection> SQLiteReaderConnection::Open()
{
    std::string path;
    {
        // The name belongs to the catalogue's connection, so it is copied into path while the
        // mutex is held; the block ends before the file is opened, so that step keeps no other
        // thread waiting.
        DatabaseLock lock;
        sqlite3* catalogue = SQLiteDatabase::CurrentConnection();
        // With a rollback journal a reader of its own would block every write for the whole
        // search: the search reads through the catalogue's connection instead.
        if (!SQLiteDatabase::IsWriteAheadInForce())
            return nullptr;
        const char* name = catalogue ? sqlite3_db_filename(catalogue, "main") : nullptr;
        // An in-memory or temporary database has an empty file name, and a second connection could
        // not reach its content.
        if (!name || !*name)
            return nullptr;
        path = name;
    }
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK || !connection) {
        // A failed open may still leave a handle to close; closing null does nothing.
        sqlite3_close_v2(connection);
        return nullptr;
    }
    sqlite3_busy_timeout(connection, SQLiteDatabase::BusyTimeout());
    // Searches compare texts of every language, as on the catalogue's connection.
    if (SQLiteUnicodeLike::Register(connection) != SQLITE_OK) {
        sqlite3_close_v2(connection);
        return nullptr;
    }
    return std::unique_ptr<SQLiteReaderConnection>(new SQLiteReaderConnection(connection));
}

SQLiteReaderConnection::~SQLiteReaderConnection() { sqlite3_close_v2(m_connection); }

void SQLiteReaderConnection::SetStopFlag(const std::atomic<bool>* stop)
{
    // SQLite calls the handler about every 64 virtual machine instructions. It keeps the bare
    // pointer, so the flag must outlive its registration here.
    if (stop)
        sqlite3_progress_handler(m_connection, 64, StopRequested, const_cast<void*>(static_cast<const void*>(stop)));
    else
        sqlite3_progress_handler(m_connection, 0, nullptr, nullptr);
}

void SQLiteReaderConnection::Query(const SQLiteSite& site, const std::string& sql,
                                   const SQLiteStatement::RowCallback& onRow, const std::atomic<bool>* stop)
{
    if (!stop) {
        SQLiteStatement::RunText(site, sql, onRow);
        return;
    }
    if (std::unique_ptr<SQLiteReaderConnection> reader = Open()) {
        reader->SetStopFlag(stop);
        SQLiteStatement::RunTextOnOwn(reader->Handle(), site, sql, onRow);
        return;
    }
    // Declared before watch and so destroyed after it: the flag is taken off while the mutex is
    // still held, also when RunText throws. RunText takes the same lock again, so the lock has to
    // allow nesting.
    DatabaseLock lock;
    // The flag is watched only while this statement holds the connection.
    struct Watch {
        Database* database;
        Watch(Database* d, const std::atomic<bool>* flag) : database(d)
        {
            if (database)
                database->SetStopFlag(flag);
        }
        ~Watch()
        {
            if (database)
                database->SetStopFlag(nullptr);
        }
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
    } watch(Database::Instance(), stop);
    SQLiteStatement::RunText(site, sql, onRow);
}

} // namespace QN
