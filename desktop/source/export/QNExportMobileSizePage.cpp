/*
 * Builds a page of three exclusive radio buttons and keeps the choice in the wizard, not in the
 * page. A click passes through m_group to SetMobileSize, and initializePage reads GetMobileSize
 * back to check the matching button.
 */
#include "export/QNExportMobileSizePage.h"

#include "xml/XercesLabelFile.h"
#include "export/QNExportPageControls.h"
#include "export/QNExportWizard.h"

#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

QNExportMobileSizePage::QNExportMobileSizePage(QWidget* parent)
    : QNWizardPage(QNExportWizard::MobileSizePageId, "UIDialogExportTitle", parent),
      m_group([this](int value) {
          if (auto* sheet = GetSheet<QNExportWizard>())
              sheet->SetMobileSize(value);
      })
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    using C = QNExportPageControls;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(C::Text(this, HeadingId, labels.GetLabel("UIDialogExportMobileSizeLabel")));
    m_buttons[0] = C::Radio(this, VgaId, labels.GetLabel("UIDialogExportSizeVGA"));
    m_buttons[1] = C::Radio(this, QuarterVgaId, labels.GetLabel("UIDialogExportSizeQuarterVGA"));
    m_buttons[2] = C::Radio(this, MmsId, labels.GetLabel("UIDialogExportSizeMMS"));
    for (int i = 0; i < 3; ++i) {
        layout->addWidget(m_buttons[i]);
        // The loop index is the stored value: VGA is 0, quarter VGA is 1 and MMS is 2. Reordering
        // m_buttons would change what SetMobileSize receives for the same label.
        m_group.Add(m_buttons[i], i);
    }
    layout->addStretch(1);
    // Comes last because SetFonts reaches only the child widgets that exist when it runs.
    C::SetFonts(this);
}

QRadioButton* QNExportMobileSizePage::GetButton(int id) const
{
    return id == VgaId ? m_buttons[0] : id == QuarterVgaId ? m_buttons[1] : id == MmsId ? m_buttons[2] : nullptr;
}

void QNExportMobileSizePage::initializePage()
{
    if (auto* sheet = GetSheet<QNExportWizard>())
        m_group.Show(sheet->GetMobileSize());
}

int QNExportMobileSizePage::nextId() const
{
    return QNExportWizard::NamingPageId;
}
