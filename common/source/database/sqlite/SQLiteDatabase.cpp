#include "database/sqlite/SQLiteDatabase.h"

#include "model/exceptions/DebugSink.h"
#include "database/DatabaseTransaction.h"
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
#include "database/sqlite/SQLiteUnicodeLike.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <system_error>
#include <vector>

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

// The files SQLite keeps beside a database file, which it reads as that file's own.
const char* const kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

std::atomic<int> g_busyTimeout{5000};

// A lock that another connection holds (SQLITE_BUSY, SQLITE_LOCKED and their extended codes).
bool IsBusy(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

struct ConnectionCloser {
    void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
using OwnedConnection = std::unique_ptr<sqlite3, ConnectionCloser>;

// A connection to an existing file with the busy timeout; null with the reason in error.
OwnedConnection OpenFile(const std::string& path, int flags, std::string& error)
{
    sqlite3* connection = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &connection, flags, nullptr);
    OwnedConnection owned(connection);
    if (rc != SQLITE_OK || !connection) {
        error = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(rc);
        return OwnedConnection();
    }
    sqlite3_busy_timeout(connection, g_busyTimeout);
    return owned;
}

void RemoveQuietly(const std::string& path)
{
    std::error_code ec;
    fs::remove(path, ec);
}

// A new empty file beside target, made exclusively so that nothing lying there is written
// through; empty, with the reason in error, when none can be made.
std::string NewFileBeside(const std::string& target, std::string& error)
{
    const fs::path targetPath(target);
    const fs::path folder = targetPath.has_parent_path() ? targetPath.parent_path() : fs::path(".");
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            folder / ("." + targetPath.filename().string() + ".new-" + std::to_string(::getpid()) +
                      "-" + std::to_string(random()));
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return candidate.string();
        }
        if (errno != EEXIST) {
            error = std::strerror(errno);
            return std::string();
        }
    }
    error = "no free temporary name";
    return std::string();
}

// Copies the main database of source into the empty file at path with SQLite's online backup
// (one step, so the copy is one consistent snapshot); false with the reason in error, and
// busy set when another program's lock was in the way.
bool CopyInto(sqlite3* source, const std::string& path, std::string& error, bool& busy)
{
    OwnedConnection target = OpenFile(path, SQLITE_OPEN_READWRITE, error);
    if (!target)
        return false;
    sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", source, "main");
    if (!backup) {
        error = sqlite3_errmsg(target.get());
        busy = IsBusy(sqlite3_errcode(target.get()));
        return false;
    }
    const int step = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE || finish != SQLITE_OK) {
        const int rc = step != SQLITE_DONE ? step : finish;
        error = sqlite3_errstr(rc);
        busy = IsBusy(rc);
        return false;
    }
    if (sqlite3_close(target.release()) != SQLITE_OK) {
        error = "the copy could not be closed";
        return false;
    }
    return true;
}

// Makes a rename in the folder of path durable.
void SyncFolderOf(const std::string& path)
{
    const fs::path p(path);
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Renames from over to (atomically replacing it); false with the reason, crossDevice set when
// the two lie on different file systems.
bool RenameOver(const std::string& from, const std::string& to, std::string& error,
                bool& crossDevice)
{
    if (std::rename(from.c_str(), to.c_str()) == 0) {
        SyncFolderOf(to);
        return true;
    }
    crossDevice = errno == EXDEV;
    error = std::strerror(errno);
    return false;
}

} // namespace

int SQLiteDatabase::RemoveDeadCopies(const std::string& target)
{
    if (target.empty())
        return 0;
    const fs::path targetPath(target);
    const fs::path folder = targetPath.has_parent_path() ? targetPath.parent_path() : fs::path(".");
    // The names NewFileBeside gives: "." + the target's name + ".new-" + process id + "-" + number.
    const std::string prefix = "." + targetPath.filename().string() + ".new-";
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string rest = name.substr(prefix.size());
        // SQLite's journal of such a copy, which it writes while the copy is made.
        for (const char* suffix : kCompanionSuffixes) {
            const std::string companion = suffix;
            if (rest.size() > companion.size() &&
                rest.compare(rest.size() - companion.size(), companion.size(), companion) == 0) {
                rest.resize(rest.size() - companion.size());
                break;
            }
        }
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size() ||
            rest.find_first_not_of("0123456789-") != std::string::npos ||
            rest.find('-', dash + 1) != std::string::npos)
            continue;
        std::error_code fileError;
        if (fs::is_regular_file(it->symlink_status(fileError)) && fs::remove(it->path(), fileError))
            ++removed;
    }
    return removed;
}

void SQLiteDatabase::SetBusyTimeout(int milliseconds) { g_busyTimeout = milliseconds; }

int SQLiteDatabase::BusyTimeout() { return g_busyTimeout; }

namespace {

// Moves the journal files beside database to the same names beside keepAs (older ones there
// are removed first: they belong to no file any more). The names moved go into moved.
bool MoveCompanionsAside(const std::string& database, const std::string& keepAs,
                         std::vector<std::string>& moved, std::string& error)
{
    for (const char* suffix : kCompanionSuffixes) {
        const std::string from = database + suffix;
        const std::string to = keepAs + suffix;
        struct stat st {};
        if (::lstat(from.c_str(), &st) != 0) {
            if (errno == ENOENT)
                continue;
            error = "cannot examine " + from + ": " + std::strerror(errno);
            return false;
        }
        std::error_code ec;
        fs::remove(to, ec);
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            error = "cannot move " + from + " aside: " + std::strerror(errno);
            return false;
        }
        moved.push_back(suffix);
    }
    if (!moved.empty())
        SyncFolderOf(database);
    return true;
}

void MoveCompanionsBack(const std::string& database, const std::string& keepAs,
                        const std::vector<std::string>& moved)
{
    for (const std::string& suffix : moved)
        std::rename((keepAs + suffix).c_str(), (database + suffix).c_str());
}

// Puts a verified copy of the catalogue file from in place of to: a consistent copy into a
// new file beside to, its check, then one rename. False with the reason; to is then as it was.
// With keepAs, the journal files beside to are moved beside keepAs just before the rename:
// SQLite would otherwise roll a journal of the replaced file into the copy.
bool PlaceVerifiedCopy(const std::string& from, const std::string& to, std::string& error,
                       const std::string& keepAs = std::string())
{
    OwnedConnection source = OpenFile(from, SQLITE_OPEN_READONLY, error);
    if (!source)
        return false;
    const std::string copy = NewFileBeside(to, error);
    if (copy.empty())
        return false;
    bool busy = false;
    if (!CopyInto(source.get(), copy, error, busy)) {
        RemoveQuietly(copy);
        return false;
    }
    source.reset();
    const std::string verdict = SQLiteDatabase::CheckCatalogueFile(copy, true);
    if (!verdict.empty()) {
        error = "the copy does not verify: " + verdict;
        RemoveQuietly(copy);
        return false;
    }
    std::vector<std::string> moved;
    if (!keepAs.empty() && !MoveCompanionsAside(to, keepAs, moved, error)) {
        MoveCompanionsBack(to, keepAs, moved);
        RemoveQuietly(copy);
        return false;
    }
    bool crossDevice = false;
    if (!RenameOver(copy, to, error, crossDevice)) {
        MoveCompanionsBack(to, keepAs, moved);
        RemoveQuietly(copy);
        return false;
    }
    return true;
}

// Gives the file from the name to as well (a new link under a temporary name beside to, then a
// rename over to); false, with nothing changed, when the file system refuses the link.
bool LinkOver(const std::string& from, const std::string& to)
{
    const fs::path toPath(to);
    const fs::path folder = toPath.has_parent_path() ? toPath.parent_path() : fs::path(".");
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            folder / ("." + toPath.filename().string() + ".new-" + std::to_string(::getpid()) + "-" +
                      std::to_string(random()));
        if (::link(from.c_str(), candidate.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (std::rename(candidate.c_str(), to.c_str()) != 0) {
            ::unlink(candidate.c_str());
            return false;
        }
        SyncFolderOf(to);
        return true;
    }
    return false;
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
    // Another program's lock (a second instance, the sqlite3 shell, a sync tool) is waited
    // for a while; one held longer means the catalogue is in use, not damaged.
    sqlite3_busy_timeout(connection, g_busyTimeout);

    // SQLite opens any file, a foreign or an empty one included, and fails only at the first
    // statement: refuse what is no catalogue, so that start-up recovers from a backup
    // instead of working on it (and a later backup never copies it over a generation).
    const std::string notCatalogue = CheckCatalogue(connection, false);
    if (!notCatalogue.empty()) {
        const bool busy = IsBusy(sqlite3_extended_errcode(connection));
        sqlite3_close_v2(connection);
        if (busy)
            QN_THROW_DB(DatabaseCode::InUse, "Catalogue in use: " + notCatalogue);
        QN_THROW_DB(DatabaseCode::OpenFailed, notCatalogue);
    }

    // Searches compare texts of every language: LIKE ignores case beyond ASCII.
    if (SQLiteUnicodeLike::Register(connection) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(connection);
        sqlite3_close_v2(connection);
        QN_THROW_DB(DatabaseCode::OpenFailed, message);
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
    if (rc != SQLITE_OK || !connection) {
        verdict = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(rc);
    } else {
        sqlite3_busy_timeout(connection, g_busyTimeout);
        verdict = CheckCatalogue(connection, quickCheck);
    }
    sqlite3_close_v2(connection);
    return verdict;
}

void SQLiteDatabase::RotateBackups(const std::string& copy, const std::string& backupPath1,
                                   const std::string& backupPath2)
{
    std::string error;
    bool ok = true;
    const bool present = Exists(backupPath1, ok);
    if (!ok) {
        RemoveQuietly(copy);
        QN_THROW_DB(DatabaseCode::BackupFailed, "Backup failed: cannot examine " + backupPath1);
    }
    if (present) {
        // Only a generation that verifies moves on; a damaged one is replaced, so that the
        // second generation, perhaps the last good one, stays. Its pages were checked when it
        // was made (as this copy's were): here only that it still is a catalogue.
        const std::string verdict = CheckCatalogueFile(backupPath1, false);
        if (verdict.empty()) {
            // A second name for the first generation replaces the second one: at every moment
            // both generations exist, also when the run is killed between the two renames.
            // Where the two cannot share the file (other file systems), it is moved.
            bool crossDevice = false;
            if (!LinkOver(backupPath1, backupPath2) &&
                !RenameOver(backupPath1, backupPath2, error, crossDevice) &&
                !(crossDevice && PlaceVerifiedCopy(backupPath1, backupPath2, error))) {
                RemoveQuietly(copy);
                QN_THROW_DB(DatabaseCode::BackupFailed, "Backup failed while moving " +
                                                            backupPath1 + " to " + backupPath2 +
                                                            ": " + error);
            }
        } else {
            DebugOutput("Backup: " + backupPath1 + " does not verify (" + verdict +
                        "); it is replaced and " + backupPath2 + " kept");
        }
    }
    bool crossDevice = false;
    if (!RenameOver(copy, backupPath1, error, crossDevice)) {
        RemoveQuietly(copy);
        QN_THROW_DB(DatabaseCode::BackupFailed,
                    "Backup failed while putting the copy in place of " + backupPath1 + ": " +
                        error);
    }
}

bool SQLiteDatabase::MakeBackup()
{
    DatabaseLock lock;
    if (DatabaseTransaction::Depth() > 0)
        QN_THROW_DB(DatabaseCode::BackupFailed,
                    "Backup refused: a change to the catalogue is still in progress");
    const std::string databasePath = ReadSetting("DatabasePath");
    const std::string backupPath1 = ReadSetting("BackupPath1");
    const std::string backupPath2 = ReadSetting("BackupPath2");

    bool ok = true;
    if (databasePath.empty() || !Exists(databasePath, ok) || !ok)
        QN_THROW_DB(DatabaseCode::BackupFailed,
                    "Backup refused: database file not found: " + databasePath);
    if (backupPath1.empty() || backupPath2.empty() || SameFile(databasePath, backupPath1) ||
        SameFile(databasePath, backupPath2) || SameFile(backupPath1, backupPath2))
        QN_THROW_DB(DatabaseCode::BackupFailed,
                    "Backup refused: the database and its two backups need three files");

    // The open connection gives a snapshot of what is committed; at exit, when it is closed,
    // a read-only connection of its own.
    std::string error;
    OwnedConnection own;
    sqlite3* source = m_connection;
    if (!source) {
        own = OpenFile(databasePath, SQLITE_OPEN_READONLY, error);
        if (!own)
            QN_THROW_DB(DatabaseCode::BackupFailed,
                        "Backup failed: cannot open " + databasePath + ": " + error);
        source = own.get();
    }

    const std::string copy = NewFileBeside(backupPath1, error);
    if (copy.empty())
        QN_THROW_DB(DatabaseCode::BackupFailed,
                    "Backup failed: cannot create a file beside " + backupPath1 + ": " + error);
    bool busy = false;
    if (!CopyInto(source, copy, error, busy)) {
        RemoveQuietly(copy);
        if (busy)
            QN_THROW_DB(DatabaseCode::InUse, "Catalogue in use: " + error);
        QN_THROW_DB(DatabaseCode::BackupFailed,
                    "Backup failed while copying the catalogue beside " + backupPath1 + ": " +
                        error);
    }
    own.reset();

    // A damaged catalogue (or a bad copy) never replaces a generation.
    const std::string verdict = CheckCatalogueFile(copy, true);
    if (!verdict.empty()) {
        RemoveQuietly(copy);
        QN_THROW_DB(DatabaseCode::BackupFailed,
                    "Backup refused: the copy of " + databasePath + " does not verify: " +
                        verdict);
    }
    RotateBackups(copy, backupPath1, backupPath2);
    return true;
}

std::string SQLiteDatabase::QuickCheck()
{
    DatabaseLock lock;
    if (!m_connection)
        QN_THROW_DB(DatabaseCode::StatementFailed, "Database not open");
    const std::string verdict = CheckCatalogue(m_connection, true);
    if (!verdict.empty() && IsBusy(sqlite3_extended_errcode(m_connection)))
        QN_THROW_DB(DatabaseCode::InUse, "Catalogue in use: " + verdict);
    return verdict;
}

std::string SQLiteDatabase::RestoreBackup(const std::string& keepAs)
{
    DatabaseLock lock;
    if (DatabaseTransaction::Depth() > 0)
        QN_THROW_DB(DatabaseCode::RecoveryFailed,
                    "Recovery refused: a change to the catalogue is still in progress");
    const std::string databasePath = ReadSetting("DatabasePath");
    if (databasePath.empty())
        QN_THROW_DB(DatabaseCode::RecoveryFailed, "Recovery refused: no database path");
    CloseConnection();

    std::string findings;
    for (const char* key : {"BackupPath1", "BackupPath2"}) {
        const std::string generation = ReadSetting(key);
        std::string verdict;
        bool ok = true;
        if (generation.empty())
            verdict = "no path";
        else if (SameFile(generation, databasePath))
            verdict = "names the catalogue file itself";
        else if (!Exists(generation, ok) || !ok)
            verdict = "not found";
        else
            verdict = CheckCatalogueFile(generation, true);
        if (verdict.empty()) {
            std::string error;
            if (PlaceVerifiedCopy(generation, databasePath, error,
                                  keepAs.empty() ? databasePath + ".damaged" : keepAs))
                return generation;
            verdict = error;
        }
        findings += (findings.empty() ? "" : "; ") + std::string(key) + " " + generation + ": " +
                    verdict;
    }
    QN_THROW_DB(DatabaseCode::RecoveryFailed, "No backup can replace the catalogue: " + findings);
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
