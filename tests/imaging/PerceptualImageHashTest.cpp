// Similar pictures made from one source are close in perceptual hash; different pictures of
// one scene are not merged at the "exact" and "close" settings.
#include "core/PerceptualHash.h"
#include "core/SimilarPictureGroups.h"
#include "model/values/ByteBuffer.h"
#include "imaging/ImageOperations.h"
#include "imaging/PerceptualImageHash.h"
#include "imaging/RasterImage.h"
#include "imaging/ThumbnailMaker.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A landscape wider than any view of it: sky, hills, a lake, a house and trees, with some grain.
// shift moves the house and the trees along the hills (the same place, another day).
QImage Landscape(int width, int height, int shift = 0)
{
    // A 32-bit format lets the grain loop below treat each scan line as an array of QRgb.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height * 0.6);
    sky.setColorAt(0, QColor(40, 90, 200));
    sky.setColorAt(1, QColor(190, 215, 240));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 230, 120));
    p.drawEllipse(QPointF(width * 0.8, height * 0.18), height * 0.08, height * 0.08);
    QPainterPath hills;
    hills.moveTo(0, height * 0.55);
    // The ridge has a point at every twelfth of the width, and its height repeats after three
    // points. At width 1200 the step is 100, so x = 0, 100, 200 lie at 0.45, 0.55 and 0.65 of the
    // height, and x = 300 is back at 0.45. The width must be at least 12, or the step is zero and
    // the division fails.
    for (int x = 0; x <= width; x += width / 12)
        hills.lineTo(x, height * (0.45 + 0.1 * ((x / (width / 12)) % 3)));
    hills.lineTo(width, height);
    hills.lineTo(0, height);
    p.setBrush(QColor(60, 130, 60));
    p.drawPath(hills);
    p.setBrush(QColor(50, 100, 170));
    p.drawEllipse(QRectF(width * 0.05, height * 0.72, width * 0.4, height * 0.18));
    // At width 1200 the walls span 660 to 804, well inside a 900-pixel crop from the left. With a
    // shift of 180 they start at 840 and the crop's right edge cuts them.
    const double hx = width * 0.55 + shift;
    p.setBrush(QColor(180, 60, 40));
    p.drawRect(QRectF(hx, height * 0.5, width * 0.12, height * 0.14));
    p.setBrush(QColor(110, 40, 30));
    QPolygonF roof;
    roof << QPointF(hx - width * 0.01, height * 0.5) << QPointF(hx + width * 0.06, height * 0.42)
         << QPointF(hx + width * 0.13, height * 0.5);
    p.drawPolygon(roof);
    for (int t = 0; t < 4; ++t) {
        // The trees go the opposite way to the house, by 0.7 of the shift: at width 1200 the first
        // stands at 180, and at 54 with a shift of 180.
        const double tx = width * (0.15 + 0.08 * t) - shift * 0.7;
        p.setBrush(QColor(30, 80, 30));
        p.drawEllipse(QPointF(tx, height * 0.52), width * 0.025, height * 0.07);
    }
    p.end();
    // The fixed seed gives the same grain for the same size on every run, so two landscapes of one
    // size differ only by their shift.
    std::mt19937 random(11);
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // One offset from -6 to 6 serves all three channels, so the grain changes brightness
            // and hardly the hue. The clamping below stops a channel from wrapping round.
            const int n = static_cast<int>(random() % 13) - 6;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return image;
}

// The hash as the catalogue makes it: from the stored thumbnail's bytes.
std::uint64_t HashOf(const QImage& picture)
{
    const ByteBuffer bytes = ThumbnailMaker::FromImage(RasterImage(picture)).bytes;
    std::uint64_t hash = 0;
    // An ASSERT cannot be used in a function that returns a value, so a failure is recorded here
    // and the caller carries on with whatever the hash holds.
    EXPECT_TRUE(PerceptualImageHash::OfThumbnail(bytes, hash));
    return hash;
}

// Encodes to JPEG in memory and decodes again, so the result carries the compression losses of the
// given quality.
QImage Recompressed(const QImage& picture, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", quality);
    QImage back;
    back.loadFromData(bytes, "JPEG");
    return back;
}

// Adds the amount to each channel and stops at 255: with 12, a value of 240 becomes 252 and 250
// becomes 255. There is no lower limit, so the amount must not be negative. Writing through
// scanLine detaches the copy, which leaves the source unchanged.
QImage Brighter(const QImage& picture, int amount)
{
    QImage out = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = qRgb(qMin(255, qRed(line[x]) + amount), qMin(255, qGreen(line[x]) + amount),
                           qMin(255, qBlue(line[x]) + amount));
    }
    return out;
}

int Distance(const QImage& a, const QImage& b) { return PerceptualHash::Distance(HashOf(a), HashOf(b)); }

class PerceptualImageHashTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite and reuses an application that already exists.
    // The application keeps references to argc and argv, so these are static as well and outlive
    // it.
    static void SetUpTestSuite()
    {
        if (!QGuiApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_imaging";
            static char* argv[] = {name, nullptr};
            static QGuiApplication app(argc, argv);
        }
    }
};

TEST_F(PerceptualImageHashTest, CopiesMadeFromOneSourceAreFoundAndOtherViewsOfTheSceneAreNot)
{
    const QImage wide = Landscape(1200, 600);
    const QImage source = wide.copy(0, 0, 900, 600);
    const int close = SimilarPictureGroups::DistanceOf(SimilarPictureGroups::Closeness::Close);
    const int loose = SimilarPictureGroups::DistanceOf(SimilarPictureGroups::Closeness::Loose);
    const int exact = SimilarPictureGroups::DistanceOf(SimilarPictureGroups::Closeness::Exact);

    struct Copy {
        const char* what;
        QImage picture;
        int within; // the setting that must find it
    };
    // The order matters, since the groups below number these copies from 10 upwards. The crop
    // keeps 855 of 900 columns and 570 of 600 rows, 95% each way, and is the one copy allowed the
    // wider "close" distance.
    const std::vector<Copy> copies = {
        {"a quarter of the size", source.scaled(225, 150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), exact},
        {"recompressed at quality 40", Recompressed(source, 40), exact},
        {"a 5% crop", source.copy(22, 15, 855, 570), close},
        {"a little brighter", Brighter(source, 12), exact},
        {"grey", source.convertToFormat(QImage::Format_Grayscale8), exact},
    };
    for (const Copy& copy : copies) {
        const int d = Distance(source, copy.picture);
        EXPECT_LE(d, copy.within) << copy.what;
    }

    // Other pictures of the same place: the view turned by a third, and the house and trees
    // elsewhere. Neither is merged at "close"; all copies are found at "loose".
    const QImage turned = wide.copy(300, 0, 900, 600);
    // Same size, same seed and same crop as the source, so only the house and the trees differ.
    const QImage changed = Landscape(1200, 600, 180).copy(0, 0, 900, 600);
    EXPECT_GT(Distance(source, turned), close);
    EXPECT_GT(Distance(source, changed), close);

    // 1 is the source, 2 the turned view and 3 the changed scene; the copies become 10 to 14,
    // which makes 12 the crop.
    std::vector<SimilarPictureGroups::Picture> pictures = {{1, HashOf(source)}, {2, HashOf(turned)}, {3, HashOf(changed)}};
    long id = 10;
    for (const Copy& copy : copies)
        pictures.emplace_back(id++, HashOf(copy.picture));
    using Groups = std::vector<std::vector<long>>;
    // The whole result is compared, so 2 and 3 must not form a group either. The crop, 12, is
    // expected to be missing here and to join at "close".
    EXPECT_EQ(SimilarPictureGroups::Find(pictures, {}, exact), (Groups{{1, 10, 11, 13, 14}}));
    EXPECT_EQ(SimilarPictureGroups::Find(pictures, {}, close), (Groups{{1, 10, 11, 12, 13, 14}}));
    // Only the first group is compared, so further groups may exist at this setting, but 2 and 3
    // must still stay out of this one.
    EXPECT_EQ(SimilarPictureGroups::Find(pictures, {}, loose).front(), (std::vector<long>{1, 10, 11, 12, 13, 14}));
}

// The hashes worked out for the turns of a thumbnail are, within a bit or two, those of the
// thumbnail of the picture really turned, whether Qt or the program's own editing turned it;
// a turned copy is found at "exact", another picture at no setting offered.
TEST_F(PerceptualImageHashTest, TurnedHashesAgreeWithTheThumbnailsOfTurnedPictures)
{
    const QImage source = Landscape(1200, 600).copy(0, 0, 900, 600);
    const ByteBuffer thumbnail = ThumbnailMaker::FromImage(RasterImage(source)).bytes;
    PerceptualHash::WithTurns hashes;
    ASSERT_TRUE(PerceptualImageHash::OfThumbnail(thumbnail, hashes));
    std::uint64_t plain = 0;
    ASSERT_TRUE(PerceptualImageHash::OfThumbnail(thumbnail, plain));
    // Both overloads must agree on the unturned picture, otherwise the turned hashes would be
    // measured against a different base.
    EXPECT_EQ(hashes.hash, plain);
    const int exact = SimilarPictureGroups::DistanceOf(SimilarPictureGroups::Closeness::Exact);
    const int loose = SimilarPictureGroups::DistanceOf(SimilarPictureGroups::Closeness::Loose);

    struct Case {
        int degrees;
        // Index into the turned hashes: degrees / 90 - 1, so 270 is at 2.
        std::size_t turn;
    };
    for (const Case& c : {Case{90, 0}, Case{180, 1}, Case{270, 2}}) {
        RasterImage edited(source);
        // The angle is passed multiplied by 100, so a quarter turn is 9000.
        ImageOperations::Rotate(edited, c.degrees * 100, ImageOperations::RotateGrowCanvas, Qt::black);
        const QImage turned[] = {source.transformed(QTransform().rotate(c.degrees)), edited.GetImage()};
        for (const QImage& picture : turned) {
            const std::uint64_t actual = HashOf(picture);
            EXPECT_LE(PerceptualHash::Distance(hashes.turned[c.turn], actual), 2) << c.degrees << " degrees";
            // The plain hash misses a turned copy even at the loosest setting, so only the turned
            // hashes can find it.
            EXPECT_GT(PerceptualHash::Distance(plain, actual), loose) << c.degrees << " degrees";
        }
        // The changed scene gets the same turn, so the distance comes from its content and not
        // from its orientation.
        const std::uint64_t other = HashOf(Landscape(1200, 600, 180).copy(0, 0, 900, 600).transformed(
            QTransform().rotate(c.degrees)));
        EXPECT_GT(PerceptualHash::Distance(hashes.turned[c.turn], other), exact) << c.degrees << " degrees";
    }
}

// Covers a null image, an empty buffer and 13 bytes that are no image format. Only the return
// value is checked, not what is left in the hash.
TEST_F(PerceptualImageHashTest, APictureThatCannotBeReadHasNoHash)
{
    std::uint64_t hash = 0;
    EXPECT_FALSE(PerceptualImageHash::OfImage(QImage(), hash));
    EXPECT_FALSE(PerceptualImageHash::OfThumbnail(ByteBuffer(), hash));
    ByteBuffer junk;
    junk.Assign("not a picture", 13);
    EXPECT_FALSE(PerceptualImageHash::OfThumbnail(junk, hash));
}

} // namespace
