/*
 * Decides whether a SQLite database is a usable catalogue and answers in text: an empty string
 * means it passed, anything else is the reason it did not. One routine runs the checks on a
 * connection that is already open. Two entry points take the DatabaseLock and call it, one for a
 * file opened read-only just for the check, the other for the object's own connection.
 */
#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteDatabaseShared.h"

#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteStatement.h"

#include <sqlite3.h>

#include <set>
#include <string>
#include <typeinfo>

namespace QN {

using namespace SQLiteDatabaseShared;

namespace {

// Every table a catalogue file must hold.
const char* const kCatalogueTables[] = {
    "QNAuthor",         "QNAuthorImageLink", "QNCompany",        "QNCompanyImageLink",
    "QNGroup",          "QNGroupImageLink",  "QNImage",          "QNStorage",
    "QNElement",        "QNCommentElement",  "QNEventElement",   "QNLocationElement",
    "QNOtherElement",   "QNPersonElement",   "QNLimit",          "QNUsage",
    "QNThumbnail"};

} // namespace

std::string SQLiteDatabase::CheckCatalogue(sqlite3* connection, bool quickCheck)
{
    try {
        if (quickCheck) {
            std::string verdict;
            SQLiteStatement::RunTextOn(connection, QN_SQL_SITE(DatabaseCode::OpenFailed),
                                       "PRAGMA quick_check", [&](const SQLiteRow& row) {
                                           // SQLite answers with the single row "ok" or with rows
                                           // describing problems, so the first row settles the
                                           // verdict and later ones are dropped.
                                           if (verdict.empty())
                                               verdict = row.Text(0);
                                       });
            if (verdict != "ok")
                return "Integrity check failed: " + verdict;
        }
        std::set<std::string> tables;
        // Both sides are lowercased because SQLite ignores case in table names: "qnimage"
        // satisfies "QNImage".
        SQLiteStatement::RunTextOn(connection, QN_SQL_SITE(DatabaseCode::OpenFailed),
                                   "SELECT name FROM sqlite_master WHERE type = 'table'",
                                   [&](const SQLiteRow& row) { tables.insert(Lower(row.Text(0))); });
        for (const char* table : kCatalogueTables) {
            if (!tables.count(Lower(table)))
                return std::string("Not a catalogue: table ") + table + " is missing";
        }
        // This runs after the table loop, so a missing QNStorage is reported by name rather than
        // as an SQL error.
        int repository = 0;
        SQLiteStatement::RunTextOn(connection, QN_SQL_SITE(DatabaseCode::OpenFailed),
                                   "SELECT COUNT(*) FROM QNStorage WHERE storageId = 1",
                                   [&](const SQLiteRow& row) { repository = row.Int(0); });
        if (repository != 1)
            return "Not a catalogue: the repository storage row is missing";
    } catch (const QNException& e) {
        // A lock conflict also ends up as plain text here, indistinguishable from damage.
        return e.GetMessage();
    } catch (const std::bad_cast&) {
        return "Not a catalogue: unreadable storage count";
    }
    return std::string();
}

std::string SQLiteDatabase::CheckCatalogueFile(const std::string& path, bool quickCheck)
{
    DatabaseLock lock;
    sqlite3* connection = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr);
    std::string verdict;
    if (rc != SQLITE_OK || !connection) {
        // A failed open usually still yields a handle holding the message, which must be read
        // before the close below. Without a handle only the result code is left.
        verdict = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(rc);
    } else {
        sqlite3_busy_timeout(connection, g_busyTimeout);
        verdict = CheckCatalogue(connection, quickCheck);
    }
    sqlite3_close_v2(connection);
    return verdict;
}

std::string SQLiteDatabase::QuickCheck()
{
    DatabaseLock lock;
    if (!m_connection)
        QN_THROW_DB(DatabaseCode::StatementFailed, "Database not open");
    const std::string verdict = CheckCatalogue(m_connection, true);
    // The error code is consulted only after a failed check, and before anything else uses the
    // connection and replaces it.
    if (!verdict.empty() && IsBusy(sqlite3_extended_errcode(m_connection)))
        QN_THROW_DB(DatabaseCode::InUse, "Catalogue in use: " + verdict);
    return verdict;
}

} // namespace QN
