#ifndef QN_UI_QNFORMATSETTINGSPAGE_H
#define QN_UI_QNFORMATSETTINGSPAGE_H

#include "controls/QNPropertyPage.h"
#include "settings/QNFormatConversionBoxes.h"

#include <functional>

namespace QN {
class EnumerationOption;
}

class QCheckBox;
class QComboBox;
class QPushButton;

// Fifth page of the settings sheet: how imported pictures are stored. BMP (and WMF) files are
// kept, or converted to PNG or JPEG ("ConvertBMP"); TIFF files kept or converted to PNG
// ("ConvertTIFF"); scanned pictures stored as PNG or JPEG ("ConvertScanner"). The values are
// the XML values of the format options of "MetadataTechnicalFormat". A stored value that no
// entry of its box carries selects the box's first entry, which OK then writes.
//
// The two Options buttons open the compression and quality dialog for the file conversions
// ("ImportFileQuality", "ImportFileCompression"; sliders adjustable as the BMP box's format
// allows) and for the scanner ("ImportScannerQuality", "ImportScannerCompression"). Those
// values are written when the dialog ends with OK, so Cancel of the sheet keeps them. The file
// Options button is enabled only for a real conversion of BMP files (DBCode above 0).
class QNFormatSettingsPage : public QNPropertyPage {
    Q_OBJECT

public:
    static constexpr int FileLabelId = 20328;
    static constexpr int BmpLabelId = 20335;
    static constexpr int BmpBoxId = 20324;
    static constexpr int FileOptionsId = 20327;
    static constexpr int TiffLabelId = 20331;
    static constexpr int TiffBoxId = 20330;
    static constexpr int JpgPngLabelId = 20332;
    static constexpr int NoConversionLabelId = 20333;
    static constexpr int ScannerLabelId = 20329;
    static constexpr int ScannerConversionLabelId = 20334;
    static constexpr int ScannerBoxId = 20325;
    static constexpr int ScannerOptionsId = 20326;
    // Whether an import takes the files' IPTC and XMP descriptions ("ImportFileMetadata").
    static constexpr int DescriptionsBoxId = 20336;

    // Runs the compression and quality dialog: given the current values and which of them
    // may be changed, returns true after OK with the chosen values in quality and
    // compression. Tests install their own; an empty runner brings the dialog back.
    using OptionsRunner = std::function<bool(QWidget* parent, int& quality, int& compression,
                                             bool compressionAdjustable, bool qualityAdjustable)>;
    static OptionsRunner SetOptionsRunner(OptionsRunner runner);

    QNFormatSettingsPage();
    ~QNFormatSettingsPage() override;

    void OnOK() override;
    void OnFileOptions();
    void OnScannerOptions();

    // The option chosen in the BMP box (null before the page was created).
    QN::EnumerationOption* FileConversionOption() const { return m_fileConversion; }
    static QN::EnumerationOption* Option(const QVariant& data);

protected:
    void OnInitDialog() override;

private:
    void OnBmpConversionChanged();
    // The BMP box's option becomes the current file conversion; the Options button follows it.
    void TakeFileConversion();
    void RunOptions(QN::EnumerationOption* option, const char* qualityKey, const char* compressionKey);

    QComboBox* m_bmp = nullptr;
    QComboBox* m_tiff = nullptr;
    QComboBox* m_scanner = nullptr;
    QPushButton* m_fileOptions = nullptr;
    QPushButton* m_scannerOptions = nullptr;
    QCheckBox* m_descriptions = nullptr;
    QN::EnumerationOption* m_fileConversion = nullptr;
    QNFormatConversionBoxes m_newFormats; // HEIC/HEIF, AVIF, WebP, JPEG XL, GIF, camera RAW
};

#endif
