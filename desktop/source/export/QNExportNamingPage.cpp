/*
 * Lets the user choose how exported files are named and, for numbered names, enter the base name.
 * The scheme goes to the wizard at each click, while the base name stays in the edit field until
 * validatePage calls ReadBaseName. The export type held by the wizard then decides whether this
 * page finishes the export or leads on to another page.
 */
#include "export/QNExportNamingPage.h"

#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "export/QNExportPageControls.h"
#include "export/QNExportWizard.h"
#include "text/TextConversion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

QNExportNamingPage::QNExportNamingPage(QWidget* parent)
    : QNWizardPage(QNExportWizard::NamingPageId, "UIDialogExportTitle", parent),
      m_group([this](int value) {
          if (auto* sheet = GetSheet<QNExportWizard>())
              sheet->SetNamingScheme(value);
          // Has to follow SetNamingScheme, because EnableBaseName reads the scheme back from the
          // wizard and not from the buttons.
          EnableBaseName();
      })
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    using C = QNExportPageControls;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(C::Text(this, HeadingId, labels.GetLabel("UIDialogExportNamingLabel")));
    m_buttons[0] = C::Radio(this, ByIdId, labels.GetLabel("UIDialogExportNamingId"));
    layout->addWidget(m_buttons[0]);
    layout->addWidget(C::Text(this, ByIdTextId, labels.GetLabel("UIDialogExportNamingIdText")));
    m_buttons[1] = C::Radio(this, ByPriorNameId, labels.GetLabel("UIDialogExportNamingOriginal"));
    layout->addWidget(m_buttons[1]);
    layout->addWidget(C::Text(this, ByPriorNameTextId, labels.GetLabel("UIDialogExportNamingOriginalText")));
    m_buttons[2] = C::Radio(this, BySequenceId, labels.GetLabel("UIDialogExportNamingSequence"));
    layout->addWidget(m_buttons[2]);
    layout->addWidget(C::Text(this, BySequenceTextId, labels.GetLabel("UIDialogExportNamingSequenceText")));
    auto* row = new QHBoxLayout;
    m_baseNameCaption = C::Text(this, BaseNameCaptionId, labels.GetLabel("UIDialogExportNamingBasename"));
    // Text() turns word wrap on; the caption shares a row with its field, so it is kept on one
    // line.
    m_baseNameCaption->setWordWrap(false);
    m_baseName = new QLineEdit(this);
    ControlId::Set(m_baseName, BaseNameId);
    row->addWidget(m_baseNameCaption);
    row->addWidget(m_baseName, 1);
    layout->addLayout(row);
    layout->addStretch(1);
    // The index is the value given to SetNamingScheme, and EnableBaseName compares that value with
    // QNExportEngine::BySequence, so the button order and the enumeration have to agree.
    for (int i = 0; i < 3; ++i)
        m_group.Add(m_buttons[i], i);
    C::SetFonts(this);
}

QRadioButton* QNExportNamingPage::GetButton(int id) const
{
    return id == ByIdId ? m_buttons[0] : id == ByPriorNameId ? m_buttons[1] : id == BySequenceId ? m_buttons[2] : nullptr;
}

void QNExportNamingPage::EnableBaseName()
{
    const auto* sheet = GetSheet<QNExportWizard>();
    // Without a wizard this is false, so the field and its caption are both disabled.
    const bool sequence = sheet && sheet->GetNamingScheme() == QNExportEngine::BySequence;
    m_baseName->setEnabled(sequence);
    m_baseNameCaption->setEnabled(sequence);
}

void QNExportNamingPage::initializePage()
{
    auto* sheet = GetSheet<QNExportWizard>();
    if (!sheet)
        return;
    // Show checks a button with setChecked, which emits no clicked signal, so the group's callback
    // does not run. That is why EnableBaseName is called separately below.
    m_group.Show(sheet->GetNamingScheme());
    m_baseName->setText(ToWideString(sheet->GetBaseName()));
    EnableBaseName();
    // The mobile export ends here: Back and Finish; the others go on with Next.
    setFinalPage(sheet->GetExportType() == QNExportEngine::Mobile);
}

void QNExportNamingPage::ReadBaseName()
{
    // The text is stored whatever the scheme, even while the field is disabled.
    if (auto* sheet = GetSheet<QNExportWizard>())
        sheet->SetBaseName(ToUtf8String(m_baseName->text()));
}

bool QNExportNamingPage::validatePage()
{
    // Stored before FinishExport is called, since typing in the field does not update the wizard
    // by itself.
    ReadBaseName();
    auto* sheet = GetSheet<QNExportWizard>();
    if (sheet && sheet->GetExportType() == QNExportEngine::Mobile)
        return sheet->FinishExport();
    return true;
}

int QNExportNamingPage::nextId() const
{
    const auto* sheet = GetSheet<QNExportWizard>();
    // The -1 for an absent wizard reaches the default case, as the mobile type does; QWizard takes
    // a returned -1 as no next page.
    switch (sheet ? sheet->GetExportType() : -1) {
    case QNExportEngine::Custom:
        return QNExportWizard::PackagingPageId;
    case QNExportEngine::Overspill:
        return QNExportWizard::VolumePageId;
    default:
        return -1;
    }
}
