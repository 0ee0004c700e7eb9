#ifndef QN_UI_QNEXPORTLIMITPAGE_H
#define QN_UI_QNEXPORTLIMITPAGE_H

#include "controls/QNWizardPage.h"

class QCheckBox;
class QComboBox;

// Export page 622 (custom export): the largest width and height, each behind a check box, in
// a combo box that offers common sizes and takes any number. Next and Back read the limits
// first; a checked limit that is not a whole number of at least 1 keeps the page.
class QNExportLimitPage : public QNWizardPage {
    Q_OBJECT

public:
    static constexpr int HeadingId = 20019;
    static constexpr int WidthCheckId = 20015;
    static constexpr int HeightCheckId = 20016;
    static constexpr int WidthComboId = 20017;
    static constexpr int HeightComboId = 20018;

    explicit QNExportLimitPage(QWidget* parent = nullptr);

    void initializePage() override;
    bool validatePage() override;
    int nextId() const override;

    // Both limits from the controls (an unchecked box gives -1); false, storing nothing, when
    // a checked one is not a whole number of at least 1.
    bool ReadLimits();
    // ReadLimits, and when it fails "UIDialogExportLimitInvalidValues".
    bool ReadLimitsOrComplain();
    // A negative limit unchecks the box and disables the combo box (its text stays); 0 or
    // more checks it, enables it and shows the number.
    static void ShowLimit(QCheckBox* check, QComboBox* combo, int limit);

    QCheckBox* GetWidthCheck() const { return m_widthCheck; }
    QCheckBox* GetHeightCheck() const { return m_heightCheck; }
    QComboBox* GetWidthCombo() const { return m_widthCombo; }
    QComboBox* GetHeightCombo() const { return m_heightCombo; }

private:
    void EnableCombos();

    QCheckBox* m_widthCheck = nullptr;
    QCheckBox* m_heightCheck = nullptr;
    QComboBox* m_widthCombo = nullptr;
    QComboBox* m_heightCombo = nullptr;
};

#endif
