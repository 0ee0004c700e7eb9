#ifndef QN_UI_QNUSERLEVELPAGE_H
#define QN_UI_QNUSERLEVELPAGE_H

#include "controls/QNWizardPage.h"

class QRadioButton;

// Third page of the first-run wizard: basic, experienced or skilled user. The choice lives in
// the wizard, so it is shown again on coming back.
class QNUserLevelPage : public QNWizardPage {
    Q_OBJECT

public:
    static constexpr int HeadingId = 20492;
    static constexpr int BasicId = 20488;
    static constexpr int BasicInfoId = 20495;
    static constexpr int ExperiencedId = 20489;
    static constexpr int ExperiencedInfoId = 20496;
    static constexpr int SkilledId = 20490;
    static constexpr int SkilledInfoId = 20497;

    explicit QNUserLevelPage(QWidget* parent = nullptr);

    // The page became the current one: the button of the wizard's user level is selected.
    void OnSetActive();
    int nextId() const override;

private:
    void OnClicked();

    QRadioButton* m_buttons[3] = {};
};

#endif
