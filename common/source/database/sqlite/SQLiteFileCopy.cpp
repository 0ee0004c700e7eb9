#include "database/sqlite/SQLiteFileCopy.h"

#include "database/sqlite/SQLiteDatabase.h"

#include <sqlite3.h>
#include <xxhash.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace QN {

namespace {

constexpr std::size_t kPiece = 1 << 20;
// Pages the backup API copies between two looks at the stop flag.
constexpr int kBackupPages = 1024;

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads up to size bytes (fewer only at the end of the file); -1 on a failure.
ssize_t ReadFull(int fd, char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool WriteFull(int fd, const char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, buffer + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Where the header keeps the file format's write and read versions: 1 for the rollback
// journal, 2 for the write-ahead log.
constexpr std::size_t kJournalModeBytes = 18;
constexpr std::size_t kHeaderSize = 100;

bool Stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

// Whether the catalogue runs in write-ahead mode.
bool IsWriteAheadLogged(sqlite3* db)
{
    bool wal = false;
    sqlite3_exec(
        db, "PRAGMA journal_mode",
        [](void* out, int count, char** values, char**) {
            if (count > 0 && values[0])
                *static_cast<bool*>(out) = std::string(values[0]) == "wal";
            return 0;
        },
        &wal, nullptr);
    return wal;
}

bool LogIsEmpty(const std::string& source)
{
    struct stat log {};
    return ::stat((source + "-wal").c_str(), &log) != 0 || log.st_size == 0;
}

// The digest of a catalogue's content, fed piece by piece from the file's start. The header
// fields that differ between two files of the same content are left out: the journal mode
// (a generation names the rollback journal), the commit counter, the schema cookie and the
// library version that wrote it (the backup API moves all three; a change of the schema
// changes its table's page too).
class ContentDigest {
public:
    ContentDigest() : m_state(XXH3_createState()) { XXH3_128bits_reset(m_state); }
    ~ContentDigest() { XXH3_freeState(m_state); }
    ContentDigest(const ContentDigest&) = delete;
    ContentDigest& operator=(const ContentDigest&) = delete;

    void Add(const char* data, std::size_t size)
    {
        if (m_offset < kHeaderSize && size > 0) {
            const std::size_t head = std::min(size, kHeaderSize - m_offset);
            char header[kHeaderSize];
            std::memcpy(header, data, head);
            for (std::size_t i = 0; i < head; ++i) {
                const std::size_t at = m_offset + i;
                if (at == 18 || at == 19 || (at >= 24 && at < 28) || (at >= 40 && at < 44) ||
                    (at >= 92 && at < 100))
                    header[i] = 0;
            }
            XXH3_128bits_update(m_state, header, head);
            data += head;
            size -= head;
            m_offset += head;
        }
        XXH3_128bits_update(m_state, data, size);
        m_offset += size;
    }
    std::string Text() const
    {
        const XXH128_hash_t hash = XXH3_128bits_digest(m_state);
        char text[40];
        std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
                      static_cast<unsigned long long>(hash.low64));
        return text;
    }

private:
    XXH3_state_t* m_state;
    std::size_t m_offset = 0;
};

// The catalogue's main file as the connection reads it: SQLite's own descriptor, so that no
// other descriptor of the live file is ever opened and closed.
class ConnectionFile {
public:
    explicit ConnectionFile(sqlite3* db)
    {
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &m_file) != SQLITE_OK ||
            !m_file || !m_file->pMethods)
            m_file = nullptr;
    }
    bool Size(sqlite3_int64& size) const
    {
        return m_file && m_file->pMethods->xFileSize(m_file, &size) == SQLITE_OK;
    }
    bool Read(char* buffer, std::size_t size, sqlite3_int64 offset) const
    {
        return m_file && m_file->pMethods->xRead(m_file, buffer, static_cast<int>(size), offset) == SQLITE_OK;
    }

private:
    sqlite3_file* m_file = nullptr;
};

// The copy through SQLite's backup API, from what the source connection sees (its log
// included); the target is then a plain file that names the rollback journal.
bool CopyThroughBackup(sqlite3* source, const std::string& target, SQLiteFileCopy::Outcome& outcome,
                       const std::atomic<bool>* stop)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(target.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> connection(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK || !raw) {
        outcome.error = "cannot write " + target + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        return false;
    }
    sqlite3_backup* backup = sqlite3_backup_init(raw, "main", source, "main");
    if (!backup) {
        outcome.error = sqlite3_errmsg(raw);
        return false;
    }
    int step = SQLITE_OK;
    while (step == SQLITE_OK || step == SQLITE_BUSY || step == SQLITE_LOCKED) {
        if (Stopped(stop)) {
            sqlite3_backup_finish(backup);
            outcome.error = "stopped";
            return false;
        }
        step = sqlite3_backup_step(backup, kBackupPages);
        if (step == SQLITE_BUSY || step == SQLITE_LOCKED)
            sqlite3_sleep(50);
    }
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE || finish != SQLITE_OK) {
        const int code = step != SQLITE_DONE ? step : finish;
        outcome.error = std::string("copying through the backup interface failed: ") + sqlite3_errstr(code);
        const int primary = code & 0xff;
        outcome.busy = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
        return false;
    }
    sqlite3_exec(raw, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    if (sqlite3_close(connection.release()) != SQLITE_OK) {
        outcome.error = "the copy could not be closed";
        return false;
    }
    std::string error;
    if (!SQLiteFileCopy::FileDigest(target, outcome.digest, error)) {
        outcome.error = error;
        return false;
    }
    return true;
}

} // namespace

std::string SQLiteFileCopy::Stamp(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::string();
    return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(st.st_ino)) + ":" +
           std::to_string(static_cast<long long>(st.st_size)) + ":" +
           std::to_string(static_cast<long long>(st.st_mtim.tv_sec)) + "." +
           std::to_string(static_cast<long long>(st.st_mtim.tv_nsec));
}

bool SQLiteFileCopy::Copy(const std::string& source, const std::string& target,
                          std::string& error, bool& busy, const std::atomic<bool>* stop)
{
    Outcome outcome;
    const bool copied = Copy(source, target, Request(), outcome, stop);
    error = outcome.error;
    busy = outcome.busy;
    return copied;
}

bool SQLiteFileCopy::Copy(const std::string& source, const std::string& target,
                          const Request& request, Outcome& outcome, const std::atomic<bool>* stop)
{
    outcome = Outcome();
    // The read transaction: a lock from the first read until the end, so that no writer
    // changes the file under the copy. The connection is SQLite's: when it closes, the
    // process keeps the locks of the catalogue's own connection.
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(source.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> connection(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK || !raw) {
        outcome.error = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        return false;
    }
    const int timeout = SQLiteDatabase::BusyTimeout();
    sqlite3_busy_timeout(raw, timeout);
    auto failed = [&] {
        const int code = sqlite3_extended_errcode(raw) & 0xff;
        outcome.busy = code == SQLITE_BUSY || code == SQLITE_LOCKED;
        outcome.error = sqlite3_errmsg(raw);
        return false;
    };
    const bool writeAhead = IsWriteAheadLogged(raw);
    if (writeAhead) {
        // The file alone lacks what the log holds: the log is folded into the file, and a
        // write transaction keeps it empty while the bytes are read. A writer that commits
        // between the two steps means another round; a reader that keeps the fold from
        // finishing means the backup API.
        bool empty = false;
        sqlite3_busy_timeout(raw, std::min(timeout, 1000));
        for (int round = 0; round < 3 && !empty; ++round) {
            const int folded = sqlite3_wal_checkpoint_v2(raw, "main", SQLITE_CHECKPOINT_TRUNCATE,
                                                         nullptr, nullptr);
            if ((folded & 0xff) == SQLITE_BUSY || (folded & 0xff) == SQLITE_LOCKED)
                break;
            if (folded != SQLITE_OK)
                return failed();
            if (sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
                break;
            empty = LogIsEmpty(source);
            if (!empty)
                sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        sqlite3_busy_timeout(raw, timeout);
        if (!empty) {
            outcome.held = true;
            outcome.stamp = Stamp(source);
            return CopyThroughBackup(raw, target, outcome, stop);
        }
    } else if (sqlite3_exec(raw, "BEGIN; SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr,
                            nullptr) != SQLITE_OK) {
        return failed();
    }

    const ConnectionFile file(raw);
    sqlite3_int64 size = 0;
    if (!file.Size(size)) {
        outcome.error = "cannot read " + source + " through its connection";
        return false;
    }
    outcome.stamp = Stamp(source);
    std::vector<char> buffer(kPiece);
    auto readPiece = [&](sqlite3_int64 offset, std::size_t& got) {
        got = static_cast<std::size_t>(std::min<sqlite3_int64>(static_cast<sqlite3_int64>(kPiece), size - offset));
        if (!file.Read(buffer.data(), got, offset)) {
            outcome.error = "reading " + source + " failed";
            return false;
        }
        return true;
    };

    // Unchanged since the newest generation: one read, nothing written.
    if (!request.unchangedStamp.empty() && !request.unchangedDigest.empty() &&
        outcome.stamp == request.unchangedStamp) {
        ContentDigest digest;
        for (sqlite3_int64 offset = 0; offset < size; offset += static_cast<sqlite3_int64>(kPiece)) {
            if (Stopped(stop)) {
                outcome.error = "stopped";
                return false;
            }
            std::size_t got = 0;
            if (!readPiece(offset, got))
                return false;
            digest.Add(buffer.data(), got);
        }
        outcome.digest = digest.Text();
        if (outcome.digest == request.unchangedDigest) {
            outcome.unchanged = true;
            sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
            return true;
        }
        outcome.differed = true;
    }

    Fd out;
    out.fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out.fd < 0) {
        outcome.error = "cannot write " + target + ": " + std::strerror(errno);
        return false;
    }
    std::vector<XXH64_hash_t> hashes;
    ContentDigest digest;
    for (sqlite3_int64 offset = 0; offset < size; offset += static_cast<sqlite3_int64>(kPiece)) {
        if (Stopped(stop)) {
            outcome.error = "stopped";
            return false;
        }
        std::size_t got = 0;
        if (!readPiece(offset, got))
            return false;
        digest.Add(buffer.data(), got);
        // A generation is one plain file: its header names the rollback journal, so that
        // opening it makes no log beside it (the catalogue keeps its write-ahead mode).
        if (writeAhead && offset == 0 && got > kJournalModeBytes + 1)
            buffer[kJournalModeBytes] = buffer[kJournalModeBytes + 1] = 1;
        hashes.push_back(XXH3_64bits(buffer.data(), got));
        if (!WriteFull(out.fd, buffer.data(), got)) {
            outcome.error = "writing " + target + " failed: " + std::strerror(errno);
            return false;
        }
    }
    outcome.digest = digest.Text();
    if (::fsync(out.fd) != 0) {
        outcome.error = "writing " + target + " to the disk failed: " + std::strerror(errno);
        return false;
    }
    const int closed = ::close(out.fd);
    out.fd = -1;
    if (closed != 0) {
        outcome.error = "closing " + target + " failed: " + std::strerror(errno);
        return false;
    }
    // The source is read; writers may go on.
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    connection.reset();

    // The copy read back piece by piece must hash as the source did.
    Fd check;
    check.fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (check.fd < 0) {
        outcome.error = "cannot read back " + target + ": " + std::strerror(errno);
        return false;
    }
    for (std::size_t piece = 0;; ++piece) {
        if (Stopped(stop)) {
            outcome.error = "stopped";
            return false;
        }
        const ssize_t got = ReadFull(check.fd, buffer.data(), buffer.size());
        if (got < 0) {
            outcome.error = "reading back " + target + " failed: " + std::strerror(errno);
            return false;
        }
        if (got == 0) {
            if (piece != hashes.size()) {
                outcome.error = "the copy is shorter than the catalogue";
                return false;
            }
            break;
        }
        if (piece >= hashes.size() ||
            XXH3_64bits(buffer.data(), static_cast<std::size_t>(got)) != hashes[piece]) {
            outcome.error = "the copy differs from the catalogue at byte " +
                            std::to_string(static_cast<unsigned long long>(piece) * kPiece);
            return false;
        }
    }
    return true;
}

bool SQLiteFileCopy::FileDigest(const std::string& path, std::string& digest, std::string& error,
                                const std::atomic<bool>* stop)
{
    Fd in;
    in.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<char> buffer(kPiece);
    ContentDigest content;
    for (;;) {
        if (stop && stop->load()) {
            error = "reading " + path + " was stopped";
            return false;
        }
        const ssize_t got = ReadFull(in.fd, buffer.data(), buffer.size());
        if (got < 0) {
            error = "reading " + path + " failed: " + std::strerror(errno);
            return false;
        }
        if (got == 0)
            break;
        content.Add(buffer.data(), static_cast<std::size_t>(got));
    }
    digest = content.Text();
    return true;
}

bool SQLiteFileCopy::SameBytes(const std::string& a, const std::string& b)
{
    Fd first, second;
    first.fd = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    second.fd = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat sa {}, sb {};
    if (first.fd < 0 || second.fd < 0 || ::fstat(first.fd, &sa) != 0 ||
        ::fstat(second.fd, &sb) != 0 || sa.st_size != sb.st_size)
        return false;
    ::posix_fadvise(first.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    ::posix_fadvise(second.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<char> one(kPiece), two(kPiece);
    bool firstPiece = true;
    for (;;) {
        const ssize_t got = ReadFull(first.fd, one.data(), one.size());
        const ssize_t other = ReadFull(second.fd, two.data(), two.size());
        if (got < 0 || got != other)
            return false;
        if (got == 0)
            return true;
        // The journal mode of the header is not the content (a copy names the rollback journal).
        if (firstPiece && static_cast<std::size_t>(got) > kJournalModeBytes + 1) {
            one[kJournalModeBytes] = one[kJournalModeBytes + 1] = 0;
            two[kJournalModeBytes] = two[kJournalModeBytes + 1] = 0;
        }
        firstPiece = false;
        if (std::memcmp(one.data(), two.data(), static_cast<std::size_t>(got)) != 0)
            return false;
    }
}

} // namespace QN
