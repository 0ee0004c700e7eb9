#ifndef QN_UI_QNCAMERATYPEPAGE_H
#define QN_UI_QNCAMERATYPEPAGE_H

#include "firstrun/QNChoicePage.h"

// Second page of the first-run wizard: digital camera, analogue camera (scanned prints and
// slides) or both.
class QNCameraTypePage : public QNChoicePage {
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

    int nextId() const override;

protected:
    int Chosen(const QNFirstRunWizard& wizard) const override;
    void Choose(QNFirstRunWizard& wizard, int choice) const override;
};

#endif
