#ifndef QN_IMAGING_HEIFFILEREADER_H
#define QN_IMAGING_HEIFFILEREADER_H

#include "formats/PictureSource.h"
#include "picture/ImageFileInfo.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <string>

// HEIC/HEIF and AVIF pictures over libheif: the primary image with its rotation, mirroring and
// crop applied (the size given is the size shown), grid images, 8 to 12 bits a sample and
// alpha. A decode to a small size takes the file's own thumbnail when that is large enough.
// libheif is told the program's size limit before it reads anything, and the size of every
// image is checked again before it is decoded.
class HeifFileReader {
public:
    // An ISO media file whose brand is one libheif reads as a still picture (a camera's RAW
    // in the same container is not one).
    static bool HasSignature(const QByteArray& head);
    static ImageFileInfo ReadInfo(const PictureSource& source);
    // Upright already (orientation 1 in the info): libheif applies the transformations.
    static QImage Decode(const PictureSource& source, const ImageFileInfo& info, const QSize& rawSize);
    // The decoder's planes (YCbCr and alpha), the RGB picture libheif converts them to and the
    // program's copy of it; a grid holds its whole picture and one tile.
    static std::int64_t DecodeBytes(const ImageFileInfo& info, const QSize& scaledTo);
    // The Exif block the primary image carries (without libheif's four-byte offset to the
    // TIFF header), empty when it has none.
    static std::string ExifBlock(const PictureSource& source);
    // The XMP packet the primary image carries (its "application/rdf+xml" item), empty when it
    // has none or one larger than the metadata limit.
    static std::string XmpPacket(const PictureSource& source);
};

#endif
