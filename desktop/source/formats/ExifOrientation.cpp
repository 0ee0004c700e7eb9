/*
 * Reads the byte order from the TIFF header, then walks the 12-byte entries of the first directory
 * until the orientation tag turns up. Whatever is too short, malformed or out of range gives 1.
 */
#include "formats/ExifOrientation.h"

int ExifOrientation::Of(const std::uint8_t* data, std::size_t size)
{
    if (size >= 6 && data[0] == 'E' && data[1] == 'x' && data[2] == 'i' && data[3] == 'f' && data[4] == 0 && data[5] == 0) {
        data += 6;
        size -= 6;
    }
    if (size < 8)
        return 1;
    const bool little = data[0] == 'I' && data[1] == 'I';
    if (!little && !(data[0] == 'M' && data[1] == 'M'))
        return 1;
    auto u16 = [&](std::size_t at) {
        return little ? std::uint32_t(data[at]) | (std::uint32_t(data[at + 1]) << 8)
                      : (std::uint32_t(data[at]) << 8) | std::uint32_t(data[at + 1]);
    };
    auto u32 = [&](std::size_t at) {
        return little ? u16(at) | (u16(at + 2) << 16) : (u16(at) << 16) | u16(at + 2);
    };
    if (u16(2) != 42)
        return 1;
    const std::uint32_t ifd = u32(4);
    // size is at least 8 here, so size - 2 cannot wrap, and the two bytes of the entry count lie
    // inside the block.
    if (ifd > size - 2)
        return 1;
    const std::uint32_t entries = u16(ifd);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t at = std::size_t(ifd) + 2 + std::size_t(i) * 12;
        // A count larger than the block can hold ends the walk at the last whole entry.
        if (at + 12 > size)
            break;
        if (u16(at) == 0x0112 && u16(at + 2) == 3) { // Orientation, SHORT
            const std::uint32_t v = u16(at + 8);
            return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
        }
    }
    return 1;
}
