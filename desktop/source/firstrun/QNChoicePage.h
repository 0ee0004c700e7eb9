#ifndef QN_UI_QNCHOICEPAGE_H
#define QN_UI_QNCHOICEPAGE_H

#include "controls/QNWizardPage.h"

class QNFirstRunWizard;
class QRadioButton;

// A page of the first-run wizard that offers three choices, each a radio button with an
// explanation under it, below a heading. The choice lives in the wizard (the page reads and
// sets it through Chosen and Choose), so it is shown again on coming back.
class QNChoicePage : public QNWizardPage {
    Q_OBJECT

public:
    struct Choice {
        int id;           // control id of the button
        const char* text; // label key of the button
        int infoId;       // control id of the explanation
        const char* info; // label key of the explanation
    };

    // The page became the current one: the button of the wizard's choice is selected.
    void OnSetActive();

protected:
    QNChoicePage(int pageId, int headingId, const char* headingKey, const Choice (&choices)[3],
                 QWidget* parent);

    virtual int Chosen(const QNFirstRunWizard& wizard) const = 0;
    virtual void Choose(QNFirstRunWizard& wizard, int choice) const = 0;

private:
    void OnClicked();

    QRadioButton* m_buttons[3] = {};
};

#endif
