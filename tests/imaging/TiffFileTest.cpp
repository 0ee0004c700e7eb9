// TIFF layouts that Qt's TIFF reader gets wrong or refuses, written here by libtiff: the
// program reads them at their own precision, alpha included.

#include "../support/TestSupport.h"

#include "imaging/ImageFileReader.h"
#include "imaging/ImageHeaderReader.h"
#include "picture/QNImagingException.h"
#include "formats/TiffFileReader.h"

#include <QImage>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Small odd sizes reach the uneven cases: a 12-bit grey row is 84 bits and ends half way through
// its 11th byte, and 5 rows at 2 a strip leave a last strip of one row.
constexpr int W = 7;
constexpr int H = 5;

struct Layout {
    const char* name;
    int bits;
    int samples;
    int photometric;
    int extraSample; // -1: no extra samples tag
    int depth;       // the header's depth in the program's terms
};

// The sample s of pixel (x, y) at the layout's depth: every value differs.
std::uint32_t Value(const Layout& l, int x, int y, int s)
{
    // The modulus keeps a value within the sample's bits: at 12 bits, sample 0 of pixel (1, 1) is
    // 977 + 3571 + 5 = 4553, stored as 457. The shift needs bits below 32.
    const std::uint32_t top = (1u << l.bits) - 1;
    return static_cast<std::uint32_t>((x * 977 + y * 3571 + s * 12289 + 5) % (top + 1));
}

// Writes the picture that Value defines, samples interleaved and LZW-coded in strips. It returns
// void because the ASSERT_ macros leave a function by a bare return.
void WriteTiff(const std::string& path, const Layout& l)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, W);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, H);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, l.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (l.photometric == PHOTOMETRIC_SEPARATED)
        TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
    if (l.extraSample >= 0) {
        const std::uint16_t kind = static_cast<std::uint16_t>(l.extraSample);
        // libtiff takes a count and a pointer to 16-bit values here, hence the narrowed copy. The
        // samples per pixel must be set already, as the count is checked against them.
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    std::vector<unsigned char> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
    for (int y = 0; y < H; ++y) {
        // The packed branch below only sets bits, so ones left from the row before would stay.
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < W; ++x)
            for (int s = 0; s < l.samples; ++s) {
                const std::uint32_t v = Value(l, x, y, s);
                const std::size_t index = static_cast<std::size_t>(x) * l.samples + s;
                if (l.bits == 8) {
                    row[index] = static_cast<unsigned char>(v);
                } else if (l.bits == 16) {
                    reinterpret_cast<std::uint16_t*>(row.data())[index] = static_cast<std::uint16_t>(v);
                } else {
                    for (int b = 0; b < l.bits; ++b) {
                        // Samples are packed end to end, highest bit first: at 12 bits, sample 1
                        // begins at bit 12, which is byte 1 with mask 0x08.
                        const std::size_t bit = index * l.bits + b;
                        if ((v >> (l.bits - 1 - b)) & 1u)
                            row[bit / 8] |= static_cast<unsigned char>(0x80u >> (bit % 8));
                    }
                }
            }
        ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
    }
    // Closing writes out the directory, so the file is readable only after it.
    TIFFClose(tiff);
}

// Stretches a sample to 16 bits so that full scale stays full scale: 12-bit 4095 becomes 65535,
// and 457 becomes 7313, the fraction dropped.
std::uint16_t To16(const Layout& l, std::uint32_t v)
{
    return static_cast<std::uint16_t>(std::uint64_t(v) * 65535u / ((1u << l.bits) - 1));
}

} // namespace

TEST(TiffFile, LayoutsQtGetsWrongAreReadAtTheirOwnPrecision)
{
    // The last number is the depth of the picture as read, not bits times samples: 8-bit grey with
    // alpha counts as 32, 12-bit grey as 16, and 16-bit CMYK as 48 for its three colours, though
    // it is held in a 64-bit format.
    const std::vector<Layout> layouts = {
        {"8-bit grey and alpha", 8, 2, PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA, 32},
        {"16-bit grey and alpha", 16, 2, PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA, 64},
        {"12-bit grey", 12, 1, PHOTOMETRIC_MINISBLACK, -1, 16},
        {"16-bit grey, white is zero", 16, 1, PHOTOMETRIC_MINISWHITE, -1, 16},
        {"16-bit CMYK", 16, 4, PHOTOMETRIC_SEPARATED, -1, 48},
    };
    QNTest::TempDir dir;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        const std::string path = (dir / "in.tif").string();
        WriteTiff(path, l);
        EXPECT_EQ(ImageHeaderReader::Read(path).bitsPerPixel, l.depth);
        const RasterImage loaded = ImageFileReader::Load(path);
        EXPECT_EQ(loaded.GetBitsPerPixel(), l.depth);
        const QImage image = loaded.GetImage();
        ASSERT_EQ(image.size(), QSize(W, H));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const QRgba64 c = image.pixelColor(x, y).rgba64();
                if (l.samples == 2 && l.bits == 8) {
                    ASSERT_TRUE(image.hasAlphaChannel());
                    EXPECT_EQ(qAlpha(image.pixel(x, y)), static_cast<int>(Value(l, x, y, 1)));
                    // The alpha is unassociated, so the grey must come back as stored, not
                    // multiplied by it.
                    EXPECT_EQ(qRed(image.pixel(x, y)), static_cast<int>(Value(l, x, y, 0)));
                } else if (l.samples == 2) {
                    ASSERT_EQ(image.format(), QImage::Format_RGBA64);
                    EXPECT_EQ(c.alpha(), Value(l, x, y, 1));
                    EXPECT_EQ(c.red(), Value(l, x, y, 0));
                } else if (l.photometric == PHOTOMETRIC_SEPARATED) {
                    ASSERT_EQ(image.format(), QImage::Format_RGBX64);
                    // Black scales what the colour inks leave of white: at pixel (0, 0), cyan 5
                    // and black 36872 give k = 28663 and red 65530 * 28663 / 65535 = 28660.
                    const std::uint64_t k = 65535u - Value(l, x, y, 3);
                    EXPECT_NEAR(c.red(), (65535u - Value(l, x, y, 0)) * k / 65535u, 1);
                    EXPECT_NEAR(c.blue(), (65535u - Value(l, x, y, 2)) * k / 65535u, 1);
                } else {
                    ASSERT_EQ(image.format(), QImage::Format_Grayscale16);
                    const std::uint16_t grey = reinterpret_cast<const std::uint16_t*>(image.constScanLine(y))[x];
                    const std::uint32_t v = Value(l, x, y, 0);
                    // White is zero turns the scale round: the stored 5 of pixel (0, 0) must read
                    // as 65530, while in the 12-bit layout 5 becomes 80. The tolerance of 1 allows
                    // for rounding.
                    EXPECT_NEAR(grey, l.photometric == PHOTOMETRIC_MINISWHITE ? 65535u - v : To16(l, v), 1);
                }
            }
        // A thumbnail's scaled decode takes the same way.
        EXPECT_EQ(ImageFileReader::LoadScaled(path, QSize(3, 2)).GetImage().size(), QSize(3, 2));
    }
}

TEST(TiffFile, OrdinaryTiffsAreReadTooAndDamagedOnesAreLoadFailures)
{
    QNTest::TempDir dir;
    const std::string grey = (dir / "grey.tif").string();
    WriteTiff(grey, {"8-bit grey", 8, 1, PHOTOMETRIC_MINISBLACK, -1, 8});
    EXPECT_EQ(TiffFileReader::Read(grey).format(), QImage::Format_Grayscale8);
    EXPECT_EQ(ImageFileReader::Load(grey).GetImage().size(), QSize(W, H));

    const std::string cut = (dir / "cut.tif").string();
    WriteTiff(cut, {"12-bit grey", 12, 1, PHOTOMETRIC_MINISBLACK, -1, 16});
    // The pixels (LZW codes) lie before the directory libtiff writes at the end: codes that
    // name no table entry.
    std::string bytes = QNTest::ReadFile(cut);
    // The first 8 bytes are the TIFF header. It and the directory stay whole, so the damage is met
    // in decoding the pixels, not in opening the file.
    for (std::size_t at = 8; at < 8 + 30; ++at)
        bytes[at] = '\xff';
    QNTest::WriteFile(cut, bytes);
    try {
        ImageFileReader::Load(cut);
        ADD_FAILURE() << "a damaged picture was loaded";
    } catch (const QNImagingException& e) {
        EXPECT_EQ(e.GetCode(), QNImagingException::LoadFailed);
        EXPECT_NE(e.GetMessage().find(cut), std::string::npos) << e.GetMessage();
    }
}
