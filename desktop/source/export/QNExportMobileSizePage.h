/*
 * Declares a page whose constructor ties three radio buttons to a group, whose initializePage
 * shows the size held by the wizard, and whose nextId leads to the naming page whatever size is
 * chosen.
 */
#ifndef QN_UI_QNEXPORTMOBILESIZEPAGE_H
#define QN_UI_QNEXPORTMOBILESIZEPAGE_H

#include "export/QNExportRadioGroup.h"
#include "controls/QNWizardPage.h"

class QRadioButton;

// Export page 623 (mobile and e-mail): VGA, quarter VGA or picture-message size.
class QNExportMobileSizePage : public QNWizardPage {
    Q_OBJECT

public:
    static constexpr int HeadingId = 20024;
    static constexpr int VgaId = 12003;
    static constexpr int QuarterVgaId = 12007;
    static constexpr int MmsId = 12023;

    explicit QNExportMobileSizePage(QWidget* parent = nullptr);

    void initializePage() override;
    int nextId() const override;

    QRadioButton* GetButton(int id) const;

private:
    QNExportRadioGroup m_group;
    QRadioButton* m_buttons[3] = {nullptr, nullptr, nullptr};
};

#endif
