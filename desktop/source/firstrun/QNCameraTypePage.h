#ifndef QN_UI_QNCAMERATYPEPAGE_H
#define QN_UI_QNCAMERATYPEPAGE_H

#include "controls/QNWizardPage.h"

class QRadioButton;

// Second page of the first-run wizard: digital camera, analogue camera (scanned prints and
// slides) or both. The choice lives in the wizard, so it is shown again on coming back.
class QNCameraTypePage : public QNWizardPage {
    Q_OBJECT

public:
    static constexpr int HeadingId = 20480;
    static constexpr int DigitalId = 20477;
    static constexpr int DigitalInfoId = 20485;
    static constexpr int AnalogueId = 20478;
    static constexpr int AnalogueInfoId = 20486;
    static constexpr int MixedId = 20479;
    static constexpr int MixedInfoId = 20487;

    explicit QNCameraTypePage(QWidget* parent = nullptr);

    // The page became the current one: the button of the wizard's camera type is selected.
    void OnSetActive();
    int nextId() const override;

private:
    void OnClicked();

    QRadioButton* m_buttons[3] = {};
};

#endif
