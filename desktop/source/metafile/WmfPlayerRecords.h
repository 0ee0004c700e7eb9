#ifndef QN_METAFILE_WMFPLAYERRECORDS_H
#define QN_METAFILE_WMFPLAYERRECORDS_H

// What the parts of WmfPlayer share (the player's files only): the record functions, the
// limits of the state it keeps, coordinate helpers, and the player's record and wrapped-
// bitmap types.

#include "metafile/WmfBytes.h"
#include "metafile/WmfDib.h"
#include "metafile/WmfPlayer.h"

#include <QRect>
#include <QRectF>
#include <QRgb>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace WmfRecords {

const std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
const qsizetype kPlaceableSize = 22;
const qsizetype kHeaderSize = 18;

// Picture coordinates are kept well inside what the raster engine handles exactly; a point
// this far outside any picture draws nothing different.
const double kCoordinateLimit = 4194304.0;
// Beyond these the state is kept as it is: SaveDC levels, clipping rectangles.
const std::size_t kMaxSavedStates = 4096;
const int kMaxClipRects = 10000;
const std::size_t kMaxRegionRects = 1024;
const std::size_t kMaxObjects = 65535;

// Record functions.
enum : std::uint16_t {
    kEof = 0x0000,
    kSaveDC = 0x001E,
    kCreatePalette = 0x00F7,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSetROP2 = 0x0104,
    kSetPolyFillMode = 0x0106,
    kRestoreDC = 0x0127,
    kInvertRegion = 0x012A,
    kPaintRegion = 0x012B,
    kSelectClipRegion = 0x012C,
    kSelectObject = 0x012D,
    kSetTextAlign = 0x012E,
    kDibCreatePatternBrush = 0x0142,
    kDeleteObject = 0x01F0,
    kCreatePatternBrush = 0x01F9,
    kSetBkColor = 0x0201,
    kSetTextColor = 0x0209,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kSetViewportOrg = 0x020D,
    kSetViewportExt = 0x020E,
    kOffsetWindowOrg = 0x020F,
    kOffsetViewportOrg = 0x0211,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kOffsetClipRgn = 0x0220,
    kFillRegion = 0x0228,
    kSelectPalette = 0x0234,
    kCreatePenIndirect = 0x02FA,
    kCreateFontIndirect = 0x02FB,
    kCreateBrushIndirect = 0x02FC,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kScaleWindowExt = 0x0410,
    kScaleViewportExt = 0x0412,
    kExcludeClipRect = 0x0415,
    kIntersectClipRect = 0x0416,
    kEllipse = 0x0418,
    kRectangle = 0x041B,
    kSetPixel = 0x041F,
    kTextOut = 0x0521,
    kPolyPolygon = 0x0538,
    kRoundRect = 0x061C,
    kPatBlt = 0x061D,
    kCreateRegion = 0x06FF,
    kArc = 0x0817,
    kPie = 0x081A,
    kChord = 0x0830,
    kBitBlt = 0x0922,
    kDibBitBlt = 0x0940,
    kExtTextOut = 0x0A32,
    kStretchBlt = 0x0B23,
    kDibStretchBlt = 0x0B41,
    kSetDibToDev = 0x0D33,
    kStretchDib = 0x0F43,
};

inline std::int32_t Clamp30(std::int64_t v)
{
    const std::int64_t limit = std::int64_t(1) << 30;
    return static_cast<std::int32_t>(std::clamp(v, -limit, limit));
}

inline double ClampCoordinate(double v)
{
    if (std::isnan(v))
        return 0;
    return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

inline int RoundToInt(double v)
{
    return static_cast<int>(std::lround(ClampCoordinate(v)));
}

// Picture pixels covered by a rectangle whose right and bottom edges are excluded.
inline QRect PixelRect(const QRectF& r)
{
    const int left = RoundToInt(r.left());
    const int top = RoundToInt(r.top());
    const int right = RoundToInt(r.right());
    const int bottom = RoundToInt(r.bottom());
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace WmfRecords

struct WmfPlayer::Record {
    std::uint16_t function;
    WmfBytes params;

    std::int16_t S(int word) const { return params.S16(2 * qsizetype(word)); }
    std::uint16_t U(int word) const { return params.U16(2 * qsizetype(word)); }
    std::uint32_t L(int word) const { return params.U32(2 * qsizetype(word)); }
    // The bitmap records without a bitmap have exactly the parameter words that the high
    // byte of their function gives.
    bool WithoutBitmap() const { return params.Size() == 2 * qsizetype(function >> 8); }
};

struct WmfPlayer::WrappedBitmap {
    std::unique_ptr<WmfDib> dib;
    std::vector<QRgb> palette;
    QRectF dest; // device units, signed
    bool wholeSource = false;
    bool copy = false;
};

#endif
