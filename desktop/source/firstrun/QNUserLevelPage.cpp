#include "firstrun/QNUserLevelPage.h"

#include "core/Xerces/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "controls/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "firstrun/QNFirstRunWizard.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

QNUserLevelPage::QNUserLevelPage(QWidget* parent)
    : QNWizardPage(QNFirstRunWizard::UserLevelPageId, "UIDialogFirstRunTitle", parent)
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
    label(HeadingId, labels.GetLabel("UIDialogFirstRunUserLevelLabel"), 0);
    layout->addSpacing(12);

    const struct {
        int id;
        std::string text;
        int infoId;
        std::string info;
    } choices[] = {
        {BasicId, labels.GetLabel("UIDialogFirstRunUserBasic"), BasicInfoId,
         labels.GetLabel("UIDialogFirstRunUserBasicInfo")},
        {ExperiencedId, labels.GetLabel("UIDialogFirstRunUserExperienced"), ExperiencedInfoId,
         labels.GetLabel("UIDialogFirstRunUserExperiencedInfo")},
        {SkilledId, labels.GetLabel("UIDialogFirstRunUserSkilled"), SkilledInfoId,
         labels.GetLabel("UIDialogFirstRunUserSkilledInfo")},
    };
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = new QRadioButton(LabelText(choices[i].text), this);
        m_buttons[i]->setFont(font);
        ControlId::Set(m_buttons[i], choices[i].id);
        group->addButton(m_buttons[i]);
        layout->addWidget(m_buttons[i]);
        label(choices[i].infoId, choices[i].info, 20);
        layout->addSpacing(8);
        connect(m_buttons[i], &QRadioButton::clicked, this, [this] { OnClicked(); });
    }
    layout->addStretch(1);
}

void QNUserLevelPage::OnSetActive()
{
    auto* wizard = GetSheet<QNFirstRunWizard>();
    const int level = wizard ? wizard->GetUserLevel() : 0;
    for (int i = 0; i < 3; ++i)
        m_buttons[i]->setChecked(i == level);
}

void QNUserLevelPage::OnClicked()
{
    auto* wizard = GetSheet<QNFirstRunWizard>();
    for (int i = 0; i < 3; ++i)
        if (m_buttons[i]->isChecked()) {
            if (wizard)
                wizard->SetUserLevel(i);
            return;
        }
}

int QNUserLevelPage::nextId() const { return QNFirstRunWizard::LocalePageId; }
