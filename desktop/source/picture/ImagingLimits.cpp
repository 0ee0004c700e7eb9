/*
 * Sets Qt's allocation limit once per process and rejects header sizes before a decode.
 */
#include "picture/ImagingLimits.h"

#include "picture/QNImagingException.h"

#include <QImageReader>

#include <mutex>

void ImagingLimits::Apply()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(AllocationLimitMegabytes); });
}

void ImagingLimits::CheckHeaderSize(std::int64_t width, std::int64_t height,
                                    const std::string& path)
{
    if (width <= 0 || height <= 0)
        QN_THROW_IMAGING(QNImagingException::LoadFailed, "Picture has no size: " + path);
    // Each side is bounded first, so the product stays within 2^56 and cannot overflow: 20000 x
    // 13000 gives 260,000,000, under the 268,435,456 allowed.
    if (width > MaxPixels || height > MaxPixels || width * height > MaxPixels)
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                         "Picture is too large to load (" + std::to_string(width) + " x " +
                             std::to_string(height) + "): " + path);
}
