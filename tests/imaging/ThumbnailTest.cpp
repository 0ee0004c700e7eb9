#include "ImagingTestSupport.h"
#include "../support/TestSupport.h"

#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileReader.h"
#include "imaging/ImageFileWriter.h"
#include "imaging/ImageHeaderReader.h"
#include "imaging/ImageOperations.h"
#include "picture/QNImagingException.h"
#include "imaging/ThumbnailMaker.h"

#include <gtest/gtest.h>

using namespace QNImagingTest;
using QNTest::TempDir;

TEST(Thumbnail, SizeFitsHundredByHundredWithTheAspectKept)
{
    struct Case {
        int w, h, tw, th;
    };
    const Case cases[] = {
        {3000, 2000, 100, 66}, {2000, 3000, 66, 100}, {500, 500, 100, 100},
        {50, 30, 100, 60},     // small pictures are scaled up to the cell
        {1000, 5, 100, 1},     // a sliver keeps one row
        {4000, 3000, 100, 75}, {3000, 4000, 75, 100}, {101, 100, 100, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_EQ(ThumbnailMaker::ThumbnailSize(c.w, c.h), QSize(c.tw, c.th));
    }
    EXPECT_THROW(ThumbnailMaker::ThumbnailSize(0, 10), QNImagingException);
}

TEST(Thumbnail, FromAFileAndFromALoadedPicture)
{
    TempDir dir;
    const std::string path = (dir.Path() / "photo.jpg").string();
    ImageFileWriter::Save(RasterImage(Gradient(1200, 800)), path, FileFormatCodes::Jpeg, 24, 25);
    const ThumbnailMaker::Thumbnail fromFile = ThumbnailMaker::FromFile(path);
    EXPECT_EQ(fromFile.width, 1200);
    EXPECT_EQ(fromFile.height, 800);
    const RasterImage decoded = ThumbnailMaker::Decode(fromFile.bytes);
    EXPECT_EQ(decoded.GetImage().size(), QSize(100, 66));
    EXPECT_EQ(ImageHeaderReader::ReadBytes(QByteArray(reinterpret_cast<const char*>(fromFile.bytes.GetData()),
                                                      fromFile.bytes.GetSize()))
                  .format,
              "jpeg");
    // The scaled decode looks like the full decode shrunk.
    const RasterImage full = ImageFileReader::Load(path);
    const ThumbnailMaker::Thumbnail fromImage = ThumbnailMaker::FromImage(full);
    EXPECT_EQ(full.GetWidth(), 1200); // the loaded picture stays
    const RasterImage other = ThumbnailMaker::Decode(fromImage.bytes);
    EXPECT_EQ(other.GetImage().size(), QSize(100, 66));
    EXPECT_LE(MaxDifference(decoded.GetImage(), other.GetImage()), 24);

    // An upright photo stored turned: the thumbnail is upright too.
    SetFileExif(path, {{"Exif.Image.Orientation", "8"}});
    const ThumbnailMaker::Thumbnail turned = ThumbnailMaker::FromFile(path);
    EXPECT_EQ(turned.width, 800);
    EXPECT_EQ(turned.height, 1200);
    EXPECT_EQ(ThumbnailMaker::Decode(turned.bytes).GetImage().size(), QSize(66, 100));

    EXPECT_THROW(ThumbnailMaker::Decode(ByteBuffer()), QNImagingException);
    EXPECT_THROW(ThumbnailMaker::FromFile((dir.Path() / "none.jpg").string()), QNImagingException);
}

// A large picture of one byte a pixel or less is reduced a band of rows at a time before it
// is scaled (Qt's scaling would widen it whole to 32 bits first): its thumbnail is the same
// as one scaled from the picture widened whole, for every layout.
TEST(Thumbnail, LargePicturesOfFewBitsGiveTheThumbnailOfTheirWidenedPicture)
{
    QImage pattern(1700, 1300, QImage::Format_RGB32);
    for (int y = 0; y < pattern.height(); ++y)
        for (int x = 0; x < pattern.width(); ++x)
            pattern.setPixel(x, y, x < 850 ? qRgb(200, 30, 30) : (y < 650 ? qRgb(20, 40, 220) : qRgb(x % 256, x % 256, x % 256)));
    const QImage::Format formats[] = {QImage::Format_Indexed8, QImage::Format_Grayscale8, QImage::Format_Mono,
                                      QImage::Format_RGB888, QImage::Format_Grayscale16, QImage::Format_RGBA64};
    for (QImage::Format format : formats) {
        SCOPED_TRACE(int(format));
        const QImage stored = pattern.convertToFormat(format);
        const QImage thumbnail = ThumbnailMaker::Decode(ThumbnailMaker::FromImage(RasterImage(stored)).bytes).GetImage();
        const QSize size = ThumbnailMaker::ThumbnailSize(stored.width(), stored.height());
        ASSERT_EQ(thumbnail.size(), size);
        const QImage expected = stored.convertToFormat(QImage::Format_RGB32)
                                    .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int worst = 0;
        for (int y = 2; y < size.height() - 2; ++y)
            for (int x = 2; x < size.width() - 2; ++x) {
                if (std::abs(x - size.width() / 2) < 3 || std::abs(y - size.height() / 2) < 3)
                    continue; // the edges between the parts, where the two scalings weigh apart
                const QRgb a = thumbnail.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, 24); // the thumbnail's JPEG coding and the gradient's averaging
    }
}

// The same from a file: a palette BMP, a palette PNG and a grey TIFF are decoded whole and
// reduced a band at a time, charged the picture and a little more, and give the thumbnail of
// the picture widened whole.
TEST(Thumbnail, LargeFilesOfFewBitsAreScaledFromThePictureAsStored)
{
    QImage pattern(2400, 1800, QImage::Format_RGB32);
    for (int y = 0; y < pattern.height(); ++y)
        for (int x = 0; x < pattern.width(); ++x)
            pattern.setPixel(x, y, x < 1200 ? qRgb(200, 30, 30) : (y < 900 ? qRgb(20, 40, 220) : qRgb(90, 90, 90)));
    struct Case {
        const char* name;
        QImage::Format format;
        const char* suffix;
    };
    const Case cases[] = {{"palette BMP", QImage::Format_Indexed8, "bmp"},
                          {"palette PNG", QImage::Format_Indexed8, "png"},
                          {"grey TIFF", QImage::Format_Grayscale8, "tif"},
                          {"1-bit TIFF", QImage::Format_Mono, "tif"}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage stored = pattern.convertToFormat(c.format);
        const std::string path = (dir.Path() / (std::string("few.") + c.suffix)).string();
        ASSERT_TRUE(stored.save(QString::fromStdString(path)));
        const ImageFileInfo info = ImageFileReader::ReadInfo(path);
        const QSize size = ThumbnailMaker::ThumbnailSize(info.width, info.height);
        const std::int64_t pixels = std::int64_t(info.width) * info.height;
        EXPECT_LT(ImageFileReader::DecodeBytes(info, size), 2 * pixels); // widened whole: 6 times
        const QImage thumbnail = ThumbnailMaker::Decode(ThumbnailMaker::FromFile(path).bytes).GetImage();
        ASSERT_EQ(thumbnail.size(), size);
        const QImage expected = ImageFileReader::Load(path).GetImage().convertToFormat(QImage::Format_RGB32).scaled(
            size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int worst = 0;
        for (int y = 2; y < size.height() - 2; ++y)
            for (int x = 2; x < size.width() - 2; ++x) {
                if (std::abs(x - size.width() / 2) < 3 || std::abs(y - size.height() / 2) < 3)
                    continue; // the edges between the parts
                const QRgb a = thumbnail.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, 24); // the thumbnail's JPEG coding
    }
}

// A 16-bit picture with soft alpha is scaled as its 8-bit twin is: Qt 6.4's smooth scaling of
// 64-bit colour with alpha left half alpha at a quarter. The editor's resize keeps the
// picture's 16-bit format.
TEST(Thumbnail, SixteenBitPicturesWithSoftAlphaScaleAsTheirEightBitTwins)
{
    TempDir dir;
    QImage eight(400, 300, QImage::Format_ARGB32);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            eight.setPixel(x, y, qRgba(230, 40, 20, x * 255 / 399));
    const QImage sixteen = eight.convertToFormat(QImage::Format_RGBA64);
    const QSize small(40, 30);
    auto expectTwins = [&](const QImage& got) {
        const QImage twin = eight.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ASSERT_EQ(got.size(), small);
        for (int x : {4, 20, 35}) {
            EXPECT_NEAR(qAlpha(got.pixel(x, 15)), qAlpha(twin.pixel(x, 15)), 6) << x;
            EXPECT_NEAR(qRed(got.pixel(x, 15)), qRed(twin.pixel(x, 15)), 12) << x;
        }
    };
    for (const char* format : {"png", "tiff"}) {
        SCOPED_TRACE(format);
        const std::string path = (dir / (std::string("deep.") + format)).string();
        ASSERT_TRUE(sixteen.save(QString::fromStdString(path), format));
        ASSERT_EQ(ImageFileReader::ReadInfo(path).bitsPerPixel, 64);
        expectTwins(ImageFileReader::LoadScaled(path, small).GetImage());
    }
    RasterImage resized(sixteen, 64);
    ImageOperations::Resize(resized, small.width(), small.height(), ImageOperations::ResizeResample);
    EXPECT_EQ(resized.GetImage().format(), QImage::Format_RGBA64);
    expectTwins(resized.GetImage());
}
