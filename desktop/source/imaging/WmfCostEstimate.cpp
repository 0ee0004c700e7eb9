#include "imaging/WmfCostEstimate.h"

#include <algorithm>
#include <cmath>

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

void WmfCostEstimate::Path(const QRectF& bounds, double edgeHeights, std::int64_t edges,
                           bool fill, bool stroke, double penWidth)
{
    Draw();
    const double w = stroke ? std::abs(penWidth) : 0;
    const QRectF box = bounds.normalized().adjusted(-w / 2, -w / 2, w / 2, w / 2);
    const QRectF shown = InPicture(box);
    if (shown.isEmpty())
        return;
    // Edges that cross an average scan line of the box: a filled polygon's own edges, a
    // stroke's outline (two sides of every segment, each as tall as the segment and the pen).
    const double height = std::max(box.height(), 1e-9);
    double crossings = 0;
    if (fill)
        crossings += std::abs(edgeHeights) / height;
    if (stroke)
        crossings += 2 * (std::abs(edgeHeights) + double(edges) * w) / height;
    m_ns += Area(shown) * std::max(1.0, crossings) * kEdgePixelNs;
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
}

void WmfCostEstimate::Bitmap(std::int64_t pixels, const QRectF& bounds)
{
    m_ns += double(pixels) * kBitmapPixelNs;
    if (bounds.isEmpty())
        return;
    Draw();
    m_ns += Area(InPicture(bounds)) * kBlitPixelNs;
}
