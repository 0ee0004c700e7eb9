#ifndef QN_METAFILE_WMFCOSTESTIMATE_H
#define QN_METAFILE_WMFCOSTESTIMATE_H

#include <QPolygonF>
#include <QRectF>

#include <cstdint>
#include <vector>

// What drawing a metafile will cost, estimated by the player's reading pass before anything
// is drawn: each record adds the picture area it touches, weighted by what Qt's raster
// engine spends on it, and the bitmaps it decodes. The figures are nanoseconds of one core,
// measured and kept on the high side. An antialiased fill costs a nanosecond or two a pixel,
// plus a part that grows with the square of its edges' total height: the rasterizer's cells
// overflow its pool and each band it splits into walks every edge again (a zig-zag polygon
// of 80 points over a megapixel takes 2 s, one of 20 points over a picture 9,400 pixels tall
// takes 5 s), and each band walks the edges' whole heights, the parts off the picture too (an
// 80-point polygon whose edges reach 32,000 pixels above and below a picture of 100 x 100
// takes 10 s). A stroke is the fill of its outline, so a very wide pen makes a polyline of a
// hundred points as costly.
//
// Areas are given in device units; SetPicture tells how device units map onto the picture
// at its natural size and which part of them the picture shows.
class WmfCostEstimate {
public:
    // Device units to picture pixels (x * sx, y * sy); picture: the frame in device units,
    // or an empty rectangle when the frame is only known at the end (then nothing is cut).
    void SetPicture(double sx, double sy, const QRectF& picture);

    // Every record read.
    void Record() { m_ns += kRecordNs; }
    // A rectangle, ellipse, arc or region: the bounds as mapped, widened by the pen (device
    // units).
    void Shape(const QRectF& bounds, double penWidth);
    // The edges of lines and polygons, in device units.
    struct Edges {
        double heights = 0; // the sum of their heights
        double length = 0;  // the sum of their lengths
        std::int64_t count = 0;
        void Add(const QPointF& from, const QPointF& to);
        // A polyline's edges, and the closing one of a polygon.
        static Edges Of(const QPolygonF& points, bool closed);
    };
    // Lines and polygons: the bounds of the points, their edges, whether the shape is filled
    // and whether (and how widely, in device units) stroked.
    void Path(const QRectF& bounds, const Edges& edges, bool fill, bool stroke, double penWidth);
    // Ellipses, arcs, pies, chords and rounded rectangles, as the polygons the rasterizer
    // flattens their outlines into. Their edges may be far taller than the picture (a pie
    // of a radius of millions of pixels); every row of the picture that an edge crosses
    // costs a walk of that edge's whole height (one pie of 315 bytes took half a minute,
    // its two radii each crossing the picture on their way to an arc far outside it).
    void Curve(const QRectF& bounds, const std::vector<QPolygonF>& polygons, bool fill,
               bool stroke, double penWidth);
    // A text of that many characters with a cell height in picture pixels; bounds in
    // device units.
    void Text(const QRectF& bounds, std::int64_t characters, double deviceHeight);
    // A bitmap of that many pixels decoded and drawn into bounds (device units; empty for
    // a pattern brush, which only decodes).
    void Bitmap(std::int64_t pixels, const QRectF& bounds);
    // Clipping against a region of that many rectangles at every draw that follows.
    void ClipRects(std::int64_t rects) { m_clipRects = rects; }
    // A clipping record, which combines the region with a rectangle.
    void ClipChange() { m_ns += double(m_clipRects) * kClipRectNs; }
    // Work the player measures itself.
    void Add(double nanoseconds) { m_ns += nanoseconds; }

    // The estimate so far, in nanoseconds.
    double Nanoseconds() const { return m_ns; }

private:
    static constexpr double kRecordNs = 200;
    static constexpr double kDrawNs = 3000;        // painter state, path, clip for each draw
    static constexpr double kShapePixelNs = 3;     // fill and stroke of a plain shape
    static constexpr double kPathPixelNs = 2;        // a pixel of a polygon or stroke
    static constexpr double kFillCellNs = 0.35;      // per square of a fill's edge height
    static constexpr double kStrokeCellNs = 0.1;     // per square of an outline's edge height
    static constexpr double kCrossedRowNs = 8;       // per row crossed and row of its edge
    static constexpr double kBandRowNs = 1.2;        // per row of the picture and row of an edge
    static constexpr double kLargestRenderedGlyph = 64; // larger glyphs are filled as outlines
    static constexpr double kTextNs = 30000;       // font set-up and layout of one text
    static constexpr double kGlyphPixelNs = 10;
    static constexpr double kBitmapPixelNs = 4;    // decode, conversion, mirroring
    static constexpr double kBlitPixelNs = 4;
    static constexpr double kClipRectNs = 40;      // per clipping rectangle and draw

    void PathCost(const QRectF& bounds, const Edges& edges, bool fill, bool stroke, double penWidth);
    void Draw() { m_ns += kDrawNs + double(m_clipRects) * kClipRectNs; }
    // The part of device bounds that the picture shows, in picture pixels.
    QRectF InPicture(const QRectF& bounds) const;
    static double Area(const QRectF& r) { return r.width() * r.height(); }

    double m_sx = 1;
    double m_sy = 1;
    QRectF m_picture;
    std::int64_t m_clipRects = 0;
    double m_ns = 0;
};

#endif
