#ifndef QN_UI_QNGAMMADIALOG_H
#define QN_UI_QNGAMMADIALOG_H

#include "editor/QNPreviewDialog.h"

class QSlider;

// Asks for the gamma of a gamma correction (1 to 200 in hundredths; 100 changes nothing) with
// a slider (control 20065, 0 to 200, a tick every 10) and shows the corrected working copy.
// While the thumb is dragged the preview waits; it follows when the thumb is released and at
// every key or click on the slider. A slider at 0 means gamma 1.
class QNGammaDialog : public QNPreviewDialog {
    Q_OBJECT

public:
    static constexpr int SliderId = 20065;

    explicit QNGammaDialog(const RasterImage& source, QWidget* parent = nullptr);
    ~QNGammaDialog() override;

    // 100 until the slider moved, then 1 to 200.
    int GetGamma() const { return m_gamma; }
    QSlider* Slider() const { return m_slider; }

private:
    void OnSliderChanged(int position);

    QSlider* m_slider = nullptr;
    int m_gamma = 100;
};

#endif
