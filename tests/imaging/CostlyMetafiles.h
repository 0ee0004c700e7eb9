#ifndef QN_TESTS_COSTLYMETAFILES_H
#define QN_TESTS_COSTLYMETAFILES_H

// Small metafiles that cost much to draw, written record by record: many large shapes, a
// polygon of many edges across the picture, large compressed bitmaps, many texts, a very
// wide pen, pattern brushes of huge bitmaps. Each is drawn on a picture of side x side
// pixels; count says how many records (or points) it repeats. The metafile tests check that
// the reader refuses them early, the metafile benchmark measures how long that takes. ClipArt
// is the ordinary kind of drawing beside them, which must stay admitted.

#include "MetafileWriter.h"

#include <QByteArray>
#include <QPoint>

#include <cmath>
#include <cstdint>
#include <vector>

namespace QNImagingTest {

class CostlyMetafiles {
public:
    static MetafileWriter Frame(int side)
    {
        MetafileWriter w;
        w.SetPlaceable(0, 0, side, side, 96);
        w.WindowOrg(0, 0);
        w.WindowExt(side, side);
        return w;
    }

    // count filled ellipses, each covering the picture.
    static QByteArray Ellipses(int side, int count)
    {
        MetafileWriter w = Frame(side);
        w.Pen(0, 1, qRgb(0, 0, 0));
        w.Brush(0, qRgb(200, 100, 0));
        for (int i = 0; i < count; ++i)
            w.Ellipse(i % 7, i % 5, side - i % 3, side - i % 11);
        return w.Bytes();
    }

    // One filled polygon of count points going up and down across the whole picture.
    static QByteArray ZigZag(int side, int count)
    {
        MetafileWriter w = Frame(side);
        w.Brush(0, qRgb(0, 100, 200));
        std::vector<QPoint> points;
        for (int i = 0; i < count; ++i)
            points.emplace_back(int(std::int64_t(i) * side / count), i % 2 ? side : 0);
        w.Polygon(points);
        return w.Bytes();
    }

    // count StretchDIB records, each an 8-bit RLE bitmap of side x side pixels that says
    // nothing but "end of bitmap", stretched over the picture.
    static QByteArray RleBitmaps(int side, int count, int bitmapSide)
    {
        MetafileWriter w = Frame(side);
        for (int i = 0; i < count; ++i) {
            QByteArray p;
            for (int v : {0x0020, 0x00CC, 0, bitmapSide, bitmapSide, 0, 0, side, side, 0, 0})
                MetafileWriter::Put16(p, static_cast<std::uint16_t>(v));
            p.append(RleDib(bitmapSide));
            w.AddBytes(0x0F43, p);
        }
        return w.Bytes();
    }

    // count TextOut records of a large font.
    static QByteArray Texts(int side, int count)
    {
        MetafileWriter w = Frame(side);
        w.Font(-side / 4, "Sans");
        for (int i = 0; i < count; ++i)
            w.TextOut(i % 13, (i * 7) % side, "Wide text");
        return w.Bytes();
    }

    // A polyline of count points across the picture drawn with a pen as wide as the picture.
    static QByteArray WidePen(int side, int count)
    {
        MetafileWriter w = Frame(side);
        w.Pen(0, side, qRgb(0, 0, 0));
        std::vector<int> words = {count};
        for (int i = 0; i < count; ++i) {
            words.push_back(i % 2 ? side : 0);
            words.push_back(int(std::int64_t(i) * side / count));
        }
        w.Add(0x0325, words);
        return w.Bytes();
    }

    // count pattern brushes, each of an RLE bitmap of bitmapSide x bitmapSide pixels.
    static QByteArray PatternBrushes(int side, int count, int bitmapSide)
    {
        MetafileWriter w = Frame(side);
        for (int i = 0; i < count; ++i) {
            QByteArray p;
            MetafileWriter::Put16(p, 5); // BS_DIBPATTERN
            MetafileWriter::Put16(p, 0); // colours are RGB values
            p.append(RleDib(bitmapSide));
            w.AddObject(0x0142, p);
        }
        w.Rectangle(0, 0, 10, 10);
        return w.Bytes();
    }

    // polygons filled polygons of count points each, going up and down across a picture of
    // side x side pixels with their edges reaching reach pixels above and below it.
    static QByteArray OffPicture(int side, int count, int reach, int polygons = 1)
    {
        MetafileWriter w = Frame(side);
        w.Brush(0, qRgb(0, 100, 200));
        for (int k = 0; k < polygons; ++k) {
            std::vector<QPoint> points;
            for (int i = 0; i < count; ++i)
                points.emplace_back(int(std::int64_t(i) * side / count) + k % 7, i % 2 ? side + reach : -reach);
            w.Polygon(points);
        }
        return w.Bytes();
    }

    // One arc (0x0817), pie (0x081A), chord (0x0830) or ellipse (0x0418) of radius r
    // around the middle of a window of ext x ext units shown on a picture of side x side
    // pixels: with a small window it is far larger than the picture, its edges millions of
    // pixels tall. Arcs, pies and chords run from the window's lower left corner to its upper
    // right one.
    static QByteArray HugeCurve(int side, int ext, int function, int r, int pen = 1)
    {
        MetafileWriter w = Frame(side);
        w.WindowExt(ext, ext);
        w.Pen(0, pen, qRgb(0, 0, 0));
        w.Brush(0, qRgb(200, 100, 0));
        const int c = ext / 2;
        if (function == 0x0418)
            w.Ellipse(c - r, c - r, c + r, c + r);
        else
            w.Add(function, {0, ext, ext, 0, c + r, c + r, c - r, c - r});
        return w.Bytes();
    }

    // count filled and outlined polygons of 20 points, each about 100 pixels across, spread
    // over the picture.
    static QByteArray ClipArt(int side, int count)
    {
        MetafileWriter w = Frame(side);
        w.Pen(0, 2, qRgb(0, 0, 0));
        w.Brush(0, qRgb(200, 100, 50));
        for (int k = 0; k < count; ++k) {
            const int cx = int(std::int64_t(k) * 7919 % side);
            const int cy = int(std::int64_t(k) * 104729 % side);
            std::vector<QPoint> points;
            for (int i = 0; i < 20; ++i) {
                const double a = i * 3.14159265 / 10;
                const double r = 30 + (k * 13 + i * 7) % 40;
                points.emplace_back(cx + int(r * std::cos(a)), cy + int(r * std::sin(a)));
            }
            w.Polygon(points);
        }
        return w.Bytes();
    }

    // An 8-bit RLE bitmap header with a two-colour table and the end-of-bitmap code.
    static QByteArray RleDib(int side)
    {
        QByteArray dib;
        MetafileWriter::Put32(dib, 40);
        MetafileWriter::Put32(dib, static_cast<std::uint32_t>(side));
        MetafileWriter::Put32(dib, static_cast<std::uint32_t>(side));
        MetafileWriter::Put16(dib, 1);
        MetafileWriter::Put16(dib, 8);
        MetafileWriter::Put32(dib, 1); // BI_RLE8
        MetafileWriter::Put32(dib, 2);
        MetafileWriter::Put32(dib, 0);
        MetafileWriter::Put32(dib, 0);
        MetafileWriter::Put32(dib, 2);
        MetafileWriter::Put32(dib, 0);
        MetafileWriter::Put32(dib, 0x00FF0000u);
        MetafileWriter::Put32(dib, 0x000000FFu);
        dib.append(QByteArray("\x00\x01", 2));
        return dib;
    }
};

} // namespace QNImagingTest

#endif
