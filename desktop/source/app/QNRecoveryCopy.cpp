/*
 * Makes a durable copy of a database file in the working folder under a name that no file has yet.
 * Keep creates a hidden file, CopyBytes fills and syncs it, and a hard link then gives it the
 * visible name, so a file with that name is whole from the start. Failures come back as an empty
 * string with the reason in error.
 */
#include "app/QNRecoveryCopy.h"

#include "model/values/DateTime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::string TimeStamp()
{
    const DateTime now(DateTime::Now);
    char text[80];
    // 5 March 2024, 07:08:09 gives "20240305-070809"; a negative time part is written as 00.
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", now.GetYear(), now.GetMonth(),
                  now.GetDay(), now.GetHour() < 0 ? 0 : now.GetHour(),
                  now.GetMinute() < 0 ? 0 : now.GetMinute(),
                  now.GetSecond() < 0 ? 0 : now.GetSecond());
    return text;
}

// Copies the whole file into the new file at temp and makes it durable; false with the reason.
bool CopyBytes(const std::string& from, int out, std::string& error)
{
    Fd in;
    in.fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) {
        error = "cannot read " + from + ": " + std::strerror(errno);
        return false;
    }
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in.fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = "reading " + from + " failed: " + std::strerror(errno);
            return false;
        }
        if (got == 0)
            break;
        // A write may take less than asked: with 600 of 1000 bytes written, the next turn sends
        // the 400 from offset 600.
        for (ssize_t done = 0; done < got;) {
            const ssize_t n = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (n < 0 && errno == EINTR)
                continue;
            // A write of 0 bytes sets no errno, so it is reported as a full disk.
            if (n <= 0) {
                error = std::string("writing the copy failed: ") + std::strerror(n < 0 ? errno : ENOSPC);
                return false;
            }
            done += n;
        }
    }
    if (::fsync(out) != 0) {
        error = std::string("writing the copy to the disk failed: ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

std::string QNRecoveryCopy::Keep(const std::string& database, std::string& error)
{
    std::random_device random;
    std::string temp;
    Fd out;
    for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
        temp = std::string(".") + TemporaryBase + ".new-" + std::to_string(::getpid()) + "-" +
               std::to_string(random());
        // O_EXCL refuses an existing file, so no other copy is opened by chance; only that refusal
        // leads to another random name.
        out.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out.fd < 0 && errno != EEXIST) {
            error = "cannot create a file in the working folder: " + std::string(std::strerror(errno));
            return std::string();
        }
    }
    if (out.fd < 0) {
        error = "no free temporary name";
        return std::string();
    }
    if (!CopyBytes(database, out.fd, error) || ::close(out.fd) != 0) {
        if (error.empty())
            error = std::string("closing the copy failed: ") + std::strerror(errno);
        out.fd = -1;
        ::unlink(temp.c_str());
        return std::string();
    }
    // Already closed above: without this the destructor would close the number again, which may
    // belong to another file by then.
    out.fd = -1;
    // A second name, never over an existing file; then the hidden one goes.
    const std::string base = std::string("recovery-") + TimeStamp();
    // Two earlier copies from the same second make this one end in "-3.db".
    for (int n = 1; n < 1000; ++n) {
        const std::string name = base + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".db";
        // link fails when the name exists, where rename would replace the file there.
        if (::link(temp.c_str(), name.c_str()) == 0) {
            ::unlink(temp.c_str());
            // The folder is synced so that the new name also survives a power cut; the copy counts
            // as made even if this fails.
            const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder >= 0) {
                ::fsync(folder);
                ::close(folder);
            }
            return name;
        }
        if (errno != EEXIST) {
            error = "cannot name the copy " + name + ": " + std::strerror(errno);
            ::unlink(temp.c_str());
            return std::string();
        }
    }
    ::unlink(temp.c_str());
    error = "no free name for the copy";
    return std::string();
}
