#ifndef QN_UI_QNCOMPRESSIONQUALITYDIALOG_H
#define QN_UI_QNCOMPRESSIONQUALITYDIALOG_H

#include <QDialog>

class QLabel;
class QPushButton;
class QSlider;

// The quality of JPEG files the program writes (1 worst to 10 best) and the compression of PNG
// files (1 none to 9 most), each on a slider; the caller says which of the two may be changed
// and stores the results itself:
//
//     QNCompressionQualityDialog dialog(quality, compression, canCompress, hasQuality, this);
//     if (dialog.exec() == QDialog::Accepted) { quality = dialog.Quality(); ... }
//
// A value outside its range is shown, and returned on OK, at the nearer end.
class QNCompressionQualityDialog : public QDialog {
    Q_OBJECT

public:
    // Control ids (objectName "id<number>").
    static constexpr int QualityLabelId = 20061;
    static constexpr int QualityWorstId = 20062;
    static constexpr int QualityBestId = 20063;
    static constexpr int QualitySliderId = 20060;
    static constexpr int CompressionLabelId = 20066;
    static constexpr int CompressionLowId = 20068;
    static constexpr int CompressionHighId = 20069;
    static constexpr int CompressionSliderId = 20067;
    static constexpr int OkId = 1;
    static constexpr int CancelId = 2;

    QNCompressionQualityDialog(int quality, int compression, bool compressionAdjustable,
                               bool qualityAdjustable, QWidget* parent = nullptr);
    ~QNCompressionQualityDialog() override;

    // The sliders' positions once the dialog ended with OK (disabled sliders included);
    // otherwise the values given to the constructor.
    int Quality() const { return m_quality; }
    int Compression() const { return m_compression; }

    QSlider* QualitySlider() const { return m_qualitySlider; }
    QSlider* CompressionSlider() const { return m_compressionSlider; }

public slots:
    void accept() override;

private:
    bool m_qualityAdjustable;
    bool m_compressionAdjustable;
    QSlider* m_qualitySlider = nullptr;
    QSlider* m_compressionSlider = nullptr;
    int m_quality;
    int m_compression;
};

#endif
