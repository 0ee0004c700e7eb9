#ifndef QN_UI_QNEXPORTTYPEPAGE_H
#define QN_UI_QNEXPORTTYPEPAGE_H

#include "export/QNExportRadioGroup.h"
#include "controls/QNWizardPage.h"

class QRadioButton;

// Export page 628: custom export, mobile and e-mail, or overspill; Next leads to the limits,
// the mobile size or the overspill warning.
class QNExportTypePage : public QNWizardPage {
    Q_OBJECT

public:
    static constexpr int HeadingId = 12001;
    static constexpr int CustomId = 20005;
    static constexpr int MobileId = 20006;
    static constexpr int OverspillId = 20007;
    static constexpr int CustomTextId = 20590;
    static constexpr int MobileTextId = 20591;
    static constexpr int OverspillTextId = 20593;

    explicit QNExportTypePage(QWidget* parent = nullptr);

    void initializePage() override;
    int nextId() const override;

    QRadioButton* GetButton(int id) const;

private:
    QNExportRadioGroup m_group;
    QRadioButton* m_custom = nullptr;
    QRadioButton* m_mobile = nullptr;
    QRadioButton* m_overspill = nullptr;
};

#endif
