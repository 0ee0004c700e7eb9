#include "database/sqlite/SQLiteStatement.h"

#include "database/Database.h"
#include "database/DatabaseTransaction.h"
#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "model/definitions/LabelProvider.h"

#include <sqlite3.h>

#include <charconv>
#include <cstdarg>
#include <exception>
#include <string>
#include <vector>

namespace QN {

namespace {

[[noreturn]] void Fail(const SQLiteSite& site, const std::string& message)
{
    throw QNDatabaseException(site.code, SourceName(site.file), site.line, message);
}

// The label that says a check runs and the edit can be retried; its English text where no
// label file is loaded.
std::string CheckRunningMessage()
{
    try {
        const std::string text = LabelProvider::GetLabel("UIErrorCatalogueBeingChecked");
        if (!text.empty())
            return text;
    } catch (const QNException&) {
    }
    return "The change was not made: the catalogue is being checked for damage. Try the change "
           "again in a moment, once the check has passed.";
}

// What a row callback needs: the caller's function, and the first exception it raised.
struct CallbackState {
    const SQLiteStatement::RowCallback* onRow;
    std::exception_ptr failure;
};

int RowTrampoline(void* data, int count, char** values, char** names)
{
    auto* state = static_cast<CallbackState*>(data);
    try {
        (*state->onRow)(SQLiteRow(count, values, names));
        return 0;
    } catch (...) {
        // Stop the statement; the failure is raised once SQLite has returned.
        state->failure = std::current_exception();
        return 1;
    }
}

// Runs each statement of the text as sqlite3_exec does, handing every row to the callback as
// texts, except that a real is written with 17 significant digits (sqlite3_exec's 15 do not
// read back as the same double). SQLITE_OK, or the failing code with the message.
int RunStatements(sqlite3* db, const std::string& sql, CallbackState* state, std::string& message)
{
    const char* next = sql.c_str();
    while (next && *next) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db, next, -1, &statement, &tail);
        if (rc != SQLITE_OK) {
            message = sqlite3_errmsg(db);
            return rc;
        }
        next = tail;
        if (!statement)
            continue; // a comment or blanks
        const int count = sqlite3_column_count(statement);
        std::vector<std::string> reals(static_cast<std::size_t>(count));
        std::vector<char*> values(static_cast<std::size_t>(count));
        std::vector<char*> names(static_cast<std::size_t>(count));
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            if (!state)
                continue;
            for (int i = 0; i < count; ++i) {
                names[i] = const_cast<char*>(sqlite3_column_name(statement, i));
                if (sqlite3_column_type(statement, i) == SQLITE_FLOAT) {
                    char text[32];
                    const auto result = std::to_chars(text, text + sizeof text, sqlite3_column_double(statement, i),
                                                      std::chars_format::general, 17);
                    reals[i].assign(text, result.ptr);
                    values[i] = reals[i].data();
                } else {
                    values[i] = reinterpret_cast<char*>(const_cast<unsigned char*>(sqlite3_column_text(statement, i)));
                }
            }
            if (RowTrampoline(state, count, values.data(), names.data()) != 0) {
                sqlite3_finalize(statement);
                message = "query aborted";
                return SQLITE_ABORT;
            }
        }
        if (rc != SQLITE_DONE) {
            message = sqlite3_errmsg(db);
            sqlite3_finalize(statement);
            return rc;
        }
        rc = sqlite3_finalize(statement);
        if (rc != SQLITE_OK) {
            message = sqlite3_errmsg(db);
            return rc;
        }
    }
    return SQLITE_OK;
}

// One text of statements on a connection, every row to the callback; a failure names the site.
void ExecuteOn(const SQLiteSite& site, sqlite3* db, const std::string& sql,
               const SQLiteStatement::RowCallback& onRow)
{
    CallbackState state{&onRow, nullptr};
    std::string message;
    const int rc = RunStatements(db, sql, onRow ? &state : nullptr, message);
    if (state.failure)
        std::rethrow_exception(state.failure);
    if (rc != SQLITE_OK) {
        // The catalogue's connection refuses writes while its check runs behind the window:
        // that is no failure of the statement, and the edit can be made again in a moment.
        if ((rc & 0xff) == SQLITE_READONLY && SQLiteDatabase::AreWritesHeld() &&
            db == SQLiteDatabase::CurrentConnection())
            throw QNDatabaseException(DatabaseCode::CheckRunning, SourceName(site.file), site.line,
                                      CheckRunningMessage());
        Fail(site, message.empty() ? std::string(sqlite3_errstr(rc)) : message);
    }
}

} // namespace

void SQLiteStatement::CheckFormat(const SQLiteSite& site, const char* format,
                                  std::initializer_list<Kind> kinds)
{
    auto next = kinds.begin();
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '0' || *p == '#' || *p == '!')
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        int longs = 0;
        while (*p == 'l') {
            ++longs;
            ++p;
        }
        Kind wanted;
        switch (*p) {
        case 'd':
        case 'i':
        case 'c':
            if (longs > 1)
                Fail(site, std::string("Unsupported conversion in statement: ") + format);
            wanted = longs == 0 ? Kind::Int : Kind::Long;
            break;
        case 'u':
            if (longs != 0)
                Fail(site, std::string("Unsupported conversion in statement: ") + format);
            wanted = Kind::Unsigned;
            break;
        case 'f':
        case 'e':
        case 'g':
            wanted = Kind::Double;
            break;
        case 'q':
        case 'Q':
        case 's':
        case 'w':
            wanted = Kind::Text;
            break;
        default:
            Fail(site, std::string("Unsupported conversion in statement: ") + format);
        }
        if (next == kinds.end() || *next != wanted)
            Fail(site, std::string("Statement arguments do not match their format: ") + format);
        ++next;
    }
    if (next != kinds.end())
        Fail(site, std::string("Statement arguments do not match their format: ") + format);
}

std::string SQLiteStatement::FormatVarArgs(const SQLiteSite& site, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char* text = sqlite3_vmprintf(format, args);
    va_end(args);
    if (!text)
        Fail(site, "Out of memory while formatting a statement");
    std::string sql(text);
    sqlite3_free(text);
    return sql;
}

void SQLiteStatement::RunText(const SQLiteSite& site, const std::string& sql,
                              const RowCallback& onRow)
{
    Execute(site, nullptr, sql, onRow);
}

void SQLiteStatement::RunTextOn(sqlite3* connection, const SQLiteSite& site,
                                const std::string& sql, const RowCallback& onRow)
{
    if (!connection)
        Fail(site, "Database not open");
    Execute(site, connection, sql, onRow);
}

void SQLiteStatement::Execute(const SQLiteSite& site, sqlite3* connection,
                              const std::string& sql, const RowCallback& onRow)
{
    DatabaseLock lock;
    sqlite3* db = connection ? connection : SQLiteDatabase::CurrentConnection();
    if (!db)
        Fail(site, "Database not open");
    // SQLite ends the whole transaction on some failures (a full disk, an I/O error, a
    // trigger's RAISE(ROLLBACK)); what the open scopes would still write must not reach the
    // file statement by statement.
    if (!connection && DatabaseTransaction::Depth() > 0 && sqlite3_get_autocommit(db))
        Fail(site, "The catalogue transaction was rolled back");
    ExecuteOn(site, db, sql, onRow);
}

void SQLiteStatement::RunTextOnOwn(sqlite3* connection, const SQLiteSite& site, const std::string& sql,
                                   const RowCallback& onRow)
{
    if (!connection)
        Fail(site, "Database not open");
    ExecuteOn(site, connection, sql, onRow);
}

long SQLiteStatement::LastInsertRowId()
{
    DatabaseLock lock;
    sqlite3* db = SQLiteDatabase::CurrentConnection();
    return db ? static_cast<long>(sqlite3_last_insert_rowid(db)) : -1;
}

} // namespace QN
