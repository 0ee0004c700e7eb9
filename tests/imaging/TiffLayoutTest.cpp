// TIFFs in every layout libtiff reads, written here by libtiff: chunky and planar samples,
// strips and tiles, 1 to 32 bits of integers and 32- or 64-bit floats, grey, RGB, CMYK and
// palettes with and without alpha. Each is read back at its own precision, its header depth
// the one of the decoded picture; what libtiff cannot read is refused with its reason.

#include "../support/TestSupport.h"

#include "imaging/ImageFileReader.h"
#include "imaging/ImageHeaderReader.h"
#include "picture/QNImagingException.h"

#include <QColor>
#include <QImage>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Computes a small picture from a formula, stores it with libtiff in the layout a table row asks
// for, loads it through the reader and compares pixel by pixel. Level gives a sample's value;
// WriteTiff takes it to the file through FillBlock and PutSample, while ExpectedPixel works out
// from the same Level what should come back, so no reference pictures are kept. Stored and
// Quantised must therefore round alike, and Palette serves both sides. The remaining tests build
// their own odd files: one to be refused, one with a huge resolution, one with huge tiles.
constexpr int W = 21;
// The picture does not fill whole tiles or strips: 21 x 19 takes four 16-pixel tiles a plane, the
// right ones with 5 columns of picture and the lower ones with 3 rows, or five 4-row strips, the
// last of 3 rows.
constexpr int H = 19;

// Filled by position in the table of the first test, so a field added or moved here has to be
// matched in its rows.
struct Layout {
    const char* name;
    int bits;
    int samples;
    int photometric;
    bool planar;
    bool tiled;
    int sampleFormat;
    bool alpha;    // the last sample is unassociated alpha
    double scale;  // floats: the samples run from 0 to this
    int depth;     // the header's depth in the program's terms
};

// Sample s of pixel (x, y) from 0 to 1: every pixel and sample differs; alpha half clear in
// odd columns.
double Level(const Layout& l, int x, int y, int s)
{
    if (l.alpha && s == l.samples - 1)
        return x % 2 ? 0.5 : 1.0;
    // Both ends of the range are reached: sample 0 is 0 at pixel (0, 0) and 1 at (5, 2), where (35
    // + 26) % 31 = 30. The float layout that is stretched between its least and greatest value
    // needs both.
    return double((x * 7 + y * 13 + s * 5) % 31) / 30.0;
}

// The level as the file stores it.
std::uint64_t Stored(const Layout& l, double level)
{
    // For integers of at most 32 bits; a shift by 64 would be undefined, so floats must not come
    // here. At 8 bits top is 255 and a level of 2/30 is stored as 17.
    const double top = double((std::uint64_t(1) << l.bits) - 1);
    const std::uint64_t v = static_cast<std::uint64_t>(std::llround(level * top));
    // Signed samples are moved down by half the range, so the least value is black: at 16 bits
    // level 0 becomes 0x8000 (-32768) and level 1 becomes 0x7FFF (32767). The mask cuts off what
    // the unsigned subtraction borrows above the sample.
    if (l.sampleFormat == SAMPLEFORMAT_INT)
        return (v - (std::uint64_t(1) << (l.bits - 1))) & ((std::uint64_t(1) << l.bits) - 1);
    return v;
}

// The level as the reader sees it again: integers quantised to their depth.
double Quantised(const Layout& l, double level)
{
    // The scale is left out on purpose: samples from 0 to 1000 are expected back stretched to 0 to
    // 1, so a stored 500 is wanted as 0.5. Returning here also keeps 64-bit samples from the shift
    // below.
    if (l.sampleFormat == SAMPLEFORMAT_IEEEFP)
        return level;
    const double top = double((std::uint64_t(1) << l.bits) - 1);
    return std::llround(level * top) / top;
}

// The index counts samples from the start of the row, not bytes; each branch scales it to its own
// width. Values go in with the machine's byte order, which libtiff expects of the buffers it is
// given.
void PutSample(const Layout& l, std::vector<unsigned char>& buffer, std::size_t index, double level)
{
    if (l.sampleFormat == SAMPLEFORMAT_IEEEFP) {
        if (l.bits == 32) {
            const float f = static_cast<float>(level * l.scale);
            std::memcpy(buffer.data() + index * 4, &f, 4);
        } else {
            const double d = level * l.scale;
            std::memcpy(buffer.data() + index * 8, &d, 8);
        }
        return;
    }
    const std::uint64_t v = Stored(l, level);
    if (l.bits == 8) {
        buffer[index] = static_cast<unsigned char>(v);
    } else if (l.bits == 16) {
        const std::uint16_t w = static_cast<std::uint16_t>(v);
        std::memcpy(buffer.data() + index * 2, &w, 2);
    } else if (l.bits == 32) {
        const std::uint32_t w = static_cast<std::uint32_t>(v);
        std::memcpy(buffer.data() + index * 4, &w, 4);
    } else {
        // Other depths are packed from the highest bit down, across byte borders: at 12 bits
        // sample 1 begins at bit 12, so in byte 1 with mask 0x80 >> 4 = 0x08, and ends in byte 2.
        // Bits are set but not cleared, so the buffer has to arrive zeroed.
        for (int b = 0; b < l.bits; ++b) {
            const std::size_t bit = index * l.bits + b;
            if ((v >> (l.bits - 1 - b)) & 1u)
                buffer[bit / 8] |= static_cast<unsigned char>(0x80u >> (bit % 8));
        }
    }
}

// Fills a block of rows (a strip row, a tile) of one plane (or all, chunky).
void FillBlock(const Layout& l, std::vector<unsigned char>& buffer, std::size_t rowBytes, int left, int top,
               int width, int rows, int plane)
{
    std::fill(buffer.begin(), buffer.end(), 0);
    for (int y = 0; y < rows; ++y) {
        std::vector<unsigned char> row(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            // Edge tiles reach past the picture: in a tile at left 16 only x 0 to 4 lie within the
            // 21 columns. The rest stays 0.
            if (left + x >= W || top + y >= H)
                continue;
            // A planar block holds one sample a pixel, so x is the index and the plane picks the
            // sample. A chunky one ignores the plane and interleaves: sample 2 of RGB pixel 4 has
            // index 14.
            if (l.planar)
                PutSample(l, row, static_cast<std::size_t>(x), Level(l, left + x, top + y, plane));
            else
                for (int s = 0; s < l.samples; ++s)
                    PutSample(l, row, static_cast<std::size_t>(x) * l.samples + s, Level(l, left + x, top + y, s));
        }
        std::copy(row.begin(), row.end(), buffer.begin() + static_cast<std::ptrdiff_t>(y * rowBytes));
    }
}

const std::uint16_t* Palette()
{
    static std::vector<std::uint16_t> map = [] {
        std::vector<std::uint16_t> m(3 * 256);
        // 37 and 91 are odd, so the 256 indices give 256 different reds and greens, and a wrong
        // index shows. The factor 257 widens 8 bits to 16 exactly (255 becomes 65535); index 1
        // gives 9509, 23387 and 65278.
        for (int i = 0; i < 256; ++i) {
            m[i] = static_cast<std::uint16_t>(((i * 37) % 256) * 257);
            m[256 + i] = static_cast<std::uint16_t>(((i * 91) % 256) * 257);
            m[512 + i] = static_cast<std::uint16_t>((255 - i) * 257);
        }
        return m;
    }();
    return map.data();
}

// Bits, samples and the planar setting go in before the rest, as libtiff takes the colour map's
// length, the limit on extra samples and the row sizes from them.
void WriteTiff(const std::string& path, const Layout& l)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, W);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, H);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, l.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, l.sampleFormat);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, l.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    if (l.photometric == PHOTOMETRIC_SEPARATED)
        TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
    if (l.photometric == PHOTOMETRIC_PALETTE)
        TIFFSetField(tiff, TIFFTAG_COLORMAP, Palette(), Palette() + 256, Palette() + 512);
    if (l.alpha) {
        const std::uint16_t kind = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    const int planes = l.planar ? l.samples : 1;
    if (l.tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
        // Tile and row sizes cover one sample a pixel when planar, all of them when chunky: a
        // 16-pixel row takes 24 bytes in 12-bit grey and 192 in chunky 32-bit RGB.
        std::vector<unsigned char> tile(static_cast<std::size_t>(TIFFTileSize(tiff)));
        const std::size_t rowBytes = static_cast<std::size_t>(TIFFTileRowSize(tiff));
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < H; y += 16)
                for (int x = 0; x < W; x += 16) {
                    FillBlock(l, tile, rowBytes, x, y, 16, 16, p);
                    ASSERT_GT(TIFFWriteTile(tiff, tile.data(), x, y, 0, static_cast<std::uint16_t>(p)), 0);
                }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4);
        const std::size_t rowBytes = static_cast<std::size_t>(TIFFScanlineSize(tiff));
        std::vector<unsigned char> row(rowBytes);
        // Rows go in order within a plane, one plane after the other, because a compressed strip
        // can only be appended to.
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < H; ++y) {
                FillBlock(l, row, rowBytes, 0, y, W, 1, p);
                ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(p)), 1);
            }
    }
    // Closing writes the directory, without which the file cannot be read back.
    TIFFClose(tiff);
}

// Channels from 0 to 1, the colour not multiplied by alpha.
struct Expected {
    double r, g, b, a;
};

Expected ExpectedPixel(const Layout& l, int x, int y)
{
    auto q = [&](int s) { return Quantised(l, Level(l, x, y, s)); };
    const double a = l.alpha ? q(l.samples - 1) : 1.0;
    switch (l.photometric) {
    case PHOTOMETRIC_MINISBLACK: return {q(0), q(0), q(0), a};
    case PHOTOMETRIC_MINISWHITE: return {1 - q(0), 1 - q(0), 1 - q(0), a};
    case PHOTOMETRIC_PALETTE: {
        // The palette is looked up by the stored integer, not the level: 2/30 is index 17, whose
        // red is 17 * 37 % 256 = 117, so 117/255.
        const int index = static_cast<int>(Stored(l, Level(l, x, y, 0)));
        return {Palette()[index] / 65535.0, Palette()[256 + index] / 65535.0, Palette()[512 + index] / 65535.0, 1};
    }
    case PHOTOMETRIC_SEPARATED: {
        // Sample 3 is black and scales the other three inks' remainders; an alpha, if there is
        // one, is sample 4.
        const double k = 1 - q(3);
        return {(1 - q(0)) * k, (1 - q(1)) * k, (1 - q(2)) * k, a};
    }
    default: return {q(0), q(1), q(2), a};
    }
}

} // namespace

TEST(TiffLayout, EveryLayoutIsReadAtItsOwnPrecision)
{
    // The last column is the depth of the decoded picture, not of the file: 12-bit grey counts as
    // 16, grey with alpha as 32, 32-bit RGB as 48, and CMYK with alpha as 32, its four inks having
    // become three colours.
    const std::vector<Layout> layouts = {
        {"8-bit RGB, chunky strips", 8, 3, PHOTOMETRIC_RGB, false, false, SAMPLEFORMAT_UINT, false, 1, 24},
        {"16-bit RGB, planar strips", 16, 3, PHOTOMETRIC_RGB, true, false, SAMPLEFORMAT_UINT, false, 1, 48},
        {"16-bit RGBA, planar strips", 16, 4, PHOTOMETRIC_RGB, true, false, SAMPLEFORMAT_UINT, true, 1, 64},
        {"8-bit RGBA, planar tiles", 8, 4, PHOTOMETRIC_RGB, true, true, SAMPLEFORMAT_UINT, true, 1, 32},
        {"8-bit grey and alpha, chunky tiles", 8, 2, PHOTOMETRIC_MINISBLACK, false, true, SAMPLEFORMAT_UINT, true, 1, 32},
        {"12-bit grey, chunky tiles", 12, 1, PHOTOMETRIC_MINISBLACK, false, true, SAMPLEFORMAT_UINT, false, 1, 16},
        {"1-bit grey, white is zero, tiles", 1, 1, PHOTOMETRIC_MINISWHITE, false, true, SAMPLEFORMAT_UINT, false, 1, 1},
        {"4-bit grey, chunky strips", 4, 1, PHOTOMETRIC_MINISBLACK, false, false, SAMPLEFORMAT_UINT, false, 1, 4},
        {"8-bit grey, chunky strips", 8, 1, PHOTOMETRIC_MINISBLACK, false, false, SAMPLEFORMAT_UINT, false, 1, 8},
        {"8-bit grey, white is zero, strips", 8, 1, PHOTOMETRIC_MINISWHITE, false, false, SAMPLEFORMAT_UINT, false, 1, 8},
        {"1-bit grey, strips", 1, 1, PHOTOMETRIC_MINISBLACK, false, false, SAMPLEFORMAT_UINT, false, 1, 1},
        {"1-bit grey, white is zero, strips", 1, 1, PHOTOMETRIC_MINISWHITE, false, false, SAMPLEFORMAT_UINT, false, 1, 1},
        {"8-bit palette, strips", 8, 1, PHOTOMETRIC_PALETTE, false, false, SAMPLEFORMAT_UINT, false, 1, 8},
        {"16-bit signed grey", 16, 1, PHOTOMETRIC_MINISBLACK, false, false, SAMPLEFORMAT_INT, false, 1, 16},
        {"32-bit RGB, chunky tiles", 32, 3, PHOTOMETRIC_RGB, false, true, SAMPLEFORMAT_UINT, false, 1, 48},
        {"8-bit CMYK and alpha, chunky strips", 8, 5, PHOTOMETRIC_SEPARATED, false, false, SAMPLEFORMAT_UINT, true, 1, 32},
        {"16-bit CMYK and alpha, planar tiles", 16, 5, PHOTOMETRIC_SEPARATED, true, true, SAMPLEFORMAT_UINT, true, 1, 64},
        {"8-bit palette, tiles", 8, 1, PHOTOMETRIC_PALETTE, false, true, SAMPLEFORMAT_UINT, false, 1, 8},
        {"32-bit float grey", 32, 1, PHOTOMETRIC_MINISBLACK, false, false, SAMPLEFORMAT_IEEEFP, false, 1, 16},
        {"64-bit float grey, tiles", 64, 1, PHOTOMETRIC_MINISBLACK, false, true, SAMPLEFORMAT_IEEEFP, false, 1, 16},
        // Beyond 0 to 1: stretched from the least value (0 here) to the greatest.
        {"32-bit float RGB to 1000, planar strips", 32, 3, PHOTOMETRIC_RGB, true, false, SAMPLEFORMAT_IEEEFP, false,
         1000, 48},
    };
    QNTest::TempDir dir;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        // One path serves all layouts; opening it for writing empties the file of the one before.
        const std::string path = (dir / "in.tif").string();
        WriteTiff(path, l);
        EXPECT_EQ(ImageHeaderReader::Read(path).bitsPerPixel, l.depth);
        const RasterImage loaded = ImageFileReader::Load(path);
        const QImage image = loaded.GetImage();
        ASSERT_EQ(image.size(), QSize(W, H));
        EXPECT_EQ(image.hasAlphaChannel(), l.alpha);
        // Held at 16 bits a sample beyond 8 bits, so that nothing of the precision is lost.
        const bool wide = image.depth() >= 16 && image.format() != QImage::Format_RGB32 &&
                          image.format() != QImage::Format_ARGB32;
        // The two 32-bit formats are excluded by name because their depth passes the test of 16
        // although they hold 8 bits a sample.
        EXPECT_EQ(wide, l.bits > 8) << image.format();
        // One and a half steps of 16 bits, or one step of 8 bits, for the rounding on the way.
        const double tolerance = wide ? 1.5 / 65535 : 1.0 / 255;
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const QRgba64 c = image.pixelColor(x, y).rgba64();
                const Expected e = ExpectedPixel(l, x, y);
                const double got[4] = {c.red() / 65535.0, c.green() / 65535.0, c.blue() / 65535.0, c.alpha() / 65535.0};
                const double want[4] = {e.r, e.g, e.b, e.a};
                // The count goes up on a mismatch alone, and at most three are reported for a
                // layout, so a wholly wrong picture does not flood the output.
                for (int i = 0; i < 4; ++i)
                    if (std::abs(got[i] - want[i]) > tolerance + 1e-9 && ++wrong <= 3)
                        ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << i << ": " << got[i]
                                      << " instead of " << want[i];
            }
        // A thumbnail's scaled decode takes the same way.
        EXPECT_EQ(ImageFileReader::LoadScaled(path, QSize(5, 4)).GetImage().size(), QSize(5, 4));
    }
}

TEST(TiffLayout, WhatLibtiffCannotReadIsRefusedWithItsReason)
{
    QNTest::TempDir dir;
    const std::string path = (dir / "logluv.tif").string();
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    // LogLuv colour without its SGILog compression: libtiff's RGBA conversion refuses it.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_LOGLUV);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::vector<unsigned char> row(12, 0);
    for (int y = 0; y < 4; ++y)
        TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
    TIFFClose(tiff);
    try {
        // Has to throw; the next line is reached only if it does not.
        ImageFileReader::Load(path);
        ADD_FAILURE() << "a LogLuv picture without its compression was loaded";
    } catch (const QNImagingException& e) {
        EXPECT_EQ(e.GetCode(), QNImagingException::LoadFailed);
        EXPECT_NE(e.GetMessage().find(path), std::string::npos) << e.GetMessage();
        // The reason has to reach the caller's message, not just the failure code.
        EXPECT_NE(e.GetMessage().find("LogLuv"), std::string::npos) << e.GetMessage();
    }
}

// A resolution beyond what a dots-per-metre figure holds (found by the header fuzz target) is
// left out; the picture loads.
TEST(TiffLayout, AnImpossibleResolutionIsLeftOut)
{
    QNTest::TempDir dir;
    const std::string path = (dir / "resolution.tif").string();
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // In dots per metre this is about 1.7e11, far beyond the int QImage keeps; the 72 below would
    // be about 2835.
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 4.29e9f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 72.0f);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<unsigned char> row(4, 100);
    for (std::uint32_t y = 0; y < 2; ++y)
        ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
    TIFFClose(tiff);
    const QImage image = ImageFileReader::Load(path).GetImage();
    EXPECT_EQ(image.size(), QSize(4, 2));
    // With no resolution set QImage has a positive default, so a zero or negative figure would
    // mean a bad conversion got through.
    EXPECT_GT(image.dotsPerMeterX(), 0);
}

// Tiles that claim four billion pixels a side (found by the header fuzz target): the charge of
// what the decoder would hold is held at a size no budget admits instead of overflowing, and the
// picture is refused before anything is decoded.
TEST(TiffLayout, TilesBeyondAnyMemoryAreChargedPastTheBudget)
{
    // The length is given because the header holds zero bytes, at which a plain string would end.
    QByteArray bytes("II*\0\x08\0\0\0", 8);
    const struct {
        std::uint16_t tag, type;
        std::uint32_t value;
    } entries[] = {{256, 4, 16}, {257, 4, 16}, {258, 3, 32}, {277, 3, 3}, {284, 3, 2}, {322, 4, 0xFFFFFFF0u}, {323, 4, 0xFFFFFFF0u}};
    // Low byte first, as the II at the start of the file announces.
    auto put16 = [&](std::uint16_t v) { bytes.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto put32 = [&](std::uint32_t v) { put16(std::uint16_t(v & 0xFFFF)); put16(std::uint16_t(v >> 16)); };
    put16(std::uint16_t(std::size(entries)));
    for (const auto& e : entries) {
        put16(e.tag);
        put16(e.type);
        put32(1);
        // A 16-bit value takes the first half of the entry's four-byte field and is padded, so
        // that each entry stays 12 bytes long.
        if (e.type == 3) {
            put16(std::uint16_t(e.value));
            put16(0);
        } else {
            put32(e.value);
        }
    }
    put32(0);
    bytes.append(QByteArray(64, '\0'));
    const ImageFileInfo info = ImageHeaderReader::ReadBytes(bytes);
    // One such tile at 4 bytes a sample is about 7.4e19 bytes, beyond 64 bits; a wrapped product
    // could come out small or negative and pass the budget. The bound is 1 TiB.
    EXPECT_GT(ImageFileReader::DecodeBytes(info, QSize()), std::int64_t(1) << 40);
    EXPECT_THROW(ImageFileReader::LoadBytes(bytes), QNImagingException);
}
