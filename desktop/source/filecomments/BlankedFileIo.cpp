/*
 * Serves a file's bytes to exiv2 with chosen ranges replaced in memory. read, getb and the
 * read-only mmap each fetch the real bytes and pass them through Apply with their file position,
 * so all three show the same content. A mapping made here belongs to this object until munmap, the
 * next such mmap or the destructor releases it.
 */
#include "filecomments/BlankedFileIo.h"

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

BlankedFileIo::BlankedFileIo(const std::string& path, std::vector<Blank> blanks)
    : Exiv2::FileIo(path), m_path(path), m_blanks(std::move(blanks))
{
}

BlankedFileIo::~BlankedFileIo()
{
    Unmap();
}

void BlankedFileIo::Apply(std::int64_t at, Exiv2::byte* bytes, std::int64_t count) const
{
    for (const Blank& blank : m_blanks) {
        // Only the overlap of blank and buffer is touched; without one the loop does not run. With
        // a blank at 100 of length 50, textAt 25, and 10 bytes read at 120, bytes 0 to 4 become
        // spaces and the text starts at byte 5.
        const std::int64_t from = std::max(at, blank.offset);
        const std::int64_t to = std::min(at + count, blank.offset + blank.length);
        for (std::int64_t i = from; i < to; ++i) {
            const std::int64_t in = i - blank.offset - blank.textAt;
            bytes[i - at] = in >= 0 && in < std::int64_t(blank.text.size()) ? static_cast<Exiv2::byte>(blank.text[std::size_t(in)])
                                                                            : ' ';
        }
    }
}

long BlankedFileIo::read(Exiv2::byte* buf, long rcount)
{
    // Taken before the read, which moves the position on.
    const long at = tell();
    const long count = Exiv2::FileIo::read(buf, rcount);
    if (at >= 0 && count > 0)
        Apply(at, buf, count);
    return count;
}

int BlankedFileIo::getb()
{
    const long at = tell();
    const int c = Exiv2::FileIo::getb();
    if (c == EOF || at < 0)
        return c;
    Exiv2::byte b = static_cast<Exiv2::byte>(c);
    Apply(at, &b, 1);
    return b;
}

Exiv2::byte* BlankedFileIo::mmap(bool isWriteable)
{
    // A writeable mapping is the base class's and shows the file's bytes without blanks.
    if (isWriteable || m_blanks.empty())
        return Exiv2::FileIo::mmap(isWriteable);
    Unmap();
    const std::size_t bytes = size();
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    // A mapping of zero bytes is not possible, so an empty file goes to the base class, like one
    // that cannot be opened.
    if (fd < 0 || bytes == 0) {
        if (fd >= 0)
            ::close(fd);
        return Exiv2::FileIo::mmap(false);
    }
    // Private: the blanks copy the pages they touch, and nothing reaches the file.
    void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED)
        throw Exiv2::Error(Exiv2::kerCallFailed, m_path, std::strerror(errno), "mmap");
    m_mapped = mapped;
    m_mappedBytes = bytes;
    Apply(0, static_cast<Exiv2::byte*>(mapped), std::int64_t(bytes));
    return static_cast<Exiv2::byte*>(mapped);
}

int BlankedFileIo::munmap()
{
    // The mapping may be this class's or the base's, so both are released; Unmap does nothing when
    // there is none.
    Unmap();
    return Exiv2::FileIo::munmap();
}

void BlankedFileIo::Unmap()
{
    if (m_mapped) {
        ::munmap(m_mapped, m_mappedBytes);
        m_mapped = nullptr;
        m_mappedBytes = 0;
    }
}
