#ifndef QN_TESTS_IMAGINGTESTSUPPORT_H
#define QN_TESTS_IMAGINGTESTSUPPORT_H

// Pictures made by the imaging tests.

#include "picture/QNImagingException.h"
#include "imaging/RasterImage.h"

#include <QImage>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace QNImagingTest {

// Code and message of the imaging failure that call raises (0 and empty when none).
inline std::pair<int, std::string> FailureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const QNImagingException& e) {
        return {e.GetCode(), e.GetMessage()};
    }
    return {0, std::string()};
}

// Every pixel of a w x h picture different from its neighbours, so that a wrong turn or
// mirror shows.
inline QImage Pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 37 + 11) % 256, (y * 59 + 7) % 256, (x * 13 + y * 29) % 256));
    return image;
}

// A smooth picture that survives JPEG compression almost unchanged.
inline QImage Gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / (w > 1 ? w - 1 : 1), y * 255 / (h > 1 ? h - 1 : 1), 128));
    return image;
}

// Largest difference of any channel between two pictures of the same size.
inline int MaxDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

inline bool SamePixels(const QImage& a, const QImage& b)
{
    return a.size() == b.size() && MaxDifference(a, b) == 0;
}

// Sets Exif values straight into a file with exiv2, as a camera or another program would.
inline void SetFileExif(const std::string& path,
                        const std::vector<std::pair<std::string, std::string>>& values)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    for (const auto& kv : values)
        exif[kv.first] = kv.second;
    image->setExifData(exif);
    image->writeMetadata();
}

inline std::string FileExif(const std::string& path, const std::string& key)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    const auto it = image->exifData().findKey(Exiv2::ExifKey(key));
    return it == image->exifData().end() ? std::string() : it->toString();
}

} // namespace QNImagingTest

#endif
