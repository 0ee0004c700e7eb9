#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteDatabaseShared.h"
#include "database/sqlite/SQLiteCheckpointer.h"

#include "model/exceptions/DebugSink.h"
#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteStatement.h"
#include "database/sqlite/SQLiteUnicodeLike.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace QN {

namespace SQLiteDatabaseShared {

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The files SQLite keeps beside a database file, which it reads as that file's own.
const char* const kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

std::atomic<int> g_busyTimeout{5000};

// A lock that another connection holds (SQLITE_BUSY, SQLITE_LOCKED and their extended codes).
bool IsBusy(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

} // namespace SQLiteDatabaseShared

using namespace SQLiteDatabaseShared;

namespace {

std::atomic<bool> g_writeAheadLog{false};
// Whether the open catalogue really runs in write-ahead mode.
std::atomic<bool> g_writeAheadInForce{false};
// Whether writes are refused while a check runs.
std::atomic<bool> g_writesHeld{false};

} // namespace

void SQLiteDatabase::SetBusyTimeout(int milliseconds) { g_busyTimeout = milliseconds; }

int SQLiteDatabase::BusyTimeout() { return g_busyTimeout; }

void SQLiteDatabase::SetWriteAheadLog(bool on) { g_writeAheadLog = on; }

bool SQLiteDatabase::IsWriteAheadInForce() { return g_writeAheadInForce; }

bool SQLiteDatabase::AreWritesHeld() { return g_writesHeld; }

namespace {

// The first row's first column of a statement on connection, or empty when it failed.
std::string PragmaText(sqlite3* connection, const std::string& sql)
{
    std::string value;
    sqlite3_exec(
        connection, sql.c_str(),
        [](void* out, int count, char** values, char**) {
            if (count > 0 && values[0])
                *static_cast<std::string*>(out) = Lower(values[0]);
            return 1;
        },
        &value, nullptr);
    return value;
}

// Why the log files beside a catalogue or its folder cannot serve this user; empty when
// they can.
std::string UnreachableCompanion(const std::string& path)
{
    for (const char* suffix : kCompanionSuffixes) {
        const std::string companion = path + suffix;
        struct stat st {};
        if (::lstat(companion.c_str(), &st) != 0) {
            if (errno == ENOENT)
                continue;
            return "No access to " + companion + ": " + std::strerror(errno);
        }
        if (!S_ISREG(st.st_mode))
            return "No access to " + companion + ": it is not a plain file";
        if (::access(companion.c_str(), R_OK | W_OK) != 0)
            return "No access to " + companion + ": " + std::strerror(errno);
    }
    const fs::path file(path);
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
    if (::access(folder.c_str(), W_OK | X_OK) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        return "No access to the catalogue's folder " + folder + ": " + std::strerror(errno);
    return std::string();
}

bool IsFullDisk(int code, int systemError)
{
    return (code & 0xff) == SQLITE_FULL || systemError == ENOSPC || systemError == EDQUOT ||
           systemError == EFBIG ||
           code == SQLITE_IOERR_SHMSIZE;
}

// A failure of the first statements that is no damage of the file throws its own code: a
// full disk, or a log file or folder this user may not reach (SQLite says "unable to open").
void ThrowUnlessDamage(const std::string& path, int code, int systemError, const std::string& message)
{
    if (IsFullDisk(code, systemError))
        QN_THROW_DB(DatabaseCode::DiskFull, "The disk of the catalogue " + path + " is full: " + message);
    const int primary = code & 0xff;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return; // a folder or another thing in place of the file is no catalogue
    if (primary == SQLITE_CANTOPEN || primary == SQLITE_PERM || primary == SQLITE_READONLY ||
        systemError == EACCES || systemError == EPERM || systemError == EROFS) {
        std::string reason = UnreachableCompanion(path);
        if (reason.empty())
            reason = "No access to the files beside the catalogue " + path;
        QN_THROW_DB(DatabaseCode::AccessDenied,
                    reason + " (" + message + (systemError ? std::string(": ") + std::strerror(systemError) : std::string()) + ")");
    }
}

} // namespace

SQLiteDatabase::SQLiteDatabase() : m_connection(nullptr) {}

int SQLiteDatabase::LogFolds() const { return m_checkpointer ? m_checkpointer->Folds() : -1; }

bool SQLiteDatabase::IsLogLong() const
{
    std::unique_lock<std::recursive_mutex> lock(Database::Mutex(), std::try_to_lock);
    return lock.owns_lock() && m_checkpointer && m_checkpointer->IsLogLong();
}

double SQLiteDatabase::LastCommitLogShare() const
{
    return static_cast<double>(SQLiteCheckpointer::LastCommitPages()) / SQLiteCheckpointer::SlicePages;
}

int SQLiteDatabase::LogRestarts() const { return m_checkpointer ? m_checkpointer->Restarts() : -1; }

SQLiteDatabase::~SQLiteDatabase()
{
    m_checkpointer.reset();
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
    g_writeAheadInForce = false;
    g_writesHeld = false;
    // Its fold stopped before the connection folds the rest as it closes.
    m_checkpointer.reset();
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

    if (path.empty())
        QN_THROW_DB(DatabaseCode::NotFound, "Database file not found");
    // A file this user may not reach is no missing file: nothing may be restored over it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            QN_THROW_DB(DatabaseCode::NotFound, "Database file not found");
        QN_THROW_DB(DatabaseCode::AccessDenied,
                    "No access to the catalogue file " + path + ": " + std::strerror(error));
    }
    if (::access(path.c_str(), R_OK | W_OK) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        QN_THROW_DB(DatabaseCode::AccessDenied,
                    "No access to the catalogue file " + path + ": " + std::strerror(errno));
    // SQLite reads the log files beside the catalogue as part of it and writes them beside it:
    // one that this user may not reach (left by a run as another user) or the folder is an
    // access problem, not damage, and no backup may replace the file for it.
    const std::string unreachable = UnreachableCompanion(path);
    if (!unreachable.empty())
        QN_THROW_DB(DatabaseCode::AccessDenied, unreachable);

    // Never create: a missing file must not turn into an empty catalogue.
    sqlite3* connection = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(rc);
        const int code = connection ? sqlite3_extended_errcode(connection) : rc;
        const int systemError = connection ? sqlite3_system_errno(connection) : 0;
        sqlite3_close_v2(connection);
        ThrowUnlessDamage(path, code, systemError, message);
        QN_THROW_DB(DatabaseCode::OpenFailed, message);
    }
    if (!connection)
        QN_THROW_DB(DatabaseCode::OpenFailed, "Unable to open DB. (no message)");
    // Another program's lock (a second instance, the sqlite3 shell, a sync tool) is waited
    // for a while; one held longer means the catalogue is in use, not damaged.
    sqlite3_busy_timeout(connection, g_busyTimeout);

    // SQLite opens any file, a foreign or an empty one included, and fails only at the first
    // statement: refuse what is no catalogue, so that start-up recovers from a backup
    // instead of working on it (and a later backup never copies it over a generation).
    const std::string notCatalogue = CheckCatalogue(connection, false);
    if (!notCatalogue.empty()) {
        const int code = sqlite3_extended_errcode(connection);
        const int systemError = sqlite3_system_errno(connection);
        sqlite3_close_v2(connection);
        if (IsBusy(code))
            QN_THROW_DB(DatabaseCode::InUse, "Catalogue in use: " + notCatalogue);
        ThrowUnlessDamage(path, code, systemError, notCatalogue);
        QN_THROW_DB(DatabaseCode::OpenFailed, notCatalogue);
    }

    // Searches compare texts of every language: LIKE ignores case beyond ASCII.
    if (SQLiteUnicodeLike::Register(connection) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(connection);
        sqlite3_close_v2(connection);
        QN_THROW_DB(DatabaseCode::OpenFailed, message);
    }

    // The write-ahead log lets a search read through a connection of its own while this one
    // writes. Another program holding the file, or a file system that cannot share the log's
    // index, keeps the rollback journal: the mode in force is read back, and searches then
    // read through this connection (a reader of its own would block every write).
    if (g_writeAheadLog) {
        const std::string mode = PragmaText(connection, "PRAGMA journal_mode = WAL");
        if (mode != "wal") {
            const int code = sqlite3_extended_errcode(connection);
            DebugOutput("Catalogue: write-ahead mode could not be set (" +
                        (mode.empty() ? std::string(sqlite3_errmsg(connection)) : "the mode stayed " + mode) +
                        (IsBusy(code) ? ", another program holds the file" : "") +
                        "); searches read through the catalogue's connection");
        }
    }
    const bool writeAhead = PragmaText(connection, "PRAGMA journal_mode") == "wal";
    // A power cut or a crash of the system must not corrupt the file: every commit waits for
    // the disk (in write-ahead mode at each fold of the log, which keeps the file sound).
    const char* const synchronous = writeAhead ? "1" : "2";
    PragmaText(connection, std::string("PRAGMA synchronous = ") + synchronous);
    const std::string taken = PragmaText(connection, "PRAGMA synchronous");
    if (taken != synchronous) {
        const std::string message = "PRAGMA synchronous = " + std::string(synchronous) +
                                    " did not take (" + (taken.empty() ? sqlite3_errmsg(connection) : taken) + ")";
        sqlite3_close_v2(connection);
        QN_THROW_DB(DatabaseCode::StatementFailed, message);
    }
    g_writeAheadInForce = writeAhead;
    // A log SQLite starts again by itself is cut back to this, so that the file does not stay
    // as large as its longest run of writes (the fold thread truncates it as it goes).
    if (writeAhead) {
        const std::string limit = std::to_string(SQLiteCheckpointer::LogFileLimit);
        const std::string limitTaken = PragmaText(connection, "PRAGMA journal_size_limit = " + limit);
        if (limitTaken != limit)
            DebugOutput("Catalogue: PRAGMA journal_size_limit = " + limit + " did not take (" +
                        (limitTaken.empty() ? std::string(sqlite3_errmsg(connection)) : limitTaken) + ")");
    }

    m_connection = connection;
    // The log is folded on a thread of its own, not in the window's commits.
    if (writeAhead)
        m_checkpointer = SQLiteCheckpointer::Start(connection, path);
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

void SQLiteDatabase::HoldWrites(bool hold)
{
    DatabaseLock lock;
    if (!CurrentConnection())
        QN_THROW_DB(DatabaseCode::StatementFailed, "Database not open");
    SQLiteStatement::RunText(QN_SQL_SITE(DatabaseCode::StatementFailed),
                             hold ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0");
    g_writesHeld = hold;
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

namespace {

// A non-zero answer makes the running statement fail with SQLITE_INTERRUPT.
int StopRequested(void* stop)
{
    return static_cast<const std::atomic<bool>*>(stop)->load(std::memory_order_relaxed) ? 1 : 0;
}

} // namespace

void SQLiteDatabase::SetStopFlag(const std::atomic<bool>* stop)
{
    if (!m_connection)
        return;
    // Every 64 virtual machine steps: often enough to stop within a moment, too rarely to
    // cost anything measurable.
    if (stop)
        sqlite3_progress_handler(m_connection, 64, StopRequested,
                                 const_cast<void*>(static_cast<const void*>(stop)));
    else
        sqlite3_progress_handler(m_connection, 0, nullptr, nullptr);
}

} // namespace QN
