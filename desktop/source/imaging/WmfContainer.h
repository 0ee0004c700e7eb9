#ifndef QN_IMAGING_WMFCONTAINER_H
#define QN_IMAGING_WMFCONTAINER_H

#include <QByteArray>
#include <QImage>

// Windows metafiles as the program meets them: a (placeable) metafile whose picture is one
// device-independent bitmap record. Reading finds the first bitmap record and hands back its
// bitmap as the bytes of a BMP file; writing makes a placeable metafile with one
// StretchDIB record. Vector drawings are not read.
class WmfContainer {
public:
    // True when the bytes start like a placeable or a plain metafile.
    static bool LooksLikeWmf(const QByteArray& bytes);
    // The bitmap of the first bitmap record as a complete BMP file; throws
    // QNImagingException LoadFailed when there is none or the records are damaged.
    static QByteArray ExtractBmp(const QByteArray& wmfBytes);
    // A placeable metafile holding the picture as one 24-bit (or 1/4/8-bit for indexed
    // pictures) bitmap; throws SaveFailed for pictures beyond the metafile's 32767 pixels.
    static QByteArray Build(const QImage& image);
};

#endif
