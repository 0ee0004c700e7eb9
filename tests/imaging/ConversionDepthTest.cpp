// Conversions keep the picture's precision: grey stays grey, 16 bits a sample stay 16 where
// the target holds them, alpha is not dropped by a depth number, and the depth read from a
// file's header is the layout the picture is held and written in.

#include "LayoutTestFiles.h"

#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileReader.h"
#include "imaging/ImageFileWriter.h"
#include "imaging/ImageHeaderReader.h"

#include "../support/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace QNLayoutTest;

namespace {

// The 16-bit grey value of a pixel of a Grayscale16 picture.
std::uint16_t Grey16At(const QImage& image, int x, int y)
{
    return reinterpret_cast<const std::uint16_t*>(image.constScanLine(y))[x];
}

} // namespace

TEST(ConversionDepth, TiffToPngKeepsGreyAndSixteenBits)
{
    struct Case {
        const char* name;
        TiffLayout layout;
        int headerDepth;   // what the TIFF's header reads as
        int pngDepth;      // the PNG written at the picture's own depth
        int pngColourType; // 0 grey, 2 RGB, 3 palette, 6 RGB and alpha
    };
    const std::vector<Case> cases = {
        {"8-bit grey", {5, 3, 1, 8, 1, false, false}, 8, 8, 0},
        {"16-bit grey", {5, 3, 1, 16, 1, false, false}, 16, 16, 0},
        {"16-bit grey, big-endian", {5, 3, 1, 16, 1, false, true}, 16, 16, 0},
        {"8-bit RGB", {5, 3, 3, 8, 2, false, false}, 24, 24, 2},
        {"16-bit RGB", {5, 3, 3, 16, 2, false, false}, 48, 48, 2},
        {"8-bit RGB and alpha", {5, 3, 4, 8, 2, true, false}, 32, 32, 6},
        {"8-bit palette", {5, 3, 1, 8, 3, false, false}, 8, 8, 3},
        // Grey with an alpha sample keeps its alpha: held and written as RGB with alpha at
        // the grey's precision.
        {"8-bit grey and alpha", {5, 3, 2, 8, 1, true, false}, 32, 32, 6},
        {"16-bit grey and alpha", {5, 3, 2, 16, 1, true, false}, 64, 64, 6},
    };
    QNTest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tiff = (dir / "in.tif").string();
        const std::string png = (dir / "out.png").string();
        QNTest::WriteFile(tiff, MakeTiff(c.layout));
        EXPECT_EQ(ImageHeaderReader::Read(tiff).bitsPerPixel, c.headerDepth);

        const RasterImage loaded = ImageFileReader::Load(tiff);
        EXPECT_EQ(loaded.GetBitsPerPixel(), c.headerDepth);
        ImageFileWriter::Save(loaded, png, FileFormatCodes::Png, 0, 0);
        EXPECT_EQ(ImageHeaderReader::Read(png).bitsPerPixel, c.pngDepth);
        EXPECT_EQ(PngColourType(QNTest::ReadFile(png)), c.pngColourType);

        // The written samples are the file's own, at their full precision.
        const QImage back = ImageFileReader::Load(png).GetImage();
        const TiffLayout& t = c.layout;
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x) {
                if (t.photometric == 1 && t.bitsPerSample == 16 && !t.alpha) {
                    ASSERT_EQ(back.format(), QImage::Format_Grayscale16);
                    EXPECT_EQ(Grey16At(back, x, y), SampleValue(t, x, y, 0)) << x << "," << y;
                } else if (t.photometric == 1 && t.bitsPerSample == 8) {
                    EXPECT_EQ(qGray(back.pixel(x, y)), static_cast<int>(SampleValue(t, x, y, 0)));
                } else if (t.photometric == 2 && t.bitsPerSample == 16) {
                    EXPECT_EQ(back.pixelColor(x, y).rgba64().red(), SampleValue(t, x, y, 0));
                    EXPECT_EQ(back.pixelColor(x, y).rgba64().blue(), SampleValue(t, x, y, 2));
                } else if (t.photometric == 2 && !t.alpha) {
                    EXPECT_EQ(qRed(back.pixel(x, y)), static_cast<int>(SampleValue(t, x, y, 0)));
                    EXPECT_EQ(qBlue(back.pixel(x, y)), static_cast<int>(SampleValue(t, x, y, 2)));
                }
            }
    }
}

TEST(ConversionDepth, GreyTiffOfSixteenBitsBecomesAGreyJpeg)
{
    QNTest::TempDir dir;
    const std::string tiff = (dir / "grey16.tif").string();
    const std::string jpeg = (dir / "grey.jpg").string();
    QNTest::WriteFile(tiff, MakeTiff({8, 8, 1, 16, 1, false, false}));
    ImageFileWriter::Save(ImageFileReader::Load(tiff), jpeg, FileFormatCodes::Jpeg, 0, 2);
    EXPECT_EQ(ImageHeaderReader::Read(jpeg).bitsPerPixel, 8); // one component
}

TEST(ConversionDepth, GreyPngWithAlphaKeepsItsAlpha)
{
    QNTest::TempDir dir;
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        const std::string source = (dir / "grey-alpha.png").string();
        QNTest::WriteFile(source, MakePng(4, 2, 4, bits));
        EXPECT_EQ(ImageHeaderReader::Read(source).bitsPerPixel, 4 * bits);
        const RasterImage loaded = ImageFileReader::Load(source);
        ASSERT_TRUE(loaded.GetImage().hasAlphaChannel());

        // At its own depth, and at the depth 16 that catalogues stored for such pictures
        // before: the alpha is kept either way.
        for (int depth : {0, 16}) {
            SCOPED_TRACE(depth);
            const std::string out = (dir / "out.png").string();
            ImageFileWriter::Save(loaded, out, FileFormatCodes::Png, depth, 0);
            EXPECT_EQ(PngColourType(QNTest::ReadFile(out)), 6);
            const QImage back = ImageFileReader::Load(out).GetImage();
            EXPECT_EQ(qAlpha(back.pixel(0, 0)), 255);
            EXPECT_NEAR(qAlpha(back.pixel(1, 0)), 127, 1);
            EXPECT_EQ(qGray(back.pixel(1, 1)), qRed(back.pixel(1, 1)));
        }
    }
}
