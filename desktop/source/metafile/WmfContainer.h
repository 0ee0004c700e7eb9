#ifndef QN_METAFILE_WMFCONTAINER_H
#define QN_METAFILE_WMFCONTAINER_H

#include "picture/ImageFileInfo.h"
#include "picture/ImagingLimits.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>

class QIODevice;

// Windows metafiles as the program meets them. Reading plays the metafile's records into a
// raster picture (WmfPlayer) at its placeable-header size, else the size of its window;
// a metafile that only wraps one bitmap gives that bitmap at its own resolution and depth.
// Every failure is a QNImagingException: LoadFailed for damaged records, PictureTooLarge
// beyond the pixel limit. Writing makes a placeable metafile with one StretchDIB record.
class WmfContainer {
public:
    // Largest metafile file that is read (it is read whole).
    static constexpr qint64 MaxFileBytes =
        qint64(ImagingLimits::AllocationLimitMegabytes) * 1024 * 1024;

    // True when the bytes start like a placeable or a plain metafile.
    static bool LooksLikeWmf(const QByteArray& bytes);
    // The whole file from the start of the device; PictureTooLarge above MaxFileBytes.
    static QByteArray ReadAll(QIODevice& device);
    // Format "wmf", the natural size and the depth (24 for a drawing), every record checked.
    static ImageFileInfo ReadInfo(const QByteArray& wmfBytes,
                                  std::int64_t pixelLimit = ImagingLimits::MaxPixels);
    // The picture at the given size, or at its natural size when the size is not valid.
    static QImage Render(const QByteArray& wmfBytes, const QSize& size = QSize(),
                         std::int64_t pixelLimit = ImagingLimits::MaxPixels);
    // A placeable metafile holding the picture as one 24-bit (or 1/4/8-bit for indexed
    // pictures) bitmap; throws SaveFailed for pictures beyond the metafile's 32767 pixels.
    static QByteArray Build(const QImage& image);
};

#endif
