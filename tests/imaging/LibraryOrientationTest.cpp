// Pictures of the library formats shown upright as their files say: the JPEG XL codestream's
// orientation (cjxl takes it from a JPEG's Exif), a WebP's Exif (set with exiftool), an AVIF's
// rotation and mirror (avifenc), a camera RAW's orientation tag (DNG), for all eight orientations; a 16-bit grey JPEG XL with alpha; an AVIF sequence read as its still
// primary image.

#include "HeifTestFiles.h"
#include "LibraryFormatFiles.h"
#include "ImagingTestSupport.h"
#include "../support/TestSupport.h"

#include "formats/ExifOrientation.h"
#include "imaging/ImageFileReader.h"
#include "imaging/ThumbnailMaker.h"
#include "picture/QNImagingException.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <fstream>
#include <functional>

using namespace QNImagingTest;
using QNTest::TempDir;

namespace {

// Four blocks of colour, none the mirror of another: any turn or mirror shows.
QImage Quarters(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2;
            const bool bottom = y >= h / 2;
            image.setPixel(x, y, !right && !bottom ? qRgb(230, 30, 30) : right && !bottom ? qRgb(30, 200, 30)
                                                  : !right                ? qRgb(30, 30, 230)
                                                                          : qRgb(240, 240, 40));
        }
    return image;
}

// What a picture stored as raw looks like when shown with the Exif orientation: the pixel
// at (x, y) of the picture shown is the one the orientation's rows and columns name.
QImage Shown(const QImage& raw, int orientation)
{
    const int w = raw.width();
    const int h = raw.height();
    const bool turned = orientation >= 5;
    QImage out(turned ? h : w, turned ? w : h, QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            QPoint from;
            switch (orientation) {
            case 2: from = QPoint(w - 1 - x, y); break;
            case 3: from = QPoint(w - 1 - x, h - 1 - y); break;
            case 4: from = QPoint(x, h - 1 - y); break;
            case 5: from = QPoint(y, x); break;
            case 6: from = QPoint(y, h - 1 - x); break;
            case 7: from = QPoint(w - 1 - y, h - 1 - x); break;
            case 8: from = QPoint(w - 1 - y, x); break;
            default: from = QPoint(x, y); break;
            }
            out.setPixel(x, y, raw.pixel(from));
        }
    return out;
}

bool RunTool(const QString& program, const QStringList& arguments, std::string& why)
{
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        why = program.toStdString() + " is not installed";
        return false;
    }
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        why = program.toStdString() + " failed: " + p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// The centre of each block of the picture shown matches.
void ExpectBlocks(const QImage& got, const QImage& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    const QImage g = got.convertToFormat(QImage::Format_RGB32);
    for (const QPointF f : {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)}) {
        const QPoint p(static_cast<int>(f.x() * expected.width()), static_cast<int>(f.y() * expected.height()));
        const QRgb a = g.pixel(p);
        const QRgb b = expected.pixel(p);
        EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)), 40)
            << "at " << p.x() << "," << p.y();
    }
}

} // namespace

TEST(LibraryOrientation, JpegXlWebpAndAvifAreShownAsTheirOrientationSays)
{
    TempDir dir;
    const QImage raw = Quarters(48, 32);
    struct Format {
        const char* name;
        // Makes the file with the orientation from the raw picture.
        std::function<bool(int, const std::string&, std::string&)> make;
        // libheif turns the picture itself (the header gives the size as shown).
        bool turnedByLibrary = false;
    };
    // An AVIF of that depth a sample (avifenc's -d).
    auto avif = [&](const char* depth) {
        return std::function<bool(int, const std::string&, std::string&)>(
            [&, depth](int orientation, const std::string& out, std::string& why) {
                const std::string png = out + ".png";
                if (!raw.save(QString::fromStdString(png), "PNG")) {
                    why = "the PNG could not be written";
                    return false;
                }
                static const char* const rotation[] = {"", "", "", "2", "", "1", "3", "3", "1"};
                static const char* const mirror[] = {"", "", "1", "", "0", "0", "", "0", ""};
                QStringList arguments{QStringLiteral("-s"), QStringLiteral("10"), QStringLiteral("-l"),
                                      QStringLiteral("-d"), QString::fromLatin1(depth)};
                if (*rotation[orientation])
                    arguments << QStringLiteral("--irot") << QString::fromLatin1(rotation[orientation]);
                if (*mirror[orientation])
                    arguments << QStringLiteral("--imir") << QString::fromLatin1(mirror[orientation]);
                arguments << QString::fromStdString(png) << QString::fromStdString(out);
                return RunTool(QStringLiteral("avifenc"), arguments, why);
             });
    };
    const Format formats[] = {
        // cjxl recompresses a JPEG whole and moves its Exif orientation into the codestream.
        {"jxl",
         [&](int orientation, const std::string& out, std::string& why) {
             const std::string jpeg = out + ".jpg";
             if (!raw.save(QString::fromStdString(jpeg), "JPEG", 95)) {
                 why = "the JPEG could not be written";
                 return false;
             }
             SetFileExif(jpeg, {{"Exif.Image.Orientation", std::to_string(orientation)}});
             return RunTool(QStringLiteral("cjxl"), {QString::fromStdString(jpeg), QString::fromStdString(out)}, why);
         }},
        {"webp",
         [&](int orientation, const std::string& out, std::string& why) {
             const std::string png = out + ".png";
             if (!raw.save(QString::fromStdString(png), "PNG")) {
                 why = "the PNG could not be written";
                 return false;
             }
             return RunTool(QStringLiteral("cwebp"), {QStringLiteral("-quiet"), QStringLiteral("-lossless"), QString::fromStdString(png),
                                                  QStringLiteral("-o"), QString::fromStdString(out)},
                        why) &&
                    RunTool(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-n"),
                                                     QStringLiteral("-Orientation=%1").arg(orientation), QString::fromStdString(out)},
                        why);
         }},
        // avifenc writes the orientation as HEIF's rotation and mirror properties (rotation
        // counter-clockwise in quarters, then the mirror: 0 top to bottom, 1 left to right).
        {"avif", avif("8"), true},
        // libheif mirrors 8-bit pictures only: a 10-bit one is turned by the reader.
        {"avif", avif("10"), true},
    };
    for (const Format& f : formats) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(std::string(f.name) + " orientation " + std::to_string(orientation));
            const std::string path = (dir.Path() / ("o" + std::to_string(orientation) + "." + f.name)).string();
            std::string why;
            if (!f.make(orientation, path, why)) {
                ASSERT_NE(why.find("not installed"), std::string::npos) << why;
                std::cout << "[ SKIPPED  ] " << f.name << ": " << why << "\n";
                break;
            }
            const QImage expected = Shown(raw, orientation);
            const ImageFileInfo info = ImageFileReader::ReadInfo(path);
            EXPECT_EQ(info.orientation, f.turnedByLibrary ? 1 : orientation);
            EXPECT_EQ(info.width, f.turnedByLibrary ? expected.width() : 48);
            EXPECT_EQ(info.DisplayWidth(), expected.width());
            ExpectBlocks(ImageFileReader::Load(path).GetImage(), expected);
            const QSize small(expected.width() / 2, expected.height() / 2);
            ExpectBlocks(ImageFileReader::LoadScaled(path, small).GetImage(), expected.scaled(small));
        }
    }
}

// A DNG's orientation tag, mirrors included, as dcraw shows it: its developed mosaic and its
// preview turned and mirrored as the tag says (the mosaic's four greys and the preview's four
// colours stand where dcraw -c puts them).
TEST(LibraryOrientation, DngIsShownAsItsOrientationTagSays)
{
    TempDir dir;
    const QImage preview = Quarters(32, 24);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(preview.save(&buffer, "JPEG", 95));
    }
    auto make = [&](int orientation) {
        const std::string path = (dir.Path() / ("o" + std::to_string(orientation) + ".dng")).string();
        EXPECT_TRUE(QNLibraryFormatFiles::WriteDngWithPreview(path, 64, 48, 32, 24, jpeg, orientation, true));
        return path;
    };
    // The mosaic as stored: developed from the file without a turn.
    const QImage stored = ImageFileReader::Load(make(1)).GetImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(stored.size(), QSize(64, 48));
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const std::string path = make(orientation);
        const ImageFileInfo info = ImageFileReader::ReadInfo(path);
        EXPECT_EQ(info.orientation, orientation);
        const QImage expected = Shown(stored, orientation);
        EXPECT_EQ(info.DisplayWidth(), expected.width());
        ExpectBlocks(ImageFileReader::Load(path).GetImage(), expected);
        // Small enough for the preview, which is stored as the mosaic is.
        const QImage shownPreview = Shown(preview, orientation);
        ExpectBlocks(ImageFileReader::LoadScaled(path, shownPreview.size()).GetImage(), shownPreview);
        // The tray's thumbnail, as the import makes it.
        const ThumbnailMaker::Thumbnail thumbnail = ThumbnailMaker::FromFile(path);
        EXPECT_EQ(QSize(thumbnail.width, thumbnail.height), expected.size());
        const QImage small = QImage::fromData(thumbnail.bytes.GetData(), thumbnail.bytes.GetSize(), "JPEG");
        ExpectBlocks(small, expected.scaled(small.size()));
    }
}

TEST(LibraryOrientation, SixteenBitGreyJpegXlWithAlphaIsDecoded)
{
    TempDir dir;
    // A PAM of 16-bit grey and alpha, as cjxl reads it.
    const int w = 40;
    const int h = 30;
    QByteArray pam = QByteArray("P7\nWIDTH 40\nHEIGHT 30\nDEPTH 2\nMAXVAL 65535\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int grey = x * 1600;
            const int alpha = 65535 - y * 2000;
            for (const int v : {grey, alpha}) {
                pam.append(static_cast<char>(v >> 8));
                pam.append(static_cast<char>(v & 0xFF));
            }
        }
    const std::string in = (dir.Path() / "grey.pam").string();
    const std::string out = (dir.Path() / "grey.jxl").string();
    {
        std::ofstream f(in, std::ios::binary);
        f.write(pam.constData(), pam.size());
    }
    std::string why;
    if (!RunTool(QStringLiteral("cjxl"), {QString::fromStdString(in), QString::fromStdString(out), QStringLiteral("-d"), QStringLiteral("0")}, why)) {
        ASSERT_NE(why.find("not installed"), std::string::npos) << why;
        GTEST_SKIP() << why;
    }
    const ImageFileInfo info = ImageFileReader::ReadInfo(out);
    EXPECT_EQ(info.bitsPerPixel, 64);
    const QImage image = ImageFileReader::Load(out).GetImage();
    ASSERT_EQ(image.size(), QSize(w, h));
    ASSERT_TRUE(image.hasAlphaChannel());
    // Lossless but for the alpha, which libjxl 0.7 gives back within a few parts in a thousand.
    for (const QPoint p : {QPoint(0, 0), QPoint(20, 10), QPoint(39, 29)}) {
        const QRgba64 c = image.pixelColor(p).rgba64();
        EXPECT_NEAR(c.alpha(), 65535 - p.y() * 2000, 256) << p.x() << "," << p.y();
        EXPECT_NEAR(c.red(), p.x() * 1600, 2);
        EXPECT_EQ(c.red(), c.green());
    }
}

TEST(LibraryOrientation, AnAvifSequenceIsReadAsItsStillPrimaryImage)
{
    TempDir dir;
    // Two frames of a YUV4MPEG2 stream: red-ish, then blue-ish, 4:2:0.
    const int w = 32;
    const int h = 24;
    QByteArray y4m = QByteArray("YUV4MPEG2 W32 H24 F25:1 Ip A1:1 C420jpeg\n");
    for (const int frame : {0, 1}) {
        y4m += "FRAME\n";
        y4m += QByteArray(w * h, static_cast<char>(frame == 0 ? 76 : 29));
        y4m += QByteArray(w * h / 4, static_cast<char>(frame == 0 ? 85 : 255));
        y4m += QByteArray(w * h / 4, static_cast<char>(frame == 0 ? 255 : 107));
    }
    const std::string in = (dir.Path() / "two.y4m").string();
    const std::string out = (dir.Path() / "two.avif").string();
    {
        std::ofstream f(in, std::ios::binary);
        f.write(y4m.constData(), y4m.size());
    }
    std::string why;
    if (!RunTool(QStringLiteral("avifenc"), {QStringLiteral("-s"), QStringLiteral("10"), QString::fromStdString(in), QString::fromStdString(out)}, why)) {
        ASSERT_NE(why.find("not installed"), std::string::npos) << why;
        GTEST_SKIP() << why;
    }
    QFile file(QString::fromStdString(out));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(file.read(12).mid(8, 4), QByteArray("avis"));
    const ImageFileInfo info = ImageFileReader::ReadInfo(out);
    EXPECT_EQ(info.format, "avif");
    EXPECT_EQ(info.width, w);
    const QImage image = ImageFileReader::Load(out).GetImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(w, h));
    // The first frame: red.
    EXPECT_GT(qRed(image.pixel(16, 12)), 180);
    EXPECT_LT(qBlue(image.pixel(16, 12)), 80);
}

// The Exif block of a WebP as the orientation reader sees it: either byte order, with or
// without the "Exif" header before it; damaged blocks leave the picture as stored.
TEST(LibraryOrientation, ExifOrientationOfWholeAndDamagedBlocks)
{
    auto block = [](bool little, int orientation, std::uint32_t ifd = 8, int entries = 1) {
        QByteArray b = little ? QByteArray("II\x2a\0", 4) : QByteArray("MM\0\x2a", 4);
        auto u16 = [&](int v) {
            const char lo = static_cast<char>(v & 0xFF), hi = static_cast<char>(v >> 8);
            b.append(little ? lo : hi);
            b.append(little ? hi : lo);
        };
        auto u32 = [&](std::uint32_t v) {
            little ? (u16(static_cast<int>(v & 0xFFFF)), u16(static_cast<int>(v >> 16))) : (u16(static_cast<int>(v >> 16)), u16(static_cast<int>(v & 0xFFFF)));
        };
        u32(ifd);
        u16(entries);
        u16(0x0112);
        u16(3);
        u32(1);
        u16(orientation);
        u16(0);
        u32(0);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        int orientation;
    };
    const QByteArray whole = block(true, 6);
    const Case cases[] = {
        {"little-endian", whole, 6},
        {"big-endian", block(false, 8), 8},
        {"behind Exif header", QByteArray("Exif\0\0", 6) + block(false, 3), 3},
        {"value out of range", block(true, 9), 1},
        {"directory past the end", block(true, 6, 4000), 1},
        {"more entries than bytes", block(true, 6, 8, 60000).left(20), 1},
        {"cut in the entry", whole.left(whole.size() - 6), 1},
        {"no TIFF header", QByteArray("XX\x2a\0\x08\0\0\0", 8), 1},
        {"empty", QByteArray(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExifOrientation::Of(reinterpret_cast<const std::uint8_t*>(c.bytes.constData()), static_cast<std::size_t>(c.bytes.size())),
                  c.orientation);
    }
}
