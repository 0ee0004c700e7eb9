// JPEGs are counted by their segments and bounded by the work of all their scans together,
// and a JPEG inside another file (a camera RAW's preview, a metafile's bitmap) passes the
// checks and the charge of a JPEG file by its own frame header.

#include "../support/TestSupport.h"
#include "ImagingTestSupport.h"
#include "LibraryFormatFiles.h"
#include "JpegTestFiles.h"
#include "MetafileWriter.h"

#include "imaging/ImageFileReader.h"
#include "imaging/ImageHeaderReader.h"
#include "picture/DecodeBudget.h"
#include "picture/DecodeDeadline.h"
#include "picture/QNImagingException.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

using namespace QNImagingTest;
using QNJpegTestFiles::Encoded;
using QNJpegTestFiles::Progressive;

namespace {

} // namespace

// The scans are found by the segments' lengths (a comment holding the bytes of an end of image
// after the first scan hid 30,000 more), and a picture is bounded by the samples its scans
// refine together, not by their count alone (1,000 scans of 16000 x 16000 took 85 s). A large
// picture of an encoder's usual scans passes; its header is all that is read.
TEST(EmbeddedJpeg, ScansAreCountedBySegmentsAndBoundedByThePictureArea)
{
    QNTest::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        bool refused;
    };
    const Case cases[] = {
        {"30,000 scans behind a comment holding an end of image", Progressive(4000, 4000, false, 30000, "\xFF\xD9"), true},
        {"1,000 scans of a grey 16000 x 16000", Progressive(16000, 16000, true, 1000 - 6), true},
        {"a colour 16384 x 16384 as an encoder writes it", Progressive(16384, 16384, false, 0), false},
        {"a comment holding an end of image between ordinary scans", Progressive(64, 48, false, 0, "\xFF\xD9"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "scans.jpg").string();
        QNTest::WriteFile(path, c.bytes);
        const auto started = std::chrono::steady_clock::now();
        const auto failure = FailureOf([&] { ImageFileReader::ReadInfo(path); });
        if (c.refused) {
            EXPECT_EQ(failure.first, QNImagingException::PictureTooLarge) << failure.second;
            EXPECT_NE(failure.second.find("JPEG scans"), std::string::npos) << failure.second;
            EXPECT_EQ(failure.second.find(path), failure.second.rfind(path)) << failure.second;
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        } else {
            EXPECT_EQ(failure.first, 0) << failure.second;
        }
    }
    // The small one with the comment decodes as written.
    const std::string path = (dir / "comment.jpg").string();
    QNTest::WriteFile(path, Progressive(16, 16, false, 0, "\xFF\xD9"));
    const QImage image = ImageFileReader::Load(path).GetImage();
    ASSERT_EQ(image.size(), QSize(16, 16));
    EXPECT_GT(qRed(image.pixel(8, 8)), 150);
}

// A DNG's preview is used only when its JPEG passes the checks of a JPEG file and its own
// header gives the size of the preview's tags; a progressive preview is charged its
// coefficients. A preview not used leaves the picture to its sensor data.
TEST(EmbeddedJpeg, ARawPreviewIsCheckedAndChargedByItsOwnHeader)
{
    QNTest::TempDir dir;
    QImage red(160, 120, QImage::Format_RGB32);
    red.fill(qRgb(220, 20, 20));
    struct Case {
        const char* name;
        std::string jpeg;
        int tagWidth;
        int tagHeight;
        bool used;
    };
    const Case cases[] = {
        {"as the camera wrote it", Encoded(red, "jpeg"), 160, 120, true},
        {"tags of 160 x 120 on a progressive 16000 x 16000", Progressive(16000, 16000, false, 0), 160, 120, false},
        {"a preview of 30,000 scans", Progressive(160, 120, false, 30000), 160, 120, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "camera.dng").string();
        ASSERT_TRUE(QNLibraryFormatFiles::WriteDngWithPreview(path, 320, 240, c.tagWidth, c.tagHeight,
                                                              QByteArray::fromStdString(c.jpeg)));
        const ImageFileInfo info = ImageFileReader::ReadInfo(path);
        EXPECT_EQ(info.previewWidth, c.used ? c.tagWidth : 0);
        const QImage thumbnail = ImageFileReader::LoadScaled(path, QSize(160, 120)).GetImage();
        ASSERT_EQ(thumbnail.size(), QSize(160, 120));
        // The red preview, or the grey mosaic developed.
        EXPECT_EQ(qRed(thumbnail.pixel(80, 60)) > 2 * qGreen(thumbnail.pixel(80, 60)) + 40, c.used);
    }
    // Tags that match a progressive 16000 x 16000 preview: its 1.5 GB of coefficients are
    // charged, beyond the whole budget, and the thumbnail is refused before any decode.
    const std::string path = (dir / "huge.dng").string();
    ASSERT_TRUE(QNLibraryFormatFiles::WriteDngWithPreview(path, 320, 240, 16000, 16000,
                                                          QByteArray::fromStdString(Progressive(16000, 16000, false, 0))));
    const ImageFileInfo info = ImageFileReader::ReadInfo(path);
    EXPECT_EQ(info.previewWidth, 16000);
    EXPECT_GT(ImageFileReader::DecodeBytes(info, QSize(160, 120)), DecodeBudget::DefaultBytes());
    const auto failure = FailureOf([&] { ImageFileReader::LoadScaled(path, QSize(160, 120)); });
    EXPECT_EQ(failure.first, QNImagingException::PictureTooLarge) << failure.second;
    EXPECT_EQ(failure.second.find(path), failure.second.rfind(path)) << failure.second;
}

// A metafile's bitmap stored as a JPEG or PNG file is drawn (its depth of 0 means no colour
// table), and an embedded JPEG passes the JPEG checks: one of 30,000 scans is refused at once.
TEST(EmbeddedJpeg, AMetafileBitmapThatEmbedsAJpegOrPngIsDrawnAndChecked)
{
    QImage blue(40, 30, QImage::Format_RGB32);
    blue.fill(qRgb(20, 40, 210));
    struct Case {
        const char* name;
        std::string file;
        bool jpeg;
        int refused;
    };
    const Case cases[] = {
        {"BI_JPEG", Encoded(blue, "jpeg"), true, 0},
        {"BI_PNG", Encoded(blue, "png"), false, 0},
        {"BI_JPEG of 30,000 scans", Progressive(40, 30, false, 30000), true, QNImagingException::PictureTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray wmf = MetafileWriter::WithEmbedded(c.file, 40, 30, c.jpeg);
        const auto started = std::chrono::steady_clock::now();
        QImage image;
        const auto failure = FailureOf([&] { image = ImageFileReader::LoadBytes(wmf).GetImage(); });
        EXPECT_EQ(failure.first, c.refused) << failure.second;
        if (c.refused) {
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
            continue;
        }
        ASSERT_EQ(image.size(), QSize(40, 30));
        EXPECT_GT(qBlue(image.pixel(20, 15)), 180);
        EXPECT_LT(qRed(image.pixel(20, 15)), 60);
    }
    // A progressive JPEG bitmap is charged its coefficients beside the metafile's picture.
    const ImageFileInfo info =
        ImageHeaderReader::ReadBytes(MetafileWriter::WithEmbedded(Progressive(2000, 1500, false, 0), 2000, 1500, true));
    const std::int64_t picture = std::int64_t(2000) * 1500 * 4;
    const std::int64_t coefficients = std::int64_t(2000) * 1500 * 3 * 2;
    EXPECT_GE(ImageFileReader::DecodeBytes(info, QSize()), picture + coefficients);
}


namespace {

// A comment segment of length 0 (FF FE 00 00) or one stray byte put right after the frame
// header of a JPEG.
std::string AfterFrame(std::string jpeg, const std::string& inserted)
{
    std::size_t sof = jpeg.find("\xFF\xC2");
    if (sof == std::string::npos)
        sof = jpeg.find("\xFF\xC0");
    EXPECT_NE(sof, std::string::npos);
    const std::size_t length = (static_cast<unsigned char>(jpeg[sof + 2]) << 8) | static_cast<unsigned char>(jpeg[sof + 3]);
    jpeg.insert(sof + 2 + length, inserted);
    return jpeg;
}

const std::string EmptyComment("\xFF\xFE\x00\x00", 4);

double SecondsSince(std::chrono::steady_clock::time_point started)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

} // namespace

// libjpeg steps over a comment of length 0 and over stray bytes between segments and decodes
// every scan after them; the structure reader follows it there, so the scans behind them are
// counted (they hid 30,000 scans of a DNG's preview, which then took minutes to decode).
TEST(EmbeddedJpeg, SegmentsAreFollowedAsLibjpegFollowsThem)
{
    QNTest::TempDir dir;
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(qRgb(220, 20, 20));
    struct Case {
        const char* name;
        std::string bytes;
        bool refused;
    };
    const Case cases[] = {
        {"30,000 scans behind a comment of length 0", AfterFrame(Progressive(160, 120, false, 30000), EmptyComment), true},
        {"30,000 scans behind a stray byte", AfterFrame(Progressive(160, 120, false, 30000), std::string(1, '\x7F')), true},
        {"a comment of length 0 in an ordinary progressive JPEG", AfterFrame(Encoded(red, "jpeg", true), EmptyComment), false},
        {"a stray byte in an ordinary JPEG", AfterFrame(Encoded(red, "jpeg"), std::string(1, '\x7F')), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "segments.jpg").string();
        QNTest::WriteFile(path, c.bytes);
        const auto failure = FailureOf([&] { ImageFileReader::ReadInfo(path); });
        if (c.refused) {
            EXPECT_EQ(failure.first, QNImagingException::PictureTooLarge) << failure.second;
            EXPECT_NE(failure.second.find("JPEG scans"), std::string::npos) << failure.second;
            continue;
        }
        EXPECT_EQ(failure.first, 0) << failure.second;
        // What the reader let through is what the decoder reads.
        const QImage image = ImageFileReader::Load(path).GetImage();
        ASSERT_EQ(image.size(), QSize(64, 48));
        EXPECT_GT(qRed(image.pixel(32, 24)), 180);
    }
    // The DNG's preview with that comment is left for the sensor data, at once.
    const std::string path = (dir / "camera.dng").string();
    ASSERT_TRUE(QNLibraryFormatFiles::WriteDngWithPreview(
        path, 320, 240, 160, 120, QByteArray::fromStdString(AfterFrame(Progressive(160, 120, false, 30000), EmptyComment))));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ImageFileReader::ReadInfo(path).previewWidth, 0);
    EXPECT_EQ(ImageFileReader::LoadScaled(path, QSize(160, 120)).GetImage().size(), QSize(160, 120));
    EXPECT_LT(SecondsSince(started), 5.0);
}

// A JPEG inside another file is read under the same decode clock and Cancel as a JPEG file:
// a camera RAW's preview and a metafile's bitmap of 900 scans over 4000 x 4000 (admitted by
// their header, a couple of seconds to decode) are refused with the reason once a short clock
// has passed, and given up within a second of a Cancel.
TEST(EmbeddedJpeg, EmbeddedDecodesRunUnderTheDecodeClockAndItsCancel)
{
    QNTest::TempDir dir;
    const std::string slow = Progressive(4000, 4000, true, 900);
    const std::string jpegPath = (dir / "slow.jpg").string();
    QNTest::WriteFile(jpegPath, slow);
    const std::string dngPath = (dir / "slow.dng").string();
    ASSERT_TRUE(QNLibraryFormatFiles::WriteDngWithPreview(dngPath, 320, 240, 4000, 4000, QByteArray::fromStdString(slow)));
    const QByteArray wmf = MetafileWriter::WithEmbedded(slow, 4000, 4000, true, 400, 400);
    ASSERT_EQ(ImageFileReader::ReadInfo(dngPath).previewWidth, 4000); // the preview passes its checks
    ASSERT_EQ(ImageHeaderReader::ReadBytes(wmf).width, 4000); // the bitmap it wraps
    struct Case {
        const char* name;
        std::function<void()> load;
    };
    const Case cases[] = {
        {"a JPEG file", [&] { ImageFileReader::Load(jpegPath); }},
        {"a camera RAW's preview", [&] { ImageFileReader::LoadScaled(dngPath, QSize(400, 400)); }},
        {"a metafile's bitmap", [&] { ImageFileReader::LoadBytes(wmf); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const DecodeDeadline deadline(0.3);
            const auto started = std::chrono::steady_clock::now();
            const auto failure = FailureOf(c.load);
            EXPECT_EQ(failure.first, QNImagingException::PictureTooLarge) << failure.second;
            EXPECT_NE(failure.second.find("seconds to"), std::string::npos) << failure.second;
            // Loose bounds: the code above is what shows the clock; a loaded machine is slow.
            EXPECT_LT(SecondsSince(started), 3.0);
        }
        {
            const auto started = std::chrono::steady_clock::now();
            const DecodeDeadline::StopScope stop([started] { return SecondsSince(started) > 0.3; });
            const auto failure = FailureOf(c.load);
            EXPECT_EQ(failure.first, QNImagingException::Cancelled) << failure.second;
            EXPECT_LT(SecondsSince(started), 2.0);
        }
    }
}

// A metafile's JPEG bitmap is admitted where the same JPEG as a file is, and refused where it
// is: a progressive 4000 x 4000 (160 MB with its coefficients) wrapped by a metafile or drawn
// into a frame of 400 x 400 was refused for the metafile's own pixel limit while the file alone
// imported.
TEST(EmbeddedJpeg, AMetafilesJpegBitmapIsAdmittedWhereTheJpegFileIs)
{
    QNTest::TempDir dir;
    const std::string large = Progressive(4000, 4000, false, 0);
    const std::string huge = Progressive(16000, 16000, false, 0);
    struct Case {
        const char* name;
        const std::string& jpeg;
        int side;
        int frame;
        int margin;
        int refused;
        QSize size;
    };
    const Case cases[] = {
        {"a progressive 4000 x 4000 that the metafile wraps", large, 4000, 0, 0, 0, QSize(4000, 4000)},
        {"a progressive 4000 x 4000 drawn at 400 x 400", large, 4000, 400, 100, 0, QSize(500, 500)},
        {"a progressive 16000 x 16000 beyond the budget", huge, 16000, 0, 0, QNImagingException::PictureTooLarge, QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "bitmap.jpg").string();
        QNTest::WriteFile(path, c.jpeg);
        const QByteArray wmf = MetafileWriter::WithEmbedded(c.jpeg, c.side, c.side, true, c.frame, c.frame, c.margin);
        const auto file = FailureOf([&] { ImageFileReader::Load(path); });
        QImage image;
        const auto embedded = FailureOf([&] { image = ImageFileReader::LoadBytes(wmf).GetImage(); });
        EXPECT_EQ(file.first, c.refused) << file.second;
        EXPECT_EQ(embedded.first, c.refused) << embedded.second;
        if (c.refused)
            continue;
        EXPECT_EQ(image.size(), c.size);
        // Charged at least what the file is.
        EXPECT_GE(ImageFileReader::DecodeBytes(ImageHeaderReader::ReadBytes(wmf), QSize()),
                  ImageFileReader::DecodeBytes(ImageFileReader::ReadInfo(path), QSize()));
    }
}
