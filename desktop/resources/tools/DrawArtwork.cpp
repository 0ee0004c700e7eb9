// Draws the program's artwork (splash picture and window icon) into the folder given as the
// first argument. The PNG files it writes are kept in desktop/resources; run it again after a
// change here:  cmake --build <build> --target qn_draw_artwork && <build>/.../qn_draw_artwork desktop/resources
// With --icons <folder> it draws the icon theme the package installs (the build does this).

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <cstdio>

namespace {

// A small landscape photograph: sky, sun, two hills, in a white border.
void DrawPhoto(QPainter& p, const QRectF& r, qreal angle, qreal sunHue)
{
    // The restore at the end undoes the move, turn and clip, so Splash can place several photos in
    // the same coordinates.
    p.save();
    // With the origin at the centre, the rotation turns the photo about its own middle; frame is
    // therefore centred on (0, 0).
    p.translate(r.center());
    p.rotate(angle);
    const QRectF frame(-r.width() / 2, -r.height() / 2, r.width(), r.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // The shadow goes first so that the border covers all but its offset edge.
    p.drawRoundedRect(frame.translated(4, 5), 4, 4);
    p.setBrush(QColor(250, 248, 242));
    p.drawRoundedRect(frame, 4, 4);

    const qreal border = r.width() * 0.06;
    // The bottom border is 2.2 times as wide as the others: a 150 x 120 photo has borders of 9 and
    // 19.8, leaving a picture of 132 x 91.2.
    const QRectF picture = frame.adjusted(border, border, -border, -border * 2.2);
    // Set only now, because the shadow and border reach outside the picture and would be cut off.
    p.setClipRect(picture);
    QLinearGradient sky(picture.topLeft(), picture.bottomLeft());
    sky.setColorAt(0, QColor(120, 180, 230));
    sky.setColorAt(1, QColor(220, 236, 248));
    p.fillRect(picture, sky);
    // The hue is a fraction of the colour circle from 0 to 1, so 0.12 is about 43 degrees, a warm
    // yellow.
    p.setBrush(QColor::fromHsvF(sunHue, 0.75, 1.0));
    const qreal sun = picture.height() * 0.22;
    p.drawEllipse(QPointF(picture.right() - sun * 1.6, picture.top() + sun * 1.4), sun, sun);

    // Hill heights are fractions of the picture height measured up from its bottom edge. This
    // outline runs from 0.35 at the left to 0.5 at the right, and is drawn before the nearer hill,
    // which overlaps it.
    QPainterPath far;
    far.moveTo(picture.bottomLeft());
    far.lineTo(picture.left(), picture.bottom() - picture.height() * 0.35);
    far.cubicTo(picture.left() + picture.width() * 0.3, picture.bottom() - picture.height() * 0.75,
                picture.left() + picture.width() * 0.5, picture.bottom() - picture.height() * 0.2,
                picture.right(), picture.bottom() - picture.height() * 0.5);
    far.lineTo(picture.bottomRight());
    far.closeSubpath();
    p.setBrush(QColor(70, 140, 90));
    p.drawPath(far);

    QPainterPath near;
    near.moveTo(picture.bottomLeft());
    near.lineTo(picture.left(), picture.bottom() - picture.height() * 0.15);
    near.cubicTo(picture.left() + picture.width() * 0.4, picture.bottom() - picture.height() * 0.4,
                 picture.left() + picture.width() * 0.7, picture.bottom() - picture.height() * 0.05,
                 picture.right(), picture.bottom() - picture.height() * 0.25);
    near.lineTo(picture.bottomRight());
    near.closeSubpath();
    p.setBrush(QColor(40, 100, 60));
    p.drawPath(near);
    p.restore();
}

QImage Splash()
{
    // A new QImage has undefined pixels; the gradient fill below covers the whole picture, so no
    // separate clearing is needed.
    QImage image(400, 325, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, 325);
    back.setColorAt(0, QColor(24, 52, 78));
    back.setColorAt(1, QColor(12, 28, 44));
    p.fillRect(image.rect(), back);
    // The glow fades to zero alpha at radius 220, and beyond that the background shows unchanged.
    QRadialGradient glow(QPointF(200, 120), 220);
    glow.setColorAt(0, QColor(80, 140, 190, 90));
    glow.setColorAt(1, QColor(80, 140, 190, 0));
    p.fillRect(image.rect(), glow);

    DrawPhoto(p, QRectF(70, 40, 150, 120), -12, 0.12);
    DrawPhoto(p, QRectF(180, 36, 150, 120), 9, 0.09);
    // Drawn last, so this larger photo lies over the inner edges of the other two.
    DrawPhoto(p, QRectF(125, 60, 160, 128), -1, 0.14);

    p.setPen(QColor(240, 244, 248));
    QFont title(QStringLiteral("DejaVu Sans"));
    // Sizes in pixels keep the text in proportion to the fixed 400 x 325 picture, whatever the
    // screen resolution.
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRectF(0, 208, 400, 44), Qt::AlignCenter, QStringLiteral("QN Catalogue"));

    QFont line(QStringLiteral("DejaVu Sans"));
    line.setPixelSize(14);
    p.setFont(line);
    p.setPen(QColor(170, 196, 220));
    p.drawText(QRectF(0, 252, 400, 22), Qt::AlignCenter,
               QStringLiteral("Your pictures, catalogued, searched and kept"));
    p.setPen(QColor(120, 150, 176));
    line.setPixelSize(12);
    p.setFont(line);
    p.drawText(QRectF(0, 292, 390, 20), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Version 2.0"));
    // The painter must let go of the image before it is returned.
    p.end();
    return image;
}

QImage Icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The icon is laid out on a 64 x 64 grid and scaled to fit: size 16 gives a factor of 0.25, so
    // the margin of 2 becomes half a pixel.
    const qreal s = size / 64.0;
    p.scale(s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(24, 52, 78));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    DrawPhoto(p, QRectF(10, 14, 44, 36), -8, 0.12);
    p.end();
    return image;
}

// The desktop's icon theme: the icon at the usual sizes, hicolor/<n>x<n>/apps/qncatalogue.png.
bool ThemeIcons(const QString& dir)
{
    bool ok = true;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        // One arg() call fills both places: 16 gives /hicolor/16x16/apps.
        const QString folder = dir + QStringLiteral("/hicolor/%1x%1/apps").arg(size);
        // The earlier result comes last in the chain, so one failed size does not stop the
        // remaining ones from being written.
        ok = QDir().mkpath(folder) && Icon(size).save(folder + QStringLiteral("/qncatalogue.png")) && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt needs the application object before text can be drawn with fonts.
    QGuiApplication app(argc, argv);
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--icons"))
        return ThemeIcons(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> | --icons <theme folder>\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    bool ok = Splash().save(dir + QStringLiteral("/splash.png"));
    // Saving comes before the test of ok, so the icon is written even when the splash picture
    // failed.
    ok = Icon(64).save(dir + QStringLiteral("/icon.png")) && ok;
    return ok ? 0 : 1;
}
