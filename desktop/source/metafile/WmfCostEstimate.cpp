#include "metafile/WmfCostEstimate.h"

#include <algorithm>
#include <cmath>

#include <QLineF>

void WmfCostEstimate::SetPicture(double sx, double sy, const QRectF& picture)
{
    m_sx = std::abs(sx);
    m_sy = std::abs(sy);
    m_picture = picture;
}

QRectF WmfCostEstimate::InPicture(const QRectF& bounds) const
{
    QRectF r = bounds.normalized();
    if (!m_picture.isEmpty())
        r = r.intersected(m_picture.normalized());
    if (r.isEmpty())
        return QRectF();
    return QRectF(r.left() * m_sx, r.top() * m_sy, r.width() * m_sx, r.height() * m_sy);
}

void WmfCostEstimate::Shape(const QRectF& bounds, double penWidth)
{
    Draw();
    const double half = std::abs(penWidth) / 2;
    m_ns += Area(InPicture(bounds.normalized().adjusted(-half, -half, half, half))) * kShapePixelNs;
}

void WmfCostEstimate::Edges::Add(const QPointF& from, const QPointF& to)
{
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    heights += std::abs(dy);
    length += std::sqrt(dx * dx + dy * dy);
    ++count;
}

WmfCostEstimate::Edges WmfCostEstimate::Edges::Of(const QPolygonF& points, bool closed)
{
    Edges edges;
    for (qsizetype i = 1; i < points.size(); ++i)
        edges.Add(points[i - 1], points[i]);
    if (closed && points.size() > 2)
        edges.Add(points.last(), points.first());
    return edges;
}

void WmfCostEstimate::Path(const QRectF& bounds, const Edges& edges, bool fill, bool stroke,
                           double penWidth)
{
    PathCost(bounds, edges, fill, stroke, penWidth);
}

void WmfCostEstimate::Curve(const QRectF& bounds, const std::vector<QPolygonF>& polygons,
                            bool fill, bool stroke, double penWidth)
{
    Draw();
    const double onePixel = 1 / std::max(1e-9, std::min(m_sx, m_sy));
    const double w = stroke ? std::max(std::abs(penWidth), onePixel) : 0;
    const QRectF shown = InPicture(bounds.normalized().adjusted(-w / 2, -w / 2, w / 2, w / 2));
    if (shown.isEmpty())
        return;
    // The rows of the picture an edge crosses (device units), with the edge widened by a
    // margin above and below: all of its height when the picture is not known yet.
    auto rowsIn = [&](const QPointF& from, const QPointF& to, double margin) {
        const double top = std::min(from.y(), to.y()) - margin;
        const double bottom = std::max(from.y(), to.y()) + margin;
        if (m_picture.isEmpty())
            return bottom - top;
        const QRectF picture = m_picture.normalized();
        return std::max(0.0, std::min(bottom, picture.bottom()) - std::max(top, picture.top()));
    };
    double length = 0;
    double count = 0;
    double heights = 0;
    double filled = 0;
    double stroked = 0;
    for (const QPolygonF& polygon : polygons)
        for (qsizetype i = 0; i < polygon.size(); ++i) {
            if (i == 0 && !fill)
                continue; // an open arc has no closing edge
            const QPointF& from = polygon[i == 0 ? polygon.size() - 1 : i - 1];
            const QPointF& to = polygon[i];
            const double height = std::abs(to.y() - from.y());
            length += QLineF(from, to).length();
            heights += height;
            ++count;
            filled += rowsIn(from, to, 0) * height;
            stroked += 2 * rowsIn(from, to, w / 2) * (height + w);
        }
    // Besides, each band of the picture's rows walks every edge, however far off it lies.
    const double bands = shown.height();
    if (fill)
        m_ns += Area(shown) * kPathPixelNs + heights * m_sy * bands * kBandRowNs +
                filled * m_sy * m_sy * kCrossedRowNs;
    if (stroke) {
        const double covered = (length + count * w) * w * m_sx * m_sy;
        const double outline = 2 * (heights + count * w);
        m_ns += std::min(Area(shown), covered) * kPathPixelNs + outline * m_sy * bands * kBandRowNs +
                stroked * m_sy * m_sy * kCrossedRowNs;
    }
}

void WmfCostEstimate::PathCost(const QRectF& bounds, const Edges& edges, bool fill, bool stroke,
                               double penWidth)
{
    Draw();
    // A pen is at least one picture pixel wide.
    const double onePixel = 1 / std::max(1e-9, std::min(m_sx, m_sy));
    const double w = stroke ? std::max(std::abs(penWidth), onePixel) : 0;
    const QRectF box = bounds.normalized().adjusted(-w / 2, -w / 2, w / 2, w / 2);
    const QRectF shown = InPicture(box);
    if (shown.isEmpty())
        return;
    const double count = double(edges.count);
    // Edge heights in picture pixels: the cells in the picture (no edge taller than the part
    // of the box shown), and the rows the rasterizer walks for each of its bands, which are
    // the edges' whole heights, off the picture too (measured: 0.2 to 0.3 ns a cell and row).
    const double tallest = count * shown.height();
    if (fill) {
        const double walked = edges.heights * m_sy;
        const double cells = std::min(walked, tallest);
        m_ns += Area(shown) * kPathPixelNs + cells * std::max(cells, walked) * kFillCellNs;
    }
    if (stroke) {
        // The outline: two sides of every edge, each as tall as the edge and the pen; it
        // covers the edges' length and the pen's width, at most the box.
        const double walked = 2 * (edges.heights + count * w) * m_sy;
        const double cells = std::min(walked, 2 * tallest);
        const double covered = (edges.length + count * w) * w * m_sx * m_sy;
        m_ns += std::min(Area(shown), covered) * kPathPixelNs + cells * std::max(cells, walked) * kStrokeCellNs;
    }
}

void WmfCostEstimate::Text(const QRectF& bounds, std::int64_t characters, double deviceHeight)
{
    const double pixelHeight = deviceHeight * m_sy;
    Draw();
    m_ns += kTextNs;
    const double shown = Area(InPicture(bounds));
    if (shown <= 0)
        return;
    const double glyphs = double(characters) * pixelHeight * pixelHeight;
    m_ns += std::min(glyphs, shown * 4) * kGlyphPixelNs;
    // Glyphs larger than the font engine renders are filled as outlines, whose edges (about
    // four glyph heights a character) each band of the text's rows walks, as for curves (a
    // few texts of 8000-pixel glyphs on a picture 8000 pixels tall took 2 s).
    if (pixelHeight > kLargestRenderedGlyph)
        m_ns += double(characters) * pixelHeight * 4 * InPicture(bounds).height() * kBandRowNs;
}

void WmfCostEstimate::Bitmap(std::int64_t pixels, const QRectF& bounds)
{
    m_ns += double(pixels) * kBitmapPixelNs;
    if (bounds.isEmpty())
        return;
    Draw();
    m_ns += Area(InPicture(bounds)) * kBlitPixelNs;
}
