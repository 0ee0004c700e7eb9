/*
 * Turns stored regions into pixel areas, for clipping and for drawing. A region object keeps
 * rectangles in logical units, and MapRegion converts them with the mapping in force at each use;
 * the clip in m_dc is already in picture pixels, so later mapping changes do not move it. Without
 * a painter the work is charged to m_cost, with m_clipRects as the highest rectangle estimate so
 * far.
 */
#include "metafile/WmfPlayer.h"

// Regions and clipping: the region objects, the clipping records and the records that fill,
// paint or invert a region.

#include "metafile/WmfPlayerRecords.h"

#include <QPainter>
#include <QPainterPath>

using namespace WmfRecords;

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
        // A scan is its count, top, bottom, the x values and the count again: with 4 values it
        // takes 6 + 8 + 2 = 16 bytes and gives two rectangles.
        at += 6 + 2 * qsizetype(count) + 2;
    }
    // Past the limit, the rectangles read so far are given up for the bounds as well.
    if (scans == 0 || tooMany) // no scans: the bounds are the region
        o.region.assign(1, bounds);
    AddObject(std::move(o));
}

QRegion WmfPlayer::MapRegion(const WmfObject& region) const
{
    QRegion result;
    for (const WmfObject::Rect& r : region.region)
        result += PixelRect(MapRect(r.left, r.top, r.right, r.bottom));
    return result;
}

void WmfPlayer::SetClip(const QRegion& region)
{
    m_dc.clipped = true;
    m_dc.clip = region;
}

void WmfPlayer::SelectClipRegion(int index)
{
    const WmfObject* o = ObjectAt(index);
    // Anything but a region, an empty slot included, turns clipping off.
    if (o && o->kind == WmfObject::Region)
        SetClip(MapRegion(*o));
    else
        m_dc.clipped = false;
    if (!m_painter && o && o->kind == WmfObject::Region) {
        m_cost.Add(RegionNanoseconds(*o));
        ClipGrows(std::int64_t(o->region.size()));
    }
}

void WmfPlayer::ClipRect(const Record& r, bool intersect)
{
    const QRectF rect = MapRect(r.S(3), r.S(2), r.S(1), r.S(0));
    if (!m_painter) {
        // Clipping changes nothing that the reading pass finds but the cost of what follows:
        // taking a rectangle out of a region can double its rectangles.
        m_cost.ClipChange();
        // From 1 rectangle the estimate goes to 6; the cap matches the painting side, which stops
        // changing a clip of more than kMaxClipRects.
        if (!intersect)
            ClipGrows(std::min<std::int64_t>(2 * m_clipRects + 4, 2 * kMaxClipRects + 4));
        return;
    }
    const QRegion base = m_dc.clipped ? m_dc.clip : QRegion(QRect(QPoint(0, 0), m_pictureSize));
    if (base.rectCount() > kMaxClipRects)
        return;
    SetClip(intersect ? base.intersected(PixelRect(rect)) : base.subtracted(PixelRect(rect)));
}

void WmfPlayer::OffsetClip(const Record& r)
{
    if (m_painter && m_dc.clipped) {
        // An offset is a distance, so the scale applies but not the origin: 20 units at a scale of
        // 0.5 move the clip 10 pixels.
        const Affine t = LogicalToPicture();
        m_dc.clip.translate(RoundToInt(r.S(1) * t.sx), RoundToInt(r.S(0) * t.sy));
    }
}

void WmfPlayer::DrawRegion(const Record& r, RegionDraw how)
{
    const WmfObject* region = ObjectAt(r.U(0));
    if (!region || region->kind != WmfObject::Region)
        return;
    const WmfObject* brush = nullptr;
    if (how == RegionFill) {
        brush = ObjectAt(r.U(1));
        if (!brush || brush->kind != WmfObject::Brush)
            return;
    }
    const QRegion area = MapRegion(*region);
    if (area.isEmpty())
        return;
    if (!BeginDraw(QRectF(area.boundingRect()))) {
        m_cost.Shape(QRectF(area.boundingRect()), 0);
        m_cost.Add(RegionNanoseconds(*region));
        return;
    }
    QPainterPath path;
    path.addRegion(area);
    if (how == RegionInvert) {
        ApplyClip();
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        // This raster operation flips the pixels beneath and ignores the fill colour; the mode is
        // set back since the painter serves later records.
        m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
        m_painter->fillPath(path, Qt::black);
        m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        WmfDeviceContext& dc = m_dc;
        const WmfObject::BrushValue kept = dc.brush;
        // PaintPath draws with the brush in m_dc, so the record's brush is lent for the call and
        // the selected one put back.
        if (brush)
            dc.brush = brush->brush;
        PaintPath(path, true, false);
        dc.brush = kept;
    }
}

// A region is built rectangle by rectangle each time it is used.
double WmfPlayer::RegionNanoseconds(const WmfObject& region)
{
    const double rects = double(region.region.size());
    // 1024 rectangles, the most CreateRegion keeps, come to about 5.2 ms.
    return rects * rects * 5;
}

void WmfPlayer::ClipGrows(std::int64_t rects)
{
    m_clipRects = std::max(m_clipRects, rects);
    m_cost.ClipRects(m_clipRects);
}
