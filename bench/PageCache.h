#ifndef QN_BENCH_PAGECACHE_H
#define QN_BENCH_PAGECACHE_H

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace QNBench {

// Writes the file's pages to the disk and drops them from the page cache (nothing when the
// file is not there).
inline void Evict(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

} // namespace QNBench

#endif
