// Metafiles that would cost minutes or gigabytes are refused by the reading pass, before
// anything is drawn, with a reason; drawings of ordinary cost are still drawn.

#include "CostlyMetafiles.h"
#include "ImagingTestSupport.h"
#include "MetafileWriter.h"

#include "imaging/ImageHeaderReader.h"
#include "picture/QNImagingException.h"
#include "metafile/WmfContainer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace QNImagingTest;

namespace {

const char* const kTooLong = "would take too long to draw";
const char* const kTooMuchMemory = "more memory than the decoding limit admits";
const char* const kTooLarge = "bitmap is too large to load";

// The fuzzer's find: a zig-zag polygon of 20 points in a window of 200 x 200 units, drawn
// into placeable bounds of 200 x 9416 pixels (5 s to fill).
QByteArray TallZigZag()
{
    MetafileWriter w;
    w.SetPlaceable(0, 0, 200, 9416, 96);
    w.WindowOrg(0, 0);
    w.WindowExt(200, 200);
    w.Brush(0, qRgb(0, 0, 200));
    std::vector<QPoint> points;
    for (int i = 0; i < 20; ++i)
        points.emplace_back(i * 10, i % 2 ? 200 : 0);
    w.Polygon(points);
    return w.Bytes();
}

// The fuzzer's find: four texts of glyphs thousands of pixels tall, filled as outlines on a
// picture of 200 x 8392 pixels (2 s to draw).
QByteArray LargeTextOnATallPicture()
{
    return QByteArray::fromHex(
        "d7cdc69a000000000000c800c82060000000000071570100090000039700000001000f00"
        "00000000050000000b0200000000050000000c02c800c8000f000000fb022e02ffff0000"
        "00009001000000000021050053616e730000040000002d0100000b000000210509005769"
        "646520747a7a7a7a7a7a7a000b00000021050900576964652074657874001c0004000b00"
        "000021050900576964650000000000000000000000cdc69a000000000000c80078c15701"
        "0003010700050000003138303329ffff0affffffffffffffffffffffff21");
}

} // namespace

// The files of the outside review, on a picture of 16 megapixels, and the 306-byte file of
// pattern brushes that took 3.1 GB.
TEST(MetafileCost, CostlyDrawingsAreRefusedBeforeTheyAreDrawn)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"1,000 ellipses", CostlyMetafiles::Ellipses(4000, 1000), kTooLong},
        {"a zig-zag polygon of 3,500 points", CostlyMetafiles::ZigZag(4000, 3500), kTooLong},
        {"a zig-zag polygon of 100 points on a small picture", CostlyMetafiles::ZigZag(1000, 100),
         kTooLong},
        {"a zig-zag polygon of 20 points on a tall picture", TallZigZag(), kTooLong},
        {"a polygon of 80 points whose edges run far off a small picture",
         CostlyMetafiles::OffPicture(100, 80, 31000), kTooLong},
        {"20 polygons of 20 points whose edges run far off the picture",
         CostlyMetafiles::OffPicture(1000, 20, 31000, 20), kTooLong},
        {"20 RLE bitmaps of 16000 x 16000", CostlyMetafiles::RleBitmaps(4000, 20, 16000),
         kTooLarge},
        {"20 RLE bitmaps of 4000 x 4000", CostlyMetafiles::RleBitmaps(4000, 20, 4000), kTooLong},
        {"20,000 texts", CostlyMetafiles::Texts(4000, 20000), kTooLong},
        {"a polyline of 1,000 points with a pen as wide as the picture",
         CostlyMetafiles::WidePen(4000, 1000), kTooLong},
        {"three pattern brushes of 16000 x 16000", CostlyMetafiles::PatternBrushes(4000, 3, 16000),
         kTooLarge},
        {"two pattern brushes of 4000 x 4000 beside a picture of 16 megapixels",
         CostlyMetafiles::PatternBrushes(4000, 2, 4000), kTooMuchMemory},
        // One record each, drawn for 2 to 30 s: their radii cross the picture on their way
        // to an arc millions of pixels outside it.
        {"a pie far larger than the picture", CostlyMetafiles::HugeCurve(1000, 10, 0x081A, 32000),
         kTooLong},
        {"a pie far larger than a small picture",
         CostlyMetafiles::HugeCurve(100, 1, 0x081A, 32000), kTooLong},
        {"a chord far larger than the picture",
         CostlyMetafiles::HugeCurve(1000, 10, 0x0830, 32000, 50), kTooLong},
        {"an ellipse far larger than the picture",
         CostlyMetafiles::HugeCurve(1000, 10, 0x0418, 32000), kTooLong},
        {"an arc far larger than the picture", CostlyMetafiles::HugeCurve(1000, 10, 0x0817, 8000),
         kTooLong},
        {"texts of huge glyphs on a tall picture", LargeTextOnATallPicture(), kTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& read : std::vector<std::function<void()>>{
                 [&] { ImageHeaderReader::ReadBytes(c.bytes); },
                 [&] { WmfContainer::Render(c.bytes, QSize(64, 64)); }}) {
            const auto failure = FailureOf(read);
            EXPECT_EQ(failure.first, QNImagingException::PictureTooLarge);
            EXPECT_NE(failure.second.find(c.reason), std::string::npos) << failure.second;
        }
    }
    EXPECT_LT(CostlyMetafiles::PatternBrushes(4000, 3, 16000).size(), 400);
}

// Drawings of the same kinds at an ordinary cost are drawn as before.
TEST(MetafileCost, OrdinaryDrawingsAreDrawn)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QSize size;
    };
    const Case cases[] = {
        {"20 ellipses on 4 megapixels", CostlyMetafiles::Ellipses(2000, 20), QSize(2000, 2000)},
        {"a zig-zag polygon of 10 points", CostlyMetafiles::ZigZag(500, 10), QSize(500, 500)},
        {"two RLE bitmaps", CostlyMetafiles::RleBitmaps(1000, 2, 1000), QSize(1000, 1000)},
        {"100 texts", CostlyMetafiles::Texts(400, 100), QSize(400, 400)},
        {"a wide-pen polyline of 10 points", CostlyMetafiles::WidePen(500, 10), QSize(500, 500)},
        {"a pattern brush of 1000 x 1000", CostlyMetafiles::PatternBrushes(1000, 1, 1000),
         QSize(1000, 1000)},
        {"clip art: 2,000 outlined polygons of 20 points", CostlyMetafiles::ClipArt(2000, 2000),
         QSize(2000, 2000)},
        {"a pie running off the picture",
         CostlyMetafiles::HugeCurve(1000, 1000, 0x081A, 8000, 50), QSize(1000, 1000)},
        {"a chord running off the picture", CostlyMetafiles::HugeCurve(1000, 1000, 0x0830, 8000),
         QSize(1000, 1000)},
        {"an ellipse running off the picture", CostlyMetafiles::HugeCurve(1000, 1000, 0x0418, 8000),
         QSize(1000, 1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image;
        const auto failure = FailureOf([&] { image = WmfContainer::Render(c.bytes); });
        EXPECT_EQ(failure.first, 0) << failure.second;
        EXPECT_EQ(image.size(), c.size);
    }
}

// A large picture is counted with the bitmaps it decodes.
TEST(MetafileCost, ThePictureAndItsBitmapsCountTogether)
{
    MetafileWriter w = CostlyMetafiles::Frame(6000); // 36 megapixels
    QByteArray p;
    for (int v : {0x0020, 0x00CC, 0, 3000, 3000, 0, 0, 6000, 6000, 0, 0})
        MetafileWriter::Put16(p, static_cast<std::uint16_t>(v));
    p.append(CostlyMetafiles::RleDib(3000)); // 9 megapixels, decoded and converted
    w.AddBytes(0x0F43, p);
    w.Rectangle(0, 0, 10, 10);
    const auto failure = FailureOf([&] { WmfContainer::ReadInfo(w.Bytes()); });
    EXPECT_EQ(failure.first, QNImagingException::PictureTooLarge);
    EXPECT_NE(failure.second.find(kTooMuchMemory), std::string::npos) << failure.second;
    // The picture alone fits.
    EXPECT_EQ(FailureOf([] { WmfContainer::ReadInfo(CostlyMetafiles::Ellipses(6000, 1)); }).first,
              0);
}

