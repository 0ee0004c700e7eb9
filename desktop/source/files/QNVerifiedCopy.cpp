#include "files/QNVerifiedCopy.h"

#include "files/NoReplaceMove.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t ChunkSize = 1 << 20;
// Names tried beside the target before the copy gives up.
constexpr int TemporaryNames = 1000;

std::string ErrorText(int error)
{
    return std::generic_category().message(error);
}

// Reads up to size bytes at offset; fewer only at the end of the file. False on a read error.
bool ReadAt(int fd, char* buffer, std::size_t size, off_t offset, std::size_t& got)
{
    got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, buffer + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SameState(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The open source, the temporary copy and what is known of them; closes and removes what is
// left when the copy does not complete.
class CopyJob {
public:
    ~CopyJob()
    {
        if (m_source >= 0)
            close(m_source);
        if (m_copy >= 0)
            close(m_copy);
        if (!m_temporary.empty())
            unlink(m_temporary.c_str());
    }

    bool OpenSource(const std::string& source, std::string& reason)
    {
        m_source = open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_source < 0)
            return Fail(reason, "cannot open " + source + ": " + ErrorText(errno));
        if (fstat(m_source, &m_sourceState) != 0)
            return Fail(reason, "cannot read the state of " + source + ": " + ErrorText(errno));
        if (!S_ISREG(m_sourceState.st_mode))
            return Fail(reason, source + " is not a file");
        return true;
    }

    // A free name beside the target, made here and now: O_EXCL refuses any name that exists,
    // a link too (whether or not it points anywhere).
    bool CreateTemporary(const std::string& target, const std::string& suffix, std::string& reason)
    {
        for (int n = 0; n < TemporaryNames; ++n) {
            const std::string name = target + suffix + (n == 0 ? std::string() : std::to_string(n));
            m_copy = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (m_copy >= 0) {
                m_temporary = name;
                return true;
            }
            if (errno != EEXIST)
                return Fail(reason, "cannot create " + name + ": " + ErrorText(errno));
        }
        return Fail(reason, "no free temporary name beside " + target);
    }

    bool CopyBytes(std::string& reason)
    {
        std::vector<char> buffer(ChunkSize);
        off_t offset = 0;
        for (;;) {
            std::size_t got = 0;
            if (!ReadAt(m_source, buffer.data(), buffer.size(), offset, got))
                return Fail(reason, "cannot read the source: " + ErrorText(errno));
            if (got == 0)
                break;
            if (!WriteAll(m_copy, buffer.data(), got))
                return Fail(reason, "cannot write " + m_temporary + ": " + ErrorText(errno));
            offset += static_cast<off_t>(got);
        }
        if (fsync(m_copy) != 0)
            return Fail(reason, "cannot write " + m_temporary + " to disk: " + ErrorText(errno));
        struct stat now {};
        if (fstat(m_source, &now) != 0 || !SameState(now, m_sourceState) ||
            offset != m_sourceState.st_size)
            return Fail(reason, "the source changed while it was copied");
        return true;
    }

    // Reads the copy back (from the disk where the system lets go of its cached pages) and
    // compares it with the source.
    bool Verify(std::string& reason)
    {
        struct stat copyState {};
        if (fstat(m_copy, &copyState) != 0 || copyState.st_size != m_sourceState.st_size)
            return Fail(reason, "the copy is incomplete");
        posix_fadvise(m_copy, 0, 0, POSIX_FADV_DONTNEED);
        std::vector<char> expected(ChunkSize);
        std::vector<char> actual(ChunkSize);
        for (off_t offset = 0; offset < m_sourceState.st_size;) {
            std::size_t want = 0;
            std::size_t got = 0;
            if (!ReadAt(m_source, expected.data(), expected.size(), offset, want) ||
                !ReadAt(m_copy, actual.data(), actual.size(), offset, got))
                return Fail(reason, "cannot read the copy back: " + ErrorText(errno));
            if (want == 0 || want != got || std::memcmp(expected.data(), actual.data(), got) != 0)
                return Fail(reason, "the copy differs from the source");
            offset += static_cast<off_t>(got);
        }
        const int copy = m_copy;
        m_copy = -1;
        if (close(copy) != 0)
            return Fail(reason, "cannot write " + m_temporary + ": " + ErrorText(errno));
        return true;
    }

    bool MoveIntoPlace(const std::string& target, QNVerifiedCopy::TargetPolicy policy,
                       std::string& reason)
    {
        const bool moved = policy == QNVerifiedCopy::ReplaceExisting
                               ? rename(m_temporary.c_str(), target.c_str()) == 0
                               : MoveWithoutReplacing(target);
        if (!moved)
            return Fail(reason, "cannot rename " + m_temporary + " to " + target + ": " +
                                    ErrorText(errno));
        m_temporary.clear();
        SyncFolder(target);
        return true;
    }

private:
    static bool Fail(std::string& reason, const std::string& text)
    {
        reason = text;
        return false;
    }

    // Atomic where the file system offers it; a volume with neither the no-replace rename
    // nor hard links (exFAT, FAT) gets an exclusive new file that the bytes are copied into.
    bool MoveWithoutReplacing(const std::string& target)
    {
        const int error = NoReplaceMove::Move(m_temporary, target);
        errno = error;
        return error == 0;
    }

    // The new name outlasts a power failure as the catalogue's commit does.
    static void SyncFolder(const std::string& target)
    {
        std::string folder = std::filesystem::path(target).parent_path().string();
        if (folder.empty())
            folder = ".";
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        fsync(fd);
        close(fd);
    }

    int m_source = -1;
    int m_copy = -1;
    std::string m_temporary;
    struct stat m_sourceState {};
};

} // namespace

bool QNVerifiedCopy::Copy(const std::string& source, const std::string& target,
                          const std::string& temporarySuffix, TargetPolicy policy,
                          std::string& reason)
{
    reason.clear();
    CopyJob job;
    return job.OpenSource(source, reason) && job.CreateTemporary(target, temporarySuffix, reason) &&
           job.CopyBytes(reason) && job.Verify(reason) && job.MoveIntoPlace(target, policy, reason);
}
