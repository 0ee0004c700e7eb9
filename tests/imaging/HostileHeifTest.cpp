// HEIF and AVIF files that lie about themselves: coded data larger than the declared size (the
// primary, its alpha plane, a grid's canvas), thumbnails larger than the picture, grids of
// thousands of tiles that share one tile's data. Each is refused before libheif decodes (or
// parses) it, with its reason and the file named once; the honest forms still read.

#include "HeifTestFiles.h"
#include "ImagingTestSupport.h"
#include "../support/TestSupport.h"

#include "formats/HeifFileReader.h"
#include "imaging/ImageFileReader.h"
#include "picture/QNImagingException.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fstream>
#include <functional>

using namespace QNImagingTest;
using namespace QNHeifTestFiles;
using QNTest::TempDir;

namespace {

void WriteBytes(const std::string& path, const QByteArray& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.constData(), bytes.size());
}

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// A coded image by the encoder, or a reason to skip.
struct Source {
    Coded coded;
    std::string why;
    bool ok = false;
};

Source Make(const TempDir& dir, const char* program, const QImage& picture, const char* name)
{
    Source s;
    s.ok = Encode(picture, program, (dir.Path() / name).string(), s.coded, s.why);
    return s;
}

QImage Solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

// Refused with its reason, the file named once, whichever way the program reads it.
void ExpectRefused(const std::string& path, const std::string& reason)
{
    const std::function<void()> reads[] = {
        [&] { (void)ImageFileReader::ReadInfo(path); },
        [&] { (void)ImageFileReader::Load(path); },
        [&] { (void)ImageFileReader::LoadScaled(path, QSize(100, 75)); },
    };
    for (const auto& read : reads) {
        try {
            read();
            ADD_FAILURE() << path << " was read";
        } catch (const QNImagingException& e) {
            EXPECT_NE(e.GetMessage().find(reason), std::string::npos) << e.GetMessage();
            EXPECT_EQ(Count(e.GetMessage(), path), 1) << e.GetMessage();
        }
    }
}

TEST(HostileHeif, CodedDataLargerThanDeclaredIsRefusedBeforeDecoding)
{
    TempDir dir;
    const Source small = Make(dir, "avifenc", Gradient(64, 48), "small.avif");
    if (!small.ok)
        GTEST_SKIP() << small.why;
    Coded bomb = small.coded;
    ASSERT_TRUE(WidenAv1(bomb.data, 16000, 16000));

    struct Case {
        const char* name;
        std::function<QByteArray()> file;
        const char* reason;
    };
    const Case cases[] = {
        // A 640 x 480 picture whose AV1 sequence header codes 16000 x 16000.
        {"primary.avif",
         [&] {
             Writer w;
             w.AddCoded(bomb, 640, 480);
             return w.Write();
         },
         "declares 640 x 480 pixels for item 1 but codes 16000 x 16000"},
        // An honest picture whose alpha plane codes 16000 x 16000.
        {"alpha.avif",
         [&] {
             Writer w;
             const std::uint32_t primary = w.AddCoded(small.coded, 64, 48);
             const std::uint32_t alpha = w.AddCoded(bomb, 64, 48, {AlphaAuxC()});
             w.Refer("auxl", alpha, {primary});
             return w.Write();
         },
         "declares 64 x 48 pixels for item 2 but codes 16000 x 16000"},
        // A grid that declares 128 x 96 but whose own data asks for a 40000 x 40000 canvas.
        {"canvas.avif",
         [&] {
             Writer w;
             std::vector<std::uint32_t> tiles;
             for (int i = 0; i < 4; ++i)
                 tiles.push_back(w.AddCoded(small.coded, 64, 48, {}, i == 0 ? 0 : 1));
             w.SetPrimary(w.AddGrid(2, 2, 40000, 40000, tiles, 128, 96));
             return w.Write();
         },
         "declares 128 x 96 pixels for item 5 but codes 40000 x 40000"},
        // Ten thousand tiles that all point at one tile's data (a minute in libheif's parse).
        {"tiles.avif",
         [&] {
             Writer w;
             std::vector<std::uint32_t> tiles;
             for (int i = 0; i < 10000; ++i)
                 tiles.push_back(w.AddCoded(small.coded, 64, 48, {}, i == 0 ? 0 : 1));
             w.SetPrimary(w.AddGrid(100, 100, 6400, 4800, tiles));
             return w.Write();
         },
         "has 10001 items, more than the 2500 read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir.Path() / c.name).string();
        WriteBytes(path, c.file());
        ExpectRefused(path, c.reason);
    }
    // An alpha plane that says honestly that it is 16000 x 16000, behind a small picture: the
    // decode is charged for it and refused by the budget.
    {
        Writer w;
        const std::uint32_t primary = w.AddCoded(small.coded, 64, 48);
        const std::uint32_t alpha = w.AddCoded(bomb, 16000, 16000, {AlphaAuxC()});
        w.Refer("auxl", alpha, {primary});
        const std::string path = (dir.Path() / "large-alpha.avif").string();
        WriteBytes(path, w.Write());
        for (const QSize& size : {QSize(), QSize(16, 12)}) {
            try {
                (void)(size.isValid() ? ImageFileReader::LoadScaled(path, size) : ImageFileReader::Load(path));
                ADD_FAILURE() << "the large alpha plane was decoded";
            } catch (const QNImagingException& e) {
                EXPECT_EQ(e.GetCode(), QNImagingException::PictureTooLarge) << e.GetMessage();
                EXPECT_NE(e.GetMessage().find("needs"), std::string::npos) << e.GetMessage();
                EXPECT_EQ(Count(e.GetMessage(), path), 1) << e.GetMessage();
            }
        }
    }
    // HEVC: the parameter sets of a 192 x 160 picture in an item that declares 64 x 48.
    const Source hevc = Make(dir, "heif-enc", Gradient(192, 160), "large.heic");
    if (hevc.ok) {
        Writer w;
        w.AddCoded(hevc.coded, 64, 48);
        const std::string path = (dir.Path() / "hevc.heic").string();
        WriteBytes(path, w.Write("heic"));
        ExpectRefused(path, "declares 64 x 48 pixels for item 1 but codes 192 x 160");
    } else {
        std::cout << "[ SKIPPED  ] HEVC: " << hevc.why << "\n";
    }
    // The bomb is a few kilobytes.
    EXPECT_LT(QFile((dir.Path() / "primary.avif").string().c_str()).size(), 4096);
}

TEST(HostileHeif, GridOfSharedTileDataAndThumbnailsReadAsTheyShould)
{
    TempDir dir;
    const Source red = Make(dir, "avifenc", Solid(64, 48, qRgb(220, 30, 30)), "red.avif");
    const Source blue = Make(dir, "avifenc", Solid(32, 24, qRgb(30, 30, 220)), "blue.avif");
    if (!red.ok || !blue.ok)
        GTEST_SKIP() << red.why << blue.why;

    // A 2 x 2 grid whose four tiles share one tile's data: the whole picture is red.
    {
        Writer w;
        std::vector<std::uint32_t> tiles;
        for (int i = 0; i < 4; ++i)
            tiles.push_back(w.AddCoded(red.coded, 64, 48, {}, i == 0 ? 0 : 1));
        for (const std::uint32_t t : tiles)
            w.Hide(t);
        w.SetPrimary(w.AddGrid(2, 2, 128, 96, tiles));
        const std::string path = (dir.Path() / "grid.avif").string();
        WriteBytes(path, w.Write());
        const QImage image = ImageFileReader::Load(path).GetImage();
        ASSERT_EQ(image.size(), QSize(128, 96));
        for (const QPoint p : {QPoint(10, 10), QPoint(100, 10), QPoint(10, 80), QPoint(120, 90)})
            EXPECT_LE(MaxDifference(image.copy(QRect(p, QSize(1, 1))).convertToFormat(QImage::Format_RGB32),
                                    Solid(1, 1, qRgb(220, 30, 30))),
                      24);
    }

    Coded huge = blue.coded;
    ASSERT_TRUE(WidenAv1(huge.data, 16000, 16000));
    struct Case {
        const char* name;
        const Coded* thumbnail;
        int width;
        int height;
        QRgb expected; // at a 16 x 12 load
    };
    const Case cases[] = {
        // A smaller thumbnail is taken for a small load.
        {"thumbnail.avif", &blue.coded, 32, 24, qRgb(30, 30, 220)},
        // One of 16000 x 16000 (honestly declared) is larger than the picture: never decoded.
        {"large-thumbnail.avif", &huge, 16000, 16000, qRgb(220, 30, 30)},
        // One that declares 32 x 24 but codes 16000 x 16000 is passed over too.
        {"lying-thumbnail.avif", &huge, 32, 24, qRgb(220, 30, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer w;
        const std::uint32_t primary = w.AddCoded(red.coded, 64, 48);
        const std::uint32_t thumbnail = w.AddCoded(*c.thumbnail, c.width, c.height);
        w.Refer("thmb", thumbnail, {primary});
        const std::string path = (dir.Path() / c.name).string();
        WriteBytes(path, w.Write());
        const QImage image = ImageFileReader::LoadScaled(path, QSize(16, 12)).GetImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(16, 12));
        EXPECT_LE(MaxDifference(image.copy(4, 4, 8, 4), Solid(8, 4, c.expected)), 24);
        EXPECT_EQ(ImageFileReader::Load(path).GetImage().size(), QSize(64, 48));
    }
}

// An AVIF whose one item has an empty data extent (found by the heif fuzz target): libheif
// hands the empty data to dav1d, which refuses it and leaks; the reader refuses it first.
TEST(HostileHeif, AnItemWithoutCodedDataIsRefusedBeforeDecoding)
{
    static const unsigned char input[] = {
        0x00, 0x00, 0x00, 0x20, 0x66, 0x74, 0x79, 0x70, 0x61, 0x76, 0x69, 0x66,
        0x00, 0x00, 0x00, 0x00, 0x61, 0x76, 0x69, 0x66, 0x6d, 0x69, 0x66, 0x31,
        0x6d, 0x69, 0x61, 0x66, 0x4d, 0x41, 0x31, 0x41, 0x00, 0x00, 0x00, 0xf2,
        0x6d, 0x65, 0x74, 0x61, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x28,
        0x68, 0x64, 0x6c, 0x72, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x70, 0x69, 0x63, 0x74, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x6c, 0x69, 0x62, 0x61, 0x76, 0x69, 0x66, 0x00,
        0x00, 0x00, 0x00, 0x0e, 0x70, 0x69, 0x74, 0x6d, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x1e, 0x69, 0x6c, 0x6f, 0x63, 0x00, 0x00,
        0xfd, 0xff, 0x43, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
        0x00, 0x00, 0x01, 0x1a, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00, 0x28,
        0x69, 0x69, 0x6e, 0x66, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
        0x00, 0x1a, 0x69, 0x6e, 0x66, 0x65, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01,
        0x00, 0x00, 0x61, 0x76, 0x30, 0x31, 0x43, 0x6f, 0x6c, 0x6f, 0x72, 0x00,
        0x00, 0x00, 0x00, 0x6a, 0x69, 0x70, 0x72, 0x70, 0x00, 0x00, 0x00, 0x4b,
        0x69, 0x70, 0x63, 0x6f, 0x00, 0x00, 0x00, 0x14, 0x69, 0x73, 0x70, 0x65,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x09,
        0x00, 0x00, 0x00, 0x10, 0x70, 0x69, 0x78, 0x69, 0x00, 0x00, 0x00, 0x00,
        0x03, 0x08, 0x08, 0x08, 0x00, 0x00, 0x00, 0x0c, 0x61, 0x76, 0x31, 0x43,
        0x81, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13, 0x63, 0x6f, 0x6c, 0x72,
        0x6e, 0x63, 0x6c, 0x78, 0x00, 0x01, 0x00, 0x0d, 0x00, 0x06, 0x80, 0x00,
        0x00, 0x00, 0x17, 0x69, 0x70, 0x6d, 0x61, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x01, 0x04, 0x01, 0x02, 0x83, 0x04, 0x00, 0x00,
        0x00, 0x50, 0x6d, 0x64, 0x61, 0x74, 0x12, 0x00, 0x0a, 0x08, 0x30, 0x00,
        0x09, 0x00, 0x00, 0x00, 0x10, 0x70, 0x69, 0x78, 0x69, 0x00, 0x00, 0x00,
        0x00, 0x03, 0x08, 0x08, 0x08, 0x00, 0x00, 0x00, 0x0c, 0x61, 0x76, 0x31,
        0x43, 0x81, 0x20, 0x00, 0x0c, 0xee, 0x18, 0x40, 0x43, 0x41, 0xa4, 0x32,
        0x3a, 0x16, 0x40, 0x06, 0x18, 0x61, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xa7, 0xf4, 0x9c, 0x4a, 0x4a, 0xfa, 0x16, 0xb5, 0xa7, 0xda, 0x66,
        0x38, 0x42, 0x6f, 0x78, 0x5f, 0x69, 0x73, 0x96, 0x65, 0x45, 0xfd, 0x34,
        0x7e, 0xb1, 0x7b, 0xe3, 0xd0, 0x00, 0x00, 0x61, 0x40, 0x00, 0x29, 0x0a,
        0x58, 0x4d, 0xf5, 0x9d, 0x24, 0x81, 0x6f, 0x77, 0x24
    };
    const QByteArray bytes(reinterpret_cast<const char*>(input), sizeof input);
    try {
        (void)HeifFileReader::ReadInfo(PictureSource::Bytes(bytes));
        ADD_FAILURE() << "an item without data was read";
    } catch (const QNImagingException& e) {
        EXPECT_NE(e.GetMessage().find("has no coded data in item 1"), std::string::npos) << e.GetMessage();
    }
    EXPECT_THROW((void)ImageFileReader::LoadBytes(bytes), QNImagingException);
}
