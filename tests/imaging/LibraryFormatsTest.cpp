// The readers over libheif, libwebp, libjxl and LibRaw, and GIF through Qt, behind the layer's
// reader: header facts, whole and scaled decodes, the choice by content over the name, damaged
// files and the memory a decode is charged.

#include "ImagingTestSupport.h"
#include "LibraryFormatFiles.h"
#include "../support/TestSupport.h"

#include "formats/HeifFileReader.h"
#include "imaging/ImageFileReader.h"
#include "filecomments/QNImageComments.h"
#include "imaging/ThumbnailMaker.h"
#include "picture/QNImagingException.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <filesystem>
#include <iostream>
#include <fstream>

using namespace QNImagingTest;
using QNTest::TempDir;
namespace fs = std::filesystem;

namespace {

// One row carries an encoder through both loops below: program goes to Encode, extension names the
// file it writes, and format is what ReadInfo must report, which need not equal the extension
// (heic is reported as heif).
struct EncodedCase {
    const char* program;
    const char* extension;
    const char* format;
    int tolerance; // the largest channel difference the lossy encoders leave on a gradient
};

// A new row also needs its own branch in Encoder::Arguments, because a program not named there
// gets the argument order of cjxl.
const EncodedCase kEncoded[] = {
    {"heif-enc", "heic", "heif", 24},
    {"avifenc", "avif", "avif", 24},
    {"cwebp", "webp", "webp", 24},
    {"cjxl", "jxl", "jxl", 24},
};

// Replaces whatever the file held. Binary mode matters: text mode would turn each 0x0A of a
// picture into two bytes on Windows.
void WriteBytes(const std::string& path, const QByteArray& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.constData(), bytes.size());
}

QByteArray ReadBytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

// Takes one gradient through every way in (header, whole, scaled, from memory, thumbnail, wrong
// name) for each encoder. The encoders are lossy, so pixels are compared within a tolerance and
// sizes exactly.
TEST(LibraryFormats, EncodedPicturesAreReadWholeAndScaled)
{
    TempDir dir;
    const QImage picture = Gradient(64, 48);
    for (const EncodedCase& c : kEncoded) {
        SCOPED_TRACE(c.program);
        const std::string path = (dir.Path() / (std::string("picture.") + c.extension)).string();
        std::string why;
        // Encode returns false both for a missing encoder and for one that ran and failed, and
        // only the text in why tells them apart. The words "not installed" must therefore stay the
        // same here and in Encode.
        if (!QNLibraryFormatFiles::Encode(picture, c.program, path, why)) {
            // Only a missing encoder is a reason to pass over the format.
            ASSERT_NE(why.find("not installed"), std::string::npos) << why;
            // Printed by hand and continued, because GTEST_SKIP would leave the whole test and
            // with it the formats still to come.
            std::cout << "[ SKIPPED  ] " << c.extension << ": " << why << "\n";
            continue;
        }
        const ImageFileInfo info = ImageFileReader::ReadInfo(path);
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.width, 64);
        EXPECT_EQ(info.height, 48);
        // Three channels of 8 bits without alpha. The later test expects 32 for a WebP with alpha
        // and 48 for a ten-bit AVIF.
        EXPECT_EQ(info.bitsPerPixel, 24);
        EXPECT_EQ(info.orientation, 1);

        const RasterImage whole = ImageFileReader::Load(path);
        // Stops the test on a wrong size, since the pixel comparison after it only means something
        // for pictures of equal size.
        ASSERT_EQ(whole.GetImage().size(), QSize(64, 48));
        EXPECT_LE(MaxDifference(whole.GetImage().convertToFormat(QImage::Format_RGB32), picture), c.tolerance);
        EXPECT_EQ(whole.GetBitsPerPixel(), 24);

        // A quarter of 64 x 48 on both sides, so the proportions stay the same.
        const RasterImage scaled = ImageFileReader::LoadScaled(path, QSize(16, 12));
        EXPECT_EQ(scaled.GetImage().size(), QSize(16, 12));
        // The reference is Qt's own smooth scaling, which the reader's reduction need not match
        // pixel for pixel. Hence 8 on top of the encoder's loss: 24 + 8 = 32 levels a channel.
        EXPECT_LE(MaxDifference(scaled.GetImage().convertToFormat(QImage::Format_RGB32),
                                picture.scaled(16, 12, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
                  c.tolerance + 8);

        // The same bytes in memory (a stored preview) and a thumbnail from the file.
        EXPECT_EQ(ImageFileReader::LoadBytes(ReadBytes(path)).GetImage().size(), QSize(64, 48));
        const ThumbnailMaker::Thumbnail t = ThumbnailMaker::FromFile(path);
        // The width kept with a thumbnail is that of the displayed picture, not of the small
        // image: the turned DNG further down gives 400 here although its preview is only 300 x
        // 200.
        EXPECT_EQ(t.width, 64);
        EXPECT_GT(t.bytes.GetSize(), 0);

        // Read by content: the name says JPEG.
        const std::string misnamed = (dir.Path() / (std::string("really-") + c.extension + ".jpg")).string();
        // copy_file fails when the target exists, so the extension is part of the name
        // (really-heic.jpg, really-avif.jpg) and each pass gets a file of its own.
        fs::copy_file(path, misnamed);
        EXPECT_EQ(ImageFileReader::ReadInfo(misnamed).format, c.format);
        EXPECT_EQ(ImageFileReader::Load(misnamed).GetImage().size(), QSize(64, 48));

        // Charged at least the output, and less for a thumbnail than for the whole picture.
        const std::int64_t wholeBytes = ImageFileReader::DecodeBytes(info, QSize());
        // An invalid QSize asks for the charge of the whole picture. Four bytes a pixel make 64 *
        // 48 * 4 = 12288 the least it may be.
        EXPECT_GE(wholeBytes, 64 * 48 * 4);
        // The scaled decode may cost up to 16 * 12 * 8 = 1536 bytes more than the whole one, which
        // leaves room for a decoder that reads the full picture and then holds the small one
        // beside it.
        EXPECT_LE(ImageFileReader::DecodeBytes(info, QSize(16, 12)), wholeBytes + 16 * 12 * 8);
    }
}

// Two outcomes pass for each damaged file: a picture of the right size, or a QNImagingException
// naming the file. An exception of another type escapes the handlers and fails the test.
TEST(LibraryFormats, DamagedAndCutShortFilesAreRefusedWithTheirName)
{
    TempDir dir;
    const QImage picture = Pattern(40, 30);
    for (const EncodedCase& c : kEncoded) {
        SCOPED_TRACE(c.program);
        const std::string path = (dir.Path() / (std::string("whole.") + c.extension)).string();
        std::string why;
        if (!QNLibraryFormatFiles::Encode(picture, c.program, path, why)) {
            ASSERT_NE(why.find("not installed"), std::string::npos) << why;
            continue;
        }
        const QByteArray bytes = ReadBytes(path);
        struct Damage {
            const char* name;
            QByteArray bytes;
        };
        // The first write detaches this copy from bytes, which stays whole for the two cuts below.
        // XOR with a nonzero value changes every byte it touches; in a file of 100 bytes those are
        // 50, 57 and so on up to 99.
        QByteArray flipped = bytes;
        for (int i = bytes.size() / 2; i < bytes.size(); i += 7)
            flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
        // All three keep the start of the file, where these formats carry their signature, so the
        // damage lies in what follows it.
        const Damage damages[] = {
            {"head only", bytes.left(40)},
            {"half", bytes.left(bytes.size() / 2)},
            {"garbled tail", flipped},
        };
        for (const Damage& d : damages) {
            SCOPED_TRACE(d.name);
            const std::string damaged = (dir.Path() / (std::string(d.name) + "." + c.extension)).string();
            WriteBytes(damaged, d.bytes);
            try {
                const RasterImage image = ImageFileReader::Load(damaged);
                // A decoder may give what it could read of a damaged tail; never a picture
                // of another size.
                EXPECT_EQ(image.GetImage().size(), QSize(40, 30));
            } catch (const QNImagingException& e) {
                // The full path as passed to Load has to appear in the message, not just the
                // file's own name.
                EXPECT_NE(e.GetMessage().find(damaged), std::string::npos) << e.GetMessage();
            }
            // The same damage without a file: there is no name to look for, so only the type of a
            // thrown exception matters and a returned picture is accepted as it is.
            try {
                (void)ImageFileReader::LoadBytes(d.bytes);
            } catch (const QNImagingException&) {
            }
        }
    }
}

// The preview is plain red and the mosaic a grey ramp, so the colour of a result tells which of
// the two it was made from.
TEST(LibraryFormats, DngThumbnailComesFromItsPreviewAndTheEditorGetsTheMosaicDeveloped)
{
    TempDir dir;
    const std::string path = (dir.Path() / "mosaic.dng").string();
    ASSERT_TRUE(QNLibraryFormatFiles::WriteDng(path, 600, 400, 300, 200, qRgb(220, 20, 20)));

    const ImageFileInfo info = ImageFileReader::ReadInfo(path);
    EXPECT_EQ(info.format, "raw");
    // The size has to come from the mosaic in the sub-IFD. The first directory, which a plain TIFF
    // reader would take, says 300 x 200.
    EXPECT_EQ(info.width, 600);
    EXPECT_EQ(info.height, 400);
    // Describes the developed picture, three channels of 8 bits, and not the stored mosaic with
    // its single 16-bit sample a photosite.
    EXPECT_EQ(info.bitsPerPixel, 24);
    EXPECT_EQ(info.previewWidth, 300);
    EXPECT_EQ(info.previewHeight, 200);

    // A thumbnail: the red preview, no demosaic.
    const RasterImage thumbnail = ImageFileReader::LoadScaled(path, QSize(100, 66));
    ASSERT_EQ(thumbnail.GetImage().size(), QSize(100, 66));
    // The preview is a lossy JPEG of red 220 and green 20, so the bounds are wide. No grey pixel
    // could meet both of them.
    const QRgb p = thumbnail.GetImage().pixel(50, 33);
    EXPECT_GT(qRed(p), 180);
    EXPECT_LT(qGreen(p), 70);

    // Larger than the preview: developed from the mosaic, which is grey-ish, not red.
    for (const QSize& size : {QSize(), QSize(500, 333)}) {
        // The invalid size, which stands for a whole Load, shows up as -1 in the trace.
        SCOPED_TRACE(size.width());
        // 500 x 333 is more than the 300 x 200 preview holds, so a scaled load has to go to the
        // mosaic as well.
        const RasterImage developed = size.isValid() ? ImageFileReader::LoadScaled(path, size) : ImageFileReader::Load(path);
        EXPECT_EQ(developed.GetImage().size(), size.isValid() ? size : QSize(600, 400));
        // At the middle the ramp is 8000 + 40000 * 300 / 600 = 28000 for every colour of the
        // mosaic. Developing may tint that, hence the allowance of 90, while the red preview would
        // show a difference of about 200.
        const QRgb q = developed.GetImage().pixel(developed.GetWidth() / 2, developed.GetHeight() / 2);
        EXPECT_LT(std::abs(qRed(q) - qGreen(q)), 90) << qRed(q) << " " << qGreen(q) << " " << qBlue(q);
    }
    // For a camera's 24 megapixels with a 1620 x 1080 preview, a thumbnail is charged the
    // preview's decode, far less than developing the mosaic (over 17 bytes a pixel).
    ImageFileInfo camera = info;
    // DecodeBytes works from the header facts alone, so a large camera file can be priced by
    // changing the numbers, without writing one.
    camera.width = 6000;
    camera.height = 4000;
    camera.previewWidth = 1620;
    camera.previewHeight = 1080;
    // The mosaic has about 14 times the pixels of this preview (24 million against 1.75 million),
    // so a factor of 20 also requires fewer bytes a pixel for the preview.
    EXPECT_LT(ImageFileReader::DecodeBytes(camera, QSize(100, 66)) * 20, ImageFileReader::DecodeBytes(camera, QSize()));
    EXPECT_GT(ImageFileReader::DecodeBytes(camera, QSize()), std::int64_t(6000) * 4000 * 16);

    // A DNG named as a TIFF is still a camera file (its DNG version tag says so).
    const std::string misnamed = (dir.Path() / "mosaic.tif").string();
    fs::copy_file(path, misnamed);
    EXPECT_EQ(ImageFileReader::ReadInfo(misnamed).format, "raw");
    // Cut short: refused, with the file named.
    const QByteArray bytes = ReadBytes(path);
    // The mosaic alone is 600 * 400 * 2 = 480000 bytes and is written after the small preview, so
    // half the file still holds the whole preview. A full load must be refused and not answered
    // with that preview.
    const std::string cut = (dir.Path() / "cut.dng").string();
    WriteBytes(cut, bytes.left(bytes.size() / 2));
    try {
        (void)ImageFileReader::Load(cut);
        // Reached only when Load returned without throwing.
        ADD_FAILURE() << "a DNG without half its mosaic was developed";
    } catch (const QNImagingException& e) {
        EXPECT_NE(e.GetMessage().find(cut), std::string::npos) << e.GetMessage();
    }
}

// Orientation 6 means a quarter turn for display, so 600 x 400 is shown as 400 x 600. Sizes for
// LoadScaled are given as displayed: 66 x 100 here, against 100 x 66 for the unturned file above.
TEST(LibraryFormats, DngTurnedByTheCameraComesOutUpright)
{
    TempDir dir;
    const std::string path = (dir.Path() / "turned.dng").string();
    ASSERT_TRUE(QNLibraryFormatFiles::WriteDng(path, 600, 400, 300, 200, qRgb(20, 20, 220), 6));
    const ImageFileInfo info = ImageFileReader::ReadInfo(path);
    EXPECT_EQ(info.orientation, 6);
    EXPECT_EQ(info.DisplayWidth(), 400);
    EXPECT_EQ(ThumbnailMaker::FromFile(path).width, 400);
    EXPECT_EQ(ImageFileReader::LoadScaled(path, QSize(66, 100)).GetImage().size(), QSize(66, 100));
}

// The frames are a single pixel each, red and then blue, so the colour names the frame. GIF keeps
// palette colours exactly, which allows a comparison without tolerance.
TEST(LibraryFormats, GifShowsItsFirstFrame)
{
    TempDir dir;
    const std::string path = (dir.Path() / "two.gif").string();
    WriteBytes(path, QNLibraryFormatFiles::TwoFrameGif());
    const ImageFileInfo info = ImageFileReader::ReadInfo(path);
    EXPECT_EQ(info.format, "gif");
    EXPECT_EQ(info.width, 1);
    const RasterImage image = ImageFileReader::Load(path);
    EXPECT_EQ(image.GetImage().pixel(0, 0), qRgb(255, 0, 0));
}

namespace {

// Reads a big-endian number; four bytes must be there from at on. The casts to unsigned char keep
// a byte such as 0xF2 from being sign-extended and filling the upper bits with ones.
std::uint32_t Big32(const std::string& b, std::size_t at)
{
    return std::uint32_t(static_cast<unsigned char>(b[at])) << 24 | std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 16 |
           std::uint32_t(static_cast<unsigned char>(b[at + 2])) << 8 | static_cast<unsigned char>(b[at + 3]);
}

// The reverse of Big32, for box sizes: 16 becomes 00 00 00 10. Only the low 32 bits of v are kept.
std::string Size32(std::size_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The HEIC as a phone writes its Exif now: the item describes the primary image and its first
// tile (version 0 references). The old meta box is made free space and the new one appended,
// so that no item data moves. Empty when the file is not laid out as heif-enc writes it.
std::string ExifDescribingTwoImages(const std::string& heic)
{
    // Zero can stand for "not found", since a HEIC begins with its ftyp box and meta comes later.
    std::size_t meta = 0;
    // A box starts with a 4-byte size, which counts the 8 bytes of size and type too, and a 4-byte
    // type. Adding the size to the position thus leads to the next box.
    for (std::size_t at = 0; at + 8 <= heic.size(); at += Big32(heic, at)) {
        if (heic.compare(at + 4, 4, "meta") == 0) {
            meta = at;
            break;
        }
        // A size below 8 cannot cover the box's own header, and a size of 0 would keep the loop at
        // the same place for ever.
        if (Big32(heic, at) < 8)
            return std::string();
    }
    if (meta == 0)
        return std::string();
    const std::size_t metaEnd = meta + Big32(heic, meta);
    std::string body;
    // The children begin 12 bytes in, because meta has 4 bytes of version and flags after its size
    // and type.
    for (std::size_t at = meta + 12; at + 8 <= metaEnd; at += Big32(heic, at)) {
        std::string child = heic.substr(at, Big32(heic, at));
        if (child.compare(4, 4, "iref") == 0) {
            std::string entries;
            // iref also carries version and flags, so its entries start at 12 as well. Each entry
            // is laid out like a box, with its size first.
            for (std::size_t e = 12; e + 8 <= child.size(); e += Big32(child, e)) {
                std::string entry = child.substr(e, Big32(child, e));
                // With one target the entry has 14 bytes: size, type, then 2 each for the source,
                // the count and the target. A second target makes it 16. The explicit length 4 is
                // needed because the literal contains zero bytes, which would otherwise end it.
                if (entry.compare(4, 4, "cdsc") == 0) // from, count 2, the first tile and the target
                    entry = Size32(16) + "cdsc" + entry.substr(8, 2) + std::string("\0\x02\0\x01", 4) + entry.substr(12, 2);
                entries += entry;
            }
            // The box has to state its new length: an iref holding just the lengthened entry is 12
            // + 16 = 28 bytes. Version and flags are carried over from bytes 8 to 11.
            child = Size32(12 + entries.size()) + "iref" + child.substr(8, 4) + entries;
        }
        body += child;
    }
    std::string out = heic;
    // Only the four letters of the type change and the size stays, so readers step over the old
    // box. The offsets from the start of the file in the copied children still lead to the item
    // data.
    out.replace(meta + 4, 4, "free");
    return out + Size32(12 + body.size()) + "meta" + heic.substr(meta + 8, 4) + body;
}

} // namespace

// Each file is built from the one before: a JPEG given its Exif, the HEIC encoded from it, and the
// same HEIC with its references rewritten. The DNG comes first because it needs no encoder.
TEST(LibraryFormats, CameraAndDateComeFromTheExifOfHeicAndDng)
{
    TempDir dir;
    // A DNG keeps its camera in the first directory, as a TIFF does.
    const std::string dng = (dir.Path() / "camera.dng").string();
    ASSERT_TRUE(QNLibraryFormatFiles::WriteDng(dng, 64, 48, 32, 24, qRgb(10, 200, 10)));
    QNImageComments dngComments;
    dngComments.ReadFromFile(dng);
    // The camera is the model tag alone; the maker, "Testmaker", is not put before it.
    EXPECT_EQ(dngComments.GetValues().camera.value_or(""), "Mosaic 1");

    // heif-enc carries the Exif of a JPEG into its HEIC.
    if (QStandardPaths::findExecutable(QStringLiteral("heif-enc")).isEmpty()) {
        std::cout << "[ SKIPPED  ] HEIC Exif: heif-enc is not installed\n";
        // Everything below is derived from the encoded HEIC, and the DNG part has already run.
        return;
    }
    const std::string jpeg = (dir.Path() / "phone.jpg").string();
    ASSERT_TRUE(Gradient(64, 48).save(QString::fromStdString(jpeg), "JPEG"));
    SetFileExif(jpeg, {{"Exif.Image.Model", "Phone 9"}, {"Exif.Photo.DateTimeOriginal", "2024:05:06 07:08:09"}});
    const std::string heic = (dir.Path() / "phone.heic").string();
    QProcess encoder;
    encoder.start(QStringLiteral("heif-enc"), {QStringLiteral("-o"), QString::fromStdString(heic), QString::fromStdString(jpeg)});
    // waitForFinished is false after 60 seconds or when the program did not start. It has to come
    // first, as the exit code means something only once the process has ended.
    ASSERT_TRUE(encoder.waitForFinished(60000) && encoder.exitCode() == 0) << encoder.readAllStandardError().toStdString();
    QNImageComments comments;
    comments.ReadFromFile(heic);
    const FileCommentValues values = comments.GetValues();
    EXPECT_EQ(values.camera.value_or(""), "Phone 9");
    EXPECT_EQ(comments.GetValueText("Exif.Photo.DateTimeOriginal"), "2024:05:06 07:08:09");

    // The newest phones' Exif describes the picture and another image (libheif 1.15 refused
    // the whole file, "Metadata not correctly assigned to image"): read, its Exif the
    // picture's.
    const std::string newest = (dir.Path() / "newest.heic").string();
    const std::string linked = ExifDescribingTwoImages(QNTest::ReadFile(heic));
    // An empty text says the boxes were not found as expected, and the checks below would then run
    // on an empty file.
    ASSERT_FALSE(linked.empty());
    QNTest::WriteFile(newest, linked);
    const ImageFileInfo info = ImageFileReader::ReadInfo(newest);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(ImageFileReader::LoadScaled(newest, QSize(32, 24)).GetImage().size(), QSize(32, 24));
    QNImageComments newestComments;
    newestComments.ReadFromFile(newest);
    EXPECT_EQ(newestComments.GetValues().camera.value_or(""), "Phone 9");
}

TEST(LibraryFormats, TenBitAvifAlphaWebpAndAnAnimatedWebpsFirstFrame)
{
    TempDir dir;
    struct Case {
        const char* program;
        // The words "in" and "out" stand for paths that are known only once the temporary
        // directory exists.
        QStringList arguments; // around "in" and "out"
        const char* out;
        bool alpha;
        int bits;
    };
    // Ten bits a channel are reported as three channels of 16, so 48. The WebP has four channels
    // of 8, so 32.
    const Case cases[] = {
        {"avifenc", {"-d", "10", "-s", "10", "in", "out"}, "deep.avif", false, 48},
        {"cwebp", {"-quiet", "-lossless", "in", "-o", "out"}, "alpha.webp", true, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        if (QStandardPaths::findExecutable(QString::fromLatin1(c.program)).isEmpty()) {
            std::cout << "[ SKIPPED  ] " << c.out << ": " << c.program << " is not installed\n";
            continue;
        }
        // The format needs an alpha channel for setPixel to keep the transparency. Only the top
        // row is made transparent; the rest stays opaque for the colour comparison.
        QImage picture = Gradient(32, 24).convertToFormat(QImage::Format_ARGB32);
        if (c.alpha)
            for (int x = 0; x < 32; ++x)
                picture.setPixel(x, 0, qRgba(0, 0, 0, 0));
        const QString in = QString::fromStdString((dir.Path() / "in.png").string());
        const QString out = QString::fromStdString((dir.Path() / c.out).string());
        ASSERT_TRUE(picture.save(in, "PNG"));
        QStringList arguments = c.arguments;
        // The anchors limit the replacement to an argument that is exactly the placeholder.
        // Without them the second pass would also alter an input path that happens to contain
        // "out".
        arguments.replaceInStrings(QRegularExpression("^in$"), in);
        arguments.replaceInStrings(QRegularExpression("^out$"), out);
        QProcess encoder;
        encoder.start(QString::fromLatin1(c.program), arguments);
        ASSERT_TRUE(encoder.waitForFinished(60000) && encoder.exitCode() == 0) << encoder.readAllStandardError().toStdString();
        const ImageFileInfo info = ImageFileReader::ReadInfo(out.toStdString());
        EXPECT_EQ(info.bitsPerPixel, c.bits);
        const QImage back = ImageFileReader::Load(out.toStdString()).GetImage();
        ASSERT_EQ(back.size(), QSize(32, 24));
        EXPECT_EQ(back.hasAlphaChannel(), c.alpha);
        if (c.alpha) {
            EXPECT_EQ(qAlpha(back.pixel(5, 0)), 0);
        }
        // The top row is left out because cwebp, even when lossless, may change the colour of
        // fully transparent pixels. The remaining 23 rows are compared.
        EXPECT_LE(MaxDifference(back.convertToFormat(QImage::Format_RGB32).copy(0, 1, 32, 23),
                                picture.convertToFormat(QImage::Format_RGB32).copy(0, 1, 32, 23)),
                  24);
    }

    // gif2webp (of the webp package) makes an animated WebP: its first frame is the picture.
    if (QStandardPaths::findExecutable(QStringLiteral("gif2webp")).isEmpty()) {
        std::cout << "[ SKIPPED  ] animated WebP: gif2webp is not installed\n";
        return;
    }
    const std::string gif = (dir.Path() / "two.gif").string();
    WriteBytes(gif, QNLibraryFormatFiles::TwoFrameGif());
    const std::string animated = (dir.Path() / "two.webp").string();
    QProcess encoder;
    encoder.start(QStringLiteral("gif2webp"), {QStringLiteral("-quiet"), QString::fromStdString(gif), QStringLiteral("-o"), QString::fromStdString(animated)});
    ASSERT_TRUE(encoder.waitForFinished(60000) && encoder.exitCode() == 0);
    const QImage first = ImageFileReader::Load(animated).GetImage();
    ASSERT_EQ(first.size(), QSize(1, 1));
    // gif2webp is lossless by default, so the red of the first frame is expected exactly; blue
    // would mean the second.
    EXPECT_EQ(first.pixel(0, 0), qRgb(255, 0, 0));
}

// An AVIF whose primary image has no size property (found by the heif fuzz target): refused
// by the reader itself, not only by the header reader above it.
TEST(LibraryFormats, AHeifImageWithoutASizeIsRefused)
{
    // The elements are unsigned because values above 0x7F in braces would be a narrowing error for
    // a signed char.
    static const unsigned char input[] = {
        0x00, 0x00, 0x00, 0x20, 0x66, 0x74, 0x79, 0x70, 0x61, 0x76, 0x69, 0x66,
        0x00, 0x00, 0x00, 0x00, 0x61, 0x76, 0x69, 0x66, 0x6d, 0x69, 0x66, 0x31,
        0x6d, 0x69, 0x61, 0x66, 0x4d, 0x41, 0x31, 0x41, 0x00, 0x00, 0x00, 0xf2,
        0x6d, 0x65, 0x74, 0x61, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x28,
        0x68, 0x64, 0x6c, 0x72, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x70, 0x69, 0x63, 0x74, 0x00, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x6c, 0x69, 0x62, 0x61, 0x76, 0x69, 0x66, 0x00,
        0x00, 0x00, 0x00, 0x0e, 0x70, 0x69, 0x74, 0x6d, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x1e, 0x69, 0x6c, 0x6f, 0x63, 0x00, 0x00,
        0x00, 0x00, 0x44, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
        0x00, 0x00, 0x01, 0x1a, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00, 0x28,
        0x69, 0x69, 0x6e, 0x66, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
        0x00, 0x1a, 0x69, 0x6e, 0x66, 0x65, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01,
        0x00, 0x00, 0x61, 0x76, 0x30, 0x31, 0x43, 0x6f, 0x6c, 0x6f, 0x72, 0x00,
        0x00, 0x00, 0x00, 0x6a, 0x69, 0x70, 0x72, 0x70, 0x00, 0x00, 0x00, 0x4b,
        0x69, 0x70, 0x63, 0x6f, 0x00, 0x00, 0x00, 0x14, 0x69, 0x76, 0x70, 0x65,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x09,
        0x00, 0x00, 0x00, 0x10, 0x70, 0x69, 0x78, 0x69, 0x00, 0x00, 0x00, 0x00,
        0x03, 0x08, 0x08, 0x08, 0x00, 0x00, 0x00, 0x0c, 0x61, 0x76, 0x31, 0x43,
        0x81, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13, 0x63, 0x6f, 0x6c, 0x72,
        0x6e, 0x63, 0x6c, 0x78, 0x00, 0x01, 0x00, 0x0d, 0x00, 0x06, 0x80, 0x00,
        0x00, 0x00, 0x17, 0x69, 0x70, 0x6d, 0x61, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x01, 0x04, 0x01, 0x02, 0x83, 0x04, 0x00, 0x00,
        0x00, 0x50, 0x6d, 0x64, 0x61, 0x74, 0x12, 0x00, 0x0a, 0x08, 0x38, 0x0c,
        0xee, 0x18, 0x40, 0x43, 0x41, 0xa4, 0x32, 0x3a, 0x16, 0x40, 0x06, 0x18,
        0x61, 0x84, 0x00, 0xc4, 0x7d, 0xa3, 0x4c, 0x55, 0x3e, 0xf4, 0x9c, 0x4a,
        0x4a, 0xfa, 0x16, 0xb5, 0xa7, 0xda, 0x5e, 0xa8, 0xff, 0xff, 0x14, 0xfa,
        0xfc, 0x9d, 0xa9, 0x18, 0xb9, 0x9c, 0xe8, 0x46, 0x4f, 0x31, 0xdb, 0x9e,
        0x53, 0xa5, 0x53, 0xfd, 0x34, 0x7e, 0xb1, 0x7b, 0xe3, 0xd0, 0x4d, 0xf5,
        0x9d, 0x24, 0x81, 0x6f, 0x77, 0x24
    };
    // The length is passed along because the data contains zero bytes, at which a plain C string
    // would end.
    const QByteArray bytes(reinterpret_cast<const char*>(input), sizeof input);
    try {
        (void)HeifFileReader::ReadInfo(PictureSource::Bytes(bytes));
        ADD_FAILURE() << "a picture without a size was read";
    } catch (const QNImagingException& e) {
        // The reader itself must give this very code, whereas for the call through ImageFileReader
        // below the exception type is enough.
        EXPECT_EQ(e.GetCode(), QNImagingException::LoadFailed);
    }
    EXPECT_THROW((void)ImageFileReader::LoadBytes(bytes), QNImagingException);
}
