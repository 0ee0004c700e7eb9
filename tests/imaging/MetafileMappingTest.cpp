// How a metafile's window records place its drawing in the picture: the placeable header
// gives the picture's size, the window (as the file sets it) is what fills it, and a window
// changed part-way rescales what follows. Also the bitmaps stored top-down.

#include "ImagingTestSupport.h"
#include "MetafileWriter.h"

#include "picture/QNImagingException.h"
#include "metafile/WmfContainer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace QNImagingTest;

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(220, 20, 30);
const QRgb kBlue = qRgb(10, 40, 200);

// The bitmap as a top-down DIB: rows stored first to last, the height negative.
QByteArray TopDownDib(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray dib;
    const int stride = (image.width() * 3 + 3) / 4 * 4;
    for (int v : {40, 0}) // header size
        MetafileWriter::Put16(dib, static_cast<std::uint16_t>(v));
    MetafileWriter::Put32(dib, static_cast<std::uint32_t>(image.width()));
    MetafileWriter::Put32(dib, static_cast<std::uint32_t>(-image.height()));
    for (int v : {1, 24})
        MetafileWriter::Put16(dib, static_cast<std::uint16_t>(v));
    MetafileWriter::Put32(dib, 0); // BI_RGB
    MetafileWriter::Put32(dib, static_cast<std::uint32_t>(stride * image.height()));
    for (int i = 0; i < 4; ++i)
        MetafileWriter::Put32(dib, i < 2 ? 2835 : 0);
    for (int y = 0; y < image.height(); ++y) {
        QByteArray row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            row.append(static_cast<char>(qBlue(c)));
            row.append(static_cast<char>(qGreen(c)));
            row.append(static_cast<char>(qRed(c)));
        }
        row.append(QByteArray(stride - row.size(), '\0'));
        dib.append(row);
    }
    return dib;
}

void StretchDibBytes(MetafileWriter& w, int x, int y, int width, int height, int srcW, int srcH,
                     const QByteArray& dib)
{
    QByteArray p;
    for (int v : {0x0020, 0x00CC, 0, srcH, srcW, 0, 0, height, width, y, x})
        MetafileWriter::Put16(p, static_cast<std::uint16_t>(v));
    w.AddBytes(0x0F43, p + dib);
}

// The picture, or a null one after reporting the imaging failure.
QImage Render(const MetafileWriter& w)
{
    try {
        return WmfContainer::Render(w.Bytes());
    } catch (const QNImagingException& e) {
        ADD_FAILURE() << e.GetMessage();
    }
    return QImage();
}

} // namespace

// The placeable bounds set the picture's size in inches; the file's own window is what is
// mapped into it, wherever the bounds lie and whatever their units.
TEST(MetafileMapping, TheFilesWindowFillsThePlaceableSize)
{
    struct Case {
        const char* name;
        int bounds[5];         // left, top, right, bottom, units per inch
        int window[4];         // origin and extent; an extent of 0 sets none
        int square[4];         // the red square in logical units
        QSize size;
        QPoint inside;
        QPoint outside;
    };
    const Case cases[] = {
        {"an equation editor's window of 4416 x 736 in bounds of 222 x 41",
         {0, 0, 222, 41, 96}, {0, 0, 4416, 736}, {2208, 368, 4416, 736}, QSize(222, 41),
         QPoint(200, 35), QPoint(50, 10)},
        {"bounds far from the origin, a window at it", {20000, 20000, 20200, 20100, 96},
         {0, 0, 200, 100}, {100, 50, 200, 100}, QSize(200, 100), QPoint(150, 75),
         QPoint(50, 25)},
        {"a window ten times the bounds", {0, 0, 500, 250, 96}, {0, 0, 5000, 2500},
         {2500, 1250, 5000, 2500}, QSize(500, 250), QPoint(400, 200), QPoint(100, 50)},
        {"bounds of 1440 an inch, a window in other units", {0, 0, 1440, 720, 1440},
         {-50, -50, 100, 50}, {0, -50, 50, 0}, QSize(96, 48), QPoint(80, 20), QPoint(20, 20)},
        {"bounds far from the origin and no window: the bounds are the window",
         {20000, 20000, 20200, 20100, 96}, {0, 0, 0, 0}, {20100, 20050, 20200, 20100},
         QSize(200, 100), QPoint(150, 75), QPoint(50, 25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MetafileWriter w;
        w.SetPlaceable(c.bounds[0], c.bounds[1], c.bounds[2], c.bounds[3], c.bounds[4]);
        if (c.window[2] != 0) {
            w.WindowOrg(c.window[0], c.window[1]);
            w.WindowExt(c.window[2], c.window[3]);
        }
        w.Pen(5, 0, 0);
        w.Brush(0, kRed);
        w.Rectangle(c.square[0], c.square[1], c.square[2], c.square[3]);
        const QImage image = Render(w);
        ASSERT_EQ(image.size(), c.size);
        EXPECT_EQ(image.pixel(c.inside), kRed);
        EXPECT_EQ(image.pixel(c.outside), kWhite);
    }
}

// GDI keeps the viewport where the picture is: a later window extent or origin maps what
// follows into the same picture at the new scale.
TEST(MetafileMapping, AWindowChangedPartWayRescalesWhatFollows)
{
    for (bool placeable : {true, false}) {
        SCOPED_TRACE(placeable ? "placeable" : "plain");
        MetafileWriter w;
        if (placeable)
            w.SetPlaceable(0, 0, 100, 100, 96);
        w.WindowOrg(0, 0);
        w.WindowExt(100, 100);
        w.Pen(5, 0, 0);
        const int red = w.Brush(0, kRed);
        w.Rectangle(0, 0, 50, 50);
        w.WindowExt(1000, 1000); // ten units a pixel from here
        w.Delete(red);
        const int blue = w.Brush(0, kBlue);
        w.Rectangle(500, 500, 1000, 1000);
        w.WindowOrg(-1000, 0); // the origin in the new units: moved half the picture right
        w.Delete(blue);
        w.Brush(0, kRed);
        w.Rectangle(-500, 0, 0, 500);
        const QImage image = Render(w);
        ASSERT_EQ(image.size(), QSize(100, 100));
        EXPECT_EQ(image.pixel(25, 25), kRed);
        EXPECT_EQ(image.pixel(75, 75), kBlue);
        EXPECT_EQ(image.pixel(75, 25), kRed);
        EXPECT_EQ(image.pixel(25, 75), kWhite);
    }
}

// A bitmap stored top-down (a negative height) is read as well as one stored bottom-up,
// inside a drawing and as the one bitmap a metafile wraps.
TEST(MetafileMapping, TopDownBitmapsAreRead)
{
    const QImage pattern = Pattern(5, 4);
    for (bool wrapped : {true, false}) {
        SCOPED_TRACE(wrapped ? "the wrapped bitmap" : "inside a drawing");
        MetafileWriter w;
        w.SetPlaceable(0, 0, wrapped ? 5 : 100, wrapped ? 4 : 80, 96);
        w.WindowExt(wrapped ? 5 : 100, wrapped ? 4 : 80);
        if (wrapped) {
            StretchDibBytes(w, 0, 0, 5, 4, 5, 4, TopDownDib(pattern));
        } else {
            w.Pen(5, 0, 0);
            w.Brush(0, kRed);
            w.Rectangle(60, 60, 100, 80);
            StretchDibBytes(w, 0, 0, 50, 40, 5, 4, TopDownDib(pattern));
        }
        const QImage image = Render(w);
        const int scale = wrapped ? 1 : 10;
        ASSERT_EQ(image.size(), wrapped ? QSize(5, 4) : QSize(100, 80));
        for (const QPoint& p : {QPoint(0, 0), QPoint(4, 0), QPoint(0, 3), QPoint(3, 2)}) {
            const QPoint at = p * scale + QPoint(scale / 2, scale / 2);
            EXPECT_EQ(image.pixel(at), pattern.pixel(p)) << p.x() << "," << p.y();
        }
    }
}
