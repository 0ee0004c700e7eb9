/*
 * Scales to the exact size, taking the two RGBA64 formats through ARGB32 first; RGBX64, which has
 * no alpha, goes the direct way.
 */
#include "picture/SmoothScaling.h"

bool SmoothScaling::NeedsEightBits(const QImage::Format format)
{
    return format == QImage::Format_RGBA64 || format == QImage::Format_RGBA64_Premultiplied;
}

QImage SmoothScaling::Scaled(const QImage& image, const QSize& size)
{
    if (NeedsEightBits(image.format()))
        return image.convertToFormat(QImage::Format_ARGB32)
            .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
