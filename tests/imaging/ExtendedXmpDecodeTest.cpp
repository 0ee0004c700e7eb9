// The decode of a JPEG steps over its extended XMP segments (an editor's history can fill
// hundreds of them, which Qt's reader would copy a byte at a time): runs of them anywhere
// before the first scan leave the picture, its Exif orientation and its colour profile as the
// same JPEG without them decodes.

#include "ImagingTestSupport.h"
#include "../support/TestSupport.h"

#include "imaging/ImageFileReader.h"
#include "imaging/ThumbnailMaker.h"

#include <QColorSpace>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <string>

using namespace QNImagingTest;
using QNTest::TempDir;

namespace {

// count extended XMP segments of 1,000 bytes each, one after another.
std::string ExtensionRun(int count)
{
    std::string run;
    const std::string body = std::string("http://ns.adobe.com/xmp/extension/\0", 35) + std::string(32, 'A') +
                             std::string("\0\0\x0F\xA0", 4) + std::string(4, '\0') + std::string(1000, 'x');
    for (int i = 0; i < count; ++i) {
        const std::size_t length = body.size() + 2;
        run += std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + body;
    }
    return run;
}

} // namespace

TEST(ExtendedXmpDecode, RunsOfExtensionSegmentsLeaveThePictureAsWithoutThem)
{
    TempDir dir;
    const std::string plain = (dir / "plain.jpg").string();
    QImage picture = Pattern(64, 48).convertToFormat(QImage::Format_RGB32);
    picture.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    ASSERT_TRUE(picture.save(QString::fromStdString(plain), "JPEG", 90));
    {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(plain);
        image->readMetadata();
        image->exifData()["Exif.Image.Orientation"] = uint16_t(6);
        image->writeMetadata();
    }
    // Runs after the start of image, after the colour profile and before the first scan.
    std::string bytes = QNTest::ReadFile(plain);
    const std::size_t profile = bytes.find("\xFF\xE2");
    ASSERT_NE(profile, std::string::npos);
    const std::size_t afterProfile = profile + 2 + ((std::size_t(static_cast<unsigned char>(bytes[profile + 2])) << 8) |
                                                    static_cast<unsigned char>(bytes[profile + 3]));
    const std::size_t scan = bytes.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    ASSERT_LT(afterProfile, scan);
    bytes.insert(scan, ExtensionRun(1));
    bytes.insert(afterProfile, ExtensionRun(3));
    bytes.insert(2, ExtensionRun(5));
    const std::string extended = (dir / "extended.jpg").string();
    QNTest::WriteFile(extended, bytes);

    const ImageFileInfo info = ImageFileReader::ReadInfo(extended);
    EXPECT_EQ(info.unusedSpans.size(), 3u);
    EXPECT_EQ(info.orientation, 6);
    const RasterImage expected = ImageFileReader::Load(plain);
    const RasterImage whole = ImageFileReader::Load(extended);
    EXPECT_EQ(whole.GetImage(), expected.GetImage());
    EXPECT_EQ(whole.GetImage().colorSpace(), QColorSpace(QColorSpace::AdobeRgb));
    EXPECT_EQ(whole.GetWidth(), 48);
    const QSize size(24, 32);
    EXPECT_EQ(ImageFileReader::LoadScaled(extended, size).GetImage(), ImageFileReader::LoadScaled(plain, size).GetImage());
    const auto bytesOf = [](const ByteBuffer& b) { return std::string(reinterpret_cast<const char*>(b.GetData()), std::size_t(b.GetSize())); };
    EXPECT_EQ(bytesOf(ThumbnailMaker::FromFile(extended).bytes), bytesOf(ThumbnailMaker::FromFile(plain).bytes));
}

// A file of many short runs, each after a comment: a few of them are skipped, the rest read.
TEST(ExtendedXmpDecode, ManyRunsDecodeAsWithoutThem)
{
    TempDir dir;
    const std::string plain = (dir / "plain.jpg").string();
    ASSERT_TRUE(Pattern(40, 30).save(QString::fromStdString(plain), "JPEG", 90));
    std::string bytes = QNTest::ReadFile(plain);
    std::string runs;
    for (int i = 0; i < 300; ++i)
        runs += std::string("\xFF\xFE\x00\x03x", 5) + ExtensionRun(1);
    bytes.insert(2, runs);
    const std::string many = (dir / "many.jpg").string();
    QNTest::WriteFile(many, bytes);
    EXPECT_LE(ImageFileReader::ReadInfo(many).unusedSpans.size(), 16u);
    EXPECT_EQ(ImageFileReader::Load(many).GetImage(), ImageFileReader::Load(plain).GetImage());
}
