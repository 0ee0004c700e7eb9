#include "database/sqlite/SQLiteDatabase.h"

#include "core/DebugSink.h"
#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteAuthorEntity.h"
#include "database/sqlite/SQLiteCommentElementEntity.h"
#include "database/sqlite/SQLiteCompanyEntity.h"
#include "database/sqlite/SQLiteEventElementEntity.h"
#include "database/sqlite/SQLiteGroupEntity.h"
#include "database/sqlite/SQLiteLimitEntity.h"
#include "database/sqlite/SQLiteLocationElementEntity.h"
#include "database/sqlite/SQLiteOtherElementEntity.h"
#include "database/sqlite/SQLitePersonElementEntity.h"
#include "database/sqlite/SQLiteUsageEntity.h"
#include "database/sqlite/SQLiteImageEntity.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteStorageEntity.h"
#include "database/sqlite/SQLiteThumbnailEntity.h"
#include "database/sqlite/SQLiteSearchEntity.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace QN {

namespace {

// Every table a catalogue file must hold.
const char* const kCatalogueTables[] = {
    "QNAuthor",         "QNAuthorImageLink", "QNCompany",        "QNCompanyImageLink",
    "QNGroup",          "QNGroupImageLink",  "QNImage",          "QNStorage",
    "QNElement",        "QNCommentElement",  "QNEventElement",   "QNLocationElement",
    "QNOtherElement",   "QNPersonElement",   "QNLimit",          "QNUsage",
    "QNThumbnail"};

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// True when something (a file, a folder) exists at p; a failing test counts as a failure.
bool Exists(const fs::path& p, bool& ok)
{
    std::error_code ec;
    const bool exists = fs::exists(p, ec);
    if (ec)
        ok = false;
    return exists;
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ea, eb;
    const fs::path pa = fs::weakly_canonical(fs::path(a), ea);
    const fs::path pb = fs::weakly_canonical(fs::path(b), eb);
    if (ea || eb)
        return a == b;
    return pa == pb;
}

} // namespace

SQLiteDatabase::SQLiteDatabase() : m_connection(nullptr) {}

SQLiteDatabase::~SQLiteDatabase()
{
    // Shutdown closes through Disconnect; a connection still open here is only released.
    if (m_connection)
        sqlite3_close_v2(m_connection);
}

sqlite3* SQLiteDatabase::CurrentConnection()
{
    auto* db = dynamic_cast<SQLiteDatabase*>(Database::Instance());
    return db ? db->m_connection : nullptr;
}

void SQLiteDatabase::CloseConnection()
{
    if (m_connection) {
        sqlite3_close_v2(m_connection);
        m_connection = nullptr;
    }
}

bool SQLiteDatabase::Open()
{
    DatabaseLock lock;
    const std::string path = ReadSetting("DatabasePath");
    CloseConnection();

    bool ok = true;
    if (path.empty() || !Exists(path, ok))
        QN_THROW_DB(DatabaseCode::NotFound, "Database file not found");

    // Never create: a missing file must not turn into an empty catalogue.
    sqlite3* connection = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(rc);
        sqlite3_close_v2(connection);
        QN_THROW_DB(DatabaseCode::OpenFailed, message);
    }
    if (!connection)
        QN_THROW_DB(DatabaseCode::OpenFailed, "Unable to open DB. (no message)");

    // SQLite opens any file, a foreign or an empty one included, and fails only at the first
    // statement: refuse what is no catalogue, so that start-up recovers from a backup
    // instead of working on it (and a later backup never copies it over a generation).
    const std::string notCatalogue = CheckCatalogue(connection, false);
    if (!notCatalogue.empty()) {
        sqlite3_close_v2(connection);
        QN_THROW_DB(DatabaseCode::OpenFailed, notCatalogue);
    }

    char* error = nullptr;
    if (sqlite3_exec(connection, "PRAGMA synchronous = OFF", nullptr, nullptr, &error) !=
        SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(connection);
        sqlite3_free(error);
        sqlite3_close_v2(connection);
        QN_THROW_DB(DatabaseCode::StatementFailed, message);
    }

    m_connection = connection;
    return true;
}

bool SQLiteDatabase::Close()
{
    DatabaseLock lock;
    if (!m_connection)
        return false;
    CloseConnection();
    return true;
}

std::string SQLiteDatabase::CheckCatalogue(sqlite3* connection, bool quickCheck)
{
    try {
        if (quickCheck) {
            std::string verdict;
            SQLiteStatement::RunTextOn(connection, QN_SQL_SITE(DatabaseCode::OpenFailed),
                                       "PRAGMA quick_check", [&](const SQLiteRow& row) {
                                           if (verdict.empty())
                                               verdict = row.Text(0);
                                       });
            if (verdict != "ok")
                return "Integrity check failed: " + verdict;
        }
        std::set<std::string> tables;
        SQLiteStatement::RunTextOn(connection, QN_SQL_SITE(DatabaseCode::OpenFailed),
                                   "SELECT name FROM sqlite_master WHERE type = 'table'",
                                   [&](const SQLiteRow& row) { tables.insert(Lower(row.Text(0))); });
        for (const char* table : kCatalogueTables) {
            if (!tables.count(Lower(table)))
                return std::string("Not a catalogue: table ") + table + " is missing";
        }
        int repository = 0;
        SQLiteStatement::RunTextOn(connection, QN_SQL_SITE(DatabaseCode::OpenFailed),
                                   "SELECT COUNT(*) FROM QNStorage WHERE storageId = 1",
                                   [&](const SQLiteRow& row) { repository = row.Int(0); });
        if (repository != 1)
            return "Not a catalogue: the repository storage row is missing";
    } catch (const QNException& e) {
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
    if (rc != SQLITE_OK || !connection)
        verdict = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(rc);
    else
        verdict = CheckCatalogue(connection, quickCheck);
    sqlite3_close_v2(connection);
    return verdict;
}

bool SQLiteDatabase::RotateBackups(const std::string& databasePath,
                                   const std::string& backupPath1,
                                   const std::string& backupPath2)
{
    // The order is fixed: the copy refuses to overwrite, so each removal makes room for the
    // copy after it. The first failure ends the rotation.
    std::error_code ec;
    bool ok = true;
    if (Exists(backupPath2, ok) && ok) {
        if (!fs::remove(backupPath2, ec) || ec)
            return false;
    }
    if (!ok)
        return false;
    if (Exists(backupPath1, ok) && ok) {
        if (!fs::copy_file(backupPath1, backupPath2, fs::copy_options::none, ec) || ec)
            return false;
        if (!fs::remove(backupPath1, ec) || ec)
            return false;
    }
    if (!ok)
        return false;
    if (!fs::copy_file(databasePath, backupPath1, fs::copy_options::none, ec) || ec)
        return false;
    return true;
}

bool SQLiteDatabase::MakeBackup()
{
    DatabaseLock lock;
    const bool wasOpen = Close();
    const std::string databasePath = ReadSetting("DatabasePath");
    const std::string backupPath1 = ReadSetting("BackupPath1");
    const std::string backupPath2 = ReadSetting("BackupPath2");

    bool result = false;
    bool ok = true;
    if (databasePath.empty() || !Exists(databasePath, ok) || !ok) {
        // Rotating now would push the newest copy out and write none in its place.
        DebugOutput("Backup refused: database file not found: " + databasePath);
    } else if (backupPath1.empty() || backupPath2.empty() ||
               SameFile(databasePath, backupPath1) || SameFile(databasePath, backupPath2) ||
               SameFile(backupPath1, backupPath2)) {
        DebugOutput("Backup refused: the database and its two backups need three files");
    } else {
        // A damaged catalogue never replaces a good generation.
        const std::string verdict = CheckCatalogueFile(databasePath, true);
        if (!verdict.empty())
            DebugOutput("Backup refused: " + databasePath + ": " + verdict);
        else if (!(result = RotateBackups(databasePath, backupPath1, backupPath2)))
            DebugOutput("Backup failed while rotating the copies of " + databasePath);
    }

    if (wasOpen)
        Open();
    return result;
}

void SQLiteDatabase::Savepoint(const std::string& name)
{
    SQLiteStatement::RunText(QN_SQL_SITE(DatabaseCode::StatementFailed), "SAVEPOINT " + name);
}

void SQLiteDatabase::ReleaseSavepoint(const std::string& name)
{
    SQLiteStatement::RunText(QN_SQL_SITE(DatabaseCode::StatementFailed), "RELEASE " + name);
}

void SQLiteDatabase::RollbackToSavepoint(const std::string& name, bool outermost)
{
    DatabaseLock lock;
    try {
        SQLiteStatement::RunText(QN_SQL_SITE(DatabaseCode::StatementFailed),
                                 "ROLLBACK TO " + name);
        SQLiteStatement::RunText(QN_SQL_SITE(DatabaseCode::StatementFailed), "RELEASE " + name);
    } catch (const QNException&) {
        // The outermost scope must not leave a transaction open behind it.
        if (outermost && m_connection && !sqlite3_get_autocommit(m_connection))
            sqlite3_exec(m_connection, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// The entity classes of every record kind are created here, in slot order.
AuthorEntity* SQLiteDatabase::NewAuthorEntity() { return new SQLiteAuthorEntity; }
CompanyEntity* SQLiteDatabase::NewCompanyEntity() { return new SQLiteCompanyEntity; }
GroupEntity* SQLiteDatabase::NewGroupEntity() { return new SQLiteGroupEntity; }
ImageEntity* SQLiteDatabase::NewImageEntity() { return new SQLiteImageEntity; }
StorageEntity* SQLiteDatabase::NewStorageEntity() { return new SQLiteStorageEntity; }
CommentElementEntity* SQLiteDatabase::NewCommentElementEntity()
{
    return new SQLiteCommentElementEntity;
}
EventElementEntity* SQLiteDatabase::NewEventElementEntity()
{
    return new SQLiteEventElementEntity;
}
LocationElementEntity* SQLiteDatabase::NewLocationElementEntity()
{
    return new SQLiteLocationElementEntity;
}
OtherElementEntity* SQLiteDatabase::NewOtherElementEntity()
{
    return new SQLiteOtherElementEntity;
}
PersonElementEntity* SQLiteDatabase::NewPersonElementEntity()
{
    return new SQLitePersonElementEntity;
}
LimitEntity* SQLiteDatabase::NewLimitEntity() { return new SQLiteLimitEntity; }
UsageEntity* SQLiteDatabase::NewUsageEntity() { return new SQLiteUsageEntity; }
SearchEntity* SQLiteDatabase::NewSearchEntity() { return new SQLiteSearchEntity(); }
ThumbnailEntity* SQLiteDatabase::NewThumbnailEntity() { return new SQLiteThumbnailEntity; }

} // namespace QN
