#include "ImagingTestSupport.h"
#include "MetafileWriter.h"
#include "../support/TestSupport.h"

#include "imaging/ImageFileReader.h"
#include "imaging/ImageHeaderReader.h"
#include "picture/QNImagingException.h"
#include "metafile/WmfContainer.h"

#include <QFile>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <functional>

using namespace QNImagingTest;
using QNTest::TempDir;

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(220, 20, 30);
const QRgb kBlue = qRgb(10, 40, 200);
const QRgb kGreen = qRgb(20, 180, 40);

QImage Render(const MetafileWriter& w, const QSize& size = QSize())
{
    return WmfContainer::Render(w.Bytes(), size);
}

// Text needs the font database of a GUI application; the suite has none of its own.
void EnsureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_imaging";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv); // kept until the process ends
}

void WriteFile(const std::string& path, const QByteArray& bytes)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The 24-byte file that crashed the reader: a plain header and a StretchDIB record that
// holds nothing but its own size and function.
QByteArray TruncatedStretchDib()
{
    QByteArray b;
    // Memory metafile, nine header words, version 3, 12 words long, no objects, largest
    // record of three words.
    for (int w : {1, 9, 0x0300, 12, 0, 0, 3, 0, 0})
        MetafileWriter::Put16(b, static_cast<std::uint16_t>(w));
    MetafileWriter::Put32(b, 3);
    MetafileWriter::Put16(b, 0x0F43);
    return b;
}

} // namespace

// Filled rectangle, line and ellipse of a placeable metafile at its header's size (bounds
// over units per inch at 96 pixels an inch), and the same drawing scaled for a thumbnail.
TEST(Metafile, ShapesAreDrawnAtThePlaceableSize)
{
    MetafileWriter w;
    w.SetPlaceable(0, 0, 2000, 1000, 1000); // 192 x 96 pixels
    w.WindowOrg(0, 0);
    w.WindowExt(2000, 1000);
    w.Pen(5, 0, 0);
    const int red = w.Brush(0, kRed);
    w.Rectangle(100, 100, 900, 900);
    w.Delete(red);
    w.Brush(0, kGreen);
    w.Ellipse(1000, 100, 1800, 700);
    w.Pen(0, 50, kBlue); // 4.8 pixels wide
    w.MoveTo(1000, 950);
    w.LineTo(1900, 950);

    const ImageFileInfo info = ImageHeaderReader::ReadBytes(w.Bytes());
    EXPECT_EQ(info.format, "wmf");
    EXPECT_EQ(info.width, 192);
    EXPECT_EQ(info.height, 96);
    EXPECT_EQ(info.bitsPerPixel, 24);

    const QImage image = Render(w);
    ASSERT_EQ(image.size(), QSize(192, 96));
    EXPECT_EQ(image.pixel(48, 48), kRed);         // inside the rectangle
    EXPECT_EQ(image.pixel(5, 5), kWhite);         // outside it
    EXPECT_EQ(image.pixel(90, 48), kWhite);
    EXPECT_EQ(image.pixel(134, 38), kGreen);      // the ellipse's centre
    EXPECT_EQ(image.pixel(98, 11), kWhite);       // a corner of its box, outside it
    EXPECT_EQ(image.pixel(140, 91), kBlue);       // on the line
    EXPECT_EQ(image.pixel(140, 84), kWhite);      // beside it

    const QImage thumbnail = Render(w, QSize(96, 48));
    ASSERT_EQ(thumbnail.size(), QSize(96, 48));
    EXPECT_EQ(thumbnail.pixel(24, 24), kRed);
    EXPECT_EQ(thumbnail.pixel(2, 2), kWhite);
}

// Window and viewport mapping: flipped extents turn the drawing over, origins move it, and a
// metafile without a placeable header is as large as its window in device units.
TEST(Metafile, WindowAndViewportMapLogicalUnitsOntoThePicture)
{
    struct Case {
        const char* name;
        std::function<void(MetafileWriter&)> setUp;
        int square[4]; // the red square in logical units: left, top, right, bottom
        QSize size;
        QPoint inside;
        QPoint outside;
    };
    const Case cases[] = {
        {"window with y going up",
         [](MetafileWriter& w) {
             w.WindowOrg(0, 100);
             w.WindowExt(100, -100);
         },
         {10, 10, 30, 30}, QSize(100, 100), QPoint(20, 80), QPoint(20, 20)},
        {"viewport with y going up, twice as large",
         [](MetafileWriter& w) {
             w.WindowOrg(0, 0);
             w.WindowExt(100, 100);
             w.ViewportOrg(0, 200);
             w.ViewportExt(200, -200);
         },
         {10, 10, 30, 30}, QSize(200, 200), QPoint(40, 160), QPoint(40, 40)},
        {"placeable bounds around the origin",
         [](MetafileWriter& w) {
             w.SetPlaceable(-500, -500, 500, 500, 960);
             w.WindowOrg(-500, -500);
             w.WindowExt(1000, 1000);
         },
         {-100, -100, 100, 100}, QSize(100, 100), QPoint(50, 50), QPoint(20, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MetafileWriter w;
        c.setUp(w);
        w.Pen(5, 0, 0);
        w.Brush(0, kRed);
        w.Rectangle(c.square[0], c.square[1], c.square[2], c.square[3]);
        const QImage image = Render(w);
        ASSERT_EQ(image.size(), c.size);
        EXPECT_EQ(image.pixel(c.inside), kRed);
        EXPECT_EQ(image.pixel(c.outside), kWhite);
    }
}

// Bitmap records inside a drawing: the bitmap's pixels land scaled in their rectangle, and
// the metafile stays a drawing of its own size and 24 bits.
TEST(Metafile, BitmapRecordsDrawTheirPixels)
{
    const QImage pattern = Pattern(4, 4);
    struct Case {
        const char* name;
        bool stretch;
        int scale;
    };
    for (const Case& c : {Case{"StretchDIB, four times as large", true, 10},
                          Case{"DIBBitBlt, one to one", false, 1}}) {
        SCOPED_TRACE(c.name);
        MetafileWriter w;
        w.SetPlaceable(0, 0, 100, 100, 96);
        w.WindowExt(100, 100);
        if (c.stretch)
            w.StretchDib(20, 20, 40, 40, pattern);
        else
            w.DibBitBlt(20, 20, pattern);
        const ImageFileInfo info = WmfContainer::ReadInfo(w.Bytes());
        EXPECT_EQ(info.bitsPerPixel, 24);
        const QImage image = Render(w);
        ASSERT_EQ(image.size(), QSize(100, 100));
        for (const QPoint& p : {QPoint(0, 0), QPoint(3, 0), QPoint(0, 3), QPoint(2, 1)}) {
            const QPoint at = QPoint(20, 20) + p * c.scale + QPoint(c.scale / 2, c.scale / 2);
            EXPECT_EQ(image.pixel(at), pattern.pixel(p)) << p.x() << "," << p.y();
        }
        EXPECT_EQ(image.pixel(10, 10), kWhite);
        EXPECT_EQ(image.pixel(20 + 4 * c.scale + 2, 30), kWhite);
    }
}

TEST(Metafile, TextIsDrawnInItsFontAndColour)
{
    EnsureGuiApplication();
    MetafileWriter w;
    w.SetPlaceable(0, 0, 200, 60, 96);
    w.WindowExt(200, 60);
    w.Font(-30, "Sans");
    w.TextColour(kBlue);
    w.BkMode(1); // transparent
    w.TextOut(10, 10, "Holiday");
    const QImage image = Render(w);
    int inked = 0;
    int elsewhere = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (p == kWhite)
                continue;
            const bool inBox = x >= 8 && x < 200 && y >= 8 && y < 48;
            (inBox ? inked : elsewhere) += 1;
            if (qBlue(p) < qRed(p)) // only blue on white, antialiased
                ++elsewhere;
        }
    EXPECT_GT(inked, 150);
    EXPECT_EQ(elsewhere, 0);
}

// Damaged and absurd metafiles are clear failures of the imaging layer, whatever the file is
// called and whichever reader meets them first.
TEST(Metafile, DamagedOrAbsurdMetafilesAreRefused)
{
    auto withRecord = [](std::uint32_t words, std::uint16_t function,
                         const std::vector<int>& params) {
        QByteArray b = MetafileWriter().Bytes().left(18);
        MetafileWriter::Put32(b, words);
        MetafileWriter::Put16(b, function);
        for (int p : params)
            MetafileWriter::Put16(b, static_cast<std::uint16_t>(p));
        return b;
    };
    MetafileWriter hugeWindow;
    hugeWindow.WindowExt(32767, 32767);
    hugeWindow.Rectangle(0, 0, 10, 10);
    MetafileWriter hugeBounds;
    hugeBounds.SetPlaceable(0, 0, 30000, 100, 1); // 30000 inches wide
    hugeBounds.Rectangle(0, 0, 10, 10);
    MetafileWriter shortBitmap;
    shortBitmap.SetPlaceable(0, 0, 10, 10, 96);
    {
        QByteArray dib = MetafileWriter::Dib(Pattern(8, 8));
        dib[8] = static_cast<char>(0x30); // claims 12336 rows
        dib[9] = static_cast<char>(0x30);
        QByteArray p;
        for (int v : {0x0020, 0x00CC, 0, 8, 8, 0, 0, 10, 10, 0, 0})
            MetafileWriter::Put16(p, static_cast<std::uint16_t>(v));
        shortBitmap.AddBytes(0x0F43, p + dib);
    }
    struct Case {
        const char* name;
        QByteArray bytes;
        int code;
        const char* message; // part of the text
    };
    const Case cases[] = {
        {"truncated StretchDIB", TruncatedStretchDib(), QNImagingException::LoadFailed,
         "record StretchDIB at byte 18 is cut short"},
        {"record size 0", withRecord(0, 0x041B, {}), QNImagingException::LoadFailed,
         "impossible size"},
        {"record longer than the file", withRecord(100, 0x041B, {0, 0, 0, 0}),
         QNImagingException::LoadFailed, "claims more bytes"},
        {"fields beyond the record", withRecord(5, 0x041B, {10, 10}),
         QNImagingException::LoadFailed, "record Rectangle at byte 18 is cut short"},
        {"bitmap rows beyond the record", shortBitmap.Bytes(), QNImagingException::LoadFailed,
         "pixels are cut short"},
        {"window of 32767 units square", hugeWindow.Bytes(), QNImagingException::PictureTooLarge,
         "too large"},
        {"bounds of 30000 inches", hugeBounds.Bytes(), QNImagingException::PictureTooLarge,
         "too large"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = FailureOf([&] { ImageHeaderReader::ReadBytes(c.bytes); });
        EXPECT_EQ(info.first, c.code);
        EXPECT_NE(info.second.find(c.message), std::string::npos) << info.second;
        EXPECT_EQ(FailureOf([&] { ImageFileReader::LoadBytes(c.bytes); }).first, c.code);
        // Recognised by content under any name.
        const std::string path = (dir.Path() / "holiday.jpg").string();
        WriteFile(path, c.bytes);
        EXPECT_EQ(FailureOf([&] { ImageFileReader::Load(path); }).first, c.code);
        EXPECT_EQ(FailureOf([&] { ImageFileReader::LoadScaled(path, QSize(100, 100)); }).first,
                  c.code);
    }
    EXPECT_EQ(TruncatedStretchDib().size(), 24);
}

// Glyphs the font engine cannot render: a font stretched 4000 % (the player's limit) and
// turned made FreeType fail on a glyph thousands of pixels wide ("render glyph failed"), and
// the raster engine then copied from a null bitmap, a crash at import. The fuzzer's 225-byte
// file and fonts at the player's limits of size and stretch are drawn, never a crash, and
// stretched text is still drawn.
TEST(Metafile, TextTheFontEngineCannotRenderIsDrawnAsOutlines)
{
    EnsureGuiApplication();
    const QByteArray found = QByteArray::fromHex(
        "d7cdc69a0000000000004000c80060000000000071570100090000039700000001000f00"
        "00000000050000000b0280000000050000000c02c800c8000f000000fb02ceff30393031"
        "35009000000000000100000053616e730000040000002d0100000b000000210509005769"
        "6465207465787400000000000b00000021050900572a01699e9ab78b6578740007000100"
        "0b0000007a050900576964652074657874000e0002000b00000021050900576964652074"
        "65050900576964652074657874003100072105000021050900576964420174657874003f"
        "000900030000000000");
    ASSERT_EQ(found.size(), 225);
    for (const QSize& size : {QSize(), QSize(64, 48)}) {
        const auto failure = FailureOf([&] { WmfContainer::Render(found, size); });
        EXPECT_TRUE(failure.first == 0 || failure.first == QNImagingException::PictureTooLarge)
            << failure.second;
    }

    struct Case {
        const char* name;
        int height; // logical units, on a picture of 200 x 200 pixels
        int width;
        int escapement;
        bool inked; // the picture shows ink (an 8192-pixel cell may show only its leading)
    };
    const Case cases[] = {
        {"8192 px stretched 4000 %", -8192, 30000, 0, false},
        {"8192 px", -8192, 0, 0, false},
        {"8192 px and one unit wide", -8192, 1, 0, false},
        {"40 px stretched 4000 %", -40, 30000, 0, true},
        {"40 px stretched 4000 % and turned", -40, 30000, 450, true},
        {"12 px stretched 4000 % and turned", -12, 14640, 12592, true},
        {"20 px cell stretched", 20, 3000, 900, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MetafileWriter w;
        w.SetPlaceable(0, 0, 200, 200, 96);
        w.WindowExt(200, 200);
        w.TextColour(kBlue);
        w.BkMode(1);
        QByteArray font;
        for (int v : {c.height, c.width, c.escapement, c.escapement, 400})
            MetafileWriter::Put16(font, static_cast<std::uint16_t>(v));
        font.append(QByteArray(8, '\0'));
        font.append("Sans");
        font.append('\0');
        w.Select(w.AddObject(0x02FB, font));
        w.TextOut(0, 0, "Wg");
        w.TextOut(100, 100, "Holiday");
        for (const QSize& size : {QSize(), QSize(64, 48), QSize(3000, 3000)}) {
            SCOPED_TRACE(size.width());
            QImage image;
            const auto failure = FailureOf([&] { image = WmfContainer::Render(w.Bytes(), size); });
            if (failure.first != 0) {
                EXPECT_EQ(failure.first, QNImagingException::PictureTooLarge) << failure.second;
                continue;
            }
            if (!c.inked || size.width() == 3000)
                continue;
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    inked += image.pixel(x, y) != kWhite;
            EXPECT_GT(inked, 0);
        }
    }
}
