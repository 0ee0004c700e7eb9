#ifndef QN_METAFILE_WMFDIB_H
#define QN_METAFILE_WMFDIB_H

#include "metafile/WmfBytes.h"

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QSize>

#include <cstdint>
#include <vector>

// A device-independent bitmap carried by a metafile record (the bitmap records and pattern
// brushes). The constructor checks the header against the bytes the record holds: sizes,
// depth, compression, colour table and, for uncompressed bitmaps, every scan line, and
// refuses more pixels than the limit admits. Decode hands the pixels to Qt's BMP reader
// (or its JPEG and PNG readers for the two compressions that embed those files).
class WmfDib {
public:
    // paletteIndices: the colour table holds 16-bit indices into the selected palette
    // (DIB_PAL_COLORS) instead of colours. scanLines above 0 and below the height: only
    // that many scan lines follow the table (a band of SetDIBitsToDevice). An embedded JPEG
    // or PNG file passes the checks of that format's own files and is held to filePixelLimit
    // (what such a file is admitted to), the other bitmaps to pixelLimit.
    WmfDib(const WmfBytes& bytes, bool paletteIndices, std::int64_t pixelLimit,
           std::int64_t filePixelLimit, int scanLines = 0);

    int Width() const { return m_width; }
    // Rows of the whole bitmap as its header gives them.
    int Height() const { return m_height; }
    // Rows present in the record (the band's for SetDIBitsToDevice, else Height()).
    int Rows() const { return m_rows; }
    int BitsPerPixel() const { return m_bits; }
    // What a decode holds, in pixels of four bytes: the present rows, or for an embedded JPEG
    // or PNG what its file's decode is charged (a JPEG's coefficients, a PNG's deep pixels and
    // its text) when that is more.
    std::int64_t HeldPixels() const { return m_heldPixels; }
    // The present rows' pixels.
    std::int64_t PicturePixels() const { return std::int64_t(m_width) * m_rows; }
    // A bitmap that embeds a JPEG or PNG file (BI_JPEG, BI_PNG).
    bool IsEmbeddedFile() const;
    bool IsBottomUp() const { return m_bottomUp; }

    // The present rows as a picture, top row first; palette is used for palette indices
    // (missing entries are black). Throws LoadFailed when the reader refuses the pixels.
    QImage Decode(const std::vector<QRgb>& palette, const QSize& scaled = QSize()) const;

private:
    QByteArray m_dib;
    bool m_paletteIndices = false;
    bool m_core = false;
    std::uint32_t m_headerSize = 0;
    std::uint32_t m_compression = 0;
    qsizetype m_masks = 0;
    qsizetype m_colours = 0;
    qsizetype m_tableBytes = 0;
    qsizetype m_pixelsAt = 0;
    int m_width = 0;
    int m_height = 0;
    int m_rows = 0;
    int m_bits = 0;
    bool m_bottomUp = true;
    std::int64_t m_pixelLimit = 0;
    std::int64_t m_heldPixels = 0;
};

#endif
