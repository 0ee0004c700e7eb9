/*
 * Maps a slider position to a gamma value and has the base dialog run GammaCorrect with it on the
 * previewed copy; the caller reads the value afterwards and corrects the real picture itself.
 */
#include "editor/QNGammaDialog.h"

#include "xml/XercesLabelFile.h"
#include "imaging/ImageOperations.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"

#include <QSlider>
#include <QVBoxLayout>

QNGammaDialog::QNGammaDialog(const RasterImage& source, QWidget* parent) : QNPreviewDialog(source, parent)
{
    m_slider = new QSlider(Qt::Horizontal, this);
    ControlId::Set(m_slider, SliderId);
    m_slider->setRange(0, 200);
    // Set before the connect below, so the starting 100 triggers no preview.
    m_slider->setValue(100);
    m_slider->setTickInterval(10);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(10);
    // Dragging the thumb renews nothing; its release and every key step do.
    m_slider->setTracking(false);
    connect(m_slider, &QSlider::valueChanged, this, &QNGammaDialog::OnSliderChanged);
    ControlsLayout()->addWidget(m_slider);

    FinishControls(LabelText(XercesLabelFile::Instance().GetLabel("UIDialogGammaCorrection")));
    m_slider->setFocus();
}

QNGammaDialog::~QNGammaDialog() = default;

void QNGammaDialog::OnSliderChanged(int position)
{
    m_gamma = position > 0 ? position : 1;
    const int gamma = m_gamma;
    // The lambda holds its own copy of the value and does not depend on this.
    RenewPreview([gamma](RasterImage& picture) { ImageOperations::GammaCorrect(picture, gamma); });
}
