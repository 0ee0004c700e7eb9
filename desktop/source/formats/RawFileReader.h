#ifndef QN_IMAGING_RAWFILEREADER_H
#define QN_IMAGING_RAWFILEREADER_H

#include "formats/PictureSource.h"
#include "picture/ImageFileInfo.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <string>

// Camera RAW files over LibRaw (CR2, CR3, NEF, ARW, DNG, ORF, RW2, RAF, PEF). The size given
// is the size of the developed picture as stored; the camera's rotation is the orientation.
// A decode to a size the embedded preview covers (thumbnails, quick views) decodes that
// JPEG, without developing the sensor data; anything larger is developed (at half size when
// that is enough). LibRaw's memory limit is the program's, its progress callback carries
// the time bound, and the sensor size is checked before the sensor data is read.
class RawFileReader {
public:
    // Told by the signature where it is the camera's own (CR2, CR3, ORF, RW2, RAF), or by the
    // name for the TIFF-like ones (a NEF, ARW, PEF or DNG begins as any TIFF does); a TIFF
    // with a DNG version tag is a DNG whatever its name.
    static bool HasSignature(const QByteArray& head, const std::string& path);
    static bool HasRawExtension(const std::string& path);
    static ImageFileInfo ReadInfo(const PictureSource& source);
    static QImage Decode(const PictureSource& source, const ImageFileInfo& info, const QSize& rawSize);
    // The preview's JPEG and its decode scaled inside the decoder; or the sensor data (16
    // bits a photosite), LibRaw's four 16-bit channels a pixel (a quarter of the pixels at
    // half size), its 8-bit output and our copy.
    static std::int64_t DecodeBytes(const ImageFileInfo& info, const QSize& scaledTo);
    // Whether a decode to that size takes the embedded preview.
    static bool PreviewCovers(const ImageFileInfo& info, const QSize& rawSize);
};

#endif
