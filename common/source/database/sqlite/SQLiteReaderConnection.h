#ifndef QN_DATABASE_SQLITE_SQLITEREADERCONNECTION_H
#define QN_DATABASE_SQLITE_SQLITEREADERCONNECTION_H

#include "database/sqlite/SQLiteStatement.h"

#include <atomic>
#include <memory>
#include <string>

struct sqlite3;

namespace QN {

// A read-only connection of its own to the file the catalogue's connection has open, for one
// long read on a worker (a search): it runs without the database mutex, so that the window's
// reads and writes through the catalogue's connection never wait for it. In WAL mode (see
// SQLiteDatabase::Open) it reads the last committed state beside the writer; with a rollback
// journal it reads beside the other readers.
class SQLiteReaderConnection {
public:
    // Null when the catalogue is not open, lives in memory only, or the file cannot be opened
    // for reading (the caller then reads through the catalogue's connection).
    static std::unique_ptr<SQLiteReaderConnection> Open();

    SQLiteReaderConnection(const SQLiteReaderConnection&) = delete;
    SQLiteReaderConnection& operator=(const SQLiteReaderConnection&) = delete;
    ~SQLiteReaderConnection();

    sqlite3* Handle() const { return m_connection; }
    // While a flag is set, a statement fails ("interrupted") once it is true; null ends that.
    void SetStopFlag(const std::atomic<bool>* stop);

    // One read of a background job that the flag can end within a moment: on a connection of
    // its own when there can be one (the catalogue's mutex is not taken), else on the
    // catalogue's connection under its mutex with the flag watched there. Without a flag, as
    // SQLiteStatement::RunText. A stop fails as a statement does (QNDatabaseException).
    static void Query(const SQLiteSite& site, const std::string& sql, const SQLiteStatement::RowCallback& onRow,
                      const std::atomic<bool>* stop);

private:
    explicit SQLiteReaderConnection(sqlite3* connection) : m_connection(connection) {}

    sqlite3* m_connection;
};

} // namespace QN

using QN::SQLiteReaderConnection;

#endif
