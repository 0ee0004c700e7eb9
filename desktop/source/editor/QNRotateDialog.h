#ifndef QN_UI_QNROTATEDIALOG_H
#define QN_UI_QNROTATEDIALOG_H

#include "model/values/Rectangle.h"
#include "editor/QNPreviewDialog.h"

class QCheckBox;
class QSlider;
class QSpinBox;

// Asks for the angle of a free rotation (whole degrees, -180 to 180, clockwise positive) with
// a number field (control 20336 with its arrows) and a slider (20338: ticks every 45 degrees,
// arrow keys 1, page keys 15), and whether the turned picture is trimmed to the largest
// upright rectangle of picture inside it (check box 20339). The preview shows the working copy
// turned (and trimmed). While the slider's thumb is dragged it snaps to multiples of 15 and the
// preview waits for the release.
class QNRotateDialog : public QNPreviewDialog {
    Q_OBJECT

public:
    static constexpr int AngleEditId = 20336;
    static constexpr int SliderId = 20338;
    static constexpr int TrimBoxId = 20339;
    static constexpr int SliderPage = 15;

    explicit QNRotateDialog(const RasterImage& source, QWidget* parent = nullptr);
    ~QNRotateDialog() override;

    int GetAngle() const { return m_angle; }
    bool GetTrimAfterRotate() const { return m_trimAfterRotate; }

    // Takes the angle (a value above 360 is a negative one as a 16-bit number; then clamped to
    // -180..180), moves the field and the slider to it and renews the preview.
    void SetRotationAngle(int angle);

    // The trim rectangle for the dialog's angle and the bitmap's size, relative to the
    // bitmap's centre (see AutoCropRect).
    Rectangle ComputeAutoCropRect(const RasterImage& bitmap) const;
    // The rectangle (left, top, right, bottom) relative to the centre of a width x height
    // picture that stays inside it once the picture is turned by the angle: each corner turned
    // and cut toward zero bounds the side it lies on. Callers move it by half the turned
    // picture's width and height before trimming with it. At 0 degrees it is (-w/2, -h/2,
    // w/2, h/2).
    static Rectangle AutoCropRect(int angle, int width, int height);

    QSpinBox* AngleEdit() const { return m_edit; }
    QSlider* Slider() const { return m_slider; }
    QCheckBox* TrimBox() const { return m_trimBox; }

private:
    void OnSliderMoved(int position);

    QSpinBox* m_edit = nullptr;
    QSlider* m_slider = nullptr;
    QCheckBox* m_trimBox = nullptr;
    int m_angle = 0;
    bool m_trimAfterRotate = false;
};

#endif
