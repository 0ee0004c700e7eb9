// A PNG inside a metafile passes the checks and the charge of a PNG file, and a 16-bit colour
// PNG with a transparent colour decodes with its own colours, wherever it lies.

#include "../support/TestSupport.h"
#include "ImagingTestSupport.h"
#include "MetafileWriter.h"

#include "imaging/ImageFileReader.h"
#include "imaging/ImageHeaderReader.h"
#include "picture/QNImagingException.h"

#include <QImage>

#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace QNImagingTest;

namespace {

std::string Big32(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A chunk as the file holds it; claimed, when set, is the length its field gives.
std::string PngChunk(const std::string& type, const std::string& data, std::uint32_t claimed = 0)
{
    const std::string body = type + data;
    const auto crc = ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return Big32(claimed ? claimed : static_cast<std::uint32_t>(data.size())) + body + Big32(static_cast<std::uint32_t>(crc));
}

std::string Compressed(const std::string& bytes)
{
    uLongf packed = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(packed, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &packed, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), 9);
    out.resize(packed);
    return out;
}

// A PNG of 16-bit colour samples (one 48-bit value a pixel), with a tRNS key when given, and
// the chunks given before its pixels.
std::string Png48(int width, int height, const std::function<std::uint64_t(int, int)>& pixel, const std::uint64_t* key,
                  const std::string& before = std::string())
{
    std::string ihdr = Big32(static_cast<std::uint32_t>(width)) + Big32(static_cast<std::uint32_t>(height));
    ihdr += std::string("\x10\x02\x00\x00\x00", 5);
    auto sample = [](std::uint64_t v, int shift) {
        return std::string{static_cast<char>((v >> (shift + 8)) & 0xFF), static_cast<char>((v >> shift) & 0xFF)};
    };
    std::string rows;
    for (int y = 0; y < height; ++y) {
        rows += '\0';
        for (int x = 0; x < width; ++x) {
            const std::uint64_t v = pixel(x, y);
            rows += sample(v, 32) + sample(v, 16) + sample(v, 0);
        }
    }
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr);
    if (key)
        png += PngChunk("tRNS", sample(*key, 32) + sample(*key, 16) + sample(*key, 0));
    return png + before + PngChunk("IDAT", Compressed(rows)) + PngChunk("IEND", "");
}

std::uint64_t Rgb48(std::uint16_t r, std::uint16_t g, std::uint16_t b)
{
    return (std::uint64_t(r) << 32) | (std::uint64_t(g) << 16) | b;
}

} // namespace

// The PNG bitmap of a metafile is refused where the same PNG as a file is (its text chunks
// inflated past the limit, a chunk that runs past its end) and charged its text where the file
// is (a 250 KB metafile whose PNG's text went unchecked took 1,259 MB).
TEST(EmbeddedPng, AMetafilesPngBitmapIsCheckedAndChargedAsAPngFile)
{
    const std::string fourMegabytes = PngChunk("zTXt", std::string("Comment\0\0", 9) + Compressed(std::string(4 << 20, ' ')));
    auto texts = [&](int count) {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += fourMegabytes;
        return s;
    };
    const auto grey = [](int x, int y) { return Rgb48(std::uint16_t(x * 2000), std::uint16_t(y * 2000), 0x8000); };
    struct Case {
        const char* name;
        std::string png;
        int refused;
        const char* reason;
    };
    const Case cases[] = {
        {"no text", Png48(20, 15, grey, nullptr), 0, ""},
        {"text inflating to 28 MB, just under the limit", Png48(20, 15, grey, nullptr, texts(7)), 0, ""},
        {"text inflating to 36 MB, just past it", Png48(20, 15, grey, nullptr, texts(9)), QNImagingException::PictureTooLarge,
         "text chunks inflate"},
        {"an iTXt chunk that claims 1.5 GB", Png48(20, 15, grey, nullptr, PngChunk("iTXt", "Comment", 1500u << 20)),
         QNImagingException::LoadFailed, "cut short"},
    };
    QNTest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "text.png").string();
        QNTest::WriteFile(path, c.png);
        const QByteArray wmf = MetafileWriter::WithEmbedded(c.png, 20, 15, false);
        const auto started = std::chrono::steady_clock::now();
        const auto file = FailureOf([&] { ImageFileReader::ReadInfo(path); });
        const auto embedded = FailureOf([&] { ImageHeaderReader::ReadBytes(wmf); });
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_EQ(file.first, c.refused) << file.second;
        EXPECT_EQ(embedded.first, c.refused) << embedded.second;
        EXPECT_NE(file.second.find(c.reason), std::string::npos) << file.second;
        EXPECT_NE(embedded.second.find(c.reason), std::string::npos) << embedded.second;
        if (c.refused) {
            EXPECT_EQ(FailureOf([&] { ImageFileReader::LoadBytes(wmf); }).first, c.refused);
            continue;
        }
        // Charged at least what the file is: the text Qt's reader keeps beside the pixels.
        const std::int64_t asFile = ImageFileReader::DecodeBytes(ImageFileReader::ReadInfo(path), QSize());
        EXPECT_GE(ImageFileReader::DecodeBytes(ImageHeaderReader::ReadBytes(wmf), QSize()), asFile);
        EXPECT_EQ(ImageFileReader::LoadBytes(wmf).GetImage().size(), QSize(20, 15));
    }
}

// Qt's reader shifts the channels of a 16-bit colour PNG with a transparent colour (tRNS); the
// picture comes out with its own samples, the key's pixels transparent, from a file, from
// memory, scaled for a thumbnail and inside a metafile. The expectation is built here, pixel
// for pixel.
TEST(EmbeddedPng, ASixteenBitColourPngWithATransparentColourKeepsItsColours)
{
    const std::uint64_t key = Rgb48(0xFFFF, 0x0000, 0x0000);
    const int width = 64;
    const int height = 48;
    // The left half of distinct samples, the right half the key.
    const auto pixel = [&](int x, int y) {
        return x >= width / 2 ? key : Rgb48(std::uint16_t(0x1234 + 700 * x), std::uint16_t(0x5678 + 900 * y), std::uint16_t(0x9ABC + 37 * (x + y)));
    };
    const std::string png = Png48(width, height, pixel, &key);
    QImage expected(width, height, QImage::Format_RGBA64);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint64_t v = pixel(x, y);
            expected.setPixelColor(x, y, QColor::fromRgba64(QRgba64::fromRgba64(std::uint16_t(v >> 32), std::uint16_t(v >> 16),
                                                                                  std::uint16_t(v), v == key ? 0 : 0xFFFF)));
        }
    QNTest::TempDir dir;
    const std::string path = (dir / "key.png").string();
    QNTest::WriteFile(path, png);

    struct Case {
        const char* name;
        std::function<QImage()> load;
    };
    const Case exact[] = {
        {"a file", [&] { return ImageFileReader::Load(path).GetImage(); }},
        {"bytes in memory", [&] { return ImageFileReader::LoadBytes(QByteArray::fromStdString(png)).GetImage(); }},
    };
    for (const Case& c : exact) {
        SCOPED_TRACE(c.name);
        const QImage image = c.load().convertToFormat(QImage::Format_RGBA64);
        ASSERT_EQ(image.size(), expected.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgba64 got = image.pixelColor(x, y).rgba64();
                const QRgba64 want = expected.pixelColor(x, y).rgba64();
                ASSERT_EQ(got.alpha(), want.alpha()) << x << "," << y;
                if (want.alpha() != 0) {
                    ASSERT_TRUE(got.red() == want.red() && got.green() == want.green() && got.blue() == want.blue())
                        << x << "," << y << ": " << std::hex << got.red() << " " << got.green() << " " << got.blue();
                }
            }
    }
    // Reduced: the colours within a step of 8 bits, the key's half transparent.
    const Case reduced[] = {
        {"a thumbnail", [&] { return ImageFileReader::LoadScaled(path, QSize(32, 24)).GetImage(); }},
        {"a metafile's bitmap", [&] { return ImageFileReader::LoadBytes(MetafileWriter::WithEmbedded(png, width, height, false)).GetImage(); }},
    };
    const QImage want = expected.convertToFormat(QImage::Format_ARGB32);
    for (const Case& c : reduced) {
        SCOPED_TRACE(c.name);
        const QImage image = c.load().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull());
        const int sx = width / image.width();
        const int sy = height / image.height();
        for (const QPoint p : {QPoint(2, 2), QPoint(10, 20), QPoint(5, 40)}) {
            const QRgb got = image.pixel(p.x() / sx, p.y() / sy);
            const QRgb w = want.pixel(p);
            EXPECT_NEAR(qRed(got), qRed(w), 3 * sx) << p.x() << "," << p.y();
            EXPECT_NEAR(qGreen(got), qGreen(w), 4 * sy) << p.x() << "," << p.y();
            EXPECT_NEAR(qBlue(got), qBlue(w), 3) << p.x() << "," << p.y();
        }
        // A metafile is drawn onto white; a thumbnail keeps the transparency.
        const QRgb right = image.pixel(image.width() - 2, image.height() / 2);
        EXPECT_TRUE(qAlpha(right) == 0 || (qRed(right) > 240 && qGreen(right) < 16)) << std::hex << right;
    }
}
