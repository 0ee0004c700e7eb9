/*
 * Lays out a heading and three radio buttons with their explanations, and keeps the buttons in
 * step with the wizard. Showing the page reads the index through Chosen; a click finds the checked
 * button and hands its index to Choose.
 */
#include "firstrun/QNChoicePage.h"

#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "firstrun/QNFirstRunWizard.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

QNChoicePage::QNChoicePage(int pageId, int headingId, const char* headingKey,
                           const Choice (&choices)[3], QWidget* parent)
    : QNWizardPage(pageId, "UIDialogFirstRunTitle", parent)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    const QFont font = QNAppFonts::AppDefaultFont();
    auto* layout = new QVBoxLayout(this);
    auto label = [&](int id, const std::string& text, int indent) {
        auto* l = new QLabel(LabelText(text), this);
        l->setWordWrap(true);
        l->setFont(font);
        l->setIndent(indent);
        ControlId::Set(l, id);
        layout->addWidget(l);
    };
    label(headingId, labels.GetLabel(headingKey), 0);
    layout->addSpacing(12);

    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = new QRadioButton(LabelText(labels.GetLabel(choices[i].text)), this);
        m_buttons[i]->setFont(font);
        ControlId::Set(m_buttons[i], choices[i].id);
        group->addButton(m_buttons[i]);
        layout->addWidget(m_buttons[i]);
        label(choices[i].infoId, labels.GetLabel(choices[i].info), 20);
        layout->addSpacing(8);
        // clicked comes from the user's action and not from setChecked, so OnSetActive can select
        // a button without writing back to the wizard.
        connect(m_buttons[i], &QRadioButton::clicked, this, [this] { OnClicked(); });
    }
    layout->addStretch(1);
}

void QNChoicePage::OnSetActive()
{
    auto* wizard = GetSheet<QNFirstRunWizard>();
    // Without a wizard the first button is selected.
    const int choice = wizard ? Chosen(*wizard) : 0;
    // The group is exclusive, so unchecking its checked button does nothing. Going from 0 to 2,
    // button 0 is cleared only when button 2 is checked.
    for (int i = 0; i < 3; ++i)
        m_buttons[i]->setChecked(i == choice);
}

void QNChoicePage::OnClicked()
{
    auto* wizard = GetSheet<QNFirstRunWizard>();
    for (int i = 0; i < 3; ++i)
        if (m_buttons[i]->isChecked()) {
            if (wizard)
                Choose(*wizard, i);
            return;
        }
}
