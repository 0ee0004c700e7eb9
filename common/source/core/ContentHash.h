#ifndef QN_CORE_CONTENTHASH_H
#define QN_CORE_CONTENTHASH_H

#include <cstddef>
#include <string>

namespace QN {

// The content hash of a picture's file: XXH3-128 of its bytes, as 32 lower-case hexadecimal
// digits. Two files with the same hash are taken to hold the same bytes.
class ContentHash {
public:
    static constexpr std::size_t Digits = 32;

    // Reads the whole file in blocks; QNCoreException 180 when it cannot be opened or read.
    static std::string OfFile(const std::string& path);
    static std::string OfBytes(const void* data, std::size_t size);
    // A text of 32 hexadecimal digits (what the catalogue accepts as a hash).
    static bool IsValid(const std::string& text);
};

} // namespace QN

using QN::ContentHash;

#endif
