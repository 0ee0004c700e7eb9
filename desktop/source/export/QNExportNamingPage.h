#ifndef QN_UI_QNEXPORTNAMINGPAGE_H
#define QN_UI_QNEXPORTNAMINGPAGE_H

#include "export/QNExportRadioGroup.h"
#include "controls/QNWizardPage.h"

class QLabel;
class QLineEdit;
class QRadioButton;

// Export page 625: files named by picture number, by the prior file name, or by a base name
// and a sequence number (the base name's field is enabled for that scheme only). The last
// page of the mobile export (Finish); the custom and overspill exports go on.
class QNExportNamingPage : public QNWizardPage {
    Q_OBJECT

public:
    static constexpr int HeadingId = 20035;
    static constexpr int ByIdId = 20020;
    static constexpr int ByIdTextId = 20036;
    static constexpr int ByPriorNameId = 12008;
    static constexpr int ByPriorNameTextId = 20037;
    static constexpr int BySequenceId = 12011;
    static constexpr int BySequenceTextId = 10801;
    static constexpr int BaseNameCaptionId = 10802;
    static constexpr int BaseNameId = 20034;

    explicit QNExportNamingPage(QWidget* parent = nullptr);

    void initializePage() override;
    bool validatePage() override;
    int nextId() const override;

    // The field's text as the base name (any text, an empty one too).
    void ReadBaseName();

    QRadioButton* GetButton(int id) const;
    QLineEdit* GetBaseNameEdit() const { return m_baseName; }
    QLabel* GetBaseNameCaption() const { return m_baseNameCaption; }

private:
    void EnableBaseName();

    QNExportRadioGroup m_group;
    QRadioButton* m_buttons[3] = {nullptr, nullptr, nullptr};
    QLabel* m_baseNameCaption = nullptr;
    QLineEdit* m_baseName = nullptr;
};

#endif
