/*
 * Shows two sliders and hands back their positions through m_quality and m_compression. These two
 * hold the caller's numbers from construction until accept overwrites them with the slider values,
 * so a cancelled dialog still reports what it was given. The adjustable flags only grey out
 * controls; they change neither the values shown nor what accept copies.
 */
#include "settings/QNCompressionQualityDialog.h"

#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

QNCompressionQualityDialog::QNCompressionQualityDialog(int quality, int compression,
                                                       bool compressionAdjustable,
                                                       bool qualityAdjustable, QWidget* parent)
    : QDialog(parent),
      m_qualityAdjustable(qualityAdjustable),
      m_compressionAdjustable(compressionAdjustable),
      m_quality(quality),
      m_compression(compression)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    setFont(QNAppFonts::AppDefaultFont());
    setWindowTitle(LabelText(labels.GetLabel("UIDialogCompressionQualityCaption")));

    QLabel* qualityLabel = new QLabel(LabelText(labels.GetLabel("UIDialogQualityLabel")), this);
    ControlId::Set(qualityLabel, QualityLabelId);
    QLabel* worst = new QLabel(LabelText(labels.GetLabel("UIDialogQualityWorst")), this);
    ControlId::Set(worst, QualityWorstId);
    QLabel* best = new QLabel(LabelText(labels.GetLabel("UIDialogQualityBest")), this);
    // The two end labels share the width of their row, so the right-hand one is aligned right to
    // sit above the slider's far end.
    best->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ControlId::Set(best, QualityBestId);
    QLabel* compressionLabel =
        new QLabel(LabelText(labels.GetLabel("UIDialogCompressionLabel")), this);
    ControlId::Set(compressionLabel, CompressionLabelId);
    QLabel* low = new QLabel(LabelText(labels.GetLabel("UIDialogCompressionLow")), this);
    ControlId::Set(low, CompressionLowId);
    QLabel* high = new QLabel(LabelText(labels.GetLabel("UIDialogCompressionHigh")), this);
    high->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ControlId::Set(high, CompressionHighId);

    // The slider clamps a value outside its range to the nearer end.
    m_qualitySlider = new QSlider(Qt::Horizontal, this);
    m_qualitySlider->setTickPosition(QSlider::NoTicks);
    // A quality of 0 puts the slider at 1 and one of 14 puts it at 10, while m_quality still holds
    // the number passed in.
    m_qualitySlider->setRange(1, 10);
    m_qualitySlider->setValue(quality);
    ControlId::Set(m_qualitySlider, QualitySliderId);
    m_compressionSlider = new QSlider(Qt::Horizontal, this);
    m_compressionSlider->setTickPosition(QSlider::NoTicks);
    // A compression of 0 shows as 1, and m_compression becomes 1 once the dialog is accepted, even
    // if the slider is disabled.
    m_compressionSlider->setRange(1, 9);
    m_compressionSlider->setValue(compression);
    ControlId::Set(m_compressionSlider, CompressionSliderId);

    auto* ok = new QPushButton(LabelText(labels.GetLabel("UIDialogOK")), this);
    ok->setDefault(true);
    ControlId::Set(ok, OkId);
    auto* cancel = new QPushButton(LabelText(labels.GetLabel("UIDialogCancel")), this);
    ControlId::Set(cancel, CancelId);
    // accept is virtual, so the click reaches the override below although the connection names
    // QDialog::accept. reject is not overridden and leaves both results untouched.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The caption and the end labels are disabled together with the slider, so that the whole
    // block looks unavailable; the slider goes on showing its value.
    if (!m_compressionAdjustable) {
        m_compressionSlider->setEnabled(false);
        compressionLabel->setEnabled(false);
        high->setEnabled(false);
        low->setEnabled(false);
    }
    if (!m_qualityAdjustable) {
        m_qualitySlider->setEnabled(false);
        qualityLabel->setEnabled(false);
        best->setEnabled(false);
        worst->setEnabled(false);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(qualityLabel);
    // The label for the worst quality comes first because the slider's minimum is at its left end
    // in a left-to-right layout.
    auto* qualityEnds = new QHBoxLayout;
    qualityEnds->addWidget(worst);
    qualityEnds->addWidget(best);
    layout->addLayout(qualityEnds);
    layout->addWidget(m_qualitySlider);
    layout->addSpacing(12);
    layout->addWidget(compressionLabel);
    auto* compressionEnds = new QHBoxLayout;
    compressionEnds->addWidget(low);
    compressionEnds->addWidget(high);
    layout->addLayout(compressionEnds);
    layout->addWidget(m_compressionSlider);
    layout->addSpacing(12);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    setMinimumWidth(300);
}

QNCompressionQualityDialog::~QNCompressionQualityDialog() = default;

void QNCompressionQualityDialog::accept()
{
    // Both values are taken before the base call, which ends exec and emits accepted and finished:
    // code reacting to those signals already reads the new numbers.
    m_quality = m_qualitySlider->value();
    m_compression = m_compressionSlider->value();
    QDialog::accept();
}
