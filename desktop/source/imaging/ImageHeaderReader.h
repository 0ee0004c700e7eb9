#ifndef QN_IMAGING_IMAGEHEADERREADER_H
#define QN_IMAGING_IMAGEHEADERREADER_H

#include "picture/ImageFileInfo.h"

#include <QByteArray>

#include <string>

// Reads width, height, bits per pixel and the Exif orientation from a picture's header,
// without decoding pixels: BMP, PNG, JPEG and TIFF (classic and big) are read by hand (Qt's
// depth() says 32 for a 24-bit picture, the record needs the file's own depth), a WMF by
// reading its records once without drawing; any other format Qt reads is asked of Qt.
class ImageHeaderReader {
public:
    // Throws QNImagingException LoadFailed for a missing, unreadable or unknown file.
    static ImageFileInfo Read(const std::string& path);
    // The same for a picture held in memory.
    static ImageFileInfo ReadBytes(const QByteArray& bytes);
};

#endif
