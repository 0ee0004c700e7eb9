#ifndef QN_METAFILE_WMFOBJECT_H
#define QN_METAFILE_WMFOBJECT_H

#include <QImage>
#include <QRgb>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// One entry of a metafile's object table as its creating record gives it, in the metafile's
// own terms (logical units, colour references that may name palette entries). Pens, brushes
// and fonts are also what a device context keeps selected.
struct WmfObject {
    enum Kind { Empty, Pen, Brush, Font, Palette, Region };

    struct PenValue {
        std::uint16_t style = 0; // PS_SOLID, caps and joins in the high bits
        std::int16_t width = 0;  // logical units; 0 is one device pixel
        std::uint32_t colour = 0;
    };
    struct BrushValue {
        std::uint16_t style = 0; // BS_SOLID
        std::uint32_t colour = 0x00FFFFFF;
        std::uint16_t hatch = 0;
        QImage pattern; // pattern brushes
    };
    struct FontValue {
        std::int16_t height = 0; // logical units; negative: character height, 0: default
        std::int16_t width = 0;  // average character width; 0: the font's own
        std::int16_t escapement = 0; // tenths of a degree, counterclockwise
        std::int16_t weight = 0;
        bool italic = false;
        bool underline = false;
        bool strikeOut = false;
        std::uint8_t charset = 0;
        QString face;
    };
    struct Rect {
        int left, top, right, bottom;
    };

    Kind kind = Empty;
    PenValue pen;
    BrushValue brush;
    FontValue font;
    std::shared_ptr<const std::vector<QRgb>> palette;
    std::vector<Rect> region; // logical rectangles, right and bottom excluded
};

#endif
