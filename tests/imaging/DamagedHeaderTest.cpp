// Damaged headers, among them inputs the fuzzing of the header reader found (fuzz/header):
// each is a load failure, never a size of nothing, an overflow or a crash.

#include "imaging/ImageFileReader.h"
#include "imaging/ImageHeaderReader.h"
#include "picture/QNImagingException.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void Put(QByteArray& b, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A BMP file header and information header with the given height, no pixels.
QByteArray BmpWithHeight(std::uint32_t height)
{
    QByteArray b("BM");
    Put(b, 58, 4);
    Put(b, 0, 4);
    Put(b, 54, 4);
    Put(b, 40, 4);     // information header
    Put(b, 1, 4);      // width
    Put(b, height, 4);
    Put(b, 1, 2);      // planes
    Put(b, 24, 2);     // bits
    b.append(QByteArray(24, '\0'));
    b.append(QByteArray(4, '\x7f'));
    return b;
}

// A little-endian TIFF directory of SHORT entries, no pixels.
QByteArray TiffWith(const std::vector<std::pair<int, int>>& entries)
{
    QByteArray b("II*\0", 4);
    Put(b, 8, 4);
    Put(b, static_cast<std::uint32_t>(entries.size()), 2);
    for (const auto& e : entries) {
        Put(b, static_cast<std::uint32_t>(e.first), 2);
        Put(b, 3, 2);
        Put(b, 1, 4);
        Put(b, static_cast<std::uint32_t>(e.second), 4);
    }
    Put(b, 0, 4);
    return b;
}

} // namespace

TEST(DamagedHeader, IsALoadFailure)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        // Rows stored top-down are given a negative height; the most negative one has no
        // positive twin (its negation overflowed).
        {"BMP of height -2147483648", BmpWithHeight(0x80000000u)},
        // A format read by Qt that answers a valid size of 0 pixels.
        {"a size of nothing from Qt", QByteArray("\0\0d\0", 4)},
        // Bits a sample times samples beyond any depth (the product overflowed).
        {"TIFF of 65535 samples of 65535 bits", TiffWith({{256, 1}, {257, 1}, {258, 65535}, {277, 65535}})},
        // A PNG of 95 bytes whose iTXt chunk gives 1.5 GB (found by the header fuzz target):
        // libpng would have allocated it all before reading.
        {"PNG with an iTXt longer than its file",
         QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAcAAAAFAQMAAACzVGSbAAAABlBMVEX///8AAABVwtN+XwAACWlUWHRw/wAAAFXC034AAAAJ"
                                "cEhZcwAAD2EAAA9hAahj+MdORK5CYII=")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ImageHeaderReader::ReadBytes(c.bytes);
            ADD_FAILURE() << "the header was read";
        } catch (const QNImagingException& e) {
            EXPECT_EQ(e.GetCode(), QNImagingException::LoadFailed);
        }
        EXPECT_THROW(ImageFileReader::LoadBytes(c.bytes), QNImagingException);
    }
    // A BMP of a million by a million pixels of 35,370 bits (found by the header fuzz target):
    // the check of its rows against the file's size may not overflow; the size is refused.
    QByteArray huge("BM");
    Put(huge, 107, 4);
    Put(huge, 0, 4);
    Put(huge, 54, 4);
    Put(huge, 40, 4);
    Put(huge, 0x000F6100u, 4);
    Put(huge, 0x000F6100u, 4);
    Put(huge, 1, 2);
    Put(huge, 0x8A2A, 2);
    huge.append(QByteArray(107 - huge.size(), '\0'));
    EXPECT_THROW(ImageFileReader::LoadBytes(huge), QNImagingException);
}

// A TIFF that gives its width twice (found by the header fuzz target, 1359 then 5 pixels):
// libtiff decodes at the first, so the header reader reads the first too; at the second, a
// decode 270 times the size charged for it ran past the time limit.
TEST(DamagedHeader, ATiffTagGivenTwiceCountsAtItsFirstEntry)
{
    // Two by two grey pixels of 8 bits in one strip, the width given again as 1.
    QByteArray b("II*\0", 4);
    Put(b, 8, 4);
    const std::vector<std::pair<int, std::uint32_t>> entries = {
        {256, 2}, {256, 1}, {257, 2}, {258, 8}, {262, 1}, {273, 0}, {277, 1}, {278, 2}, {279, 4}};
    const std::uint32_t pixelsAt = 8 + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    Put(b, static_cast<std::uint32_t>(entries.size()), 2);
    for (const auto& e : entries) {
        Put(b, static_cast<std::uint32_t>(e.first), 2);
        Put(b, e.first == 273 || e.first == 279 ? 4 : 3, 2);
        Put(b, 1, 4);
        Put(b, e.first == 273 ? pixelsAt : e.second, 4);
    }
    Put(b, 0, 4);
    b.append("\x10\x20\x30\x40", 4);
    const ImageFileInfo info = ImageHeaderReader::ReadBytes(b);
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.height, 2);
    const RasterImage image = ImageFileReader::LoadBytes(b);
    EXPECT_EQ(image.GetImage().width(), info.width);
}

namespace {

// A BMP of one pixel with the small core header: 30 bytes in all.
QByteArray CoreBmpOfOnePixel()
{
    QByteArray b("BM");
    Put(b, 30, 4);
    Put(b, 0, 4);
    Put(b, 26, 4);
    Put(b, 12, 4); // core header
    Put(b, 1, 2);  // width
    Put(b, 1, 2);  // height
    Put(b, 1, 2);  // planes
    Put(b, 24, 2); // bits
    b.append("\x20\x40\x60\0", 4); // one pixel, its row padded to four bytes
    return b;
}

// A metafile of its header and the end record only: 24 bytes.
QByteArray SmallMetafile()
{
    QByteArray b;
    Put(b, 1, 2);      // in memory
    Put(b, 9, 2);      // header words
    Put(b, 0x0300, 2); // version
    Put(b, 12, 4);     // size in words
    Put(b, 0, 2);      // objects
    Put(b, 3, 4);      // largest record
    Put(b, 0, 2);
    Put(b, 3, 4);      // end of file
    Put(b, 0, 2);
    return b;
}

} // namespace

// A valid file shorter than the bytes the format sniffing looks at is no damage.
TEST(DamagedHeader, SmallValidFilesAreRead)
{
    const QByteArray bmp = CoreBmpOfOnePixel();
    ASSERT_LT(bmp.size(), 32);
    const ImageFileInfo bmpInfo = ImageHeaderReader::ReadBytes(bmp);
    EXPECT_EQ(bmpInfo.format, "bmp");
    EXPECT_EQ(bmpInfo.width, 1);
    EXPECT_EQ(bmpInfo.height, 1);
    EXPECT_EQ(bmpInfo.bitsPerPixel, 24);
    EXPECT_EQ(ImageFileReader::LoadBytes(bmp).GetWidth(), 1);

    // A metafile that small holds no drawing: whatever the player says of it, the header is
    // not cut short.
    const QByteArray wmf = SmallMetafile();
    ASSERT_LT(wmf.size(), 32);
    try {
        const ImageFileInfo wmfInfo = ImageHeaderReader::ReadBytes(wmf);
        EXPECT_EQ(wmfInfo.format, "wmf");
    } catch (const QNImagingException& e) {
        EXPECT_EQ(e.GetMessage().find("cut short"), std::string::npos) << e.GetMessage();
    }

    // Cut inside the fields a header needs, both are still refused.
    for (const QByteArray& cut : {bmp.left(24), wmf.left(16)}) {
        try {
            ImageHeaderReader::ReadBytes(cut);
            ADD_FAILURE() << "a cut header was read";
        } catch (const QNImagingException& e) {
            EXPECT_EQ(e.GetCode(), QNImagingException::LoadFailed);
        }
    }
}
