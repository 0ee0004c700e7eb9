/*
 * Maps the records of lines and shapes to picture coordinates and gives them to the cost estimate
 * or to QPainter. The record methods build their geometry first and then ask BeginDraw: on false
 * they add the cost, on true they paint, mostly through PaintPath or FillRect. The first draw of
 * the reading pass also fixes the frame from the window in force at that moment. Clip, composition
 * mode and antialiasing are set again from m_dc for each painted shape, and SourceOver is put back
 * after a raster operation, so that no shape depends on what the one before it left in the
 * painter.
 */
#include "metafile/WmfPlayer.h"

// Drawing: where each draw is counted and measured (the reading pass) or painted, the
// raster operations of pens and brushes, and the records of lines, polygons and shapes.

#include "metafile/WmfPlayerRecords.h"
#include "picture/QNImagingException.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

using namespace WmfRecords;

namespace {

// The pen or brush is the source and the picture the destination. Codes 1 and 16 can share
// SourceOver with 13 because PaintPath has by then replaced the colour with black or white; 11
// does not get here, as PrepareRop2 returns before.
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

} // namespace

// To be called once for each draw, in both passes, after the geometry is known and before anything
// is painted. The count it raises is what tells the bitmap records that theirs was the first draw.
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
            // The extents may be negative to turn an axis around; the reference keeps their size
            // alone.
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
            // A placeable size of 400 pixels over a frame 8000 units wide gives 0.05 pixels per
            // unit. A frame without width or height takes 1 instead of dividing by zero.
            m_cost.SetPicture(m_firstFrame.width() > 0 ? size.width() / m_firstFrame.width() : 1,
                              m_firstFrame.height() > 0 ? size.height() / m_firstFrame.height() : 1,
                              m_firstFrame);
        }
        m_drawn = bounds;
    } else {
        // The corners are compared one by one because QRectF::united leaves out a rectangle with
        // neither width nor height, while a single point still belongs to the drawn extent.
        m_drawn = QRectF(QPointF(std::min(m_drawn.left(), bounds.left()),
                                 std::min(m_drawn.top(), bounds.top())),
                         QPointF(std::max(m_drawn.right(), bounds.right()),
                                 std::max(m_drawn.bottom(), bounds.bottom())));
    }
    return false;
}

// Returns false when the operation leaves the picture alone, and the caller must then paint
// nothing. On true the painter has clip, mode and antialiasing set, and the caller has to put
// SourceOver back.
bool WmfPlayer::PrepareRop2()
{
    const int rop2 = m_dc.rop2;
    if (rop2 == 11) // R2_NOP
        return false;
    ApplyClip();
    m_painter->setCompositionMode(Rop2Mode(rop2));
    // Black, copy and white replace the destination and may have soft edges. The bitwise
    // operations combine whole pixels, so their edges stay hard.
    const bool plain = rop2 == 1 || rop2 == 13 || rop2 == 16;
    m_painter->setRenderHint(QPainter::Antialiasing, plain);
    return true;
}

// Without a clip in m_dc, clipping has to be turned off, since the painter would otherwise keep
// the region of an earlier draw.
void WmfPlayer::ApplyClip()
{
    if (m_dc.clipped)
        m_painter->setClipRegion(m_dc.clip);
    else
        m_painter->setClipping(false);
}

// Takes a path already in picture coordinates and paints it with the brush, pen and rop2 of m_dc.
// The fill comes first, so that the outline lies on top of it.
void WmfPlayer::PaintPath(const QPainterPath& path, bool fill, bool stroke)
{
    if (!PrepareRop2())
        return;
    const WmfDeviceContext& dc = m_dc;
    const Affine t = LogicalToPicture();
    // An upper bound for the pen width, a little more than the picture's outline: 2802 for a
    // picture of 800 by 600.
    const double picture = 2.0 * (m_pictureSize.width() + m_pictureSize.height()) + 2;
    if (fill) {
        const WmfObject::BrushValue& b = dc.brush;
        QColor colour(Colour(b.colour));
        if (dc.rop2 == 1)
            colour = Qt::black;
        else if (dc.rop2 == 16)
            colour = Qt::white;
        // A default QBrush has the style NoBrush, so a null brush leaves it as it is and the fill
        // below is skipped.
        QBrush brush;
        switch (b.style) {
        case 0: brush = QBrush(colour); break;
        case 1: break; // BS_NULL
        case 2: {
            static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern,
                                                     Qt::FDiagPattern, Qt::BDiagPattern,
                                                     Qt::CrossPattern, Qt::DiagCrossPattern};
            brush = QBrush(colour, b.hatch < 6 ? hatches[b.hatch] : Qt::HorPattern);
            // In opaque mode the gaps between the hatch lines show the background colour, so it is
            // laid down before the hatch.
            if (dc.backgroundMode == 2)
                m_painter->fillPath(path, QColor(Colour(dc.backgroundColour)));
            break;
        }
        default:
            // A pattern image goes before the style number; style 3 without one becomes a
            // half-dense pattern, and other styles fill solid.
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
    // The style word packs three things: 0x2101 is dash style 1 with square caps (0x0100) and
    // mitred joins (0x2000).
    const int style = p.style & 0x0F;
    if (stroke && style != 5) { // PS_NULL
        QColor colour(Colour(p.colour));
        if (dc.rop2 == 1)
            colour = Qt::black;
        else if (dc.rop2 == 16)
            colour = Qt::white;
        // A width of 3 at a scale of 0.1 would be 0.3 pixels and is raised to 1, so thin lines
        // stay visible when the picture is small.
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
            // Lengths count in pen widths, on and off in turn, and style 1 is the first entry:
            // style 2 draws three widths and leaves out three.
            static const QList<qreal> patterns[] = {
                {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
            // Round or square caps would lengthen each dash by half a width at both ends and eat
            // into the gaps.
            pen.setCapStyle(Qt::FlatCap);
            pen.setDashPattern(patterns[style - 1]);
        }
        m_painter->strokePath(path, pen);
    }
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Paints a rectangle by a raster code that needs no source bitmap. Brush operations borrow
// PaintPath, which reads its operation from m_dc.rop2, so that field is changed for the call and
// then restored; otherwise the shapes that follow would be drawn with the wrong operation.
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
        // This mode looks at the destination alone, so the black passed to fillRect has no effect.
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
    // Codes not listed above end here too and paint the brush as a plain copy.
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

// Draws from the current position and moves it to the end point. The move comes before BeginDraw
// so that both passes follow the same positions.
void WmfPlayer::LineTo(const Record& r)
{
    WmfDeviceContext& dc = m_dc;
    const double y = r.S(0);
    const double x = r.S(1);
    const QPointF from = Map(dc.positionX, dc.positionY);
    const QPointF to = Map(x, y);
    dc.positionX = x;
    dc.positionY = y;
    if (!BeginDraw(QRectF(from, to).normalized())) {
        WmfCostEstimate::Edges edges;
        edges.Add(from, to);
        m_cost.Path(QRectF(from, to), edges, false, Stroked(), PenWidth());
        return;
    }
    QPainterPath path(from);
    path.lineTo(to);
    PaintPath(path, false, true);
}

void WmfPlayer::RectangleOrEllipse(const Record& r, bool ellipse)
{
    const QRectF rect = MapRect(r.S(3), r.S(2), r.S(1), r.S(0));
    QPainterPath path;
    if (ellipse)
        path.addEllipse(rect);
    else
        path.addRect(rect);
    // A rectangle's cost follows from its box and pen width, while an ellipse has to be flattened
    // into edges first.
    if (!BeginDraw(rect)) {
        if (ellipse)
            CurveCost(path, true);
        else
            m_cost.Shape(rect, PenWidth());
        return;
    }
    PaintPath(path, true, true);
}

void WmfPlayer::RoundRect(const Record& r)
{
    const QRectF rect = MapRect(r.S(5), r.S(4), r.S(3), r.S(2));
    const Affine t = LogicalToPicture();
    // The record gives the full width and height of the corner ellipse, so the radii are half of
    // them, and at most half the side: a corner width of 40 at scale 0.5 gives 10, but 8 in a
    // rectangle 16 wide.
    const double rx = std::min(std::abs(r.S(1) * t.sx) / 2, rect.width() / 2);
    const double ry = std::min(std::abs(r.S(0) * t.sy) / 2, rect.height() / 2);
    QPainterPath path;
    path.addRoundedRect(rect, rx, ry);
    if (!BeginDraw(rect)) {
        CurveCost(path, true);
        return;
    }
    PaintPath(path, true, true);
}

void WmfPlayer::SetPixel(const Record& r)
{
    const QRgb colour = Colour(r.L(0));
    const Affine t = LogicalToPicture();
    const QPointF p = Map(r.S(3), r.S(2));
    // The pixel is one logical unit large but at least one picture pixel: a scale of 3 paints a
    // block of 3 by 3, a scale of 0.2 a single pixel. The pen's rop2 plays no part here.
    const QRectF rect(p, QSizeF(std::max(1.0, std::abs(t.sx)), std::max(1.0, std::abs(t.sy))));
    if (!BeginDraw(rect)) {
        m_cost.Shape(rect, 0);
        return;
    }
    ApplyClip();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->fillRect(rect, QColor(colour));
}

void WmfPlayer::PatBlt(const Record& r)
{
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
}

void WmfPlayer::Polygon(const Record& r, bool closed)
{
    const int count = r.S(0);
    // Checked before any memory is reserved for the points. They follow the count word at 4 bytes
    // each, so 10 points need 40 bytes from byte 2 on.
    if (count < 0 || !r.params.Has(2, qsizetype(count) * 4))
        WmfBytes::Damaged(r.params.What() + " is cut short");
    // Fewer than two points make no edge; the record is then not counted as a draw in either pass.
    if (count < 2)
        return;
    QPolygonF points;
    points.reserve(count);
    for (int i = 0; i < count; ++i)
        points.append(Map(r.S(1 + 2 * i), r.S(2 + 2 * i)));
    if (!BeginDraw(points.boundingRect())) {
        m_cost.Path(points.boundingRect(), WmfCostEstimate::Edges::Of(points, closed), closed,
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

// All the point counts come first, then the points of all polygons in one run. For polygons of 3
// and 4 points the counts are words 1 and 2, and the points start at word 3 (byte 6) and take 28
// bytes.
void WmfPlayer::PolyPolygon(const Record& r)
{
    const int polygons = r.U(0);
    // The sum is 64 bits wide because 65535 counts of up to 65535 points, times 4 bytes, do not
    // fit in 32.
    std::int64_t total = 0;
    for (int i = 0; i < polygons; ++i)
        total += r.U(1 + i);
    if (!r.params.Has(2 + 2 * qsizetype(polygons), total * 4))
        WmfBytes::Damaged(r.params.What() + " is cut short");
    QPainterPath path;
    path.setFillRule(m_dc.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    int word = 1 + polygons;
    WmfCostEstimate::Edges edges;
    for (int i = 0; i < polygons; ++i) {
        const int count = r.U(1 + i);
        QPolygonF points;
        points.reserve(count);
        // word moves on even for a polygon too short to be drawn, so the next one starts at its
        // own points.
        for (int k = 0; k < count; ++k, word += 2)
            points.append(Map(r.S(word), r.S(word + 1)));
        if (count >= 2) {
            if (!m_painter) {
                const WmfCostEstimate::Edges these = WmfCostEstimate::Edges::Of(points, true);
                edges.heights += these.heights;
                edges.length += these.length;
                edges.count += these.count;
            }
            // The polygons share one path, so the fill rule works across them and an inner one can
            // cut a hole.
            path.addPolygon(points);
            path.closeSubpath();
        }
    }
    if (path.isEmpty())
        return;
    if (!BeginDraw(path.boundingRect())) {
        m_cost.Path(path.boundingRect(), edges, true, Stroked(), PenWidth());
        return;
    }
    PaintPath(path, true, true);
}

// Kind 0 is an open arc that is stroked only, 1 a pie closed through the centre, and 2 a chord
// closed by a straight line.
void WmfPlayer::DrawArc(const Record& r, int kind)
{
    const QPointF end = Map(r.S(1), r.S(0));
    const QPointF start = Map(r.S(3), r.S(2));
    const QRectF rect = MapRect(r.S(7), r.S(6), r.S(5), r.S(4));
    const double rx = rect.width() / 2;
    const double ry = rect.height() / 2;
    // A box without width or height still counts as a draw and widens the extent, but the angles
    // below would divide by zero.
    if (!(rx > 0) || !(ry > 0)) {
        BeginDraw(rect);
        return;
    }
    const QPointF c = rect.center();
    // The radial through each point meets the ellipse at this angle (Qt's degrees,
    // counterclockwise as the picture shows it, which is the direction arcs are drawn).
    auto angle = [&](const QPointF& p) {
        // Dividing by the radii turns the ellipse into a unit circle, and y is flipped because it
        // grows downwards in the picture: a point straight above the centre gives 90 degrees.
        const double dx = (p.x() - c.x()) / rx;
        const double dy = (c.y() - p.y()) / ry;
        return dx == 0 && dy == 0 ? 0.0 : std::atan2(dy, dx) * 180.0 / M_PI;
    };
    const double from = angle(start);
    double span = angle(end) - from;
    // Keeps the sweep counterclockwise: from 170 to -170 degrees is -340, which becomes 20. Equal
    // angles give 360, the whole ellipse.
    if (span <= 0)
        span += 360;
    QPainterPath path;
    if (kind == 1) {
        path.moveTo(c);
        path.arcTo(rect, from, span);
        path.closeSubpath();
    } else {
        // Starts the path on the ellipse itself; arcTo alone would first draw a line from the
        // path's origin.
        path.arcMoveTo(rect, from);
        path.arcTo(rect, from, span);
        if (kind == 2)
            path.closeSubpath();
    }
    if (!BeginDraw(rect)) {
        CurveCost(path, kind != 0);
        return;
    }
    PaintPath(path, kind != 0, true);
}

// ---- cost of the reading pass

// A curved outline costs what the polygon that the rasterizer flattens it into costs: an
// ellipse or pie far larger than the picture has edges as tall as itself, which every band
// of the rasterizer walks (one pie of a few hundred bytes took half a minute).
void WmfPlayer::CurveCost(const QPainterPath& path, bool fill)
{
    const QList<QPolygonF> polygons = path.toSubpathPolygons();
    m_cost.Curve(path.controlPointRect(), std::vector<QPolygonF>(polygons.begin(), polygons.end()),
                 fill, Stroked(), PenWidth());
}

// The same test for a null pen as in PaintPath, so that an outline is charged when it would be
// painted.
bool WmfPlayer::Stroked() const { return (m_dc.pen.style & 0x0F) != 5; }

// The width in picture pixels, before PaintPath applies its lower and upper bounds; 0 stands for
// no outline.
double WmfPlayer::PenWidth() const
{
    return Stroked() ? std::abs(m_dc.pen.width * LogicalToPicture().sx) : 0;
}
