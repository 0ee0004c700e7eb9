#ifndef QN_IMAGING_PNGGREYWRITER_H
#define QN_IMAGING_PNGGREYWRITER_H

#include <QImage>

class QIODevice;

// Writes a large 8 or 16-bit grey picture as PNG a row at a time, each row Paeth filtered
// and the rows deflated as runs. Through Qt, libpng tries every filter on every row and zlib
// searches for matches: at level 6, 2.4 s for 16000 x 16000 pixels of one grey and some 19 s
// a hundred megapixels of a grey photograph. Runs over Paeth take a tenth of that, and their
// file is about as large as level 6 makes it for photographs and noisy scans (a few per cent
// either way) and smaller than level 1 does; clean line art (a document) grows by three
// quarters, so Serves samples the picture first and zlib writes where the runs lose.
// The file holds what Qt's would: the header, the resolution and the pixels.
class PngGreyWriter {
public:
    // Pictures of at least this many pixels are written this way at the default level and the
    // levels up to MostLevel, where Serves finds the file small enough.
    static constexpr qint64 MinimumPixels = qint64(16) << 20;
    static constexpr int MostLevel = 6;
    static constexpr int LargerPercent = 4;
    static constexpr int BandRows = 8;
    static constexpr int MinimumBands = 12;

    // True for what Write takes: grey of 8 or 16 bits without colour space, text or offset,
    // of MinimumPixels or more.
    static bool Takes(const QImage& image);
    // True when bands of the picture written this way come out at most LargerPercent larger
    // than zlib makes them at that level (-1: its default) as Qt's writer drives it. Costs
    // about a hundredth of the picture written both ways.
    static bool Serves(const QImage& image, int level);
    // Throws QNImagingException SaveFailed when libpng or the device fails.
    static void Write(const QImage& image, QIODevice& device);
};

#endif
