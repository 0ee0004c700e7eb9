/*
 * Computes 128-bit XXH3 hashes of memory or files and writes them as text. OfBytes hashes in one
 * call, while OfFile feeds a streaming state block by block; both end in Hex, so equal bytes give
 * equal text by either way. IsValid accepts exactly the form that Hex writes.
 */
#include "core/ContentHash.h"

#include "model/exceptions/QNException.h"

#include <xxhash.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace QN {

namespace {

constexpr int HashFailed = 180;
constexpr std::size_t BlockSize = std::size_t(1) << 20;

std::string Hex(const XXH128_hash_t& hash)
{
    // The canonical form: high half first, big-endian.
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    static const char digits[] = "0123456789abcdef";
    std::string text(ContentHash::Digits, '0');
    // Each of the 16 bytes gives two digits, high four bits first: 0xa7 gives digits[10] and
    // digits[7], "a7".
    for (std::size_t i = 0; i < sizeof(canonical.digest); ++i) {
        text[2 * i] = digits[canonical.digest[i] >> 4];
        text[2 * i + 1] = digits[canonical.digest[i] & 15];
    }
    return text;
}

struct StateFree {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

// Closes the descriptor on every way out of OfFile, exceptions included; a failed open leaves -1,
// which is skipped.
struct FileClose {
    int fd;
    ~FileClose()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::string ContentHash::OfBytes(const void* data, std::size_t size)
{
    return Hex(XXH3_128bits(data, size));
}

std::string ContentHash::OfFile(const std::string& path)
{
    FileClose file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        QN_THROW_CORE(HashFailed, ("cannot open " + path + " to hash it (" + std::strerror(errno) + ")").c_str());
    std::unique_ptr<XXH3_state_t, StateFree> state(XXH3_createState());
    if (!state || XXH3_128bits_reset(state.get()) != XXH_OK)
        QN_THROW_CORE(HashFailed, "cannot start a hash");
    std::vector<unsigned char> block(BlockSize);
    for (;;) {
        const ssize_t got = ::read(file.fd, block.data(), block.size());
        if (got < 0) {
            // A signal interrupted the read before it delivered data, so repeating it loses
            // nothing.
            if (errno == EINTR)
                continue;
            QN_THROW_CORE(HashFailed, ("cannot read " + path + " to hash it (" + std::strerror(errno) + ")").c_str());
        }
        if (got == 0)
            break;
        // A read may return less than a block; only the bytes received are hashed.
        XXH3_128bits_update(state.get(), block.data(), static_cast<std::size_t>(got));
    }
    return Hex(XXH3_128bits_digest(state.get()));
}

bool ContentHash::IsValid(const std::string& text)
{
    if (text.size() != Digits)
        return false;
    // Upper-case digits are refused, because hashes are compared as text.
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace QN
