// Draws the toolbar strips of the mode views (toolbar-400.png ... toolbar-407.png: one 16 x 16
// image per button, separators not counted) and the two tray overlays (overlay-overspill.png,
// overlay-complete.png, 32 x 32) into the folder given as the first argument. The PNG files
// are kept in desktop/resources; run it again after a change here:
//   g++ -std=c++17 -fPIC DrawToolbars.cpp $(pkg-config --cflags --libs Qt6Gui) -o draw-toolbars
//   ./draw-toolbars desktop/resources
// Strip pixels that are not drawn are transparent magenta: the strip reader takes the colour
// of the bottom-left pixel as the transparent colour, and the alpha channel keeps the edges
// smooth.

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

const QColor Ink(40, 52, 66);
const QColor Sky(120, 180, 230);
const QColor Leaf(60, 140, 80);
const QColor Good(40, 150, 60);
const QColor Bad(200, 50, 40);
const QColor Paper(250, 248, 240);
const QColor Wood(190, 140, 80);
const QColor Blue(50, 110, 200);

QPen Line(const QColor& c, qreal w = 1.2)
{
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// A small photograph: sky, sun and a hill inside a frame.
void Photo(QPainter& p, const QRectF& r)
{
    p.setPen(Line(Ink, 1));
    p.setBrush(Paper);
    p.drawRect(r);
    const QRectF in = r.adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Sky);
    p.drawRect(in);
    QPainterPath hill;
    hill.moveTo(in.bottomLeft());
    hill.lineTo(in.left(), in.bottom() - in.height() * 0.35);
    hill.quadTo(in.center().x(), in.top() + in.height() * 0.2, in.right(), in.bottom() - in.height() * 0.4);
    hill.lineTo(in.bottomRight());
    hill.closeSubpath();
    p.setBrush(Leaf);
    p.drawPath(hill);
    p.setBrush(QColor(250, 200, 60));
    p.drawEllipse(QPointF(in.left() + in.width() * 0.28, in.top() + in.height() * 0.3), in.height() * 0.16,
                  in.height() * 0.16);
}

void Magnifier(QPainter& p, const QPointF& c, qreal radius)
{
    p.setPen(Line(QColor(90, 70, 50), 2.4));
    p.drawLine(c + QPointF(radius * 0.7, radius * 0.7), c + QPointF(radius * 1.9, radius * 1.9));
    p.setPen(Line(Ink, 1.4));
    p.setBrush(QColor(210, 235, 250, 220));
    p.drawEllipse(c, radius, radius);
}

void Plus(QPainter& p, const QPointF& c, qreal s = 3)
{
    p.setPen(Line(Good, 2));
    p.drawLine(c - QPointF(s, 0), c + QPointF(s, 0));
    p.drawLine(c - QPointF(0, s), c + QPointF(0, s));
}

void Tick(QPainter& p, const QPointF& origin, qreal scale, const QColor& colour, qreal width)
{
    p.setPen(Line(colour, width));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(origin + QPointF(0, 4) * scale);
    path.lineTo(origin + QPointF(3, 7) * scale);
    path.lineTo(origin + QPointF(9, 0) * scale);
    p.drawPath(path);
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour)
{
    p.setPen(Line(colour, 2));
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::max(1e-6, std::hypot((to - from).x(), (to - from).y()));
    const QPointF n(-d.y(), d.x());
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({to + d * 1.5, to - d * 2.5 + n * 3, to - d * 2.5 - n * 3}));
}

void Box(QPainter& p)
{
    p.setPen(Line(Ink, 1));
    p.setBrush(Wood);
    QPainterPath tray;
    tray.moveTo(1.5, 9.5);
    tray.lineTo(4.5, 9.5);
    tray.lineTo(5.5, 11.5);
    tray.lineTo(10.5, 11.5);
    tray.lineTo(11.5, 9.5);
    tray.lineTo(14.5, 9.5);
    tray.lineTo(14.5, 14.5);
    tray.lineTo(1.5, 14.5);
    tray.closeSubpath();
    p.drawPath(tray);
}

using Drawing = std::function<void(QPainter&)>;

const std::map<int, Drawing>& Icons()
{
    static const std::map<int, Drawing> icons = {
        // Main menu: a house.
        {1201,
         [](QPainter& p) {
             p.setPen(Line(Ink, 1));
             p.setBrush(Paper);
             p.drawRect(QRectF(3.5, 7.5, 9, 6.5));
             p.setBrush(QColor(180, 60, 50));
             p.drawPolygon(QPolygonF({QPointF(1.5, 8), QPointF(8, 2), QPointF(14.5, 8)}));
             p.setBrush(Wood);
             p.drawRect(QRectF(6.5, 10, 3, 4));
         }},
        // Check: a photograph with a tick.
        {1203,
         [](QPainter& p) {
             Photo(p, QRectF(1.5, 2.5, 11, 9));
             Tick(p, QPointF(6.5, 7), 0.85, Good, 2.2);
         }},
        // Browse: four small photographs.
        {1202,
         [](QPainter& p) {
             Photo(p, QRectF(1.5, 1.5, 6, 6));
             Photo(p, QRectF(8.5, 1.5, 6, 6));
             Photo(p, QRectF(1.5, 8.5, 6, 6));
             Photo(p, QRectF(8.5, 8.5, 6, 6));
         }},
        // Search mode: a magnifier.
        {1205, [](QPainter& p) { Magnifier(p, QPointF(6.5, 6.5), 4.5); }},
        // Import: an arrow down into a tray.
        {1001,
         [](QPainter& p) {
             Box(p);
             Arrow(p, QPointF(8, 1), QPointF(8, 8), Good);
         }},
        // Export: an arrow up out of a tray.
        {1002,
         [](QPainter& p) {
             Box(p);
             Arrow(p, QPointF(8, 9), QPointF(8, 2.5), Blue);
         }},
        // Accept: a tick.
        {1301, [](QPainter& p) { Tick(p, QPointF(2.5, 3.5), 1.2, Good, 2.6); }},
        // Delete: a cross.
        {1302,
         [](QPainter& p) {
             p.setPen(Line(Bad, 2.6));
             p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
             p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
         }},
        // Catalogue: an index card and a pencil.
        {1304,
         [](QPainter& p) {
             p.setPen(Line(Ink, 1));
             p.setBrush(Paper);
             p.drawRect(QRectF(1.5, 3.5, 11, 9));
             p.setPen(Line(Blue, 1));
             for (qreal y : {6.5, 8.5, 10.5})
                 p.drawLine(QPointF(3.5, y), QPointF(9.5, y));
             p.setPen(Line(Ink, 1));
             p.setBrush(QColor(240, 190, 60));
             p.drawPolygon(QPolygonF({QPointF(9, 11), QPointF(14, 4), QPointF(15.5, 5.5), QPointF(10.5, 12.5)}));
             p.setBrush(Ink);
             p.drawPolygon(QPolygonF({QPointF(9, 11), QPointF(10.5, 12.5), QPointF(8.5, 13)}));
         }},
        // Edit image: a brush over a photograph, with the drop-down arrow.
        {1317,
         [](QPainter& p) {
             Photo(p, QRectF(1.5, 3.5, 9, 8));
             p.setPen(Line(QColor(150, 100, 60), 1.6));
             p.drawLine(QPointF(11, 2), QPointF(6.5, 8));
             p.setPen(Line(Bad, 2.4));
             p.drawLine(QPointF(6.5, 8), QPointF(5, 10));
             p.setPen(Qt::NoPen);
             p.setBrush(Ink);
             p.drawPolygon(QPolygonF({QPointF(11, 11.5), QPointF(15.5, 11.5), QPointF(13.25, 14)}));
         }},
        // Add element: a person with a plus.
        {5057,
         [](QPainter& p) {
             p.setPen(Line(Ink, 1));
             p.setBrush(QColor(230, 180, 140));
             p.drawEllipse(QPointF(6, 4.5), 2.8, 2.8);
             p.setBrush(Blue);
             p.drawChord(QRectF(1.5, 8, 9, 10), 0, 180 * 16);
             Plus(p, QPointF(12, 5), 3);
         }},
        // Template window: two stacked pages.
        {1208,
         [](QPainter& p) {
             p.setPen(Line(Ink, 1));
             p.setBrush(QColor(220, 226, 234));
             p.drawRect(QRectF(4.5, 1.5, 9, 11));
             p.setBrush(Paper);
             p.drawRect(QRectF(2.5, 3.5, 9, 11));
             p.setPen(Line(Blue, 1));
             for (qreal y : {6.5, 8.5, 10.5, 12.5})
                 p.drawLine(QPointF(4.5, y), QPointF(9.5, y));
         }},
        // Done: a chequered flag.
        {5052,
         [](QPainter& p) {
             p.setPen(Line(Ink, 1.2));
             p.drawLine(QPointF(2.5, 1.5), QPointF(2.5, 14.5));
             p.setPen(Line(Ink, 0.8));
             p.setBrush(Paper);
             const QRectF flag(3, 2, 11, 7);
             p.drawRect(flag);
             p.setPen(Qt::NoPen);
             p.setBrush(Ink);
             for (int row = 0; row < 3; ++row)
                 for (int col = 0; col < 5; ++col)
                     if ((row + col) % 2 == 0)
                         p.drawRect(QRectF(flag.left() + col * 2.2, flag.top() + row * 7.0 / 3, 2.2, 7.0 / 3));
         }},
        // Search: a page under a magnifier.
        {32835,
         [](QPainter& p) {
             p.setPen(Line(Ink, 1));
             p.setBrush(Paper);
             p.drawRect(QRectF(1.5, 1.5, 9, 12));
             p.setPen(Line(Blue, 1));
             for (qreal y : {4.5, 6.5, 8.5})
                 p.drawLine(QPointF(3.5, y), QPointF(8.5, y));
             Magnifier(p, QPointF(9.5, 9), 3.2);
         }},
        // Slideshow: a screen with a play mark.
        {32798,
         [](QPainter& p) {
             p.setPen(Line(Ink, 1));
             p.setBrush(QColor(30, 40, 60));
             p.drawRect(QRectF(1.5, 2.5, 13, 9));
             p.drawLine(QPointF(8, 11.5), QPointF(8, 13.5));
             p.drawLine(QPointF(5, 14), QPointF(11, 14));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(250, 200, 60));
             p.drawPolygon(QPolygonF({QPointF(6.5, 4.5), QPointF(11, 7), QPointF(6.5, 9.5)}));
         }},
        // Add group: a folder with a plus.
        {5056,
         [](QPainter& p) {
             p.setPen(Line(Ink, 1));
             p.setBrush(QColor(240, 200, 90));
             QPainterPath folder;
             folder.moveTo(1.5, 4.5);
             folder.lineTo(5.5, 4.5);
             folder.lineTo(6.5, 5.5);
             folder.lineTo(12.5, 5.5);
             folder.lineTo(12.5, 13.5);
             folder.lineTo(1.5, 13.5);
             folder.closeSubpath();
             p.drawPath(folder);
             Plus(p, QPointF(12, 4), 2.8);
         }},
    };
    return icons;
}

const std::map<int, std::vector<int>>& Toolbars()
{
    // The buttons of each toolbar, separators left out (the order of the button layouts).
    static const std::map<int, std::vector<int>> bars = {
        {407, {1201, 1203, 1202, 1205}},
        {400, {1201, 1203, 1202, 1205, 1001, 1301, 1302, 1304, 1317}},
        {401, {1201, 1203, 1202, 1205, 5057, 1208, 5052}},
        {402, {1201, 1203, 1202, 1205, 32835, 1002, 32798, 1302, 1304, 1317}},
        {403, {1201, 1203, 1202, 1205, 1002, 32798, 1302, 5056, 1304, 1317}},
    };
    return bars;
}

// Pixels left fully transparent get the key colour (transparent magenta).
void KeyTransparent(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) == 0)
                line[x] = qRgba(255, 0, 255, 0);
    }
}

QImage Strip(const std::vector<int>& buttons)
{
    QImage strip(16 * static_cast<int>(buttons.size()), 16, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i < buttons.size(); ++i) {
        p.save();
        p.translate(16.0 * static_cast<qreal>(i), 0);
        p.setClipRect(QRectF(0, 0, 16, 16));
        Icons().at(buttons[i])(p);
        p.restore();
    }
    p.end();
    // The transparent colour is read from the bottom-left pixel: it must stay undrawn.
    strip.setPixel(0, 15, qRgba(255, 0, 255, 0));
    KeyTransparent(strip);
    return strip;
}

// A round badge in the lower right corner of a 32 x 32 overlay.
QImage Overlay(const std::function<void(QPainter&)>& mark, const QColor& fill)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255), 1.6));
    p.setBrush(fill);
    p.drawEllipse(QPointF(23, 23), 8, 8);
    mark(p);
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    for (const auto& [id, buttons] : Toolbars())
        ok = Strip(buttons).save(dir + QStringLiteral("/toolbar-%1.png").arg(id)) && ok;

    // Overspill: the picture lies outside the repository (an arrow leaving a drive).
    const QImage overspill = Overlay(
        [](QPainter& p) {
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawLine(QPointF(19.5, 26.5), QPointF(26, 20));
            p.drawLine(QPointF(21.5, 20), QPointF(26, 20));
            p.drawLine(QPointF(26, 20), QPointF(26, 24.5));
        },
        QColor(230, 130, 30));
    ok = overspill.save(dir + QStringLiteral("/overlay-overspill.png")) && ok;
    // Complete: the picture's cataloguing is done (a tick).
    const QImage complete = Overlay([](QPainter& p) { Tick(p, QPointF(18.5, 19.5), 0.9, Qt::white, 2.2); },
                                    QColor(40, 150, 60));
    ok = complete.save(dir + QStringLiteral("/overlay-complete.png")) && ok;
    return ok ? 0 : 1;
}
