// Seeds of the metafile target: small metafiles written record by record (the writer of the
// metafile tests) that between them use every record the reader plays, small versions of the
// costly drawings of the tests (so that mutations probe the cost estimate), and one written
// by the program's own metafile writer.

#include "FuzzSupport.h"

#include "../../tests/imaging/CostlyMetafiles.h"
#include "../../tests/imaging/MetafileWriter.h"

#include "metafile/WmfContainer.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <functional>
#include <string>
#include <vector>

using QNImagingTest::CostlyMetafiles;
using QNImagingTest::MetafileWriter;

namespace {

// Builds metafiles in memory and writes each one to the seed folder. main pairs file names with
// functions that each fill a fresh MetafileWriter, so no objects or drawing state pass from one
// seed to the next; inside a function the order of records matters, since later ones draw with
// what earlier ones set. Pattern supplies the bitmaps, while Words and Bytes put together the
// parameters of records given by number. The other seeds come complete from CostlyMetafiles,
// WithEmbedded and WmfContainer::Build.
QImage Pattern(int w, int h, QImage::Format format)
{
    // Drawn as RGB32 first because setPixel expects a colour table index, not a colour, in the
    // Mono and Indexed8 formats.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 60 % 256, y * 80 % 256, (x + y) * 30 % 256));
    return image.convertToFormat(format);
}

// Joins a record's leading counts to its coordinates: {3} and six numbers give a polyline of three
// points.
std::vector<int> Words(std::initializer_list<int> a, const std::vector<int>& b = {})
{
    std::vector<int> w(a);
    w.insert(w.end(), b.begin(), b.end());
    return w;
}

// Keeps the low 16 bits of each number, so -1 would become 0xFFFF.
QByteArray Bytes(const std::vector<int>& words)
{
    QByteArray b;
    for (int w : words)
        MetafileWriter::Put16(b, static_cast<std::uint16_t>(w));
    return b;
}

void Shapes(MetafileWriter& w)
{
    // 1440 units to the inch make this frame 1 inch wide and two thirds of an inch high.
    w.SetPlaceable(0, 0, 1440, 960, 1440);
    w.WindowOrg(0, 0);
    w.WindowExt(1440, 960);
    w.Pen(0, 20, qRgb(200, 0, 0));
    w.Brush(2, qRgb(0, 0, 200), 5); // hatched
    w.Rectangle(40, 40, 400, 300);
    // Parameters are stored last first: corner height 60 and width 80, then bottom 300, right 800,
    // top 40 and left 440.
    w.Add(0x061C, {60, 80, 300, 800, 40, 440}); // RoundRect
    w.Pen(1, 0, qRgb(0, 120, 0)); // dashed
    w.Brush(0, qRgb(240, 200, 0));
    w.Ellipse(840, 40, 1400, 300);
    w.Add(0x0817, {300, 1100, 40, 1400, 600, 1400, 340, 840}); // Arc
    w.Add(0x081A, {900, 40, 340, 400, 900, 400, 340, 40});      // Pie
    w.Add(0x0830, {620, 440, 900, 800, 900, 800, 340, 440});    // Chord
    // The next polygon is a star that crosses itself; winding fill paints its centre, which
    // alternate fill would leave empty.
    w.Add(0x0106, {2}); // winding fill
    w.Polygon({QPoint(900, 400), QPoint(1100, 900), QPoint(1300, 400), QPoint(860, 700),
               QPoint(1340, 700)});
    w.Add(0x0325, Words({3}, {40, 920, 700, 940, 1400, 920})); // Polyline
    // Two polygons of 3 and 4 points, so seven x, y pairs must follow the counts.
    w.Add(0x0538, Words({2, 3, 4}, {100, 100, 200, 100, 150, 200, // PolyPolygon
                                    300, 300, 400, 300, 400, 400, 300, 400}));
    w.MoveTo(0, 0);
    w.LineTo(1440, 960);
}

void Text(MetafileWriter& w)
{
    w.WindowOrg(0, 0);
    w.WindowExt(400, 200);
    w.Font(-24, "Serif", 0, 700);
    w.TextColour(qRgb(20, 20, 120));
    w.Add(0x0201, MetafileWriter::Colour(qRgb(250, 250, 200))); // SetBkColor
    w.TextOut(10, 10, "Opaque");
    // Transparent background from here on; the text above is drawn over the background colour.
    w.BkMode(1);
    w.TextAlign(24 | 6); // baseline, centred
    // The angle is in tenths of a degree: 300 turns the text by 30 degrees.
    w.Font(30, "Sans", 300);
    w.TextOut(200, 120, "Turned");
    // Text now starts at the current position and moves it on, ignoring the coordinates in its own
    // record, so the last TextOut continues after "Cells" despite its 0, 0.
    w.TextAlign(1); // update the current position
    w.MoveTo(10, 150);
    // y, x, length, opaque and clipped, the rectangle
    QByteArray ext = Bytes({180, 10, 5, 0x0006, 5, 170, 200, 195});
    // Five characters need a zero byte after them so that the five character widths start on a
    // word boundary.
    ext.append("Cells");
    ext.append('\0');
    ext.append(Bytes({12, 14, 10, 16, 12}));
    w.AddBytes(0x0A32, ext);
    w.TextOut(0, 0, "and on");
}

void Mapping(MetafileWriter& w)
{
    w.MapMode(8);
    // With the negative height below, y runs upwards: the point 500, 250 lands at 150, 225 in the
    // 300 by 300 viewport.
    w.WindowOrg(0, 1000);
    w.WindowExt(1000, -1000);
    w.ViewportExt(300, 300);
    w.Pen(0, 0, qRgb(0, 0, 0));
    w.SaveDC();
    w.Add(0x020F, {100, 100});    // OffsetWindowOrg
    // Each denominator comes before its numerator, y before x. Both extents double, to 2000 and
    // -2000, so the rectangle is drawn at half size.
    w.Add(0x0410, {1, 2, 1, 2});  // ScaleWindowExt
    w.Rectangle(100, 100, 300, 300);
    w.RestoreDC(-1);
    w.MapMode(7); // isotropic
    w.Add(0x0211, {10, 20});      // OffsetViewportOrg
    w.Add(0x0412, {2, 1, 3, 1});  // ScaleViewportExt
    w.Ellipse(500, 500, 900, 700);
    w.SaveDC();
    w.MapMode(2); // LOMETRIC
    // LOMETRIC counts tenths of a millimetre with y upwards, so -100 reaches 10 mm below the
    // origin.
    w.Rectangle(0, 0, 100, -100);
    w.SaveDC();
    // A positive number picks a saved state counted from the first, so this returns to the one
    // saved before LOMETRIC and drops both; -1 would take the newest.
    w.RestoreDC(1);
    w.MapMode(1);
    std::vector<int> pixel = MetafileWriter::Colour(qRgb(255, 0, 0));
    pixel.insert(pixel.end(), {5, 5});
    w.Add(0x041F, pixel); // SetPixel
}

void Bitmaps(MetafileWriter& w)
{
    w.SetPlaceable(0, 0, 200, 120, 96);
    w.WindowExt(200, 120);
    w.StretchDib(0, 0, 60, 40, Pattern(6, 4, QImage::Format_RGB32));
    // Negative sizes mirror the bitmap on both axes; drawn from 60, 40 it covers the same area as
    // the one before.
    w.StretchDib(60, 40, -60, -40, Pattern(6, 4, QImage::Format_Indexed8));
    w.DibBitBlt(70, 0, Pattern(5, 5, QImage::Format_Mono));
    // DIBStretchBlt, SRCPAINT
    QByteArray stretch = Bytes({0x0086, 0x00EE, 4, 4, 0, 0, 30, 30, 50, 70});
    stretch.append(MetafileWriter::Dib(Pattern(4, 4, QImage::Format_RGB32)));
    w.AddBytes(0x0B41, stretch);
    QByteArray device = Bytes({0, 4, 0, 0, 0, 4, 4, 80, 120});                // SetDIBitsToDevice
    device.append(MetafileWriter::Dib(Pattern(4, 4, QImage::Format_RGB32)));
    w.AddBytes(0x0D33, device);
    w.Add(0x061D, {0x0049, 0x005A, 20, 20, 90, 150});  // PatBlt PATINVERT
    // DIBBitBlt without a bitmap: DSTINVERT
    w.Add(0x0940, {0x0009, 0x0055, 0, 0, 0, 10, 10, 100, 100});
    QByteArray palette = Bytes({0x0300, 3});
    for (QRgb c : {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)})
        palette.append(Bytes(MetafileWriter::Colour(c)));
    const int pal = w.AddObject(0x00F7, palette);
    w.Add(0x0234, {pal}); // SelectPalette
    // An 8-bit bitmap whose colour table holds palette indices.
    QByteArray indexed = Bytes({0x0020, 0x00CC, 1, 2, 2, 0, 0, 20, 20, 90, 170});
    // A 40-byte header for a 2 by 2 bitmap of 8 bits with three colours in use. The table after it
    // holds 16-bit indices into the selected palette in place of RGB entries.
    QByteArray dib = Bytes({40, 0, 2, 0, 2, 0, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0});
    dib.append(Bytes({0, 1, 2}));
    // Rows are padded to 4 bytes and stored bottom first: red and green below, blue and red above.
    dib.append(QByteArray("\x00\x01\0\0\x02\x00\0\0", 8));
    indexed.append(dib);
    w.AddBytes(0x0F43, indexed);
    QByteArray pattern = Bytes({5, 0});
    pattern.append(MetafileWriter::Dib(Pattern(8, 8, QImage::Format_RGB32)));
    w.Select(w.AddObject(0x0142, pattern)); // DIBCreatePatternBrush
    w.Rectangle(150, 10, 195, 60);
    w.Select(w.AddObject(0x01F9, QByteArray(32, '\0'))); // CreatePatternBrush
    w.Rectangle(150, 60, 195, 110);
}

// A StretchDIB whose bitmap is a JPEG or PNG file (BI_JPEG, BI_PNG).
void Embedded(MetafileWriter& w, const char* format, std::uint32_t compression)
{
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(Pattern(8, 6, QImage::Format_RGB32));
    w.SetPlaceable(0, 0, 8, 6, 96);
    w.WindowExt(8, 6);
    QByteArray record = Bytes({0x0020, 0x00CC, 0, 6, 8, 0, 0, 6, 8, 0, 0});
    QByteArray dib;
    MetafileWriter::Put32(dib, 40);
    MetafileWriter::Put32(dib, 8);
    MetafileWriter::Put32(dib, 6);
    MetafileWriter::Put16(dib, 1);
    // The bit count is 0 because the embedded file states its own depth.
    MetafileWriter::Put16(dib, 0);
    MetafileWriter::Put32(dib, compression);
    MetafileWriter::Put32(dib, static_cast<std::uint32_t>(file.size()));
    // Fills the resolution and colour count fields, bringing the 24 bytes so far to the 40
    // declared.
    dib.append(QByteArray(16, '\0'));
    dib.append(file);
    // Records are measured in 16-bit words. The size field above was set earlier and keeps the
    // file's unpadded length.
    if (dib.size() % 2)
        dib.append('\0');
    w.AddBytes(0x0F43, record + dib);
}

void Regions(MetafileWriter& w)
{
    w.SetPlaceable(0, 0, 100, 100, 96);
    w.WindowExt(100, 100);
    w.Brush(0, qRgb(0, 128, 255));
    const int brush = w.Brush(2, qRgb(255, 0, 0), 4);
    // After the bounds 10, 10, 60, 60 come two bands, each with its count of x values at both
    // ends: y 10 to 30 covers x 10 to 30 and 40 to 60, y 30 to 60 covers x 10 to 60.
    const QByteArray region = Bytes({0, 6, 0, 0, 0, 2, 2, 10, 10, 60, 60,
                                     4, 10, 30, 10, 30, 40, 60, 4,
                                     2, 30, 60, 10, 60, 2});
    const int r = w.AddObject(0x06FF, region);
    w.Add(0x0228, {r, brush}); // FillRegion
    w.Add(0x012B, {r});        // PaintRegion
    w.Add(0x012A, {r});        // InvertRegion
    w.Add(0x012C, {r});        // SelectClipRegion
    w.Add(0x0220, {5, 5});     // OffsetClipRgn
    w.Ellipse(0, 0, 100, 100);
    w.Add(0x012C, {0xFFFF});   // no clipping
    // Together with the next record this leaves a square ring to draw in, from 20 to 90 with a
    // hole from 40 to 60.
    w.Add(0x0416, {90, 90, 20, 20}); // IntersectClipRect
    w.Add(0x0415, {60, 60, 40, 40}); // ExcludeClipRect
    w.Rectangle(0, 0, 100, 100);
    w.Delete(r);
}

void RasterOperations(MetafileWriter& w)
{
    w.SetPlaceable(0, 0, 64, 64, 96);
    w.WindowExt(64, 64);
    w.Pen(0, 4, qRgb(255, 128, 0));
    w.Brush(0, qRgb(0, 200, 100));
    for (int rop = 1; rop <= 16; ++rop) {
        w.Add(0x0104, {rop}); // SetROP2
        // Cells are 16 apart but the rectangles are 20 wide, so neighbours overlap and each
        // operation also meets pixels already drawn. Operation 6 starts at 16, 16.
        const int x = (rop - 1) % 4 * 16;
        const int y = (rop - 1) / 4 * 16;
        w.Rectangle(x, y, x + 20, y + 20);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const QNFuzz::fs::path out = QNFuzz::SeedFolder(argc, argv);
    const std::pair<const char*, std::function<void(MetafileWriter&)>> seeds[] = {
        {"shapes.wmf", Shapes}, {"text.wmf", Text},       {"mapping.wmf", Mapping},
        {"bitmaps.wmf", Bitmaps}, {"regions.wmf", Regions}, {"rops.wmf", RasterOperations},
        {"jpeg-bitmap.wmf", [](MetafileWriter& w) { Embedded(w, "jpeg", 4); }},
        {"png-bitmap.wmf", [](MetafileWriter& w) { Embedded(w, "png", 5); }},
    };
    for (const auto& s : seeds) {
        MetafileWriter w;
        s.second(w);
        QNFuzz::WriteBytes(out / s.first, w.Bytes().toStdString());
    }
    const std::pair<const char*, QByteArray> costly[] = {
        {"cost-ellipses.wmf", CostlyMetafiles::Ellipses(200, 10)},
        {"cost-zigzag.wmf", CostlyMetafiles::ZigZag(200, 20)},
        {"cost-rle.wmf", CostlyMetafiles::RleBitmaps(200, 2, 200)},
        {"cost-texts.wmf", CostlyMetafiles::Texts(200, 10)},
        {"cost-widepen.wmf", CostlyMetafiles::WidePen(200, 10)},
        {"cost-patterns.wmf", CostlyMetafiles::PatternBrushes(200, 2, 64)},
    };
    for (const auto& c : costly)
        QNFuzz::WriteBytes(out / c.first, c.second.toStdString());
    // Bitmaps that embed a progressive JPEG with a comment of length 0 after its frame header
    // and a 16-bit colour PNG.
    QByteArray progressive;
    {
        QBuffer buffer(&progressive);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        writer.write(Pattern(8, 6, QImage::Format_RGB32));
    }
    const qsizetype sof = progressive.indexOf("\xFF\xC2");
    // The two bytes after the marker hold the segment's length, high byte first and counting
    // themselves, so a length of 17 puts the comment at sof + 19. The explicit 4 keeps the
    // comment's zero bytes.
    if (sof >= 0)
        progressive.insert(sof + 2 + ((static_cast<unsigned char>(progressive[sof + 2]) << 8) |
                                      static_cast<unsigned char>(progressive[sof + 3])),
                           QByteArray("\xFF\xFE\x00\x00", 4));
    QNFuzz::WriteBytes(out / "jpeg-empty-comment.wmf",
                       MetafileWriter::WithEmbedded(progressive.toStdString(), 8, 6, true).toStdString());
    QByteArray deep;
    {
        QBuffer buffer(&deep);
        buffer.open(QIODevice::WriteOnly);
        // RGBX64 has 16 bits a channel, which makes Qt write a 16-bit PNG.
        QImageWriter(&buffer, "png").write(Pattern(8, 6, QImage::Format_RGBX64));
    }
    QNFuzz::WriteBytes(out / "png16-bitmap.wmf", MetafileWriter::WithEmbedded(deep.toStdString(), 8, 6, false).toStdString());
    QNFuzz::WriteBytes(out / "wrapped.wmf",
                       WmfContainer::Build(Pattern(12, 8, QImage::Format_RGB32)).toStdString());
    return 0;
}
