#ifndef QN_TESTS_CAMERAEXIFFILES_H
#define QN_TESTS_CAMERAEXIFFILES_H

// Pictures that carry a camera's Exif block byte for byte as the camera wrote it: the block of
// a camera JPEG put into a WebP's EXIF chunk or a JPEG XL container's Exif box, built here
// (a writer of metadata would write the block anew).

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>

namespace QNCameraExifFiles {

inline std::string Le32(std::size_t n)
{
    return {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char((n >> 24) & 0xFF)};
}

inline std::string Be32(std::size_t n)
{
    return {char((n >> 24) & 0xFF), char((n >> 16) & 0xFF), char((n >> 8) & 0xFF), char(n & 0xFF)};
}

// The TIFF structure of a JPEG's first Exif segment (APP1 "Exif\0\0"), empty without one.
inline std::string BlockOf(const std::string& jpeg)
{
    std::ifstream in(jpeg, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t at = 2;
    while (at + 4 <= bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) {
        const unsigned char marker = static_cast<unsigned char>(bytes[at + 1]);
        const std::size_t length = (std::size_t(static_cast<unsigned char>(bytes[at + 2])) << 8) |
                                   static_cast<unsigned char>(bytes[at + 3]);
        if (marker == 0xDA || length < 2 || at + 2 + length > bytes.size())
            break;
        if (marker == 0xE1 && length > 8 && bytes.compare(at + 4, 6, std::string("Exif\0\0", 6)) == 0)
            return bytes.substr(at + 10, length - 8);
        at += 2 + length;
    }
    return std::string();
}

// A still WebP of one image chunk (as cwebp writes it) with the block as its EXIF chunk.
inline std::string WebpWithExif(const std::string& webp, const std::string& block, int width, int height)
{
    std::string vp8x = "VP8X" + Le32(10);
    vp8x += char(0x08); // an EXIF chunk follows
    vp8x += std::string(3, '\0');
    vp8x += Le32(std::size_t(width - 1)).substr(0, 3) + Le32(std::size_t(height - 1)).substr(0, 3);
    std::string exif = "EXIF" + Le32(block.size()) + block;
    if (block.size() & 1)
        exif += '\0';
    const std::string chunks = vp8x + webp.substr(12) + exif;
    return "RIFF" + Le32(4 + chunks.size()) + "WEBP" + chunks;
}

// A JPEG XL codestream (as cjxl writes it) in a container with the block in its Exif box.
inline std::string JxlWithExif(const std::string& codestream, const std::string& block)
{
    const std::string signature("\0\0\0\x0CJXL \r\n\x87\n", 12);
    const std::string ftyp = Be32(20) + "ftyp" + "jxl " + Be32(0) + "jxl ";
    const std::string exif = Be32(12 + block.size()) + "Exif" + Be32(0) + block;
    return signature + ftyp + exif + Be32(8 + codestream.size()) + "jxlc" + codestream;
}

} // namespace QNCameraExifFiles

#endif
