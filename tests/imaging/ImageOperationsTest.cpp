/*
 * Checks the geometry and tone operations on pictures built in memory, so that the expected pixels
 * can be worked out by hand. A test wraps a QImage in a RasterImage, some with a depth for saving,
 * hands it to an operation that changes it in place, and compares the result with the source.
 * Failures are told apart by the code of the QNImagingException, which CodeOf turns into a number.
 * After a refused trim or a cancelled run the picture must still equal its source.
 */
#include "ImagingTestSupport.h"

#include "model/values/Rectangle.h"
#include "imaging/ImageOperations.h"
#include "picture/QNImagingException.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QNImagingTest;

namespace {

// Gives 0 when f throws nothing. Exceptions of other types pass through and fail the calling test.
int CodeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const QNImagingException& e) {
        return e.GetCode();
    }
    return 0;
}

// pixel() looks palette entries up, so an indexed picture is compared by colour and not by index.
QRgb At(const RasterImage& image, int x, int y) { return image.GetImage().pixel(x, y); }

} // namespace

TEST(ImageOperations, FlipReverseAndQuarterTurnsArePixelExact)
{
    // The sides differ, so swapped width and height show up, and both are odd, so there is a
    // middle row and column that a mirror must leave in place.
    const QImage source = Pattern(7, 5);
    RasterImage flipped(source, 24);
    ImageOperations::Flip(flipped);
    RasterImage reversed(source, 24);
    ImageOperations::Reverse(reversed);
    RasterImage right(source, 24);
    // Angles are in hundredths of a degree and positive ones turn clockwise: 9000 is a quarter
    // turn to the right.
    ImageOperations::Rotate(right, 9000, ImageOperations::RotateGrowCanvas, Qt::black);
    RasterImage left(source, 24);
    ImageOperations::Rotate(left, -9000, ImageOperations::RotateGrowCanvas, Qt::black);
    RasterImage half(source, 24);
    // Resampling is asked for on purpose: a half turn must still move whole pixels and blend
    // nothing.
    ImageOperations::Rotate(half, 18000, ImageOperations::RotateGrowCanvas | ImageOperations::RotateResample,
                            Qt::black);
    // The sizes are asserted first because the loop below reads pixels at positions that exist
    // only in pictures of these sizes.
    ASSERT_EQ(right.GetImage().size(), QSize(5, 7));
    ASSERT_EQ(left.GetImage().size(), QSize(5, 7));
    ASSERT_EQ(half.GetImage().size(), QSize(7, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const QRgb p = source.pixel(x, y);
            EXPECT_EQ(At(flipped, x, 4 - y), p);
            EXPECT_EQ(At(reversed, 6 - x, y), p);
            EXPECT_EQ(At(right, 4 - y, x), p); // clockwise: the left column becomes the top row
            EXPECT_EQ(At(left, y, 6 - x), p);
            EXPECT_EQ(At(half, 6 - x, 4 - y), p);
        }
    EXPECT_EQ(right.GetBitsPerPixel(), 24);
    // Four quarter turns give the picture back.
    RasterImage round(source);
    for (int i = 0; i < 4; ++i)
        ImageOperations::Rotate(round, 9000, ImageOperations::RotateGrowCanvas, Qt::black);
    EXPECT_TRUE(SamePixels(round.GetImage(), source));
}

TEST(ImageOperations, TurnsWithinTheCanvasAndByFreeAngles)
{
    // A quarter turn without growing keeps the size: the middle survives, the sides are filled.
    RasterImage inside(Pattern(8, 4));
    ImageOperations::Rotate(inside, 9000, 0, Qt::red);
    ASSERT_EQ(inside.GetImage().size(), QSize(8, 4));
    EXPECT_EQ(At(inside, 0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(At(inside, 7, 3), qRgb(255, 0, 0));
    // The turned picture is 4 x 8 and sits centred on the 8 x 4 canvas, covering columns 2 to 5
    // and showing its own rows 2 to 5. Canvas pixel (2, 0) is thus its column 0, row 2, which a
    // clockwise turn takes from source x 2, y 3.
    EXPECT_EQ(At(inside, 2, 0), Pattern(8, 4).pixel(2, 3)); // turned column 2 of the middle
    // Free angles: the canvas grows to hold the corners, new corners take the fill colour.
    EXPECT_EQ(ImageOperations::RotatedSize(100, 50, 4500), QSize(107, 107));
    // The direction does not matter for the size: 100 x cos 45 + 50 x sin 45 = 106.07 either way,
    // and 107 is the next whole pixel.
    EXPECT_EQ(ImageOperations::RotatedSize(100, 50, -4500), QSize(107, 107));
    // Three quarter turns swap the sides exactly; a rounding error in the sine or cosine must not
    // add a pixel.
    EXPECT_EQ(ImageOperations::RotatedSize(100, 50, 27000), QSize(50, 100));
    QImage grey(100, 50, QImage::Format_RGB32);
    grey.fill(qRgb(90, 90, 90));
    RasterImage free(grey, 24);
    ImageOperations::Rotate(free, 3000, ImageOperations::RotateGrowCanvas | ImageOperations::RotateResample,
                            Qt::white);
    EXPECT_EQ(free.GetImage().size(), ImageOperations::RotatedSize(100, 50, 3000));
    EXPECT_EQ(At(free, 0, 0), qRgb(255, 255, 255));
    // The centre lies far from the fill colour, so resampling blends equal greys only and must
    // return 90 unchanged.
    const QRgb centre = At(free, free.GetWidth() / 2, free.GetHeight() / 2);
    EXPECT_EQ(qRed(centre), 90);
    EXPECT_EQ(free.GetBitsPerPixel(), 24);
    RasterImage same(grey);
    ImageOperations::Rotate(same, 1234, 0, Qt::white);
    EXPECT_EQ(same.GetImage().size(), QSize(100, 50));
}

TEST(ImageOperations, TrimIsClampedToThePicture)
{
    const QImage source = Pattern(10, 8);
    RasterImage inner(source);
    ImageOperations::Trim(inner, 2, 3, 4, 2);
    EXPECT_TRUE(SamePixels(inner.GetImage(), source.copy(2, 3, 4, 2)));
    RasterImage over(source);
    // Nine rows from -5 are rows -5 to 3, of which four lie in the picture; the width of 100 is
    // cut to the four columns right of x 6.
    ImageOperations::Trim(over, 6, -5, 100, 9); // leaves x 6..9, y 0..3
    EXPECT_TRUE(SamePixels(over.GetImage(), source.copy(6, 0, 4, 4)));
    RasterImage corners(source);
    // The sorted corners are (1, 2) and (5, 6). The size is their difference, 4 x 4, so column 5
    // and row 6 are not part of the result.
    ImageOperations::Trim(corners, Rectangle(5, 6, 1, 2)); // corners in any order
    EXPECT_TRUE(SamePixels(corners.GetImage(), source.copy(1, 2, 4, 4)));
    RasterImage outside(source);
    // An area that misses the picture is refused like one of zero width, instead of leaving an
    // empty picture behind.
    EXPECT_EQ(CodeOf([&] { ImageOperations::Trim(outside, 20, 20, 5, 5); }),
              QNImagingException::InvalidArgument);
    EXPECT_EQ(CodeOf([&] { ImageOperations::Trim(outside, 1, 1, 0, 5); }),
              QNImagingException::InvalidArgument);
    EXPECT_TRUE(SamePixels(outside.GetImage(), source));
}

TEST(ImageOperations, ResizeSmoothAndFast)
{
    RasterImage smooth(Pattern(40, 30), 8);
    // The width is halved and the height divided by three: the size is taken as given and the
    // proportions are not kept.
    ImageOperations::Resize(smooth, 20, 10, ImageOperations::ResizeResample);
    EXPECT_EQ(smooth.GetImage().size(), QSize(20, 10));
    EXPECT_EQ(smooth.GetBitsPerPixel(), 8); // the depth for saving stays
    RasterImage fast(Pattern(4, 4));
    ImageOperations::Resize(fast, 8, 8, ImageOperations::ResizeFast);
    EXPECT_EQ(At(fast, 0, 0), At(fast, 1, 1)); // nearest pixel: 2 x 2 blocks
    EXPECT_EQ(At(fast, 7, 7), Pattern(4, 4).pixel(3, 3));
    EXPECT_EQ(CodeOf([&] { ImageOperations::Resize(fast, 0, 5); }), QNImagingException::InvalidArgument);
    // Both sides are valid numbers, but together they make 10,000,000,000 pixels, hence a code of
    // its own.
    EXPECT_EQ(CodeOf([&] { ImageOperations::Resize(fast, 100000, 100000); }),
              QNImagingException::PictureTooLarge);
    RasterImage empty;
    EXPECT_EQ(CodeOf([&] { ImageOperations::Flip(empty); }), QNImagingException::EmptyPicture);
}

TEST(ImageOperations, GammaHundredChangesNothingAndTheCurveIsMonotone)
{
    // One pixel of each grey level, in 8 and 16 bits and in colour.
    QImage levels(256, 1, QImage::Format_Grayscale8);
    for (int v = 0; v < 256; ++v)
        levels.scanLine(0)[v] = static_cast<uchar>(v);
    const QImage colour = Pattern(16, 16);
    for (const QImage& source : {levels, colour, levels.convertToFormat(QImage::Format_Indexed8)}) {
        RasterImage same(source);
        ImageOperations::GammaCorrect(same, 100);
        EXPECT_TRUE(SamePixels(same.GetImage(), source));
    }
    // 1 and 200 are the ends of the accepted range. 99 and 101 are the smallest steps from neutral
    // and must still move the middle: with the exponent 100 / gamma, 128 becomes 127.1 at 99 and
    // 128.9 at 101.
    for (int gamma : {1, 50, 99, 101, 150, 200}) {
        SCOPED_TRACE(gamma);
        RasterImage g(levels);
        ImageOperations::GammaCorrect(g, gamma);
        const uchar* row = g.GetImage().constScanLine(0);
        EXPECT_EQ(row[0], 0);
        EXPECT_EQ(row[255], 255);
        // Equal neighbours are allowed, because rounding merges levels; at gamma 1 the lower half
        // of the range falls to 0.
        for (int v = 1; v < 256; ++v)
            EXPECT_LE(row[v - 1], row[v]);
        if (gamma > 100) {
            EXPECT_GT(row[128], 128); // brightens
        } else {
            EXPECT_LT(row[128], 128); // darkens
        }
    }
    RasterImage g(levels);
    ImageOperations::GammaCorrect(g, 200);
    EXPECT_EQ(g.GetImage().constScanLine(0)[64], 128); // (64/255)^0.5 x 255 = 127.7
    // Sixteen-bit grey must be computed at its own depth: going through 8 bits would turn 16384
    // into 64, then 128, and back into 32896 instead of 32768.
    QImage deep(3, 1, QImage::Format_Grayscale16);
    reinterpret_cast<quint16*>(deep.scanLine(0))[0] = 0;
    reinterpret_cast<quint16*>(deep.scanLine(0))[1] = 16384;
    reinterpret_cast<quint16*>(deep.scanLine(0))[2] = 65535;
    RasterImage d(deep);
    ImageOperations::GammaCorrect(d, 200);
    EXPECT_EQ(d.GetImage().format(), QImage::Format_Grayscale16);
    EXPECT_EQ(reinterpret_cast<const quint16*>(d.GetImage().constScanLine(0))[1], 32768); // sqrt(16384 x 65535)
    for (int bad : {0, 201, -5})
        EXPECT_EQ(CodeOf([&] { ImageOperations::GammaCorrect(g, bad); }),
                  QNImagingException::InvalidArgument);
}

TEST(ImageOperations, StretchMapsTheEndPointsToTheFullRange)
{
    // The lowest value, 50, and the highest, 150, are both red. One range shared by the channels
    // keeps their relation, where a range per channel would shift the colours.
    QImage narrow(3, 1, QImage::Format_RGB32);
    narrow.setPixel(0, 0, qRgb(50, 60, 70));
    narrow.setPixel(1, 0, qRgb(100, 100, 100));
    narrow.setPixel(2, 0, qRgb(150, 140, 120));
    RasterImage s(narrow, 24);
    ImageOperations::StretchIntensity(s);
    // Range 50 ... 150 over all channels: v -> (v - 50) * 255 / 100.
    EXPECT_EQ(At(s, 0, 0), qRgb(0, 26, 51));
    // Halves round up: 50 x 255 / 100 = 127.5 gives 128, as 229.5 gives 230 in the next pixel.
    EXPECT_EQ(At(s, 1, 0), qRgb(128, 128, 128));
    EXPECT_EQ(At(s, 2, 0), qRgb(255, 230, 179));
    // Alpha stays; grey and palette pictures are stretched too.
    QImage alpha(2, 1, QImage::Format_ARGB32);
    // Alpha takes no part in finding the range: were 200 counted, the range would be 10 to 200 and
    // the second pixel would not reach 255.
    alpha.setPixel(0, 0, qRgba(10, 10, 10, 77));
    alpha.setPixel(1, 0, qRgba(20, 20, 20, 200));
    RasterImage a(alpha);
    ImageOperations::StretchIntensity(a);
    EXPECT_EQ(At(a, 0, 0), qRgba(0, 0, 0, 77));
    EXPECT_EQ(At(a, 1, 0), qRgba(255, 255, 255, 200));
    QImage grey(2, 1, QImage::Format_Grayscale8);
    // Two neighbouring levels are the narrowest range that can be stretched; a range of zero,
    // tested last, would mean dividing by zero.
    grey.scanLine(0)[0] = 100;
    grey.scanLine(0)[1] = 101;
    RasterImage g(grey);
    ImageOperations::StretchIntensity(g);
    EXPECT_EQ(g.GetImage().constScanLine(0)[0], 0);
    EXPECT_EQ(g.GetImage().constScanLine(0)[1], 255);
    RasterImage p(narrow.convertToFormat(QImage::Format_Indexed8));
    ImageOperations::StretchIntensity(p);
    EXPECT_EQ(p.GetImage().pixel(0, 0), qRgb(0, 26, 51));
    // A picture of one value stays as it is.
    QImage flat(4, 4, QImage::Format_RGB32);
    flat.fill(qRgb(77, 77, 77));
    RasterImage f(flat);
    ImageOperations::StretchIntensity(f);
    EXPECT_TRUE(SamePixels(f.GetImage(), flat));
}

TEST(ImageOperations, ProgressRisesAndCancelLeavesThePictureUnchanged)
{
    const QImage source = Pattern(300, 300);
    std::vector<int> seen;
    RasterImage image(source);
    ImageOperations::GammaCorrect(image, 150, [&](int percent) {
        seen.push_back(percent);
        return true;
    });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.size(), 10u);

    // Lets the work start and stops it at the first report of 50 or more, when part of the result
    // has already been computed.
    auto stopAtHalf = [](int percent) { return percent < 50; };
    struct Step {
        const char* name;
        std::function<void(RasterImage&)> run;
    };
    const Step steps[] = {
        {"gamma", [&](RasterImage& i) { ImageOperations::GammaCorrect(i, 60, stopAtHalf); }},
        {"stretch", [&](RasterImage& i) { ImageOperations::StretchIntensity(i, stopAtHalf); }},
        {"rotate", [&](RasterImage& i) {
             ImageOperations::Rotate(i, 1000, ImageOperations::RotateGrowCanvas, Qt::white, stopAtHalf);
         }},
        {"resize", [&](RasterImage& i) {
             ImageOperations::Resize(i, 10, 10, 4, [](int) { return false; });
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        RasterImage target(source);
        // A cancelled run must end in the exception and not in a quiet return. SamePixels compares
        // the size as well, so a half-finished turn or resize left in the target would show.
        EXPECT_EQ(CodeOf([&] { step.run(target); }), QNImagingException::Cancelled);
        EXPECT_TRUE(SamePixels(target.GetImage(), source));
    }
}
