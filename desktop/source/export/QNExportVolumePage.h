#ifndef QN_UI_QNEXPORTVOLUMEPAGE_H
#define QN_UI_QNEXPORTVOLUMEPAGE_H

#include "controls/QNWizardPage.h"

class QLineEdit;

// Export page 627, the last of the overspill export: the name of the volume the files move
// to. Finish refuses an empty name and a name another volume of the catalogue has, then
// chooses the folder and exports.
class QNExportVolumePage : public QNWizardPage {
    Q_OBJECT

public:
    static constexpr int HeadingId = 20057;
    static constexpr int CaptionId = 20058;
    static constexpr int VolumeNameId = 20054;

    explicit QNExportVolumePage(QWidget* parent = nullptr);

    void initializePage() override;
    bool validatePage() override;
    int nextId() const override { return -1; }

    // A non-empty text becomes the volume name (true); an empty one stores nothing (false).
    bool ReadVolumeName();

    QLineEdit* GetVolumeEdit() const { return m_volume; }

private:
    QLineEdit* m_volume = nullptr;
};

#endif
