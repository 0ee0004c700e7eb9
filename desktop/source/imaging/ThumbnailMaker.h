#ifndef QN_IMAGING_THUMBNAILMAKER_H
#define QN_IMAGING_THUMBNAILMAKER_H

#include "model/values/ByteBuffer.h"
#include "imaging/RasterImage.h"

#include <QSize>

#include <string>

// The catalogue's thumbnails: the picture scaled to fit 100 x 100 with its aspect kept, as
// JPEG bytes (24 bits, quality factor 24) for the database.
class ThumbnailMaker {
public:
    static constexpr int Side = 100;
    static constexpr int QualityFactor = 24;

    // w > h: 100 x trunc(h / w * 100); otherwise trunc(w / h * 100) x 100; never below 1.
    static QSize ThumbnailSize(int width, int height);

    struct Thumbnail {
        ByteBuffer bytes; // the JPEG file
        int width = 0;    // the full picture's size as shown (orientation applied)
        int height = 0;
    };

    // From a picture file, decoded straight to the thumbnail size (a JPEG is reduced inside
    // its decoder, so the full picture is never held). Throws QNImagingException.
    static Thumbnail FromFile(const std::string& path);
    // From a loaded picture, which stays as it is.
    static Thumbnail FromImage(const RasterImage& image);
    // Scales a loaded picture in place to its thumbnail size (resampling).
    static void ShrinkToThumbnail(RasterImage& image);
    // The JPEG bytes of a picture already at thumbnail size.
    static ByteBuffer Encode(const RasterImage& thumbnail);
    // Stored bytes back to a picture (the tray's cells).
    static RasterImage Decode(const ByteBuffer& bytes);
};

#endif
