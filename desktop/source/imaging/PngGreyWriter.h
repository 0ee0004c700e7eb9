#ifndef QN_IMAGING_PNGGREYWRITER_H
#define QN_IMAGING_PNGGREYWRITER_H

#include <QImage>

class QIODevice;

// Writes a large 8 or 16-bit grey picture as PNG a row at a time, each row Paeth filtered
// and the rows deflated as runs. Qt's writer tries every filter on every row and searches
// for matches at its default level: 2.4 s for 16000 x 16000 pixels of one grey, some 19 s
// a hundred megapixels of a photograph. Runs over Paeth take a tenth of that, and their file
// is about as large for photographs and noisy scans (a few per cent either way); clean line
// art grows by half, from a small file. The file holds what Qt's would: the header, the
// resolution and the pixels.
class PngGreyWriter {
public:
    // Pictures of at least this many pixels are written this way when no compression level
    // is asked for.
    static constexpr qint64 MinimumPixels = qint64(16) << 20;

    // True for what Write takes: grey of 8 or 16 bits without colour space, text or offset,
    // of MinimumPixels or more.
    static bool Takes(const QImage& image);
    // Throws QNImagingException SaveFailed when libpng or the device fails.
    static void Write(const QImage& image, QIODevice& device);
};

#endif
