#ifndef QN_IMAGING_IMAGEOPERATIONS_H
#define QN_IMAGING_IMAGEOPERATIONS_H

#include "imaging/ProgressReporter.h"
#include "imaging/RasterImage.h"

#include <QColor>
#include <QSize>

class Rectangle;

// The picture operations of the import, export and editor. Each changes the picture in place
// and keeps its depth for saving; a failure or a cancel (QNImagingException) leaves the
// picture as it was.
class ImageOperations {
public:
    // Resize flags: 0 nearest pixel (fast), 4 resampling (smooth).
    static constexpr int ResizeFast = 0;
    static constexpr int ResizeResample = 4;
    // Rotate flags: 1 grows the canvas to hold the turned picture (without it the picture is
    // turned inside its own size and the corners are cut), 4 resamples (smooth edges).
    static constexpr int RotateGrowCanvas = 1;
    static constexpr int RotateResample = 4;

    static void Resize(RasterImage& image, int width, int height, int flags = ResizeResample,
                       const ProgressCallback& progress = {});

    // Turns by hundredths of a degree, clockwise positive; quarter and half turns are exact.
    // Uncovered canvas takes the fill colour.
    static void Rotate(RasterImage& image, int hundredths, int flags, const QColor& fill,
                       const ProgressCallback& progress = {});
    // The canvas size that holds a w x h picture turned by the angle (whole pixels, rounded up).
    static QSize RotatedSize(int width, int height, int hundredths);

    // Keeps the rectangle (left, top, width, height in pixels), clamped to the picture; a
    // rectangle that leaves nothing of the picture is refused (InvalidArgument).
    static void Trim(RasterImage& image, int left, int top, int width, int height);
    // The same with two corners in any order, the second corner exclusive.
    static void Trim(RasterImage& image, const Rectangle& rectangle);

    // Top and bottom exchanged.
    static void Flip(RasterImage& image);
    // Left and right exchanged.
    static void Reverse(RasterImage& image);

    // Linear contrast stretch: the darkest colour value in the picture (over red, green and
    // blue together, so the colour balance stays) becomes 0 and the brightest the full value;
    // a picture of one value stays as it is. Alpha is kept.
    static void StretchIntensity(RasterImage& image, const ProgressCallback& progress = {});

    // Gamma correction, gamma 1 to 200 in hundredths (100 leaves every pixel unchanged):
    // each colour value v of full value M becomes M * (v / M) ^ (100 / gamma), rounded; above
    // 100 brightens, below darkens. Out of range: InvalidArgument.
    static void GammaCorrect(RasterImage& image, int gamma, const ProgressCallback& progress = {});
};

#endif
