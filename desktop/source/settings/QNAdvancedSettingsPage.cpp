/*
 * Builds a page of three check boxes and a group of three interval buttons, and moves their state
 * between the widgets and two stores, the configuration file and the user file. OnInitDialog
 * creates the controls, loads the stored values and only then connects the clicks. From then on a
 * click passes through OnCheckBoxClicked to EnableIntervals, and nothing is stored until OnOK
 * reads the widgets back. The member pointers stay null until OnInitDialog has run.
 */
#include "settings/QNAdvancedSettingsPage.h"

#include "xml/XercesConfigurationFile.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesUserFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QLabel* InfoLabel(const QString& text, int id, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The margin of 18 equals that of the interval buttons' rows, so that everything below a check
    // box is indented alike.
    label->setContentsMargins(18, 0, 0, 0);
    ControlId::Set(label, id);
    return label;
}

} // namespace

QNAdvancedSettingsPage::QNAdvancedSettingsPage()
    : QNPropertyPage(LabelText(XercesLabelFile::Instance().GetLabel("UISettingsAdvancedCaption")))
{
}

QNAdvancedSettingsPage::~QNAdvancedSettingsPage() = default;

void QNAdvancedSettingsPage::OnInitDialog()
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    auto* layout = new QVBoxLayout(this);

    m_advancedMode = new QCheckBox(LabelText(labels.GetLabel("UISettingsAdvancedMode")), this);
    ControlId::Set(m_advancedMode, AdvancedModeId);
    layout->addWidget(m_advancedMode);
    layout->addWidget(InfoLabel(LabelText(labels.GetLabel("UISettingsAdvancedInfo")), AdvancedInfoId, this));

    m_selectionStyle = new QCheckBox(LabelText(labels.GetLabel("UISettingsWindowsSelection")), this);
    ControlId::Set(m_selectionStyle, SelectionStyleId);
    layout->addWidget(m_selectionStyle);
    layout->addWidget(
        InfoLabel(LabelText(labels.GetLabel("UISettingsWindowsSelectionInfo")), SelectionInfoId, this));

    m_updateCheck = new QCheckBox(LabelText(labels.GetLabel("UISettingsAdvancedAutoUpdate")), this);
    ControlId::Set(m_updateCheck, UpdateCheckId);
    layout->addWidget(m_updateCheck);
    m_interval15 = new QRadioButton(LabelText(labels.GetLabel("UISettingsAdvancedAutoUpdate15")), this);
    m_interval30 = new QRadioButton(LabelText(labels.GetLabel("UISettingsAdvancedAutoUpdate30")), this);
    m_interval50 = new QRadioButton(LabelText(labels.GetLabel("UISettingsAdvancedAutoUpdate50")), this);
    ControlId::Set(m_interval15, Interval15Id);
    ControlId::Set(m_interval30, Interval30Id);
    ControlId::Set(m_interval50, Interval50Id);
    // The group keeps the three buttons exclusive among themselves, whatever other radio buttons
    // the page may get.
    auto* group = new QButtonGroup(this);
    for (QRadioButton* r : {m_interval15, m_interval30, m_interval50}) {
        group->addButton(r);
        auto* row = new QVBoxLayout;
        row->setContentsMargins(18, 0, 0, 0);
        row->addWidget(r);
        layout->addLayout(row);
    }
    layout->addStretch(1);

    XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
    XercesUserFile& user = XercesUserFile::Instance();
    m_advancedMode->setChecked(configuration.GetBool("AdvancedMode"));
    m_selectionStyle->setChecked(configuration.GetBool("WindowsSelectionStyle"));
    m_updateCheck->setChecked(user.GetBool("UpdateCheck"));
    const int interval = user.GetInt("UpdateCheckInterval");
    // Exactly one button ends up checked, with 15 as the fallback: a stored 20, for example,
    // checks m_interval15.
    if (interval == 30)
        m_interval30->setChecked(true);
    else if (interval == 50)
        m_interval50->setChecked(true);
    else
        m_interval15->setChecked(true);
    // Needed once by hand, because setChecked does not emit clicked and the handlers are connected
    // only below.
    EnableIntervals();

    for (QCheckBox* c : {m_advancedMode, m_selectionStyle, m_updateCheck})
        connect(c, &QCheckBox::clicked, this, [this] { OnCheckBoxClicked(); });
}

void QNAdvancedSettingsPage::OnCheckBoxClicked()
{
    SetModified();
    EnableIntervals();
}

void QNAdvancedSettingsPage::EnableIntervals()
{
    // Disabling a button leaves its checked state alone, so the chosen interval is still there
    // when the update check is ticked again.
    const bool on = m_updateCheck->isChecked();
    for (QRadioButton* r : {m_interval15, m_interval30, m_interval50})
        r->setEnabled(on);
}

void QNAdvancedSettingsPage::OnOK()
{
    // Without widgets the page was never initialised, and the stored values must stay as they are.
    if (!m_updateCheck)
        return;
    XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
    XercesUserFile& user = XercesUserFile::Instance();
    configuration.SetBool("AdvancedMode", m_advancedMode->isChecked());
    configuration.SetBool("WindowsSelectionStyle", m_selectionStyle->isChecked());
    // Disabled buttons are read too, so the interval is stored even while the update check is off.
    const int interval = m_interval50->isChecked() ? 50 : m_interval30->isChecked() ? 30 : 15;
    user.SetInt("UpdateCheckInterval", interval);
    user.SetBool("UpdateCheck", m_updateCheck->isChecked());
}
