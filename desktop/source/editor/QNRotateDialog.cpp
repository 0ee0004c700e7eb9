/*
 * Lets the user choose a rotation angle through a spin box and a slider, and shows the turned,
 * optionally trimmed picture. Both controls and the check box lead to SetRotationAngle, which
 * stores the angle, brings the two controls into line and renews the base class's preview. The
 * trim rectangle comes from AutoCropRect, which works relative to the picture's centre.
 */
#include "editor/QNRotateDialog.h"

#include "xml/XercesLabelFile.h"
#include "imaging/ImageOperations.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"

#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

QNRotateDialog::QNRotateDialog(const RasterImage& source, QWidget* parent) : QNPreviewDialog(source, parent)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    auto* row = new QHBoxLayout;
    m_edit = new QSpinBox(this);
    ControlId::Set(m_edit, AngleEditId);
    m_edit->setRange(-180, 180);
    // Stepping up from 180 goes on at -180, and the other way round.
    m_edit->setWrapping(true);
    m_edit->setValue(0);
    m_edit->setAlignment(Qt::AlignRight);
    m_edit->setKeyboardTracking(true);
    row->addWidget(m_edit);

    m_slider = new QSlider(Qt::Horizontal, this);
    ControlId::Set(m_slider, SliderId);
    m_slider->setRange(-180, 180);
    m_slider->setValue(0);
    m_slider->setTickInterval(45);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setPageStep(SliderPage);
    m_slider->setSingleStep(1);
    // Without tracking, valueChanged waits for the release of the thumb, so dragging does not turn
    // the picture at each step; sliderMoved still arrives for the snapping.
    m_slider->setTracking(false);
    row->addWidget(m_slider, 1);
    ControlsLayout()->addLayout(row);

    m_trimBox = new QCheckBox(LabelText(labels.GetLabel("UIDialogRotateAutoCrop")), this);
    ControlId::Set(m_trimBox, TrimBoxId);
    ControlsLayout()->addWidget(m_trimBox);

    connect(m_slider, &QSlider::valueChanged, this, [this](int value) { SetRotationAngle(value); });
    connect(m_slider, &QSlider::sliderMoved, this, &QNRotateDialog::OnSliderMoved);
    connect(m_edit, &QSpinBox::valueChanged, this, [this](int value) { SetRotationAngle(value); });
    connect(m_trimBox, &QCheckBox::toggled, this, [this](bool on) {
        m_trimAfterRotate = on;
        SetRotationAngle(m_angle);
    });

    FinishControls(LabelText(labels.GetLabel("UIDialogRotate")));
    m_edit->setFocus();
}

QNRotateDialog::~QNRotateDialog() = default;

void QNRotateDialog::OnSliderMoved(int position)
{
    // While dragged the thumb snaps to a multiple of the page (toward zero).
    const int snapped = SliderPage * (position / SliderPage);
    // 37 becomes 30 and -37 becomes -30. Moving the thumb emits sliderMoved again, but the snapped
    // position then equals itself and the recursion ends.
    if (snapped != position)
        m_slider->setSliderPosition(snapped);
}

void QNRotateDialog::SetRotationAngle(int angle)
{
    // For example, 65446 becomes -90.
    if (angle > 360)
        angle -= 65536;
    angle = std::clamp(angle, -180, 180);
    m_angle = angle;
    {
        // Without the blockers, setting either control would call this method again and renew the
        // preview twice.
        const QSignalBlocker blockEdit(m_edit);
        const QSignalBlocker blockSlider(m_slider);
        if (m_edit->value() != angle)
            m_edit->setValue(angle);
        // A thumb still held by the user is not pulled away.
        if (!m_slider->isSliderDown())
            m_slider->setValue(angle);
    }
    const bool trim = m_trimAfterRotate;
    RenewPreview([angle, trim](RasterImage& picture) {
        // Taken before the rotation, because that grows the canvas and the rectangle depends on
        // the unturned size.
        const Rectangle crop = AutoCropRect(angle, picture.GetWidth(), picture.GetHeight());
        ImageOperations::Rotate(picture, angle * 100, ImageOperations::RotateGrowCanvas, QColor(255, 255, 255));
        if (trim) {
            // Moves the rectangle from centre-relative to picture coordinates. If the turned
            // picture is 495 x 495, dx and dy are 247 and the bounds -35 and 35 become 212 and
            // 282.
            const int dx = picture.GetWidth() / 2, dy = picture.GetHeight() / 2;
            ImageOperations::Trim(picture, Rectangle(crop.GetX1() + dx, crop.GetY1() + dy, crop.GetX2() + dx,
                                                     crop.GetY2() + dy));
        }
    });
}

Rectangle QNRotateDialog::ComputeAutoCropRect(const RasterImage& bitmap) const
{
    return AutoCropRect(m_angle, bitmap.GetWidth(), bitmap.GetHeight());
}

Rectangle QNRotateDialog::AutoCropRect(int angle, int width, int height)
{
    // Single precision where the rectangle has always been computed in it, so that the bounds
    // come out the same to the pixel.
    const float theta = static_cast<float>(-angle) * 0.017453292f;
    const int hw = width / 2, hh = height / 2;
    const float corners[4][2] = {{static_cast<float>(-hw), static_cast<float>(-hh)},
                                 {static_cast<float>(hw), static_cast<float>(-hh)},
                                 {static_cast<float>(-hw), static_cast<float>(hh)},
                                 {static_cast<float>(hw), static_cast<float>(hh)}};
    const float s = static_cast<float>(std::sin(static_cast<double>(theta)));
    const double c = std::cos(static_cast<double>(theta));
    // Extreme start values, which give way to the first corner found on their side.
    int left = -99999999, top = -99999999, right = 99999999, bottom = 99999999;
    // For 400 x 300 at 45 degrees the corners turn to (-247, 35), (35, -247), (-35, 247) and (247,
    // -35). The values nearest the centre win, giving (-35, -35, 35, 35). A coordinate of exactly
    // 0 counts as left or top.
    for (const auto& corner : corners) {
        const float x = corner[0], y = corner[1];
        const int xt = static_cast<int>(c * x - s * y);
        const int yt = static_cast<int>(c * y + s * x);
        if (xt > 0)
            right = std::min(right, xt);
        else
            left = std::max(left, xt);
        if (yt > 0)
            bottom = std::min(bottom, yt);
        else
            top = std::max(top, yt);
    }
    return Rectangle(left, top, right, bottom);
}
