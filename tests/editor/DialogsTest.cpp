// The rotate and gamma dialogs: the reduced working copy, the crop rectangle of a turned
// picture, the angle's limits and the 16-bit positions of the arrows, the slider's snapping
// while dragged and its keys, trimming after rotating, and the gamma slider's values.

#include "editor/EditorFixture.h"

#include "imaging/ImageOperations.h"
#include "editor/QNGammaDialog.h"
#include "editor/QNRotateDialog.h"

#include <QCheckBox>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using QNEditorTest::Marked;

// Tests the rotate and gamma dialogs without showing them, by setting their controls and reading
// back the angle or gamma and the size or pixels of the preview. The calculations behind them, the
// size of the working copy and the crop rectangle, are checked first through static functions that
// need no dialog. The later tests rely on the same numbers: a control changes the value, the
// preview is made anew from the working copy, and the working copy stays as it was.
class DialogsTest : public QNEditorTest::EditorFixture {};

QSize SizeOf(const RasterImage& picture) { return QSize(picture.GetWidth(), picture.GetHeight()); }

TEST(PreviewDialog, TheWorkingCopyHasAtMost500PixelsOnItsLongerSide)
{
    struct Case {
        QSize source;
        QSize copy;
    };
    // The shorter side is scaled in proportion and cut to a whole number: 300 x 800 gives 300 *
    // 500 / 800 = 187.5, so 187. Pictures of up to 500 pixels are not enlarged, and a 5000 x 1
    // strip ends with a height of 0.
    const Case cases[] = {{{1000, 400}, {500, 200}}, {{300, 800}, {187, 500}}, {{500, 500}, {500, 500}},
                          {{501, 501}, {500, 500}},  {{40, 30}, {40, 30}},     {{5000, 1}, {500, 0}}};
    for (const Case& c : cases)
        EXPECT_EQ(QNPreviewDialog::WorkingSize(c.source.width(), c.source.height()), c.copy) << c.source.width();
}

TEST(RotateDialog, TheCropRectangleOfATurnedPicture)
{
    struct Case {
        int angle, w, h;
        int l, t, r, b;
    };
    // The rectangle is relative to the picture's centre, hence the negative left and top. The sign
    // of the angle makes no difference, a quarter turn swaps the sides, and odd sizes are halved
    // downwards: 401 gives 200.
    const Case cases[] = {
        {0, 400, 300, -200, -150, 200, 150}, {10, 400, 300, -170, -112, 170, 112},
        {-10, 400, 300, -170, -112, 170, 112}, {90, 400, 300, -149, -199, 149, 199},
        {0, 401, 301, -200, -150, 200, 150},
    };
    for (const Case& c : cases) {
        const Rectangle r = QNRotateDialog::AutoCropRect(c.angle, c.w, c.h);
        EXPECT_EQ(r.GetX1(), c.l) << c.angle;
        EXPECT_EQ(r.GetY1(), c.t) << c.angle;
        EXPECT_EQ(r.GetX2(), c.r) << c.angle;
        EXPECT_EQ(r.GetY2(), c.b) << c.angle;
    }
}

TEST_F(DialogsTest, LargePicturesArePreviewedOnAReducedCopy)
{
    QNGammaDialog wide(RasterImage(Marked(1000, 400)));
    EXPECT_EQ(SizeOf(wide.GetWorkingCopy()), QSize(500, 200));
    EXPECT_EQ(SizeOf(wide.GetPreview()), QSize(500, 200));
    QNRotateDialog tall(RasterImage(Marked(300, 800)));
    EXPECT_EQ(SizeOf(tall.GetWorkingCopy()), QSize(187, 500));
    EXPECT_NE(wide.findChild<QWidget*>("id12101"), nullptr);
}

TEST_F(DialogsTest, TheAngleIsKeptWithinAHalfTurnAndTheControlsFollowIt)
{
    QNRotateDialog dialog(RasterImage(Marked(400, 300)));
    EXPECT_EQ(dialog.GetAngle(), 0);
    EXPECT_FALSE(dialog.GetTrimAfterRotate());
    struct Case {
        int given, angle;
    };
    // Positions from 32768 to 65535 stand for negative 16-bit numbers: 65535 - 65536 = -1 and
    // 65400 - 65536 = -136. Other angles beyond the half turn are limited, not wrapped, so 200
    // becomes 180 and not -160. The case of 45 has to stay last, because the preview is measured
    // after the loop.
    for (const Case& c : {Case{200, 180}, Case{-200, -180}, Case{65535, -1}, Case{65400, -136}, Case{45, 45}}) {
        dialog.SetRotationAngle(c.given);
        EXPECT_EQ(dialog.GetAngle(), c.angle) << c.given;
        EXPECT_EQ(dialog.AngleEdit()->value(), c.angle);
        EXPECT_EQ(dialog.Slider()->value(), c.angle);
    }
    // RotatedSize takes hundredths of a degree, so 4500 is the 45 degrees left by the last case.
    const QSize turned = ImageOperations::RotatedSize(400, 300, 4500);
    EXPECT_EQ(SizeOf(dialog.GetPreview()), turned);

    // A number typed into the field turns the preview too.
    dialog.AngleEdit()->setValue(-90);
    EXPECT_EQ(dialog.GetAngle(), -90);
    EXPECT_EQ(dialog.Slider()->value(), -90);
    EXPECT_EQ(SizeOf(dialog.GetPreview()), QSize(300, 400));
}

TEST_F(DialogsTest, TheSliderSnapsWhileDraggedAndTurnsThePreviewWhenReleased)
{
    QNRotateDialog dialog(RasterImage(Marked(400, 300)));
    QSlider* slider = dialog.Slider();
    // With the slider marked as held down, the position changes below count as dragging.
    slider->setSliderDown(true);
    slider->setSliderPosition(37);
    EXPECT_EQ(slider->sliderPosition(), 30);
    slider->setSliderPosition(-44);
    EXPECT_EQ(slider->sliderPosition(), -30);
    // Back to 37 after the negative position, so that the release below settles on 30.
    slider->setSliderPosition(37);
    EXPECT_EQ(dialog.GetAngle(), 0);  // not while dragged
    EXPECT_EQ(SizeOf(dialog.GetPreview()), QSize(400, 300));
    // Letting go is what carries the snapped position over to the angle, the number field and the
    // preview.
    slider->setSliderDown(false);
    EXPECT_EQ(dialog.GetAngle(), 30);
    EXPECT_EQ(dialog.AngleEdit()->value(), 30);
    EXPECT_EQ(SizeOf(dialog.GetPreview()), ImageOperations::RotatedSize(400, 300, 3000));

    // Arrow keys move by a degree, page keys by 15.
    QTest::keyClick(slider, Qt::Key_Right);
    // Keys do not snap: 30 goes to 31, then by 15 to 46, and back by one to 45.
    EXPECT_EQ(dialog.GetAngle(), 31);
    QTest::keyClick(slider, Qt::Key_PageUp);
    EXPECT_EQ(dialog.GetAngle(), 46);
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(dialog.GetAngle(), 45);
}

TEST_F(DialogsTest, TrimmingAfterRotatingAtNoAngleKeepsThePicture)
{
    for (const QSize& size : {QSize(400, 300), QSize(401, 301)}) {
        QNRotateDialog dialog(RasterImage(Marked(size.width(), size.height())));
        dialog.TrimBox()->setChecked(true);
        EXPECT_TRUE(dialog.GetTrimAfterRotate());
        // An odd width or height loses its last column or row.
        EXPECT_EQ(SizeOf(dialog.GetPreview()), QSize(400, 300)) << size.width();
    }
    QNRotateDialog dialog(RasterImage(Marked(400, 300)));
    dialog.TrimBox()->setChecked(true);
    dialog.SetRotationAngle(10);
    // At 10 degrees the crop rectangle reaches 170 and 112 to either side of the centre: 2 * 170 =
    // 340 and 2 * 112 = 224.
    EXPECT_EQ(SizeOf(dialog.GetPreview()), QSize(340, 224));
}

TEST_F(DialogsTest, TheGammaFollowsTheSliderAndZeroMeansOne)
{
    const RasterImage source(Marked(200, 100));
    QNGammaDialog dialog(source);
    EXPECT_EQ(dialog.GetGamma(), 100);
    EXPECT_EQ(dialog.Slider()->minimum(), 0);
    EXPECT_EQ(dialog.Slider()->maximum(), 200);
    EXPECT_EQ(dialog.Slider()->value(), 100);
    // Sampled at the starting value of 100 as the reference for the darker and brighter previews.
    // The picture is below 500 pixels, so it is not reduced and the position is valid in the
    // preview and the working copy alike.
    const QRgb before = dialog.GetPreview().GetImage().pixel(150, 50);

    dialog.Slider()->setValue(0);
    // The slider's lowest position is 0, but the gamma reported for it is 1, so it never becomes
    // zero.
    EXPECT_EQ(dialog.GetGamma(), 1);
    const QRgb dark = dialog.GetPreview().GetImage().pixel(150, 50);
    EXPECT_LT(qGreen(dark), qGreen(before));

    dialog.Slider()->setValue(150);
    EXPECT_EQ(dialog.GetGamma(), 150);
    EXPECT_GT(qGreen(dialog.GetPreview().GetImage().pixel(150, 50)), qGreen(before));
    // The working copy itself is never changed.
    EXPECT_EQ(dialog.GetWorkingCopy().GetImage().pixel(150, 50), before);
}

} // namespace
