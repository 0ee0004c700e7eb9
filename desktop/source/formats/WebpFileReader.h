#ifndef QN_IMAGING_WEBPFILEREADER_H
#define QN_IMAGING_WEBPFILEREADER_H

#include "formats/PictureSource.h"
#include "picture/ImageFileInfo.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>

// WebP pictures over libwebp: still pictures, and the first frame of an animated one (on its
// canvas). Lossy and lossless pictures are decoded in chunks of input with the decode's time
// bound checked between them, straight to the size asked for (libwebp scales as it decodes).
class WebpFileReader {
public:
    // "RIFF....WEBP".
    static bool HasSignature(const QByteArray& head);
    static ImageFileInfo ReadInfo(const PictureSource& source);
    // The info's orientation is that of the file's Exif (WebP has none of its own).
    // The picture as stored, at rawSize when valid: the caller applies the orientation.
    static QImage Decode(const PictureSource& source, const ImageFileInfo& info, const QSize& rawSize);
    // What a decode holds: the file, the output and, for a lossless picture, its whole
    // ARGB picture inside the decoder (counted for every picture: the header tells no kind).
    static std::int64_t DecodeBytes(const ImageFileInfo& info, const QSize& scaledTo);
};

#endif
