#include "files/NoReplaceMove.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// The volume does not do this kind of step: the next kind is tried.
bool Refused(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM ||
           error == EMLINK;
}

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

int NoReplaceMove::Move(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (!Refused(errno))
        return errno;
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (!Refused(errno))
        return errno;
    return CopyExclusively(from, to);
}

int NoReplaceMove::CopyExclusively(const std::string& from, const std::string& to)
{
    Fd in;
    in.fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0)
        return errno;
    struct stat st {};
    if (::fstat(in.fd, &st) != 0)
        return errno;
    Fd out;
    out.fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out.fd < 0)
        return errno; // EEXIST for a taken name: nothing of ours is there
    // From here on the new name is ours: a failure removes it again.
    int error = 0;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in.fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got && error == 0;) {
            const ssize_t n = ::write(out.fd, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                error = n < 0 ? errno : ENOSPC;
            else
                done += n;
        }
        if (error != 0)
            break;
    }
    if (error == 0) {
        // The file's date goes with it, as a rename keeps it (a volume that refuses it keeps
        // the copy's own).
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.fd, times);
    }
    if (error == 0 && ::fsync(out.fd) != 0)
        error = errno;
    const int closing = ::close(out.fd);
    out.fd = -1;
    if (error == 0 && closing != 0)
        error = errno;
    if (error != 0) {
        ::unlink(to.c_str());
        return error;
    }
    ::unlink(from.c_str());
    return 0;
}
