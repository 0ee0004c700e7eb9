#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteCheckpointer.h"
#include "database/sqlite/SQLiteDatabaseShared.h"
#include "database/sqlite/SQLiteFileCopy.h"
#include "database/sqlite/SQLitePageCheck.h"

#include "model/exceptions/DebugSink.h"
#include "database/DatabaseTransaction.h"
#include "database/QNDatabaseException.h"
#include "database/sqlite/SQLiteStatement.h"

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

using namespace SQLiteDatabaseShared;

namespace {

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

// Whether the catalogue file passed its full check (or is known to equal a file that did),
// and whether the newest backup generation was read in full.
std::atomic<bool> g_liveFileChecked{false};
std::atomic<bool> g_firstGenerationChecked{true};
// The newest generation failed its check; and a backup replaced one that had.
std::atomic<bool> g_firstGenerationDamaged{false};
std::atomic<bool> g_damagedGenerationReplaced{false};
// Set with g_damagedGenerationReplaced by a backup that found the difference itself (under the
// backup mutex; read after the backup).
std::string g_replacedGenerationFinding;

// The name a verified copy has between its check and the rotation: a start finds it there
// when the rotation was killed and finishes it.
std::string PendingName(const std::string& backupPath1)
{
    const fs::path p(backupPath1);
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    return (folder / ("." + p.filename().string() + ".next")).string();
}

// The pending name of a copy that replaces BackupPath1 without moving it on (it is this
// run's own earlier backup, or damaged).
std::string InPlaceName(const std::string& backupPath1) { return PendingName(backupPath1) + "-in-place"; }

// The stamp of the file this run last wrote as BackupPath1, and whether the last backup
// found nothing to copy.
std::string g_runGeneration;
std::atomic<bool> g_lastBackupUnchanged{false};

// The digests of the generations (by their stamps, which renames keep) and of the catalogue
// when its last backup was made (with its stamp then), in a hidden file beside BackupPath1.
struct DigestNote {
    std::map<std::string, std::string> generations;
    std::string liveStamp;
    std::string liveDigest;
};

std::string DigestNotePath(const std::string& backupPath1)
{
    const fs::path p(backupPath1);
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    return (folder / ("." + p.filename().string() + ".digests")).string();
}

DigestNote ReadDigestNote(const std::string& path)
{
    DigestNote note;
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return note;
    char kind[16], stamp[128], digest[64];
    while (std::fscanf(f, "%15s %127s %63s", kind, stamp, digest) == 3) {
        if (std::strcmp(kind, "generation") == 0)
            note.generations[stamp] = digest;
        else if (std::strcmp(kind, "live") == 0) {
            note.liveStamp = stamp;
            note.liveDigest = digest;
        }
    }
    std::fclose(f);
    return note;
}

// Through a new file and a rename; a note that cannot be written only costs a read later.
void WriteDigestNote(const std::string& path, const DigestNote& note)
{
    std::string text;
    for (const auto& [stamp, digest] : note.generations)
        if (!stamp.empty() && !digest.empty())
            text += "generation " + stamp + " " + digest + "\n";
    if (!note.liveStamp.empty() && !note.liveDigest.empty())
        text += "live " + note.liveStamp + " " + note.liveDigest + "\n";
    const std::string temp = path + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         ::fsync(fd) == 0;
    ::close(fd);
    if (!written || std::rename(temp.c_str(), path.c_str()) != 0)
        std::remove(temp.c_str());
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
    // A generation is one plain file: the catalogue's write-ahead mode stays with the catalogue.
    sqlite3_exec(target.get(), "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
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

} // namespace

void SQLiteDatabase::RotateBackups(const std::string& copy, const std::string& backupPath1,
                                   const std::string& backupPath2, bool pushFirst)
{
    // The verified copy takes its pending name first, whose form says whether BackupPath1
    // moves on: from then on every moment has two distinct generations on the disk, and a
    // start finishes what a kill interrupted the same way.
    std::string error;
    bool crossDevice = false;
    const std::string pending = pushFirst ? PendingName(backupPath1) : InPlaceName(backupPath1);
    if (!RenameOver(copy, pending, error, crossDevice)) {
        RemoveQuietly(copy);
        QN_THROW_DB(DatabaseCode::BackupFailed,
                    "Backup failed while putting the copy beside " + backupPath1 + ": " + error);
    }
    if (!FinishRotation(pending, backupPath1, backupPath2, pushFirst, error)) {
        RemoveQuietly(pending);
        QN_THROW_DB(DatabaseCode::BackupFailed, "Backup failed: " + error);
    }
}

bool SQLiteDatabase::PushesFirstGeneration(const std::string& backupPath1,
                                           const std::string& backupPath2,
                                           const std::string& notedDigest,
                                           const std::string& readDigest,
                                           const std::atomic<bool>* stop, std::string& mismatch)
{
    bool ok = true;
    if (!Exists(backupPath1, ok) || !ok)
        return false;
    if (!g_runGeneration.empty() && SQLiteFileCopy::Stamp(backupPath1) == g_runGeneration) {
        // Written by an earlier backup of this run: the second place keeps the previous
        // run's state.
        DebugOutput("Backup: " + backupPath1 + " is this run's own earlier backup; it is replaced and " +
                    backupPath2 + " kept");
        return false;
    }
    // Only a generation that verifies moves on, and only one read in full: a damaged one is
    // replaced, so that the second generation, perhaps the last good one, stays. One this
    // run did not get to read is read now.
    std::string verdict;
    if (g_firstGenerationChecked) {
        verdict = CheckCatalogueFile(backupPath1, false);
    } else {
        // Its bytes as they were when it was written (and verified then) prove it undamaged
        // with one plain read; the full check of its pages takes many times as long.
        if (!notedDigest.empty() && readDigest == notedDigest) {
            verdict = CheckCatalogueFile(backupPath1, false);
        } else if (!notedDigest.empty() && !readDigest.empty()) {
            // Not the bytes this program wrote and verified: whatever its pages say, it is
            // not proven, so it never pushes the older generation out. The user is told.
            verdict = NoteMismatchFinding();
            mismatch = verdict;
        } else {
            if (stop && stop->load())
                QN_THROW_DB(DatabaseCode::BackupFailed, "Backup stopped before it ended; the generations are as they were");
            DebugOutput("Backup: " + backupPath1 + " was not read in full during this run; it is read now");
            std::string finding;
            const SQLitePageCheck::Result result = SQLitePageCheck::Run(backupPath1, finding, stop);
            if (result == SQLitePageCheck::Result::Stopped)
                QN_THROW_DB(DatabaseCode::BackupFailed, "Backup stopped before it ended; the generations are as they were");
            if (result != SQLitePageCheck::Result::Passed)
                verdict = finding.empty() ? std::string("it could not be read") : finding;
        }
    }
    if (!verdict.empty()) {
        DebugOutput("Backup: " + backupPath1 + " does not verify (" + verdict + "); it is replaced and " +
                    backupPath2 + " kept");
        return false;
    }
    return true;
}

bool SQLiteDatabase::FinishRotation(const std::string& pending, const std::string& backupPath1,
                                    const std::string& backupPath2, bool pushFirst,
                                    std::string& error)
{
    bool ok = true;
    const bool present = Exists(backupPath1, ok);
    if (!ok) {
        error = "cannot examine " + backupPath1;
        return false;
    }
    if (present && pushFirst) {
        bool crossDevice = false;
        if (!RenameOver(backupPath1, backupPath2, error, crossDevice) &&
            !(crossDevice && PlaceVerifiedCopy(backupPath1, backupPath2, error))) {
            error = "moving " + backupPath1 + " to " + backupPath2 + " failed: " + error;
            return false;
        }
    }
    bool crossDevice = false;
    if (!RenameOver(pending, backupPath1, error, crossDevice)) {
        error = "putting the copy in place of " + backupPath1 + " failed: " + error;
        return false;
    }
    return true;
}

int SQLiteDatabase::CompletePendingRotation()
{
    const std::string backupPath1 = ReadSetting("BackupPath1");
    const std::string backupPath2 = ReadSetting("BackupPath2");
    if (backupPath1.empty() || backupPath2.empty())
        return 0;
    int finished = 0;
    for (const bool pushFirst : {true, false}) {
        const std::string pending = pushFirst ? PendingName(backupPath1) : InPlaceName(backupPath1);
        bool ok = true;
        if (!Exists(pending, ok) || !ok)
            continue;
        // It verified before it got the name; that it still is a catalogue is enough here.
        // The generation it pushes was read in full before the name was given; one that no
        // longer verifies is replaced instead.
        const std::string verdict = CheckCatalogueFile(pending, false);
        bool push = pushFirst;
        if (push && Exists(backupPath1, ok) && !CheckCatalogueFile(backupPath1, false).empty())
            push = false;
        std::string error;
        if (verdict.empty() && FinishRotation(pending, backupPath1, backupPath2, push, error)) {
            DebugOutput("Backup: the rotation a killed run began was finished");
            ++finished;
            continue;
        }
        DebugOutput("Backup: the pending copy " + pending + " is dropped: " +
                    (verdict.empty() ? error : verdict));
        RemoveQuietly(pending);
    }
    return finished > 0 ? 1 : 0;
}

void SQLiteDatabase::SetLiveFileChecked(bool checked) { g_liveFileChecked = checked; }

bool SQLiteDatabase::IsLiveFileChecked() { return g_liveFileChecked; }

std::string SQLiteDatabase::NoteMismatchFinding()
{
    return "its content is not what the backup wrote (the digest noted then does not match)";
}

std::string SQLiteDatabase::ReplacedGenerationFinding() { return g_replacedGenerationFinding; }

bool SQLiteDatabase::FirstGenerationMatchesItsNote(const std::string& backupPath1,
                                                   const std::atomic<bool>* stop, bool* differs)
{
    if (differs)
        *differs = false;
    const std::string stamp = SQLiteFileCopy::Stamp(backupPath1);
    if (stamp.empty())
        return false;
    const DigestNote note = ReadDigestNote(DigestNotePath(backupPath1));
    const auto noted = note.generations.find(stamp);
    if (noted == note.generations.end() || noted->second.empty())
        return false;
    std::string digest, reason;
    if (!SQLiteFileCopy::FileDigest(backupPath1, digest, reason, stop) || (stop && stop->load()))
        return false;
    // Replaced during the read: neither proven nor shown to differ.
    if (SQLiteFileCopy::Stamp(backupPath1) != stamp)
        return false;
    if (differs)
        *differs = digest != noted->second;
    return digest == noted->second;
}

void SQLiteDatabase::SetFirstGenerationChecked(bool checked) { g_firstGenerationChecked = checked; }

bool SQLiteDatabase::IsFirstGenerationChecked() { return g_firstGenerationChecked; }

void SQLiteDatabase::SetFirstGenerationDamaged(bool damaged) { g_firstGenerationDamaged = damaged; }

bool SQLiteDatabase::WasDamagedGenerationReplaced() { return g_damagedGenerationReplaced; }

void SQLiteDatabase::StartRun()
{
    g_runGeneration.clear();
    g_firstGenerationDamaged = false;
    g_damagedGenerationReplaced = false;
    g_replacedGenerationFinding.clear();
}

bool SQLiteDatabase::LastBackupUnchanged() { return g_lastBackupUnchanged; }

namespace {

// One backup at a time: two that rotate together would leave both generations as the same
// bytes and lose the earlier ones.
std::timed_mutex g_backupMutex;

[[noreturn]] void ThrowStopped()
{
    QN_THROW_DB(DatabaseCode::BackupFailed, "Backup stopped before it ended; the generations are as they were");
}

} // namespace

bool SQLiteDatabase::MakeBackup(const std::atomic<bool>* stop)
{
    std::unique_lock<std::timed_mutex> one(g_backupMutex, std::defer_lock);
    while (!one.try_lock_for(std::chrono::milliseconds(50)))
        if (stop && stop->load())
            ThrowStopped();
    // The mutex only for what is read here: the copy and its checks use connections of their
    // own, so that the window thread goes on reading while a backup runs on a worker.
    std::string databasePath, backupPath1, backupPath2;
    {
        DatabaseLock lock;
        if (DatabaseTransaction::Depth() > 0)
            QN_THROW_DB(DatabaseCode::BackupFailed,
                        "Backup refused: a change to the catalogue is still in progress");
        databasePath = ReadSetting("DatabasePath");
        backupPath1 = ReadSetting("BackupPath1");
        backupPath2 = ReadSetting("BackupPath2");
    }
    g_lastBackupUnchanged = false;

    bool ok = true;
    if (databasePath.empty() || !Exists(databasePath, ok) || !ok)
        QN_THROW_DB(DatabaseCode::BackupFailed,
                    "Backup refused: database file not found: " + databasePath);
    if (backupPath1.empty() || backupPath2.empty() || SameFile(databasePath, backupPath1) ||
        SameFile(databasePath, backupPath2) || SameFile(backupPath1, backupPath2))
        QN_THROW_DB(DatabaseCode::BackupFailed,
                    "Backup refused: the database and its two backups need three files");

    // What the newest generation holds, as noted when it was written: a catalogue whose stamp
    // is the one noted with it is compared by its digest (one read, nothing written).
    const std::string notePath = DigestNotePath(backupPath1);
    DigestNote note = ReadDigestNote(notePath);
    const std::string stamp1 = SQLiteFileCopy::Stamp(backupPath1);
    std::string digest1 = stamp1.empty() ? std::string() : note.generations[stamp1];
    const std::string notedDigest1 = digest1;
    // A damaged newest generation is replaced whatever the catalogue holds: what is noted for
    // it describes what it held before the damage.
    const bool replaceDamaged = g_firstGenerationDamaged;
    SQLiteFileCopy::Request request;
    if (!replaceDamaged && !digest1.empty() && note.liveDigest == digest1) {
        request.unchangedStamp = note.liveStamp;
        request.unchangedDigest = digest1;
    }

    // A newest generation this run did not read in full is read beside the copy (a plain read
    // of another file): proving it by its noted digest then costs hardly any time of its own.
    std::atomic<bool> readStop{false};
    std::future<std::string> firstRead;
    const bool proveFirst = !replaceDamaged && !g_firstGenerationChecked && !notedDigest1.empty() &&
                            (g_runGeneration.empty() || stamp1 != g_runGeneration);
    // Not while the catalogue is compared with it instead (then nothing is copied).
    if (proveFirst && (request.unchangedStamp.empty() || SQLiteFileCopy::Stamp(databasePath) != request.unchangedStamp))
        firstRead = std::async(std::launch::async, [backupPath1, &readStop] {
            std::string digest, reason;
            return SQLiteFileCopy::FileDigest(backupPath1, digest, reason, &readStop) ? digest : std::string();
        });
    // Whatever ends the backup ends that read first.
    struct EndRead {
        std::atomic<bool>& flag;
        ~EndRead() { flag = true; }
    } endRead{readStop};
    const auto firstDigest = [&]() -> std::string {
        if (!firstRead.valid()) {
            std::string digest, reason;
            if (proveFirst)
                SQLiteFileCopy::FileDigest(backupPath1, digest, reason, stop);
            return digest;
        }
        while (firstRead.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            if (stop && stop->load())
                readStop = true;
        return firstRead.get();
    };

    std::string error;
    const std::string copy = NewFileBeside(backupPath1, error);
    if (copy.empty())
        QN_THROW_DB(DatabaseCode::BackupFailed,
                    "Backup failed: cannot create a file beside " + backupPath1 + ": " + error);
    // One consistent state of the committed catalogue, its log included, checked against
    // what was read.
    SQLiteFileCopy::Outcome outcome;
    bool copied = false;
    {
        // The copy folds and truncates the log first: the fold thread waits meanwhile.
        const SQLiteCheckpointer::FoldsHeld held;
        copied = SQLiteFileCopy::Copy(databasePath, copy, request, outcome, stop);
    }
    if (!copied) {
        RemoveQuietly(copy);
        if (stop && stop->load())
            ThrowStopped();
        if (outcome.busy)
            QN_THROW_DB(DatabaseCode::InUse, "Catalogue in use: " + outcome.error);
        QN_THROW_DB(DatabaseCode::BackupFailed,
                    "Backup failed while copying the catalogue beside " + backupPath1 + ": " +
                        outcome.error);
    }
    if (outcome.held)
        DebugOutput("Backup: another program held " + databasePath +
                    " open and kept its write-ahead log from being folded into it; the backup "
                    "was made from what this program's connection sees, the log included");

    // The same content as the newest generation: nothing to rotate (a generation is never
    // replaced by a copy of the same bytes). Its digest is read once where none was noted.
    if (replaceDamaged)
        digest1.clear();
    if (!replaceDamaged && !outcome.unchanged && !stamp1.empty() && digest1.empty()) {
        std::string reason;
        if (!SQLiteFileCopy::FileDigest(backupPath1, digest1, reason, stop))
            digest1.clear();
        if (stop && stop->load()) {
            RemoveQuietly(copy);
            ThrowStopped();
        }
    }
    if (!replaceDamaged && (outcome.unchanged || (!digest1.empty() && outcome.digest == digest1))) {
        RemoveQuietly(copy);
        note.generations = {{stamp1, digest1}, {SQLiteFileCopy::Stamp(backupPath2), note.generations[SQLiteFileCopy::Stamp(backupPath2)]}};
        note.liveStamp = outcome.stamp;
        note.liveDigest = digest1;
        WriteDigestNote(notePath, note);
        DebugOutput("Backup: the catalogue is unchanged since its last backup " + backupPath1 +
                    "; nothing was copied");
        g_lastBackupUnchanged = true;
        return true;
    }

    // A damaged catalogue (or a bad copy) never replaces a generation. The copy equals the
    // catalogue: when that passed its full check, the copy's tables are enough; otherwise
    // the copy is read in full. A file changed behind the program's back while keeping its
    // stamp was not checked.
    const bool sourceChecked = g_liveFileChecked && !outcome.differed;
    std::string verdict = CheckCatalogueFile(copy, false);
    if (verdict.empty() && !sourceChecked) {
        std::string finding;
        const SQLitePageCheck::Result result = SQLitePageCheck::Run(copy, finding, stop);
        if (result == SQLitePageCheck::Result::Stopped) {
            RemoveQuietly(copy);
            ThrowStopped();
        }
        if (result != SQLitePageCheck::Result::Passed)
            verdict = finding;
    }
    if (!verdict.empty()) {
        RemoveQuietly(copy);
        QN_THROW_DB(DatabaseCode::BackupFailed,
                    "Backup refused: the copy of " + databasePath + " does not verify: " +
                        verdict);
    }
    bool pushFirst = false;
    std::string mismatch;
    try {
        pushFirst = !replaceDamaged &&
                    PushesFirstGeneration(backupPath1, backupPath2, notedDigest1, firstDigest(), stop, mismatch);
    } catch (const QNException&) {
        RemoveQuietly(copy);
        throw;
    }
    // Noted before the renames, which keep each file's stamp.
    DigestNote next;
    next.generations[SQLiteFileCopy::Stamp(copy)] = outcome.digest;
    const std::string stamp2 = pushFirst ? stamp1 : SQLiteFileCopy::Stamp(backupPath2);
    const std::string digest2 = pushFirst ? digest1 : note.generations[stamp2];
    if (!stamp2.empty() && !digest2.empty())
        next.generations[stamp2] = digest2;
    next.liveStamp = outcome.stamp;
    next.liveDigest = outcome.digest;
    WriteDigestNote(notePath, next);
    RotateBackups(copy, backupPath1, backupPath2, pushFirst);
    g_runGeneration = SQLiteFileCopy::Stamp(backupPath1);
    // The new generation was read in full only when the catalogue was not trusted.
    g_firstGenerationChecked = !sourceChecked;
    if (replaceDamaged) {
        g_firstGenerationDamaged = false;
        g_damagedGenerationReplaced = true;
        DebugOutput("Backup: the damaged " + backupPath1 + " was replaced; " + backupPath2 + " kept");
    }
    if (!mismatch.empty()) {
        g_replacedGenerationFinding = mismatch;
        g_damagedGenerationReplaced = true;
    }
    return true;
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

} // namespace QN
