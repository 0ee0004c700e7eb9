#include "database/sqlite/SQLiteFileCopy.h"

#include "database/sqlite/SQLiteDatabase.h"

#include <sqlite3.h>
#include <xxhash.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace QN {

namespace {

constexpr std::size_t kPiece = 1 << 20;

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
constexpr ssize_t kJournalModeBytes = 18;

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

} // namespace

bool SQLiteFileCopy::Copy(const std::string& source, const std::string& target,
                          std::string& error, bool& busy, const std::atomic<bool>* stop)
{
    busy = false;
    // The read transaction: a shared lock from the first read until the end, so that no
    // writer changes the file under the copy.
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(source.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> connection(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK || !raw) {
        error = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        return false;
    }
    sqlite3_busy_timeout(raw, SQLiteDatabase::BusyTimeout());
    auto failed = [&] {
        const int code = sqlite3_extended_errcode(raw) & 0xff;
        busy = code == SQLITE_BUSY || code == SQLITE_LOCKED;
        error = sqlite3_errmsg(raw);
        return false;
    };
    const bool writeAhead = IsWriteAheadLogged(raw);
    if (writeAhead) {
        // In write-ahead mode the file alone lacks what the log holds: the log is folded into
        // the file, and a write transaction keeps it empty (and every writer out) while the
        // bytes are copied. A writer that commits between the two steps means another round.
        bool empty = false;
        for (int round = 0; round < 5 && !empty; ++round) {
            sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
            if (sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
                return failed();
            struct stat log {};
            empty = ::stat((source + "-wal").c_str(), &log) != 0 || log.st_size == 0;
            if (!empty)
                sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        if (!empty) {
            busy = true;
            error = "the catalogue's write-ahead log could not be folded into it (a reader held it)";
            return false;
        }
    } else if (sqlite3_exec(raw, "BEGIN; SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr,
                            nullptr) != SQLITE_OK) {
        return failed();
    }

    Fd in, out;
    in.fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) {
        error = "cannot read " + source + ": " + std::strerror(errno);
        return false;
    }
    out.fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out.fd < 0) {
        error = "cannot write " + target + ": " + std::strerror(errno);
        return false;
    }
    ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<char> buffer(kPiece);
    std::vector<XXH64_hash_t> hashes;
    for (;;) {
        if (Stopped(stop)) {
            error = "stopped";
            return false;
        }
        const ssize_t got = ReadFull(in.fd, buffer.data(), buffer.size());
        if (got < 0) {
            error = "reading " + source + " failed: " + std::strerror(errno);
            return false;
        }
        if (got == 0)
            break;
        // A generation is one plain file: its header names the rollback journal, so that
        // opening it makes no log beside it (the catalogue keeps its write-ahead mode).
        if (writeAhead && hashes.empty() && got > kJournalModeBytes + 1)
            buffer[kJournalModeBytes] = buffer[kJournalModeBytes + 1] = 1;
        hashes.push_back(XXH3_64bits(buffer.data(), static_cast<std::size_t>(got)));
        if (!WriteFull(out.fd, buffer.data(), static_cast<std::size_t>(got))) {
            error = "writing " + target + " failed: " + std::strerror(errno);
            return false;
        }
        if (static_cast<std::size_t>(got) < buffer.size())
            break;
    }
    if (::fsync(out.fd) != 0) {
        error = "writing " + target + " to the disk failed: " + std::strerror(errno);
        return false;
    }
    const int closed = ::close(out.fd);
    out.fd = -1;
    if (closed != 0) {
        error = "closing " + target + " failed: " + std::strerror(errno);
        return false;
    }
    // The source is read; writers may go on.
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    connection.reset();

    // The copy read back piece by piece must hash as the source did.
    Fd check;
    check.fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (check.fd < 0) {
        error = "cannot read back " + target + ": " + std::strerror(errno);
        return false;
    }
    for (std::size_t piece = 0;; ++piece) {
        if (Stopped(stop)) {
            error = "stopped";
            return false;
        }
        const ssize_t got = ReadFull(check.fd, buffer.data(), buffer.size());
        if (got < 0) {
            error = "reading back " + target + " failed: " + std::strerror(errno);
            return false;
        }
        if (got == 0) {
            if (piece != hashes.size()) {
                error = "the copy is shorter than the catalogue";
                return false;
            }
            break;
        }
        if (piece >= hashes.size() ||
            XXH3_64bits(buffer.data(), static_cast<std::size_t>(got)) != hashes[piece]) {
            error = "the copy differs from the catalogue at byte " +
                    std::to_string(static_cast<unsigned long long>(piece) * kPiece);
            return false;
        }
    }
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
        if (firstPiece && got > kJournalModeBytes + 1) {
            one[kJournalModeBytes] = one[kJournalModeBytes + 1] = 0;
            two[kJournalModeBytes] = two[kJournalModeBytes + 1] = 0;
        }
        firstPiece = false;
        if (std::memcmp(one.data(), two.data(), static_cast<std::size_t>(got)) != 0)
            return false;
    }
}

} // namespace QN
