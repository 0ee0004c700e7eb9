/*
 * Saves generated pictures in each supported format and reads them back, checking size, depth,
 * pixels, orientation and error codes. Most tests write with ImageFileWriter::Save, look at the
 * header through ImageFileReader::ReadInfo and then decode with Load, so header and decoded
 * picture are checked against each other. Broken or oversized files are put together from raw
 * bytes, and CodeOf turns the exception they cause into a number to compare. The picture builders
 * are deterministic, so a test can call one again to get the expected pixels.
 */
#include "ImagingTestSupport.h"
#include "../support/TestSupport.h"

#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileReader.h"
#include "imaging/ImageFileWriter.h"
#include "imaging/ImageHeaderReader.h"
#include "picture/ImagingLimits.h"
#include "filecomments/QNImageComments.h"
#include "picture/QNImagingException.h"
#include "metafile/WmfContainer.h"

#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

using namespace QNImagingTest;
using QNTest::TempDir;

namespace {

// Runs the call and returns the code of the QNImagingException it throws, or 0 if it returns
// normally. Other exception types pass through and fail the test.
int CodeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const QNImagingException& e) {
        return e.GetCode();
    }
    return 0;
}

// Neighbouring pixels differ by 31 steps, wrapping at 256: x = 9 in the first row gives 279 % 256
// = 23. Rows are written as one byte per pixel, which holds for this format alone.
QImage Grey(int w, int h)
{
    QImage g(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            g.scanLine(y)[x] = static_cast<uchar>((x * 31 + y * 17) % 256);
    return g;
}

// The number of colours must lie between 1 and 8, the size of the palette: zero would divide by
// zero and more would read past its end. With 2 the picture is black and white: pixel (1, 1) gives
// (1 + 3) % 2 = 0, black.
QImage FewColours(int w, int h, int colours)
{
    QImage image(w, h, QImage::Format_RGB32);
    const QRgb palette[] = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 0, 255),
                            qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(128, 128, 128)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, palette[(x + 3 * y) % colours]);
    return image;
}

// Alpha varies by column: 15, 55 and so on up to 255 at x = 6, then 295 % 256 = 39. It is an odd
// number throughout, so no pixel is fully transparent and lost altogether.
QImage WithAlpha(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 20 % 256, y * 30 % 256, 90, (x * 40 + 15) % 256));
    return image;
}

} // namespace

// Save at a depth and load again: the header gives the depth the file holds, and lossless
// formats give the pixels back.
TEST(ImageFile, RoundTripsPerFormatWithTheHeaderDepth)
{
    TempDir dir;
    struct Case {
        const char* name;
        int code;
        QImage source;
        int bits;          // asked for
        int headerBits;    // found in the file
        int tolerance;     // per channel; -1: do not compare pixels
    };
    // The low depths get pictures that fit them: two colours for 1 bit and eight for 4 bits, which
    // has room for sixteen. That is why a tolerance of 0 can hold there. JPEG loses detail, so its
    // colour rows allow a difference of 12.
    const Case cases[] = {
        {"rgb.bmp", FileFormatCodes::Bmp, Pattern(13, 7), 24, 24, 0},
        {"grey.bmp", FileFormatCodes::Bmp, Grey(13, 7), 8, 8, 0},
        {"mono.bmp", FileFormatCodes::Bmp, FewColours(13, 7, 2), 1, 1, 0},
        {"four.bmp", FileFormatCodes::Bmp, FewColours(13, 7, 8), 4, 4, 0},
        {"rgb.png", FileFormatCodes::Png, Pattern(13, 7), 24, 24, 0},
        {"alpha.png", FileFormatCodes::Png, WithAlpha(13, 7), 32, 32, -1},
        {"grey.png", FileFormatCodes::Png, Grey(13, 7), 8, 8, 0},
        {"mono.png", FileFormatCodes::Png, FewColours(13, 7, 2), 1, 1, 0},
        {"deep.png", FileFormatCodes::Png, Pattern(13, 7), 48, 48, 0},
        {"rgb.jpg", FileFormatCodes::Jpeg, Gradient(40, 24), 24, 24, 12},
        {"grey.jpg", FileFormatCodes::Jpeg, Grey(40, 24), 8, 8, -1},
        {"thumb.jpg", FileFormatCodes::Jfif, Gradient(40, 24), 24, 24, 12},
        {"rgb.tif", FileFormatCodes::Tiff, Pattern(13, 7), 24, 24, 0},
        {"grey.tif", FileFormatCodes::Tiff, Grey(13, 7), 8, 8, 0},
        {"mono.tif", FileFormatCodes::Tiff, FewColours(13, 7, 2), 1, 1, 0},
        {"alpha.tif", FileFormatCodes::Tiff, WithAlpha(13, 7), 32, 32, -1},
        {"rgb.wmf", FileFormatCodes::Wmf, Pattern(13, 7), 24, 24, 0},
        {"grey.wmf", FileFormatCodes::Wmf, Grey(13, 7), 8, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir.Path() / c.name).string();
        ImageFileWriter::Save(RasterImage(c.source), path, c.code, c.bits, 0);
        // Reads the header before the picture is decoded, so that a wrong depth in the file can be
        // told from one that arises in Load.
        const ImageFileInfo info = ImageFileReader::ReadInfo(path);
        EXPECT_EQ(info.width, c.source.width());
        EXPECT_EQ(info.height, c.source.height());
        EXPECT_EQ(info.bitsPerPixel, c.headerBits);
        const RasterImage loaded = ImageFileReader::Load(path);
        EXPECT_EQ(loaded.GetBitsPerPixel(), c.headerBits);
        EXPECT_EQ(loaded.GetSourcePath(), path);
        // Has to stop the test: a comparison pixel by pixel makes sense for equal sizes alone.
        ASSERT_EQ(loaded.GetImage().size(), c.source.size());
        if (c.tolerance >= 0) {
            EXPECT_LE(MaxDifference(loaded.GetImage(), c.source), c.tolerance);
        }
        // Saved "as stored" (0 bits), the picture keeps the depth it was loaded with.
        const std::string again = (dir.Path() / (std::string("again-") + c.name)).string();
        // For mono.png the loaded picture reports 1 bit, so the second file must have 1 bit as
        // well, although the call does not ask for it.
        ImageFileWriter::Save(loaded, again, c.code, 0, 0);
        EXPECT_EQ(ImageFileReader::ReadInfo(again).bitsPerPixel, c.headerBits);
    }
}

namespace {

// A PNG that consists of a header claiming the given size and nothing else.
QByteArray PngHeader(quint32 w, quint32 h)
{
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    // The lengths are given explicitly because the literals contain zero bytes. The chunk length
    // 0x0d, 13, covers two sizes of four bytes and the five bytes that follow them.
    b.append(QByteArray("\0\0\0\x0dIHDR", 8));
    // The highest byte goes first: 100000 is 0x000186A0 and becomes 00 01 86 A0.
    for (quint32 v : {w, h})
        for (int i = 3; i >= 0; --i)
            b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    b.append(QByteArray("\x08\x02\0\0\0", 5));
    b.append(QByteArray(4, '\0')); // CRC, not checked by the header reader
    return b;
}

// The file is closed when the QFile goes out of scope, so the bytes are on disk for the next
// reader. A failed open ends this helper but not the calling test.
void WriteBytes(const std::string& path, const QByteArray& bytes)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray ReadBytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ImageFile, DecodeLimitRefusesAbsurdHeadersAndAdmitsCameraSizes)
{
    TempDir dir;
    const std::string huge = (dir.Path() / "huge.png").string();
    WriteBytes(huge, PngHeader(100000, 100000));
    // The file has no pixel data, so decoding it would fail in any case. Getting PictureTooLarge
    // instead of LoadFailed shows that the size is judged first.
    EXPECT_EQ(CodeOf([&] { ImageFileReader::ReadInfo(huge); }), QNImagingException::PictureTooLarge);
    EXPECT_EQ(CodeOf([&] { ImageFileReader::Load(huge); }), QNImagingException::PictureTooLarge);
    // A small target size does not help: the limit applies to the stored size.
    EXPECT_EQ(CodeOf([&] { ImageFileReader::LoadScaled(huge, QSize(100, 100)); }),
              QNImagingException::PictureTooLarge);
    const std::string wide = (dir.Path() / "wide.png").string();
    WriteBytes(wide, PngHeader(20000, 15000)); // 300 megapixels: beyond 1 GB
    EXPECT_EQ(CodeOf([&] { ImageFileReader::ReadInfo(wide); }), QNImagingException::PictureTooLarge);

    // 40 megapixels need 160 MB, more than Qt admits by default.
    const std::string big = (dir.Path() / "big.jpg").string();
    QImage large(8000, 5000, QImage::Format_RGB32);
    large.fill(qRgb(10, 200, 30));
    ImageFileWriter::Save(RasterImage(large), big, FileFormatCodes::Jpeg, 24, 232);
    const RasterImage loaded = ImageFileReader::Load(big);
    EXPECT_EQ(loaded.GetWidth(), 8000);
    EXPECT_EQ(loaded.GetHeight(), 5000);
    // Qt keeps this limit, in megabytes, for the whole process, so it is checked after a load has
    // had the chance to raise it.
    EXPECT_GE(QImageReader::allocationLimit(), ImagingLimits::AllocationLimitMegabytes);
}

TEST(ImageFile, UnreadableFilesAreLoadFailures)
{
    TempDir dir;
    const std::string missing = (dir.Path() / "missing.png").string();
    const std::string text = (dir.Path() / "text.jpg").string();
    WriteBytes(text, "just some words, not a picture");
    const std::string cut = (dir.Path() / "cut.png").string();
    {
        const std::string whole = (dir.Path() / "whole.png").string();
        ImageFileWriter::Save(RasterImage(Pattern(50, 50)), whole, FileFormatCodes::Png, 24, 0);
        // The first 60 bytes still contain the signature and the whole header chunk, 8 + 25 = 33
        // bytes. The size can therefore be read, and it is the decoding that has to fail.
        WriteBytes(cut, ReadBytes(whole).left(60));
    }
    const std::string emptyWmf = (dir.Path() / "empty.wmf").string();
    {
        QByteArray wmf = WmfContainer::Build(Pattern(3, 3));
        // Keep the headers and the end record only: a metafile without a bitmap.
        const QByteArray eof("\x03\0\0\0\0\0", 6);
        // The 22 bytes are the placeable header and the 18 bytes the metafile's own header. What
        // is left is well formed at its start and end but has nothing to draw.
        wmf = wmf.left(22 + 18) + eof;
        WriteBytes(emptyWmf, wmf);
    }
    for (const std::string& path : {missing, text, cut, emptyWmf}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(CodeOf([&] { ImageFileReader::Load(path); }), QNImagingException::LoadFailed);
    }
    EXPECT_EQ(CodeOf([&] { ImageFileReader::ReadInfo(missing); }), QNImagingException::LoadFailed);
}

TEST(ImageFile, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    TempDir dir;
    const std::string path = (dir.Path() / "kept.wmf").string();
    ImageFileWriter::Save(RasterImage(Pattern(5, 4)), path, FileFormatCodes::Wmf, 0, 0);
    // The file has to hold a good picture first, so that there is something for a failed save to
    // damage.
    const QByteArray before = ReadBytes(path);
    // A metafile holds at most 32767 pixels a side.
    EXPECT_EQ(CodeOf([&] {
                  // 33000 exceeds the limit by its width alone; the format code and the path are
                  // both good.
                  ImageFileWriter::Save(RasterImage(Pattern(33000, 1)), path, FileFormatCodes::Wmf,
                                        0, 0);
              }),
              QNImagingException::SaveFailed);
    // Compared byte by byte, since a new file of the same picture would not prove that the old one
    // was left alone.
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(CodeOf([&] {
                  ImageFileWriter::Save(RasterImage(Pattern(5, 4)), path, 77, 0, 0);
              }),
              QNImagingException::UnknownFormatCode);
    EXPECT_EQ(CodeOf([&] { ImageFileWriter::Save(RasterImage(), path, FileFormatCodes::Png, 0, 0); }),
              QNImagingException::EmptyPicture);
    // Three saves have failed by now. The directory must still hold just kept.wmf, so a temporary
    // file left behind by one of them would raise the count to 2.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
    // The directory "no" does not exist and Save does not create it. This comes after the count
    // because it aims at a different place.
    EXPECT_EQ(CodeOf([&] {
                  ImageFileWriter::Save(RasterImage(Pattern(5, 4)),
                                        (dir.Path() / "no" / "such.png").string(),
                                        FileFormatCodes::Png, 0, 0);
              }),
              QNImagingException::SaveFailed);
}

TEST(ImageFile, FormatComesFromTheContentNotTheName)
{
    TempDir dir;
    const std::string path = (dir.Path() / "really-a-png.jpg").string();
    // The format code decides what is written, even though the name ends in .jpg. The reader in
    // turn has to recognise PNG from the bytes.
    ImageFileWriter::Save(RasterImage(Pattern(6, 4)), path, FileFormatCodes::Png, 24, 0);
    EXPECT_EQ(ImageFileReader::ReadInfo(path).format, "png");
    EXPECT_TRUE(SamePixels(ImageFileReader::Load(path).GetImage(), Pattern(6, 4)));
}

TEST(ImageFile, MetafileLayout)
{
    const QByteArray wmf = WmfContainer::Build(Pattern(9, 5));
    ASSERT_GE(wmf.size(), 22 + 18);
    // Placeable key, bounds 0,0 - 9,5, checksum over the first ten words.
    EXPECT_EQ(wmf.left(4), QByteArray("\xD7\xCD\xC6\x9A", 4));
    // Reads a little-endian word at a byte offset. The casts to uchar matter: a byte such as 0xC6
    // could otherwise be negative and spoil the upper half of the result. The size check above
    // keeps the offsets used here in range.
    auto word = [&](int at) {
        return static_cast<quint16>(static_cast<uchar>(wmf[at]) | (static_cast<uchar>(wmf[at + 1]) << 8));
    };
    EXPECT_EQ(word(10), 9);
    EXPECT_EQ(word(12), 5);
    quint16 sum = 0;
    // The ten words take up bytes 0 to 19, and the checksum itself follows at byte 20. It is their
    // exclusive or, not a sum.
    for (int i = 0; i < 10; ++i)
        sum ^= word(2 * i);
    EXPECT_EQ(word(20), sum);
    EXPECT_EQ(word(22 + 2), 9);      // header of nine words
    EXPECT_EQ(word(22 + 4), 0x0300); // version 3
    // Without its placeable header, the same metafile still loads.
    const RasterImage plain = ImageFileReader::LoadBytes(wmf.mid(22));
    EXPECT_TRUE(SamePixels(plain.GetImage(), Pattern(9, 5)));
    EXPECT_EQ(ImageHeaderReader::ReadBytes(wmf).format, "wmf");
}

TEST(ImageFile, ExifOrientationIsAppliedOnLoadAndTheFileStaysAsItIs)
{
    TempDir dir;
    const std::string path = (dir.Path() / "turned.jpg").string();
    ImageFileWriter::Save(RasterImage(Gradient(60, 20)), path, FileFormatCodes::Jpeg, 24, 2);
    // The tag is added after saving, so the stored pixels stay 60 by 20 and just the instruction
    // to turn them is new.
    SetFileExif(path, {{"Exif.Image.Orientation", "6"}}); // stored turned left: show it right
    const QByteArray before = ReadBytes(path);
    const ImageFileInfo info = ImageFileReader::ReadInfo(path);
    EXPECT_EQ(info.orientation, 6);
    // The width field keeps the stored value, while DisplayWidth and DisplayHeight swap the sides
    // for a quarter turn. Layout code needs the latter pair.
    EXPECT_EQ(info.width, 60);
    EXPECT_EQ(info.DisplayWidth(), 20);
    EXPECT_EQ(info.DisplayHeight(), 60);
    const RasterImage loaded = ImageFileReader::Load(path);
    EXPECT_EQ(loaded.GetWidth(), 20);
    EXPECT_EQ(loaded.GetHeight(), 60);
    // Turned clockwise: the stored top-left corner (dark) is now at the top right.
    const QRgb topRight = loaded.GetImage().pixel(19, 0);
    EXPECT_LT(qRed(topRight), 30);
    EXPECT_LT(qGreen(topRight), 30);
    // The requested size refers to the upright picture: 20 by 60 halved is 10 by 30. Applied to
    // the stored 60 by 20, it would have its sides the wrong way round.
    const RasterImage scaled = ImageFileReader::LoadScaled(path, QSize(10, 30));
    EXPECT_EQ(scaled.GetImage().size(), QSize(10, 30));
    // Checked after the header read and both loads, so none of them may have written the turned
    // picture back.
    EXPECT_EQ(ReadBytes(path), before);

    // TIFF carries its orientation as a tag of its own directory.
    const std::string tiff = (dir.Path() / "turned.tif").string();
    ImageFileWriter::Save(RasterImage(Pattern(6, 3)), tiff, FileFormatCodes::Tiff, 24, 0);
    SetFileExif(tiff, {{"Exif.Image.Orientation", "8"}}); // shown turned left
    EXPECT_EQ(ImageFileReader::ReadInfo(tiff).orientation, 8);
    const RasterImage turnedLeft = ImageFileReader::Load(tiff);
    ASSERT_EQ(turnedLeft.GetImage().size(), QSize(3, 6));
    // A left turn moves the stored top-left corner to the bottom left, which is (0, 5) in a
    // picture of 3 by 6. TIFF keeps the pixels exactly, so the colours can be compared for
    // equality.
    EXPECT_EQ(turnedLeft.GetImage().pixel(0, 5), Pattern(6, 3).pixel(0, 0));
}

TEST(ImageFile, PicturesInMemory)
{
    const RasterImage source(Gradient(30, 20));
    const QByteArray jpeg = ImageFileWriter::SaveToBytes(source, FileFormatCodes::Jfif, 24, 32);
    // These two bytes open every JPEG stream, so the format is confirmed before the reader is
    // involved.
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8"));
    const RasterImage back = ImageFileReader::LoadBytes(jpeg);
    EXPECT_EQ(back.GetImage().size(), QSize(30, 20));
    EXPECT_EQ(back.GetBitsPerPixel(), 24);
    EXPECT_LE(MaxDifference(back.GetImage(), source.GetImage()), 16);
    // Bytes in memory that are no picture give the same code as an unreadable file, so callers can
    // handle both alike.
    EXPECT_EQ(CodeOf([] { ImageFileReader::LoadBytes(QByteArray("nothing")); }),
              QNImagingException::LoadFailed);
}
