#include "firstrun/QNCameraTypePage.h"

#include "core/Xerces/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "controls/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "firstrun/QNFirstRunWizard.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

QNCameraTypePage::QNCameraTypePage(QWidget* parent)
    : QNWizardPage(QNFirstRunWizard::CameraTypePageId, "UIDialogFirstRunTitle", parent)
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
    label(HeadingId, labels.GetLabel("UIDialogFirstRunCameraLabel"), 0);
    layout->addSpacing(12);

    const struct {
        int id;
        std::string text;
        int infoId;
        std::string info;
    } choices[] = {
        {DigitalId, labels.GetLabel("UIDialogFirstRunCameraDigital"), DigitalInfoId,
         labels.GetLabel("UIDialogFirstRunCameraDigitalInfo")},
        {AnalogueId, labels.GetLabel("UIDialogFirstRunCameraAnalogue"), AnalogueInfoId,
         labels.GetLabel("UIDialogFirstRunCameraAnalogueInfo")},
        {MixedId, labels.GetLabel("UIDialogFirstRunCameraMixed"), MixedInfoId,
         labels.GetLabel("UIDialogFirstRunCameraMixedInfo")},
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

void QNCameraTypePage::OnSetActive()
{
    auto* wizard = GetSheet<QNFirstRunWizard>();
    const int type = wizard ? wizard->GetCameraType() : 0;
    for (int i = 0; i < 3; ++i)
        m_buttons[i]->setChecked(i == type);
}

void QNCameraTypePage::OnClicked()
{
    auto* wizard = GetSheet<QNFirstRunWizard>();
    for (int i = 0; i < 3; ++i)
        if (m_buttons[i]->isChecked()) {
            if (wizard)
                wizard->SetCameraType(i);
            return;
        }
}

int QNCameraTypePage::nextId() const { return QNFirstRunWizard::UserLevelPageId; }
