#ifndef QN_IMAGING_JXLFILEREADER_H
#define QN_IMAGING_JXLFILEREADER_H

#include "formats/PictureSource.h"
#include "picture/ImageFileInfo.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>

// JPEG XL pictures over libjxl (bare codestreams and the container), the first frame. The
// file is handed to the decoder whole; the time bound is checked between the groups of pixels
// the decoder works through; the size from the basic information is checked before the
// decoder is given any pixel buffer. Sizes and pixels are as stored, with the codestream's
// orientation in the info: the caller applies it.
class JxlFileReader {
public:
    static bool HasSignature(const QByteArray& head);
    static ImageFileInfo ReadInfo(const PictureSource& source);
    static QImage Decode(const PictureSource& source, const ImageFileInfo& info, const QSize& rawSize);
    // libjxl 0.7 decodes the whole picture in floating point (three or four planes of four
    // bytes a pixel) before it hands over the output; scaling is done after.
    static std::int64_t DecodeBytes(const ImageFileInfo& info, const QSize& scaledTo);
};

#endif
