/*
 * Keeps one holder per lock file with flock and uses the file's text as a note on how that
 * holder's run stands. Acquire takes the lock, reads the previous note and then puts the process
 * id in its place; RecordExiting and RecordCleanEnd rewrite the text while the lock is held, and
 * Release leaves it as it is. The static queries open the file themselves, so they work without
 * holding the lock.
 */
#include "app/QNProfileLock.h"

#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

QNProfileLock::~QNProfileLock() { Release(); }

QNProfileLock::Result QNProfileLock::Acquire(const std::string& path, std::string* reason)
{
    // A lock this object already holds is given up first, even if the new attempt then fails.
    Release();
    // A symbolic link at the path makes the open fail, and a program started by exec does not
    // inherit the descriptor and with it the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        if (reason)
            *reason = path + ": " + std::strerror(errno);
        return Result::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close may change errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Result::HeldElsewhere;
        if (reason)
            *reason = path + ": " + std::strerror(error);
        return Result::Unavailable;
    }
    // What the previous holder left: its clean end, or its process id when it died.
    m_previousCleanEnd.clear();
    char buffer[512];
    const ssize_t got = ::pread(fd, buffer, sizeof buffer - 1, 0);
    m_firstHolder = got == 0;
    if (got > 0) {
        const std::string previous(buffer, static_cast<std::size_t>(got));
        const std::string prefix = CleanEndPrefix;
        // At most 511 bytes are read, so a longer note arrives without its final newline and is
        // ignored, as is one cut short.
        if (previous.compare(0, prefix.size(), prefix) == 0 && previous.back() == '\n')
            m_previousCleanEnd = previous.substr(prefix.size(), previous.size() - prefix.size() - 1);
    }
    // The holder's process id, for whoever looks at the file (and as the mark of a run that
    // has not ended cleanly).
    const std::string pid = std::to_string(::getpid()) + "\n";
    // The old note has been read by now. pread left the file offset at 0, so write starts at the
    // beginning; if either call fails, the lock still counts as acquired.
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::write(fd, pid.data(), pid.size());
        (void)written;
    }
    m_fd = fd;
    return Result::Acquired;
}

bool QNProfileLock::RecordCleanEnd(const std::string& note)
{
    // Acquire takes the newline as the mark of a complete note, so the note itself may not contain
    // one.
    if (m_fd < 0 || note.find('\n') != std::string::npos)
        return false;
    const std::string text = std::string(CleanEndPrefix) + note + "\n";
    if (::ftruncate(m_fd, 0) != 0)
        return false;
    const ssize_t written = ::pwrite(m_fd, text.data(), text.size(), 0);
    return written == static_cast<ssize_t>(text.size()) && ::fsync(m_fd) == 0;
}

bool QNProfileLock::RecordExiting()
{
    if (m_fd < 0)
        return false;
    const std::string text = std::string(ExitingPrefix) + std::to_string(::getpid()) + "\n";
    if (::ftruncate(m_fd, 0) != 0)
        return false;
    const ssize_t written = ::pwrite(m_fd, text.data(), text.size(), 0);
    return written == static_cast<ssize_t>(text.size());
}

namespace {

// The lock file's first bytes; false when it cannot be read.
bool ReadNote(const std::string& path, std::string* note)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    char buffer[64];
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    ::close(fd);
    if (got < 0)
        return false;
    note->assign(buffer, static_cast<std::size_t>(got));
    return true;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

} // namespace

bool QNProfileLock::HolderIsExiting(const std::string& path)
{
    std::string note;
    return ReadNote(path, &note) && StartsWith(note, ExitingPrefix);
}

bool QNProfileLock::HolderIsEnding(const std::string& path)
{
    // After "exiting" the holder records its clean end and then lets go; the note is empty for
    // a moment while it is rewritten.
    std::string note;
    // An empty note counts as ending here, while HolderIsExiting answers false for it.
    return ReadNote(path, &note) &&
           (note.empty() || StartsWith(note, ExitingPrefix) || StartsWith(note, CleanEndPrefix));
}

bool QNProfileLock::IsHeldElsewhere(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // flock belongs to the open file, not the process, so a lock held by this same process also
    // reads as held.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

void QNProfileLock::Release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}
