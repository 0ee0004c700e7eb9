#ifndef QN_ACQUIRE_QNSCANNERDIALOG_H
#define QN_ACQUIRE_QNSCANNERDIALOG_H

#include "acquire/QNScanSettings.h"
#include "acquire/QNScannerDevice.h"
#include "acquire/QNScannerOption.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class SaneAccess;

// The scanner chooser: the scanners SANE reaches, and for the one selected its document
// source, scan mode, bits per sample and resolution where it offers them. OK takes the
// choice into the settings.
class QNScannerDialog : public QDialog {
    Q_OBJECT

public:
    // Control ids.
    static constexpr int DeviceListId = 20700;
    static constexpr int SourceId = 20701;
    static constexpr int ModeId = 20702;
    static constexpr int DepthId = 20703;
    static constexpr int ResolutionId = 20704;
    static constexpr int MessageId = 20705;

    QNScannerDialog(QWidget* parent, const std::vector<QNScannerDevice>& devices,
                    const QNScanSettings& settings, SaneAccess& sane);

    // The settings as chosen (valid after accept()).
    const QNScanSettings& GetSettings() const { return m_settings; }

    // Runs the dialog modally; true on OK with a scanner, the settings then hold the choice.
    static bool Choose(QWidget* parent, const std::vector<QNScannerDevice>& devices,
                       QNScanSettings& settings, SaneAccess& sane);

    void accept() override;

private:
    void DeviceChanged();
    void FillCombo(QComboBox* combo, QLabel* label, const std::vector<QNScannerOption>& options,
                   const char* name, const std::string& wanted);
    void TakeCombo(QComboBox* combo, const char* name);

    std::vector<QNScannerDevice> m_devices;
    QNScanSettings m_settings;
    SaneAccess& m_sane;
    QListWidget* m_list = nullptr;
    QComboBox* m_source = nullptr;
    QComboBox* m_mode = nullptr;
    QComboBox* m_depth = nullptr;
    QComboBox* m_resolution = nullptr;
    QLabel* m_sourceLabel = nullptr;
    QLabel* m_modeLabel = nullptr;
    QLabel* m_depthLabel = nullptr;
    QLabel* m_resolutionLabel = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_ok = nullptr;
};

#endif
