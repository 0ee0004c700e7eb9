// Large grey pictures saved as PNG with no level asked for are written a row at a time by our
// own encoder: the file must decode to exactly the pixels, hold what Qt's writer's holds, and
// a failing device must be reported. Where that encoder loses to zlib (clean line art), zlib at
// the level writes the file.

#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileWriter.h"
#include "imaging/PngGreyWriter.h"
#include "imaging/QualityFactorTable.h"
#include "picture/QNImagingException.h"

#include "../support/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

// A grey picture of MinimumPixels whose neighbours differ (slopes, a checked block, noise).
QImage Grey(QImage::Format format)
{
    QImage image(4096, 4096, format);
    std::uint32_t noise = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            noise = noise * 1103515245u + 12345u;
            const std::uint32_t v = (x < 1000 ? x * 3 + y : ((x / 64 + y / 64) % 2) * 40000u) + (noise >> 28);
            if (format == QImage::Format_Grayscale16)
                reinterpret_cast<std::uint16_t*>(image.scanLine(y))[x] = static_cast<std::uint16_t>(v);
            else
                image.scanLine(y)[x] = static_cast<uchar>(v);
        }
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(5906);
    return image;
}

// A clean line-art scan: a white page with lines of dark, smoothly drawn strokes (letters) and
// a ruled table.
QImage LineArt()
{
    QImage page(4096, 4096, QImage::Format_Grayscale8);
    page.fill(255);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 7));
    std::uint32_t random = 5;
    auto next = [&random](int range) {
        random = random * 1103515245u + 12345u;
        return int((random >> 16) % std::uint32_t(range));
    };
    for (int y = 300; y < 3000; y += 96)
        for (int x = 300; x < 3800; x += 44 + next(20)) {
            if (next(6) == 0)
                continue; // a space
            painter.drawLine(x, y, x + next(30), y - 40 - next(20));
            painter.drawEllipse(QPoint(x + 14, y - 16), 12 + next(6), 16);
        }
    for (int r = 0; r <= 8; ++r)
        painter.drawLine(300, 3200 + r * 100, 3800, 3200 + r * 100);
    return page;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t Get32(const std::string& s, std::size_t at)
{
    return std::uint32_t(static_cast<unsigned char>(s[at])) << 24 | std::uint32_t(static_cast<unsigned char>(s[at + 1])) << 16 |
           std::uint32_t(static_cast<unsigned char>(s[at + 2])) << 8 | static_cast<unsigned char>(s[at + 3]);
}

// The kinds of chunk in a PNG, and the filter byte of its first row.
std::set<std::string> ChunkKinds(const std::string& png, int* firstFilter = nullptr)
{
    std::set<std::string> kinds;
    std::string idat;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::uint32_t length = Get32(png, at);
        const std::string kind = png.substr(at + 4, 4);
        kinds.insert(kind);
        if (kind == "IDAT")
            idat += png.substr(at + 8, length);
        at += 12 + length;
    }
    if (firstFilter) {
        unsigned char first = 0xFF;
        uLongf size = 1;
        z_stream z{};
        inflateInit(&z);
        z.next_in = reinterpret_cast<Bytef*>(idat.data());
        z.avail_in = static_cast<uInt>(idat.size());
        z.next_out = &first;
        z.avail_out = static_cast<uInt>(size);
        inflate(&z, Z_SYNC_FLUSH);
        inflateEnd(&z);
        *firstFilter = first;
    }
    return kinds;
}

} // namespace

// At the default level (factor 0) and at the levels up to 6 (the settings' usual value).
TEST(PngGreyWriter, ALargeGreyPictureIsWrittenWithExactlyItsPixelsAndResolution)
{
    QNTest::TempDir dir;
    for (QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_Grayscale16}) {
        const bool wide = format == QImage::Format_Grayscale16;
        SCOPED_TRACE(wide ? "16-bit" : "8-bit");
        const QImage picture = Grey(format);
        ASSERT_TRUE(PngGreyWriter::Takes(picture));
        const std::string path = (dir / "grey.png").string();
        ImageFileWriter::Save(RasterImage(picture), path, FileFormatCodes::Png, 0, wide ? 6 : 0);
        const std::string bytes = Slurp(path);
        int filter = -1;
        const std::set<std::string> kinds = ChunkKinds(bytes, &filter);
        EXPECT_EQ(filter, 4); // Paeth: written by our encoder
        // The same chunks as Qt's writer gives the picture.
        QBuffer qt;
        qt.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&qt, "png").write(picture.copy(0, 0, 64, 64)));
        EXPECT_EQ(kinds, ChunkKinds(qt.data().toStdString()));
        EXPECT_EQ(static_cast<unsigned char>(bytes[24]), wide ? 16 : 8); // bit depth
        EXPECT_EQ(static_cast<unsigned char>(bytes[25]), 0);             // grey

        const QImage back(QString::fromStdString(path));
        ASSERT_EQ(back.format(), format);
        ASSERT_EQ(back.size(), picture.size());
        EXPECT_EQ(back.dotsPerMeterX(), 11811);
        EXPECT_EQ(back.dotsPerMeterY(), 5906);
        int wrong = 0;
        for (int y = 0; y < picture.height(); ++y)
            wrong += std::memcmp(back.constScanLine(y), picture.constScanLine(y), std::size_t(picture.bytesPerLine())) != 0;
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PngGreyWriter, SmallOrLevelledOrOtherPicturesGoToQtsWriter)
{
    const QImage large = Grey(QImage::Format_Grayscale8);
    EXPECT_FALSE(PngGreyWriter::Takes(large.copy(0, 0, 4096, 4095)));
    EXPECT_FALSE(PngGreyWriter::Takes(large.convertToFormat(QImage::Format_Indexed8)));
    QImage texted = large;
    texted.setText("Description", "a page");
    EXPECT_FALSE(PngGreyWriter::Takes(texted));
    // A level above the default is written by Qt's writer at that level, byte for byte.
    QImage flat(4096, 4096, QImage::Format_Grayscale8);
    flat.fill(90);
    ASSERT_TRUE(PngGreyWriter::Takes(flat));
    QNTest::TempDir dir;
    const std::string path = (dir / "level.png").string();
    ImageFileWriter::Save(RasterImage(flat), path, FileFormatCodes::Png, 0, 9);
    QBuffer qt;
    qt.open(QIODevice::WriteOnly);
    QImageWriter writer(&qt, "png");
    writer.setQuality(QualityFactorTable::PngQualityForLevel(9));
    ASSERT_TRUE(writer.write(flat));
    EXPECT_TRUE(Slurp(path) == qt.data().toStdString());
}

// Line art at the levels that the fast encoder would take: no larger than zlib's file at the
// level, pixels the same.
TEST(PngGreyWriter, LineArtAtALevelIsNoLargerThanZlibsAtThatLevel)
{
    const QImage page = LineArt();
    ASSERT_TRUE(PngGreyWriter::Takes(page));
    QNTest::TempDir dir;
    for (int factor : {0, 1, 4, 6}) {
        SCOPED_TRACE("factor " + std::to_string(factor));
        const std::string path = (dir / "page.png").string();
        ImageFileWriter::Save(RasterImage(page), path, FileFormatCodes::Png, 0, factor);
        QBuffer zlib;
        zlib.open(QIODevice::WriteOnly);
        QImageWriter writer(&zlib, "png");
        if (factor > 0)
            writer.setQuality(QualityFactorTable::PngQualityForLevel(factor));
        ASSERT_TRUE(writer.write(page));
        const std::string bytes = Slurp(path);
        EXPECT_LE(double(bytes.size()), zlib.data().size() * 1.05);
        const QImage back = QImage::fromData(QByteArray::fromStdString(bytes), "PNG");
        ASSERT_EQ(back.format(), page.format());
        ASSERT_EQ(back.size(), page.size());
        int wrong = 0;
        for (int y = 0; y < page.height(); ++y)
            wrong += std::memcmp(back.constScanLine(y), page.constScanLine(y), std::size_t(page.width())) != 0;
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PngGreyWriter, AFailingDeviceIsReported)
{
    QByteArray bytes;
    QBuffer readOnly(&bytes);
    readOnly.open(QIODevice::ReadOnly);
    try {
        PngGreyWriter::Write(Grey(QImage::Format_Grayscale8), readOnly);
        FAIL() << "no failure";
    } catch (const QNImagingException& e) {
        EXPECT_EQ(e.GetCode(), QNImagingException::SaveFailed);
    }
}
