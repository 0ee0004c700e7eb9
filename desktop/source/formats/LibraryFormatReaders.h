#ifndef QN_IMAGING_LIBRARYFORMATREADERS_H
#define QN_IMAGING_LIBRARYFORMATREADERS_H

#include "formats/PictureSource.h"
#include "picture/ImageFileInfo.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <string>

// The readers over outside libraries, behind the layer's own reader: HEIC/HEIF and AVIF
// (libheif), WebP (libwebp), JPEG XL (libjxl) and camera RAW (LibRaw). Which one reads a file
// is decided by its first bytes; the name only tells a TIFF-like camera file from a TIFF.
class LibraryFormatReaders {
public:
    // The bytes that are enough to tell every format by.
    static constexpr int SignatureBytes = 4096;

    // The format name of the reader for a file with these first bytes (and this path, which
    // may be empty), or an empty text when none of these readers takes it.
    static std::string FormatOf(const QByteArray& head, const std::string& path);
    // One of the format names above.
    static bool Handles(const std::string& format);
    // The "MetadataTechnicalFormat" value of a file that is HEIC, AVIF, WebP or JPEG XL by its
    // first bytes, whatever its name says; an empty text for any other file (camera files
    // keep the format their name gives: several share one signature).
    static std::string FormatValueOfFile(const std::string& path);

    // Header facts, the size limit not yet checked. Throws QNImagingException LoadFailed.
    static ImageFileInfo ReadInfo(const std::string& format, const PictureSource& source);
    // The picture as stored (the info's orientation not applied), at rawSize when valid.
    static QImage Decode(const PictureSource& source, const ImageFileInfo& info, const QSize& rawSize);
    static std::int64_t DecodeBytes(const ImageFileInfo& info, const QSize& scaledTo);
};

#endif
