/*
 * Scales pictures smoothly while avoiding a full 32-bit copy of a large one. Scaled lets Reduced
 * shrink the picture band by band and then brings the result to the exact size. HeldBytes
 * estimates the memory for this from the same Factor and kBandRows, so a change to the reduction
 * has to be carried over to it.
 */
#include "imaging/BandReduction.h"

#include <QColorSpace>

#include <algorithm>

namespace {

constexpr int kBandRows = 8; // rows of the reduced picture made at a time

// The largest whole divisor that leaves both sides at least four times the target: 14000 x 18000
// for 700 x 900 gives min(14000 / 2800, 18000 / 3600) = 5. A target side of zero counts as 1,
// which avoids dividing by zero.
int Factor(int width, int height, const QSize& size)
{
    return std::min(width / (4 * std::max(size.width(), 1)), height / (4 * std::max(size.height(), 1)));
}

bool Wide(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

QImage BandReduction::Reduced(const QImage& image, const QSize& size)
{
    if (Wide(image.format()))
        return image;
    const int factor = Factor(image.width(), image.height(), size);
    if (factor < 2)
        return image;
    const QImage::Format wide = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // The division drops a remainder at the right and bottom: 1003 columns at factor 5 become 200,
    // made from the first 1000.
    const int width = image.width() / factor;
    const int height = image.height() / factor;
    QImage reduced(width, height, wide);
    // QImage is null when its memory cannot be had; the caller then scales the unreduced picture.
    if (reduced.isNull())
        return image;
    for (int top = 0; top < height; top += kBandRows) {
        // The last band may be shorter: a reduced height of 20 is made as 8, 8 and 4 rows.
        const int rows = std::min(kBandRows, height - top);
        const QImage band = image.copy(0, top * factor, width * factor, rows * factor).convertToFormat(wide);
        const QImage small = band.scaled(width, rows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (top == 0 && band.colorSpace().isValid())
            reduced.setColorSpace(band.colorSpace()); // the picture's, as the widening kept it
        for (int y = 0; y < rows; ++y)
            std::copy_n(small.constScanLine(y), std::size_t(width) * 4, reduced.scanLine(top + y));
    }
    return reduced;
}

QImage BandReduction::Scaled(const QImage& image, const QSize& size)
{
    const QImage reduced = Reduced(image, size);
    if (reduced.size() == size)
        return reduced;
    return reduced.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::int64_t BandReduction::HeldBytes(int width, int height, int bytesPerPixel, const QSize& size)
{
    const std::int64_t target = std::int64_t(std::max(size.width(), 1)) * std::max(size.height(), 1) * 4;
    const std::int64_t pixels = std::int64_t(std::max(width, 1)) * std::max(height, 1);
    const int factor = Factor(width, height, size);
    if (factor < 2) // scaled whole, widened to 32 bits
        return pixels * 4 + target;
    const std::int64_t reduced = std::int64_t(width / factor) * (height / factor) * 4;
    // A band exists twice, as copied and as widened to 4 bytes a pixel: 14000 columns of one byte
    // at factor 5 take 14000 * 8 * 5 * 5 = 2,800,000 bytes. The cast comes first so that the
    // product is computed in 64 bits.
    const std::int64_t band = std::int64_t(width) * kBandRows * factor * (bytesPerPixel + 4);
    const std::int64_t small = std::int64_t(width / factor) * kBandRows * 4;
    return reduced + band + small + target;
}
