/*
 * Offers the three kinds of export and steers the rest of the wizard by the choice. A click stores
 * the type in the wizard and announces completeChanged, and nextId reads that stored type to pick
 * the following page. The buttons only display the setting, so initializePage brings them in line
 * with the wizard each time it runs.
 */
#include "export/QNExportTypePage.h"

#include "xml/XercesLabelFile.h"
#include "export/QNExportPageControls.h"
#include "export/QNExportWizard.h"

#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

QNExportTypePage::QNExportTypePage(QWidget* parent)
    : QNWizardPage(QNExportWizard::TypePageId, "UIDialogExportTitle", parent),
      m_group([this](int value) {
          // The type is stored before completeChanged is emitted, because whatever reacts to the
          // signal by asking nextId gets its answer from the wizard, not from the buttons.
          if (auto* sheet = GetSheet<QNExportWizard>())
              sheet->SetExportType(value);
          // Whether Next leads anywhere follows the choice.
          emit completeChanged();
      })
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    using C = QNExportPageControls;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(C::Text(this, HeadingId, labels.GetLabel("UIDialogExportTypeLabel")));
    m_custom = C::Radio(this, CustomId, labels.GetLabel("UIDialogExportTypeBasic"));
    m_mobile = C::Radio(this, MobileId, labels.GetLabel("UIDialogExportTypeMobile"));
    m_overspill = C::Radio(this, OverspillId, labels.GetLabel("UIDialogExportTypeOverspill"));
    // Shown mobile first, then custom, then overspill, each above its explanation.
    layout->addWidget(m_mobile);
    layout->addWidget(C::Text(this, MobileTextId, labels.GetLabel("UIDialogExportTypeMobileLabel")));
    layout->addSpacing(6);
    layout->addWidget(m_custom);
    layout->addWidget(C::Text(this, CustomTextId, labels.GetLabel("UIDialogExportTypeBasicLabel")));
    layout->addSpacing(6);
    layout->addWidget(m_overspill);
    layout->addWidget(C::Text(this, OverspillTextId, labels.GetLabel("UIDialogExportTypeOverspillLabel")));
    layout->addStretch(1);
    // The values are named here and not taken from a loop index, so the order on the page can
    // change without affecting what is stored.
    m_group.Add(m_custom, QNExportEngine::Custom);
    m_group.Add(m_mobile, QNExportEngine::Mobile);
    m_group.Add(m_overspill, QNExportEngine::Overspill);
    C::SetFonts(this);
}

QRadioButton* QNExportTypePage::GetButton(int id) const
{
    // An id that belongs to none of the three buttons, such as that of an explanation text, gives
    // null.
    return id == CustomId ? m_custom : id == MobileId ? m_mobile : id == OverspillId ? m_overspill : nullptr;
}

void QNExportTypePage::initializePage()
{
    if (auto* sheet = GetSheet<QNExportWizard>())
        m_group.Show(sheet->GetExportType());
}

int QNExportTypePage::nextId() const
{
    const auto* sheet = GetSheet<QNExportWizard>();
    // An absent wizard counts as -1 and, like a type without a case here, ends in the default
    // branch, where -1 tells QWizard that no page follows.
    switch (sheet ? sheet->GetExportType() : -1) {
    case QNExportEngine::Custom:
        return QNExportWizard::LimitPageId;
    case QNExportEngine::Mobile:
        return QNExportWizard::MobileSizePageId;
    case QNExportEngine::Overspill:
        return QNExportWizard::OverspillWarningPageId;
    default:
        return -1;
    }
}
