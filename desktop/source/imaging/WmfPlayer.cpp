#include "imaging/WmfPlayer.h"

#include "imaging/ImagingLimits.h"
#include "imaging/QNImagingException.h"
#include "imaging/WmfDib.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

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

std::string RecordName(std::uint16_t f)
{
    switch (f) {
    case kSaveDC: return "SaveDC";
    case kCreatePalette: return "CreatePalette";
    case kSetBkMode: return "SetBkMode";
    case kSetMapMode: return "SetMapMode";
    case kSetROP2: return "SetROP2";
    case kSetPolyFillMode: return "SetPolyFillMode";
    case kRestoreDC: return "RestoreDC";
    case kInvertRegion: return "InvertRegion";
    case kPaintRegion: return "PaintRegion";
    case kSelectClipRegion: return "SelectClipRegion";
    case kSelectObject: return "SelectObject";
    case kSetTextAlign: return "SetTextAlign";
    case kDibCreatePatternBrush: return "DIBCreatePatternBrush";
    case kDeleteObject: return "DeleteObject";
    case kCreatePatternBrush: return "CreatePatternBrush";
    case kSetBkColor: return "SetBkColor";
    case kSetTextColor: return "SetTextColor";
    case kSetWindowOrg: return "SetWindowOrg";
    case kSetWindowExt: return "SetWindowExt";
    case kSetViewportOrg: return "SetViewportOrg";
    case kSetViewportExt: return "SetViewportExt";
    case kOffsetWindowOrg: return "OffsetWindowOrg";
    case kOffsetViewportOrg: return "OffsetViewportOrg";
    case kLineTo: return "LineTo";
    case kMoveTo: return "MoveTo";
    case kOffsetClipRgn: return "OffsetClipRgn";
    case kFillRegion: return "FillRegion";
    case kSelectPalette: return "SelectPalette";
    case kCreatePenIndirect: return "CreatePenIndirect";
    case kCreateFontIndirect: return "CreateFontIndirect";
    case kCreateBrushIndirect: return "CreateBrushIndirect";
    case kPolygon: return "Polygon";
    case kPolyline: return "Polyline";
    case kScaleWindowExt: return "ScaleWindowExt";
    case kScaleViewportExt: return "ScaleViewportExt";
    case kExcludeClipRect: return "ExcludeClipRect";
    case kIntersectClipRect: return "IntersectClipRect";
    case kEllipse: return "Ellipse";
    case kRectangle: return "Rectangle";
    case kSetPixel: return "SetPixel";
    case kTextOut: return "TextOut";
    case kPolyPolygon: return "PolyPolygon";
    case kRoundRect: return "RoundRect";
    case kPatBlt: return "PatBlt";
    case kCreateRegion: return "CreateRegion";
    case kArc: return "Arc";
    case kPie: return "Pie";
    case kChord: return "Chord";
    case kBitBlt: return "BitBlt";
    case kDibBitBlt: return "DIBBitBlt";
    case kExtTextOut: return "ExtTextOut";
    case kStretchBlt: return "StretchBlt";
    case kDibStretchBlt: return "DIBStretchBlt";
    case kSetDibToDev: return "SetDIBitsToDevice";
    case kStretchDib: return "StretchDIB";
    default: {
        static const char digits[] = "0123456789ABCDEF";
        std::string hex = "0x";
        for (int shift = 12; shift >= 0; shift -= 4)
            hex += digits[(f >> shift) & 0xF];
        return hex;
    }
    }
}

std::int32_t Clamp30(std::int64_t v)
{
    const std::int64_t limit = std::int64_t(1) << 30;
    return static_cast<std::int32_t>(std::clamp(v, -limit, limit));
}

double ClampCoordinate(double v)
{
    if (std::isnan(v))
        return 0;
    return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

int RoundToInt(double v)
{
    return static_cast<int>(std::lround(ClampCoordinate(v)));
}

// Picture pixels covered by a rectangle whose right and bottom edges are excluded.
QRect PixelRect(const QRectF& r)
{
    const int left = RoundToInt(r.left());
    const int top = RoundToInt(r.top());
    const int right = RoundToInt(r.right());
    const int bottom = RoundToInt(r.bottom());
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The code page of a font's character set.
QString DecodeText(const QByteArray& bytes, int charset)
{
    const char* name;
    switch (charset) {
    case 2: return QString::fromLatin1(bytes); // symbol fonts: the bytes are the glyphs
    case 77: name = "macintosh"; break;
    case 128: name = "Shift_JIS"; break;
    case 129: name = "windows-949"; break;
    case 134: name = "GBK"; break;
    case 136: name = "Big5"; break;
    case 161: name = "windows-1253"; break;
    case 162: name = "windows-1254"; break;
    case 163: name = "windows-1258"; break;
    case 177: name = "windows-1255"; break;
    case 178: name = "windows-1256"; break;
    case 186: name = "windows-1257"; break;
    case 204: name = "windows-1251"; break;
    case 222: name = "windows-874"; break;
    case 238: name = "windows-1250"; break;
    case 255: name = "IBM437"; break;
    default: name = "windows-1252"; break;
    }
    QStringDecoder decoder(name);
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

QPainter::CompositionMode Rop2Mode(int rop2)
{
    switch (rop2) {
    case 2: return QPainter::RasterOp_NotSourceAndNotDestination; // NOTMERGEPEN
    case 3: return QPainter::RasterOp_NotSourceAndDestination;    // MASKNOTPEN
    case 4: return QPainter::RasterOp_NotSource;                  // NOTCOPYPEN
    case 5: return QPainter::RasterOp_SourceAndNotDestination;    // MASKPENNOT
    case 6: return QPainter::RasterOp_NotDestination;             // NOT
    case 7: return QPainter::RasterOp_SourceXorDestination;       // XORPEN
    case 8: return QPainter::RasterOp_NotSourceOrNotDestination;  // NOTMASKPEN
    case 9: return QPainter::RasterOp_SourceAndDestination;       // MASKPEN
    case 10: return QPainter::RasterOp_NotSourceXorDestination;   // NOTXORPEN
    case 12: return QPainter::RasterOp_NotSourceOrDestination;    // MERGENOTPEN
    case 14: return QPainter::RasterOp_SourceOrNotDestination;    // MERGEPENNOT
    case 15: return QPainter::RasterOp_SourceOrDestination;       // MERGEPEN
    default: return QPainter::CompositionMode_SourceOver;         // BLACK, COPYPEN, WHITE
    }
}

// The operation of a bitmap raster code on source and destination (its ternary index).
QPainter::CompositionMode Rop3Mode(int ternary)
{
    switch (ternary) {
    case 0xEE: return QPainter::RasterOp_SourceOrDestination;         // SRCPAINT
    case 0x88: return QPainter::RasterOp_SourceAndDestination;        // SRCAND
    case 0x66: return QPainter::RasterOp_SourceXorDestination;        // SRCINVERT
    case 0x44: return QPainter::RasterOp_SourceAndNotDestination;     // SRCERASE
    case 0x33: return QPainter::RasterOp_NotSource;                   // NOTSRCCOPY
    case 0x11: return QPainter::RasterOp_NotSourceAndNotDestination;  // NOTSRCERASE
    case 0xBB: return QPainter::RasterOp_NotSourceOrDestination;      // MERGEPAINT
    default: return QPainter::CompositionMode_SourceOver;             // SRCCOPY and the rest
    }
}

// Raster codes that use no source bitmap.
bool IsPatternRop(int ternary)
{
    return ternary == 0x00 || ternary == 0xFF || ternary == 0x55 || ternary == 0x5A ||
           ternary == 0xF0 || ternary == 0xAA;
}

} // namespace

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

WmfPlayer::WmfPlayer(const QByteArray& wmf, std::int64_t pixelLimit)
    : m_wmf(wmf),
      m_pixelLimit(std::min(pixelLimit, std::max<std::int64_t>(ImagingLimits::MetafileMaxPixels,
                                                               wmf.size())))
{
    const WmfBytes file(m_wmf, 0, m_wmf.size(), "file");
    qsizetype at = 0;
    if (file.Has(0, 4) && file.U32(0) == kPlaceableKey) {
        if (!file.Has(0, kPlaceableSize))
            WmfBytes::Damaged("placeable header is cut short");
        m_placeable = true;
        m_bounds = {file.S16(6), file.S16(8), file.S16(10), file.S16(12)};
        m_inch = file.U16(14);
        at = kPlaceableSize;
    }
    if (!file.Has(at, kHeaderSize))
        WmfBytes::Damaged("header is cut short");
    const std::uint16_t type = file.U16(at);
    const std::uint16_t version = file.U16(at + 4);
    if ((type != 1 && type != 2) || file.U16(at + 2) != 9 ||
        (version != 0x0100 && version != 0x0300))
        WmfBytes::Damaged("header is not understood");
    m_declaredObjects = file.U16(at + 10);
    m_recordsAt = at + kHeaderSize;
    if (m_placeable && (m_bounds.right == m_bounds.left || m_bounds.bottom == m_bounds.top))
        WmfBytes::Damaged("bounds are empty");

    Play(nullptr, Affine());
    if (m_draws == 0)
        WmfBytes::Damaged("draws nothing");

    QRectF frame = m_haveFrame ? m_firstFrame : m_drawn;
    if (!(frame.width() > 1e-9))
        frame.setWidth(1);
    if (!(frame.height() > 1e-9))
        frame.setHeight(1);
    m_frame = frame;

    std::int64_t width;
    std::int64_t height;
    if (m_placeable) {
        const QSize size = PlaceableSize();
        width = size.width();
        height = size.height();
    } else {
        width = std::max<std::int64_t>(1, std::llround(frame.width()));
        height = std::max<std::int64_t>(1, std::llround(frame.height()));
    }

    if (m_draws == 1 && m_wrapped && m_wrapped->copy && m_wrapped->wholeSource) {
        const QRectF& d = m_wrapped->dest;
        const double tolerance = std::max(0.5, 1e-3 * std::max(frame.width(), frame.height()));
        const bool fills = d.width() > 0 && d.height() > 0 &&
                           std::abs(d.left() - frame.left()) <= tolerance &&
                           std::abs(d.top() - frame.top()) <= tolerance &&
                           std::abs(d.right() - frame.right()) <= tolerance &&
                           std::abs(d.bottom() - frame.bottom()) <= tolerance;
        if (fills) {
            width = m_wrapped->dib->Width();
            height = m_wrapped->dib->Rows();
            // Decoded, then scaled when another size is asked for.
            m_bitmapPixels = width * height;
        } else {
            m_wrapped.reset();
        }
    } else {
        m_wrapped.reset();
    }

    if (width > m_pixelLimit || height > m_pixelLimit || width * height > m_pixelLimit)
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                         "Metafile is too large to load (" + std::to_string(width) + " x " +
                             std::to_string(height) + ")");
    m_naturalSize = QSize(static_cast<int>(width), static_cast<int>(height));
    CheckCost(m_naturalSize);
}

QSize WmfPlayer::PlaceableSize() const
{
    const std::int64_t w = std::llabs(std::int64_t(m_bounds.right) - m_bounds.left);
    const std::int64_t h = std::llabs(std::int64_t(m_bounds.bottom) - m_bounds.top);
    const int inch = m_inch > 0 ? m_inch : 96;
    const std::int64_t limit = std::int64_t(1) << 30;
    return QSize(static_cast<int>(std::clamp<std::int64_t>((w * 96 + inch / 2) / inch, 1, limit)),
                 static_cast<int>(std::clamp<std::int64_t>((h * 96 + inch / 2) / inch, 1, limit)));
}

// Refuses a play at that size whose picture and bitmaps together would pass the pixel limit,
// or whose drawing would take too long (the estimate is for the natural size; a larger
// picture costs more in proportion).
void WmfPlayer::CheckCost(const QSize& target) const
{
    const std::int64_t pixels = std::int64_t(target.width()) * target.height();
    if (pixels + m_bitmapPixels > m_pixelLimit)
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                         "Metafile needs more memory than the decoding limit admits (" +
                             std::to_string(pixels + m_bitmapPixels) +
                             " pixels for its picture and bitmaps)");
    const double natural = double(m_naturalSize.width()) * m_naturalSize.height();
    const double seconds =
        m_cost.Nanoseconds() * 1e-9 * std::max(1.0, natural > 0 ? double(pixels) / natural : 1.0);
    if (seconds > ImagingLimits::MetafileMaxDrawSeconds)
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                         "Metafile would take too long to draw (about " +
                             std::to_string(static_cast<long>(std::ceil(seconds))) +
                             " seconds of drawing)");
}

WmfPlayer::~WmfPlayer() = default;

int WmfPlayer::BitsPerPixel() const
{
    if (m_wrapped && m_wrapped->dib->BitsPerPixel() > 0)
        return m_wrapped->dib->BitsPerPixel();
    return 24;
}

QImage WmfPlayer::Render(const QSize& size)
{
    const QSize target = size.isValid() ? size : m_naturalSize;
    if (target.width() <= 0 || target.height() <= 0 ||
        std::int64_t(target.width()) * target.height() > m_pixelLimit)
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                         "Metafile is too large to load (" + std::to_string(target.width()) +
                             " x " + std::to_string(target.height()) + ")");
    CheckCost(target);
    if (m_wrapped) {
        const QSize own = m_naturalSize;
        QImage image = m_wrapped->dib->Decode(m_wrapped->palette, target == own ? QSize() : target);
        if (image.size() != target)
            image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return image;
    }
    QImage image(target, QImage::Format_RGB32);
    if (image.isNull())
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                         "Not enough memory for the metafile's picture");
    image.fill(Qt::white);
    Affine frameToPicture;
    frameToPicture.sx = target.width() / m_frame.width();
    frameToPicture.sy = target.height() / m_frame.height();
    frameToPicture.tx = -m_frame.left() * frameToPicture.sx;
    frameToPicture.ty = -m_frame.top() * frameToPicture.sy;
    QPainter painter(&image);
    m_pictureSize = target;
    Play(&painter, frameToPicture);
    painter.end();
    m_painter = nullptr;
    return image;
}

// ---- playing

void WmfPlayer::Play(QPainter* painter, const Affine& frameToPicture)
{
    m_painter = painter;
    m_frameToPicture = frameToPicture;
    m_dc = WmfDeviceContext();
    if (m_placeable) {
        // The player sets the window to the bounds before the records play; the file's own
        // window records replace it.
        m_dc.windowOrgX = std::min(m_bounds.left, m_bounds.right);
        m_dc.windowOrgY = std::min(m_bounds.top, m_bounds.bottom);
        m_dc.windowExtX = std::abs(m_bounds.right - m_bounds.left);
        m_dc.windowExtY = std::abs(m_bounds.bottom - m_bounds.top);
    }
    if (!painter) {
        m_referenceSet = false; // found again by the reading pass
        m_cost = WmfCostEstimate();
        m_bitmapPixels = 0;
        m_patternPixels = 0;
        m_clipRects = 0;
    }
    m_saved.clear();
    m_lostSaves = 0;
    m_objects.clear();
    m_firstFree = 0;
    m_draws = 0;
    m_windowSet = m_placeable;
    m_haveFrame = false;
    m_drawn = QRectF();
    // Text needs the font database, which only a running GUI application has.
    m_textPossible = painter && qobject_cast<QGuiApplication*>(QCoreApplication::instance());

    const qsizetype size = m_wmf.size();
    qsizetype at = m_recordsAt;
    while (at < size) {
        if (size - at < 6) {
            for (qsizetype i = at; i < size; ++i)
                if (m_wmf[i] != '\0')
                    WmfBytes::Damaged("ends inside a record");
            break;
        }
        const WmfBytes head(m_wmf, at, 6, "record");
        const std::uint32_t words = head.U32(0);
        const std::uint16_t function = head.U16(4);
        if (function == kEof)
            break;
        const std::string what =
            "record " + RecordName(function) + " at byte " + std::to_string(at);
        if (words < 3)
            WmfBytes::Damaged(what + " has an impossible size (" + std::to_string(words) +
                              " words)");
        if (qsizetype(words) > (size - at) / 2)
            WmfBytes::Damaged(what + " claims more bytes than the file holds");
        const qsizetype bytes = qsizetype(words) * 2;
        const Record r{function, WmfBytes(m_wmf, at + 6, bytes - 6, what)};
        if (!painter)
            m_cost.Record();
        Dispatch(r);
        at += bytes;
    }
    if (!painter && m_wrapped && m_draws != 1)
        m_wrapped.reset();
}

void WmfPlayer::Dispatch(const Record& r)
{
    WmfDeviceContext& dc = m_dc;
    switch (r.function) {
    case kSaveDC:
        if (m_saved.size() < kMaxSavedStates)
            m_saved.push_back(dc);
        else
            ++m_lostSaves;
        break;
    case kRestoreDC: RestoreDC(r.S(0)); break;
    case kSetBkMode:
        if (r.U(0) == 1 || r.U(0) == 2)
            dc.backgroundMode = r.U(0);
        break;
    case kSetMapMode:
        if (r.U(0) >= 1 && r.U(0) <= 8)
            dc.mapMode = r.U(0);
        break;
    case kSetROP2:
        if (r.U(0) >= 1 && r.U(0) <= 16)
            dc.rop2 = r.U(0);
        break;
    case kSetPolyFillMode:
        if (r.U(0) == 1 || r.U(0) == 2)
            dc.polyFillMode = r.U(0);
        break;
    case kSetTextAlign: dc.textAlign = r.U(0); break;
    case kSetBkColor: dc.backgroundColour = r.L(0); break;
    case kSetTextColor: dc.textColour = r.L(0); break;
    case kSetWindowOrg:
        dc.windowOrgY = r.S(0);
        dc.windowOrgX = r.S(1);
        break;
    case kSetWindowExt:
        if (r.S(0) != 0 && r.S(1) != 0) { // a zero extent is refused, as GDI does
            dc.windowExtY = r.S(0);
            dc.windowExtX = r.S(1);
            m_windowSet = true;
        }
        break;
    case kSetViewportOrg:
        dc.viewportOrgY = r.S(0);
        dc.viewportOrgX = r.S(1);
        break;
    case kSetViewportExt:
        if (r.S(0) != 0 && r.S(1) != 0) {
            dc.viewportExtY = r.S(0);
            dc.viewportExtX = r.S(1);
            dc.viewportExtSet = true;
        }
        break;
    case kOffsetWindowOrg:
        dc.windowOrgY = Clamp30(std::int64_t(dc.windowOrgY) + r.S(0));
        dc.windowOrgX = Clamp30(std::int64_t(dc.windowOrgX) + r.S(1));
        break;
    case kOffsetViewportOrg:
        dc.viewportOrgY = Clamp30(std::int64_t(dc.viewportOrgY) + r.S(0));
        dc.viewportOrgX = Clamp30(std::int64_t(dc.viewportOrgX) + r.S(1));
        break;
    case kScaleWindowExt: ScaleExtent(r, true); break;
    case kScaleViewportExt: ScaleExtent(r, false); break;
    case kMoveTo:
        dc.positionY = r.S(0);
        dc.positionX = r.S(1);
        break;
    case kLineTo: {
        const double y = r.S(0);
        const double x = r.S(1);
        const QPointF from = Map(dc.positionX, dc.positionY);
        const QPointF to = Map(x, y);
        dc.positionX = x;
        dc.positionY = y;
        if (!BeginDraw(QRectF(from, to).normalized())) {
            m_cost.Path(QRectF(from, to), std::abs(to.y() - from.y()), 1, false, Stroked(),
                        PenWidth());
            break;
        }
        QPainterPath path(from);
        path.lineTo(to);
        PaintPath(path, false, true);
        break;
    }
    case kPolygon: Polygon(r, true); break;
    case kPolyline: Polygon(r, false); break;
    case kPolyPolygon: PolyPolygon(r); break;
    case kRectangle:
    case kEllipse: {
        const QRectF rect = MapRect(r.S(3), r.S(2), r.S(1), r.S(0));
        if (!BeginDraw(rect)) {
            m_cost.Shape(rect, PenWidth());
            break;
        }
        QPainterPath path;
        if (r.function == kRectangle)
            path.addRect(rect);
        else
            path.addEllipse(rect);
        PaintPath(path, true, true);
        break;
    }
    case kRoundRect: {
        const QRectF rect = MapRect(r.S(5), r.S(4), r.S(3), r.S(2));
        const Affine t = LogicalToPicture();
        const double rx = std::min(std::abs(r.S(1) * t.sx) / 2, rect.width() / 2);
        const double ry = std::min(std::abs(r.S(0) * t.sy) / 2, rect.height() / 2);
        if (!BeginDraw(rect)) {
            m_cost.Shape(rect, PenWidth());
            break;
        }
        QPainterPath path;
        path.addRoundedRect(rect, rx, ry);
        PaintPath(path, true, true);
        break;
    }
    case kArc: DrawArc(r, 0); break;
    case kPie: DrawArc(r, 1); break;
    case kChord: DrawArc(r, 2); break;
    case kTextOut: TextOut(r); break;
    case kExtTextOut: ExtTextOut(r); break;
    case kSetPixel: {
        const QRgb colour = Colour(r.L(0));
        const Affine t = LogicalToPicture();
        const QPointF p = Map(r.S(3), r.S(2));
        const QRectF rect(p, QSizeF(std::max(1.0, std::abs(t.sx)), std::max(1.0, std::abs(t.sy))));
        if (!BeginDraw(rect)) {
            m_cost.Shape(rect, 0);
            break;
        }
        ApplyClip();
        m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_painter->fillRect(rect, QColor(colour));
        break;
    }
    case kPatBlt: {
        const std::uint32_t rop = r.L(0);
        const double h = r.S(2);
        const double w = r.S(3);
        const double y = r.S(4);
        const double x = r.S(5);
        const QRectF rect = MapRect(x, y, x + w, y + h);
        if (BeginDraw(rect))
            FillRect(rect, rop);
        else
            m_cost.Shape(rect, 0);
        break;
    }
    case kStretchDib:
    case kDibStretchBlt:
    case kDibBitBlt:
    case kStretchBlt:
    case kBitBlt: DrawBitmapRecord(r); break;
    case kSetDibToDev: DrawSetDIBitsToDevice(r); break;
    case kCreatePenIndirect: CreatePen(r); break;
    case kCreateBrushIndirect: CreateBrush(r); break;
    case kDibCreatePatternBrush: CreatePatternBrush(r); break;
    case kCreatePatternBrush: {
        // A device-dependent pattern: kept as a dense pattern of the brush colour.
        WmfObject o;
        o.kind = WmfObject::Brush;
        o.brush.style = 3;
        o.brush.colour = 0;
        AddObject(std::move(o));
        break;
    }
    case kCreateFontIndirect: CreateFont(r); break;
    case kCreatePalette: CreatePalette(r); break;
    case kCreateRegion: CreateRegion(r); break;
    case kSelectObject: SelectObject(r.U(0)); break;
    case kDeleteObject: DeleteObject(r.U(0)); break;
    case kSelectPalette: {
        const WmfObject* o = ObjectAt(r.U(0));
        if (o && o->kind == WmfObject::Palette)
            dc.palette = o->palette;
        break;
    }
    case kIntersectClipRect: ClipRect(r, true); break;
    case kExcludeClipRect: ClipRect(r, false); break;
    case kOffsetClipRgn:
        if (m_painter && dc.clipped) {
            const Affine t = LogicalToPicture();
            dc.clip.translate(RoundToInt(r.S(1) * t.sx), RoundToInt(r.S(0) * t.sy));
        }
        break;
    case kSelectClipRegion: {
        const WmfObject* o = ObjectAt(r.U(0));
        if (o && o->kind == WmfObject::Region)
            SetClip(MapRegion(*o));
        else
            dc.clipped = false;
        if (!m_painter && o && o->kind == WmfObject::Region) {
            m_cost.Add(RegionNanoseconds(*o));
            ClipGrows(std::int64_t(o->region.size()));
        }
        break;
    }
    case kFillRegion:
    case kPaintRegion:
    case kInvertRegion: {
        const WmfObject* region = ObjectAt(r.U(0));
        if (!region || region->kind != WmfObject::Region)
            break;
        const WmfObject* brush = nullptr;
        if (r.function == kFillRegion) {
            brush = ObjectAt(r.U(1));
            if (!brush || brush->kind != WmfObject::Brush)
                break;
        }
        const QRegion area = MapRegion(*region);
        if (area.isEmpty())
            break;
        if (!BeginDraw(QRectF(area.boundingRect()))) {
            m_cost.Shape(QRectF(area.boundingRect()), 0);
            m_cost.Add(RegionNanoseconds(*region));
            break;
        }
        QPainterPath path;
        path.addRegion(area);
        if (r.function == kInvertRegion) {
            ApplyClip();
            m_painter->setRenderHint(QPainter::Antialiasing, false);
            m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
            m_painter->fillPath(path, Qt::black);
            m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            const WmfObject::BrushValue kept = dc.brush;
            if (brush)
                dc.brush = brush->brush;
            PaintPath(path, true, false);
            dc.brush = kept;
        }
        break;
    }
    default:
        // Palette animation, escapes, flood fills, stretch modes and the like change nothing
        // that a still picture shows.
        break;
    }
}

// ---- mapping

WmfPlayer::Affine WmfPlayer::LogicalToDevice() const
{
    const WmfDeviceContext& dc = m_dc;
    Affine a;
    switch (dc.mapMode) {
    case 1: break; // MM_TEXT: one unit a pixel
    case 2: a.sx = 96.0 / 254; a.sy = -a.sx; break;     // LOMETRIC
    case 3: a.sx = 96.0 / 2540; a.sy = -a.sx; break;    // HIMETRIC
    case 4: a.sx = 0.96; a.sy = -a.sx; break;           // LOENGLISH
    case 5: a.sx = 0.096; a.sy = -a.sx; break;          // HIENGLISH
    case 6: a.sx = 96.0 / 1440; a.sy = -a.sx; break;    // TWIPS
    default: {                                          // ISOTROPIC, ANISOTROPIC
        const double vx = dc.viewportExtSet ? dc.viewportExtX : DefaultViewportExtX();
        const double vy = dc.viewportExtSet ? dc.viewportExtY : DefaultViewportExtY();
        a.sx = vx / dc.windowExtX;
        a.sy = vy / dc.windowExtY;
        if (dc.mapMode == 7) {
            const double m = std::min(std::abs(a.sx), std::abs(a.sy));
            a.sx = std::copysign(m, a.sx);
            a.sy = std::copysign(m, a.sy);
        }
        break;
    }
    }
    a.tx = dc.viewportOrgX - dc.windowOrgX * a.sx;
    a.ty = dc.viewportOrgY - dc.windowOrgY * a.sy;
    return a;
}

// Until the file sets a viewport, the viewport is where the window stood when the drawing
// started: the frame. A window changed later maps the following records into that same
// frame, at its own scale. Without a window at the start, one logical unit of the window is
// one device unit.
double WmfPlayer::DefaultViewportExtX() const
{
    return m_referenceSet ? m_referenceExtX : std::abs(double(m_dc.windowExtX));
}

double WmfPlayer::DefaultViewportExtY() const
{
    return m_referenceSet ? m_referenceExtY : std::abs(double(m_dc.windowExtY));
}

WmfPlayer::Affine WmfPlayer::LogicalToPicture() const
{
    const Affine d = LogicalToDevice();
    const Affine& f = m_frameToPicture;
    Affine a;
    a.sx = f.sx * d.sx;
    a.sy = f.sy * d.sy;
    a.tx = f.sx * d.tx + f.tx;
    a.ty = f.sy * d.ty + f.ty;
    return a;
}

QPointF WmfPlayer::Map(double x, double y) const
{
    const Affine a = LogicalToPicture();
    return QPointF(ClampCoordinate(x * a.sx + a.tx), ClampCoordinate(y * a.sy + a.ty));
}

QRectF WmfPlayer::MapRect(double left, double top, double right, double bottom) const
{
    return QRectF(Map(left, top), Map(right, bottom)).normalized();
}

// ---- objects and state

void WmfPlayer::AddObject(WmfObject object)
{
    // The lowest free index, as the player that wrote the records counted.
    while (m_firstFree < m_objects.size() && m_objects[m_firstFree].kind != WmfObject::Empty)
        ++m_firstFree;
    if (m_firstFree == m_objects.size()) {
        if (m_objects.size() >= std::max<std::size_t>(kMaxObjects, m_declaredObjects))
            return; // the table is full: the object is lost, as it would be there
        m_objects.emplace_back();
    }
    m_objects[m_firstFree] = std::move(object);
    ++m_firstFree;
}

const WmfObject* WmfPlayer::ObjectAt(int index) const
{
    if (index < 0 || std::size_t(index) >= m_objects.size() ||
        m_objects[std::size_t(index)].kind == WmfObject::Empty)
        return nullptr;
    return &m_objects[std::size_t(index)];
}

void WmfPlayer::SelectObject(int index)
{
    const WmfObject* o = ObjectAt(index);
    if (!o)
        return;
    switch (o->kind) {
    case WmfObject::Pen: m_dc.pen = o->pen; break;
    case WmfObject::Brush: m_dc.brush = o->brush; break;
    case WmfObject::Font: m_dc.font = o->font; break;
    case WmfObject::Palette: m_dc.palette = o->palette; break;
    case WmfObject::Region:
        SetClip(MapRegion(*o));
        if (!m_painter) {
            m_cost.Add(RegionNanoseconds(*o));
            ClipGrows(std::int64_t(o->region.size()));
        }
        break;
    case WmfObject::Empty: break;
    }
}

void WmfPlayer::DeleteObject(int index)
{
    if (!ObjectAt(index))
        return;
    m_objects[std::size_t(index)] = WmfObject();
    m_firstFree = std::min(m_firstFree, std::size_t(index));
}

void WmfPlayer::RestoreDC(int which)
{
    const int depth = static_cast<int>(m_saved.size()) + m_lostSaves;
    int levels;
    if (which < 0)
        levels = -which;
    else if (which > 0 && which <= depth)
        levels = depth - which + 1; // back to the state saved at that level
    else
        return;
    while (levels-- > 0) {
        if (m_lostSaves > 0) {
            --m_lostSaves;
            continue;
        }
        if (m_saved.empty())
            break;
        m_dc = std::move(m_saved.back());
        m_saved.pop_back();
    }
}

void WmfPlayer::ScaleExtent(const Record& r, bool window)
{
    const std::int64_t yDenom = r.S(0);
    const std::int64_t yNum = r.S(1);
    const std::int64_t xDenom = r.S(2);
    const std::int64_t xNum = r.S(3);
    if (xDenom == 0 || yDenom == 0)
        return;
    WmfDeviceContext& dc = m_dc;
    std::int64_t x;
    std::int64_t y;
    if (window) {
        x = dc.windowExtX;
        y = dc.windowExtY;
    } else if (dc.viewportExtSet) {
        x = dc.viewportExtX;
        y = dc.viewportExtY;
    } else {
        x = std::llround(DefaultViewportExtX());
        y = std::llround(DefaultViewportExtY());
    }
    x = x * xNum / xDenom;
    y = y * yNum / yDenom;
    if (x == 0 || y == 0)
        return;
    if (window) {
        dc.windowExtX = Clamp30(x);
        dc.windowExtY = Clamp30(y);
    } else {
        dc.viewportExtX = Clamp30(x);
        dc.viewportExtY = Clamp30(y);
        dc.viewportExtSet = true;
    }
}

QRgb WmfPlayer::Colour(std::uint32_t ref) const
{
    if ((ref >> 24) == 1) { // an entry of the selected palette
        const std::size_t index = ref & 0xFFFF;
        if (m_dc.palette && index < m_dc.palette->size())
            return (*m_dc.palette)[index];
        return qRgb(0, 0, 0);
    }
    return qRgb(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

void WmfPlayer::SetClip(const QRegion& region)
{
    m_dc.clipped = true;
    m_dc.clip = region;
}

QRegion WmfPlayer::MapRegion(const WmfObject& region) const
{
    QRegion result;
    for (const WmfObject::Rect& r : region.region)
        result += PixelRect(MapRect(r.left, r.top, r.right, r.bottom));
    return result;
}

void WmfPlayer::ClipRect(const Record& r, bool intersect)
{
    const QRectF rect = MapRect(r.S(3), r.S(2), r.S(1), r.S(0));
    if (!m_painter) {
        // Clipping changes nothing that the reading pass finds but the cost of what follows:
        // taking a rectangle out of a region can double its rectangles.
        m_cost.ClipChange();
        if (!intersect)
            ClipGrows(std::min<std::int64_t>(2 * m_clipRects + 4, 2 * kMaxClipRects + 4));
        return;
    }
    const QRegion base = m_dc.clipped ? m_dc.clip : QRegion(QRect(QPoint(0, 0), m_pictureSize));
    if (base.rectCount() > kMaxClipRects)
        return;
    SetClip(intersect ? base.intersected(PixelRect(rect)) : base.subtracted(PixelRect(rect)));
}

void WmfPlayer::CreatePen(const Record& r)
{
    WmfObject o;
    o.kind = WmfObject::Pen;
    o.pen.style = r.U(0);
    o.pen.width = r.S(1);
    o.pen.colour = r.L(3);
    AddObject(std::move(o));
}

void WmfPlayer::CreateBrush(const Record& r)
{
    WmfObject o;
    o.kind = WmfObject::Brush;
    o.brush.style = r.U(0);
    o.brush.colour = r.L(1);
    o.brush.hatch = r.U(3);
    AddObject(std::move(o));
}

void WmfPlayer::CreatePatternBrush(const Record& r)
{
    const std::uint16_t usage = r.U(1);
    const WmfDib dib(r.params.Sub(4, r.params.Size() - 4, r.params.What()), usage == 1,
                     m_pixelLimit);
    WmfObject o;
    o.kind = WmfObject::Brush;
    o.brush.style = 5; // BS_DIBPATTERN
    if (!m_painter) {
        // Kept decoded while the play lasts: every pattern counts, twice while it is made.
        const std::int64_t pixels = std::int64_t(dib.Width()) * dib.Rows();
        m_patternPixels += pixels;
        NeedBitmapPixels(m_patternPixels + pixels);
        m_cost.Bitmap(pixels, QRectF());
    } else {
        const std::vector<QRgb> none;
        o.brush.pattern = dib.Decode(m_dc.palette ? *m_dc.palette : none)
                              .convertToFormat(QImage::Format_RGB32);
    }
    AddObject(std::move(o));
}

void WmfPlayer::CreateFont(const Record& r)
{
    WmfObject o;
    o.kind = WmfObject::Font;
    WmfObject::FontValue& f = o.font;
    f.height = r.S(0);
    f.width = r.S(1);
    f.escapement = r.S(2);
    f.weight = r.S(4);
    f.italic = r.params.U8(10) != 0;
    f.underline = r.params.U8(11) != 0;
    f.strikeOut = r.params.U8(12) != 0;
    f.charset = r.params.U8(13);
    QByteArray face = r.params.Mid(18, std::min<qsizetype>(32, r.params.Size() - 18));
    const qsizetype end = face.indexOf('\0');
    if (end >= 0)
        face.truncate(end);
    f.face = DecodeText(face, f.charset);
    AddObject(std::move(o));
}

void WmfPlayer::CreatePalette(const Record& r)
{
    const qsizetype count = r.U(1);
    if (!r.params.Has(4, count * 4))
        WmfBytes::Damaged(r.params.What() + " is cut short");
    auto palette = std::make_shared<std::vector<QRgb>>();
    palette->reserve(std::size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype at = 4 + 4 * i;
        palette->push_back(qRgb(r.params.U8(at), r.params.U8(at + 1), r.params.U8(at + 2)));
    }
    WmfObject o;
    o.kind = WmfObject::Palette;
    o.palette = std::move(palette);
    AddObject(std::move(o));
}

void WmfPlayer::CreateRegion(const Record& r)
{
    const WmfBytes& p = r.params;
    const int scans = p.U16(10);
    const WmfObject::Rect bounds = {p.S16(14), p.S16(16), p.S16(18), p.S16(20)};
    WmfObject o;
    o.kind = WmfObject::Region;
    qsizetype at = 22;
    bool tooMany = false;
    for (int s = 0; s < scans && !tooMany; ++s) {
        const int count = p.U16(at);
        const int top = p.S16(at + 2);
        const int bottom = p.S16(at + 4);
        for (int k = 0; k + 1 < count; k += 2) {
            if (o.region.size() >= kMaxRegionRects) {
                tooMany = true;
                break;
            }
            o.region.push_back({p.S16(at + 6 + 2 * k), top, p.S16(at + 8 + 2 * k), bottom});
        }
        at += 6 + 2 * qsizetype(count) + 2;
    }
    if (scans == 0 || tooMany) // no scans: the bounds are the region
        o.region.assign(1, bounds);
    AddObject(std::move(o));
}

// ---- drawing

bool WmfPlayer::BeginDraw(const QRectF& bounds)
{
    ++m_draws;
    if (m_painter)
        return true;
    if (m_draws == 1) {
        // The frame in device units: the window as mapped when the drawing starts (the
        // placeable bounds unless the file set a window of its own). The placeable bounds
        // only give the picture's size.
        if (m_windowSet) {
            const WmfDeviceContext& dc = m_dc;
            m_referenceSet = true;
            m_referenceExtX = std::abs(double(dc.windowExtX));
            m_referenceExtY = std::abs(double(dc.windowExtY));
            m_firstFrame = MapRect(dc.windowOrgX, dc.windowOrgY,
                                   double(dc.windowOrgX) + dc.windowExtX,
                                   double(dc.windowOrgY) + dc.windowExtY);
            m_haveFrame = true;
            // Costs are counted in pixels of the picture at its natural size.
            const QSize size = m_placeable ? PlaceableSize() : m_firstFrame.size().toSize();
            m_cost.SetPicture(m_firstFrame.width() > 0 ? size.width() / m_firstFrame.width() : 1,
                              m_firstFrame.height() > 0 ? size.height() / m_firstFrame.height() : 1,
                              m_firstFrame);
        }
        m_drawn = bounds;
    } else {
        m_drawn = QRectF(QPointF(std::min(m_drawn.left(), bounds.left()),
                                 std::min(m_drawn.top(), bounds.top())),
                         QPointF(std::max(m_drawn.right(), bounds.right()),
                                 std::max(m_drawn.bottom(), bounds.bottom())));
    }
    return false;
}

bool WmfPlayer::PrepareRop2()
{
    const int rop2 = m_dc.rop2;
    if (rop2 == 11) // R2_NOP
        return false;
    ApplyClip();
    m_painter->setCompositionMode(Rop2Mode(rop2));
    const bool plain = rop2 == 1 || rop2 == 13 || rop2 == 16;
    m_painter->setRenderHint(QPainter::Antialiasing, plain);
    return true;
}

void WmfPlayer::ApplyClip()
{
    if (m_dc.clipped)
        m_painter->setClipRegion(m_dc.clip);
    else
        m_painter->setClipping(false);
}

void WmfPlayer::PaintPath(const QPainterPath& path, bool fill, bool stroke)
{
    if (!PrepareRop2())
        return;
    const WmfDeviceContext& dc = m_dc;
    const Affine t = LogicalToPicture();
    const double picture = 2.0 * (m_pictureSize.width() + m_pictureSize.height()) + 2;
    if (fill) {
        const WmfObject::BrushValue& b = dc.brush;
        QColor colour(Colour(b.colour));
        if (dc.rop2 == 1)
            colour = Qt::black;
        else if (dc.rop2 == 16)
            colour = Qt::white;
        QBrush brush;
        switch (b.style) {
        case 0: brush = QBrush(colour); break;
        case 1: break; // BS_NULL
        case 2: {
            static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern,
                                                     Qt::FDiagPattern, Qt::BDiagPattern,
                                                     Qt::CrossPattern, Qt::DiagCrossPattern};
            brush = QBrush(colour, b.hatch < 6 ? hatches[b.hatch] : Qt::HorPattern);
            if (dc.backgroundMode == 2)
                m_painter->fillPath(path, QColor(Colour(dc.backgroundColour)));
            break;
        }
        default:
            if (!b.pattern.isNull())
                brush = QBrush(b.pattern);
            else if (b.style == 3)
                brush = QBrush(colour, Qt::Dense4Pattern);
            else
                brush = QBrush(colour);
            break;
        }
        if (brush.style() != Qt::NoBrush)
            m_painter->fillPath(path, brush);
    }
    const WmfObject::PenValue& p = dc.pen;
    const int style = p.style & 0x0F;
    if (stroke && style != 5) { // PS_NULL
        QColor colour(Colour(p.colour));
        if (dc.rop2 == 1)
            colour = Qt::black;
        else if (dc.rop2 == 16)
            colour = Qt::white;
        const double width = std::min(picture, std::max(1.0, std::abs(p.width * t.sx)));
        QPen pen(colour, width);
        switch (p.style & 0x0F00) {
        case 0x0100: pen.setCapStyle(Qt::SquareCap); break;
        case 0x0200: pen.setCapStyle(Qt::FlatCap); break;
        default: pen.setCapStyle(Qt::RoundCap); break;
        }
        switch (p.style & 0xF000) {
        case 0x1000: pen.setJoinStyle(Qt::BevelJoin); break;
        case 0x2000: pen.setJoinStyle(Qt::MiterJoin); break;
        default: pen.setJoinStyle(Qt::RoundJoin); break;
        }
        // Dashes are drawn by thin pens only; a wide pen is solid.
        if (width <= 1.5 && style >= 1 && style <= 4) {
            static const QList<qreal> patterns[] = {
                {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
            pen.setCapStyle(Qt::FlatCap);
            pen.setDashPattern(patterns[style - 1]);
        }
        m_painter->strokePath(path, pen);
    }
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void WmfPlayer::FillRect(const QRectF& rect, std::uint32_t rop)
{
    const int ternary = (rop >> 16) & 0xFF;
    if (ternary == 0xAA) // the destination unchanged
        return;
    ApplyClip();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    QPainterPath path;
    path.addRect(rect);
    switch (ternary) {
    case 0x00: m_painter->fillRect(rect, Qt::black); break;            // BLACKNESS
    case 0xFF: m_painter->fillRect(rect, Qt::white); break;            // WHITENESS
    case 0x55:                                                          // DSTINVERT
        m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
        m_painter->fillRect(rect, Qt::black);
        break;
    case 0x5A: {                                                        // PATINVERT
        const int kept = m_dc.rop2;
        m_dc.rop2 = 7;
        PaintPath(path, true, false);
        m_dc.rop2 = kept;
        break;
    }
    default: {                                                          // PATCOPY
        const int kept = m_dc.rop2;
        m_dc.rop2 = 13;
        PaintPath(path, true, false);
        m_dc.rop2 = kept;
        break;
    }
    }
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void WmfPlayer::Polygon(const Record& r, bool closed)
{
    const int count = r.S(0);
    if (count < 0 || !r.params.Has(2, qsizetype(count) * 4))
        WmfBytes::Damaged(r.params.What() + " is cut short");
    if (count < 2)
        return;
    QPolygonF points;
    points.reserve(count);
    for (int i = 0; i < count; ++i)
        points.append(Map(r.S(1 + 2 * i), r.S(2 + 2 * i)));
    if (!BeginDraw(points.boundingRect())) {
        m_cost.Path(points.boundingRect(), EdgeHeights(points, closed), count, closed,
                    Stroked(), PenWidth());
        return;
    }
    QPainterPath path;
    path.setFillRule(m_dc.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    path.addPolygon(points);
    if (closed)
        path.closeSubpath();
    PaintPath(path, closed, true);
}

void WmfPlayer::PolyPolygon(const Record& r)
{
    const int polygons = r.U(0);
    std::int64_t total = 0;
    for (int i = 0; i < polygons; ++i)
        total += r.U(1 + i);
    if (!r.params.Has(2 + 2 * qsizetype(polygons), total * 4))
        WmfBytes::Damaged(r.params.What() + " is cut short");
    QPainterPath path;
    path.setFillRule(m_dc.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    int word = 1 + polygons;
    double heights = 0;
    for (int i = 0; i < polygons; ++i) {
        const int count = r.U(1 + i);
        QPolygonF points;
        points.reserve(count);
        for (int k = 0; k < count; ++k, word += 2)
            points.append(Map(r.S(word), r.S(word + 1)));
        if (count >= 2) {
            if (!m_painter)
                heights += EdgeHeights(points, true);
            path.addPolygon(points);
            path.closeSubpath();
        }
    }
    if (path.isEmpty())
        return;
    if (!BeginDraw(path.boundingRect())) {
        m_cost.Path(path.boundingRect(), heights, total, true, Stroked(), PenWidth());
        return;
    }
    PaintPath(path, true, true);
}

void WmfPlayer::DrawArc(const Record& r, int kind)
{
    const QPointF end = Map(r.S(1), r.S(0));
    const QPointF start = Map(r.S(3), r.S(2));
    const QRectF rect = MapRect(r.S(7), r.S(6), r.S(5), r.S(4));
    if (!BeginDraw(rect)) {
        m_cost.Shape(rect, PenWidth());
        return;
    }
    const double rx = rect.width() / 2;
    const double ry = rect.height() / 2;
    if (!(rx > 0) || !(ry > 0))
        return;
    const QPointF c = rect.center();
    // The radial through each point meets the ellipse at this angle (Qt's degrees,
    // counterclockwise as the picture shows it, which is the direction arcs are drawn).
    auto angle = [&](const QPointF& p) {
        const double dx = (p.x() - c.x()) / rx;
        const double dy = (c.y() - p.y()) / ry;
        return dx == 0 && dy == 0 ? 0.0 : std::atan2(dy, dx) * 180.0 / M_PI;
    };
    const double from = angle(start);
    double span = angle(end) - from;
    if (span <= 0)
        span += 360;
    QPainterPath path;
    if (kind == 1) {
        path.moveTo(c);
        path.arcTo(rect, from, span);
        path.closeSubpath();
    } else {
        path.arcMoveTo(rect, from);
        path.arcTo(rect, from, span);
        if (kind == 2)
            path.closeSubpath();
    }
    PaintPath(path, kind != 0, true);
}

void WmfPlayer::TextOut(const Record& r)
{
    const int length = r.S(0);
    if (length < 0)
        WmfBytes::Damaged(r.params.What() + " has a negative length");
    const QByteArray text = r.params.Mid(2, length);
    const qsizetype after = 2 + length + (length & 1);
    const double y = r.params.S16(after);
    const double x = r.params.S16(after + 2);
    DrawText(x, y, text, nullptr, 0, nullptr);
}

void WmfPlayer::ExtTextOut(const Record& r)
{
    const double y = r.S(0);
    const double x = r.S(1);
    const int length = r.S(2);
    const std::uint16_t options = r.U(3);
    if (length < 0)
        WmfBytes::Damaged(r.params.What() + " has a negative length");
    qsizetype at = 8;
    QRectF rect;
    const bool hasRect = (options & 0x0006) != 0; // ETO_OPAQUE, ETO_CLIPPED
    if (hasRect) {
        rect = MapRect(r.params.S16(at), r.params.S16(at + 2), r.params.S16(at + 4),
                       r.params.S16(at + 6));
        at += 8;
    }
    const QByteArray text = r.params.Mid(at, length);
    at += length + (length & 1);
    std::vector<int> dx;
    if (length > 0 && r.params.Has(at, 2 * qsizetype(length))) {
        dx.reserve(std::size_t(length));
        for (int i = 0; i < length; ++i)
            dx.push_back(r.params.S16(at + 2 * i));
    }
    DrawText(x, y, text, dx.empty() ? nullptr : &dx, options, hasRect ? &rect : nullptr);
}

void WmfPlayer::DrawText(double x, double y, const QByteArray& bytes, const std::vector<int>* dx,
                         std::uint16_t options, const QRectF* rect)
{
    WmfDeviceContext& dc = m_dc;
    const bool updatePosition = (dc.textAlign & 1) != 0; // TA_UPDATECP
    if (updatePosition) {
        x = dc.positionX;
        y = dc.positionY;
    }
    const Affine t = LogicalToPicture();
    const WmfObject::FontValue& font = dc.font;
    const double logicalHeight = font.height == 0 ? 16.0 : std::abs(double(font.height));
    const double pixels = std::clamp(logicalHeight * std::abs(t.sy), 1.0, 8192.0);
    const QPointF ref = Map(x, y);
    double logicalAdvance = 0;
    if (dx)
        for (int d : *dx)
            logicalAdvance += d;
    else
        logicalAdvance = bytes.size() * logicalHeight * 0.5;
    QRectF bounds(ref, QSizeF(std::min(std::abs(logicalAdvance * t.sx), kCoordinateLimit), pixels));
    if (rect)
        bounds = bounds.united(*rect);
    const int horizontal = dc.textAlign & 6;
    auto advancePosition = [&](double advance) {
        if (updatePosition && horizontal != 6)
            dc.positionX += horizontal == 2 ? -advance : advance;
    };
    if (!BeginDraw(bounds)) {
        m_cost.Text(bounds, bytes.size(), pixels);
        advancePosition(logicalAdvance);
        return;
    }

    ApplyClip();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (rect && (options & 0x0002)) // ETO_OPAQUE
        m_painter->fillRect(*rect, QColor(Colour(dc.backgroundColour)));
    if (!m_textPossible || bytes.isEmpty()) {
        advancePosition(logicalAdvance);
        return;
    }

    const QString text = DecodeText(bytes, font.charset);
    QFont f(font.face.isEmpty() ? QStringLiteral("Sans Serif") : font.face);
    f.setPixelSize(static_cast<int>(std::lround(pixels)));
    if (font.height > 0) { // the cell height: the character height is a little less
        const QFontMetricsF cell(f);
        const double h = cell.ascent() + cell.descent();
        if (h > 0)
            f.setPixelSize(
                static_cast<int>(std::clamp(std::lround(pixels * pixels / h), 1L, 8192L)));
    }
    f.setWeight(QFont::Weight(font.weight > 0 ? std::clamp<int>(font.weight, 1, 1000) : 400));
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    if (font.width != 0) {
        const QFontMetricsF natural(f);
        const double average = natural.averageCharWidth();
        if (average > 0)
            f.setStretch(static_cast<int>(std::clamp<long>(
                std::lround(std::abs(font.width * t.sx) / average * 100), 1, 4000)));
    }
    const QFontMetricsF metrics(f);

    const bool perCharacter = dx && qsizetype(dx->size()) == text.size();
    double width;
    std::vector<double> positions;
    if (perCharacter) {
        double at = 0;
        for (int d : *dx) {
            positions.push_back(at);
            at = ClampCoordinate(at + d * std::abs(t.sx));
        }
        width = at;
    } else if (dx) {
        width = std::abs(logicalAdvance * t.sx);
    } else {
        width = metrics.horizontalAdvance(text);
        if (std::abs(t.sx) > 0)
            logicalAdvance = width / std::abs(t.sx);
    }
    width = std::min(width, kCoordinateLimit);
    const double startX = horizontal == 2 ? -width : (horizontal == 6 ? -width / 2 : 0);
    double baseline;
    switch (dc.textAlign & 24) {
    case 8: baseline = -metrics.descent(); break; // TA_BOTTOM
    case 24: baseline = 0; break;                 // TA_BASELINE
    default: baseline = metrics.ascent(); break;  // TA_TOP
    }

    if (rect && (options & 0x0004)) // ETO_CLIPPED
        m_painter->setClipRect(*rect,
                               m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    m_painter->save();
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    m_painter->translate(ref);
    if (font.escapement != 0)
        m_painter->rotate(-font.escapement / 10.0);
    if (dc.backgroundMode == 2)
        m_painter->fillRect(QRectF(startX, baseline - metrics.ascent(), width,
                                   metrics.ascent() + metrics.descent()),
                            QColor(Colour(dc.backgroundColour)));
    m_painter->setFont(f);
    m_painter->setPen(QColor(Colour(dc.textColour)));
    if (perCharacter) {
        for (qsizetype i = 0; i < text.size(); ++i)
            m_painter->drawText(QPointF(startX + positions[std::size_t(i)], baseline),
                                QString(text[i]));
    } else {
        m_painter->drawText(QPointF(startX, baseline), text);
    }
    m_painter->restore();
    advancePosition(logicalAdvance);
}

void WmfPlayer::DrawBitmapRecord(const Record& r)
{
    const std::uint32_t rop = r.L(0);
    double srcX = 0, srcY = 0, srcW = 0, srcH = 0, destX, destY, destW, destH;
    qsizetype dibAt = -1;
    bool paletteIndices = false;
    bool bottomOrigin = false; // StretchDIBits counts source rows from the bottom
    if (r.function == kStretchDib) {
        paletteIndices = r.U(2) == 1;
        srcH = r.S(3);
        srcW = r.S(4);
        srcY = r.S(5);
        srcX = r.S(6);
        destH = r.S(7);
        destW = r.S(8);
        destY = r.S(9);
        destX = r.S(10);
        dibAt = 22;
        bottomOrigin = true;
    } else if (r.function == kDibStretchBlt || r.function == kStretchBlt) {
        if (r.WithoutBitmap()) {
            destH = r.S(7);
            destW = r.S(8);
            destY = r.S(9);
            destX = r.S(10);
        } else {
            srcH = r.S(2);
            srcW = r.S(3);
            srcY = r.S(4);
            srcX = r.S(5);
            destH = r.S(6);
            destW = r.S(7);
            destY = r.S(8);
            destX = r.S(9);
            dibAt = 20;
        }
    } else { // DIBBitBlt, BitBlt
        if (r.WithoutBitmap()) {
            destH = r.S(5);
            destW = r.S(6);
            destY = r.S(7);
            destX = r.S(8);
        } else {
            srcY = r.S(2);
            srcX = r.S(3);
            destH = srcH = r.S(4);
            destW = srcW = r.S(5);
            destY = r.S(6);
            destX = r.S(7);
            dibAt = 16;
        }
    }
    const QRectF dest(Map(destX, destY), Map(destX + destW, destY + destH)); // signed
    const int ternary = (rop >> 16) & 0xFF;
    if (dibAt < 0 || r.function == kStretchBlt || r.function == kBitBlt) {
        // Without a bitmap (or with an old device-dependent one, which is not read): only
        // the raster operations that need no source.
        if (!IsPatternRop(ternary))
            return;
        if (BeginDraw(dest.normalized()))
            FillRect(dest.normalized(), rop);
        else
            m_cost.Shape(dest, 0);
        return;
    }
    auto dib = std::make_unique<WmfDib>(
        r.params.Sub(dibAt, r.params.Size() - dibAt, r.params.What()), paletteIndices,
        m_pixelLimit);
    if (bottomOrigin && dib->IsBottomUp())
        srcY = dib->Height() - srcY - srcH;
    if (!BeginDraw(dest.normalized())) {
        DrawnBitmapCost(*dib, dest);
        if (m_draws == 1) {
            m_wrapped = std::make_unique<WrappedBitmap>();
            if (m_dc.palette)
                m_wrapped->palette = *m_dc.palette;
            m_wrapped->dest = dest;
            m_wrapped->wholeSource = srcX == 0 && srcY == 0 && srcW == dib->Width() &&
                                     srcH == dib->Height();
            m_wrapped->copy = ternary == 0xCC;
            m_wrapped->dib = std::move(dib);
        }
        return;
    }
    DrawBitmap(*dib, dest, srcX, srcY, srcW, srcH, rop);
}

void WmfPlayer::DrawSetDIBitsToDevice(const Record& r)
{
    const bool paletteIndices = r.U(0) == 1;
    const int scanCount = r.U(1);
    const int startScan = r.U(2);
    const double yDib = r.S(3);
    const double xDib = r.S(4);
    const double height = r.S(5);
    const double width = r.S(6);
    const double yDest = r.S(7);
    const double xDest = r.S(8);
    auto dib = std::make_unique<WmfDib>(r.params.Sub(18, r.params.Size() - 18, r.params.What()),
                                        paletteIndices, m_pixelLimit, scanCount);
    // The size is in device units: only the frame's scale applies.
    const QPointF origin = Map(xDest, yDest);
    const QRectF dest(origin, QSizeF(width * m_frameToPicture.sx, height * m_frameToPicture.sy));
    // Source rows of the whole bitmap, then of the band the record holds.
    const int rows = dib->Rows();
    double top = dib->IsBottomUp() ? dib->Height() - yDib - height : yDib;
    const double bandTop = dib->IsBottomUp() ? double(dib->Height()) - startScan - rows : startScan;
    top -= bandTop;
    if (!BeginDraw(dest.normalized())) {
        DrawnBitmapCost(*dib, dest);
        if (m_draws == 1) {
            m_wrapped = std::make_unique<WrappedBitmap>();
            if (m_dc.palette)
                m_wrapped->palette = *m_dc.palette;
            m_wrapped->dest = dest;
            m_wrapped->wholeSource = xDib == 0 && top == 0 && width == dib->Width() &&
                                     height == rows;
            m_wrapped->copy = true;
            m_wrapped->dib = std::move(dib);
        }
        return;
    }
    DrawBitmap(*dib, dest, xDib, top, width, height, 0x00CC0020u);
}

void WmfPlayer::DrawBitmap(const WmfDib& dib, const QRectF& dest, double srcX, double srcY,
                           double srcW, double srcH, std::uint32_t rop)
{
    const int ternary = (rop >> 16) & 0xFF;
    const QRectF target = dest.normalized();
    if (IsPatternRop(ternary)) {
        FillRect(target, rop);
        return;
    }
    if (target.isEmpty() || srcW == 0 || srcH == 0)
        return;
    const std::vector<QRgb> none;
    QImage image =
        dib.Decode(m_dc.palette ? *m_dc.palette : none).convertToFormat(QImage::Format_RGB32);
    QRectF source = QRectF(srcX, srcY, srcW, srcH).normalized().intersected(QRectF(image.rect()));
    if (source.isEmpty())
        return;
    const bool mirrorX = (dest.width() < 0) != (srcW < 0);
    const bool mirrorY = (dest.height() < 0) != (srcH < 0);
    if (mirrorX || mirrorY) {
        image = image.mirrored(mirrorX, mirrorY);
        source = QRectF(mirrorX ? image.width() - source.right() : source.left(),
                        mirrorY ? image.height() - source.bottom() : source.top(), source.width(),
                        source.height());
    }
    ApplyClip();
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform,
                             target.width() < source.width() || target.height() < source.height());
    m_painter->setCompositionMode(Rop3Mode(ternary));
    m_painter->drawImage(target, image, source);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// ---- cost of the reading pass

bool WmfPlayer::Stroked() const { return (m_dc.pen.style & 0x0F) != 5; }

double WmfPlayer::PenWidth() const
{
    return Stroked() ? std::abs(m_dc.pen.width * LogicalToPicture().sx) : 0;
}

double WmfPlayer::EdgeHeights(const QPolygonF& points, bool closed)
{
    double sum = 0;
    for (qsizetype i = 1; i < points.size(); ++i)
        sum += std::abs(points[i].y() - points[i - 1].y());
    if (closed && points.size() > 1)
        sum += std::abs(points.first().y() - points.last().y());
    return sum;
}

// A region is built rectangle by rectangle each time it is used.
double WmfPlayer::RegionNanoseconds(const WmfObject& region)
{
    const double rects = double(region.region.size());
    return rects * rects * 5;
}

void WmfPlayer::ClipGrows(std::int64_t rects)
{
    m_clipRects = std::max(m_clipRects, rects);
    m_cost.ClipRects(m_clipRects);
}

void WmfPlayer::NeedBitmapPixels(std::int64_t pixels)
{
    m_bitmapPixels = std::max(m_bitmapPixels, pixels);
    if (m_bitmapPixels > m_pixelLimit)
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge,
                         "Metafile's bitmaps need more memory than the decoding limit admits (" +
                             std::to_string(m_bitmapPixels) + " pixels)");
}

// A drawn bitmap is decoded and converted (two copies) while the pattern brushes are kept.
void WmfPlayer::DrawnBitmapCost(const WmfDib& dib, const QRectF& dest)
{
    const std::int64_t pixels = std::int64_t(dib.Width()) * dib.Rows();
    NeedBitmapPixels(m_patternPixels + 2 * pixels);
    m_cost.Bitmap(pixels, dest);
}
