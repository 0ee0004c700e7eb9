/*
 * Carries the width and height limits between the wizard sheet and a page of two check boxes, each
 * of which enables its own editable combo box. Showing the page copies the sheet's limits into the
 * controls; validating it parses the controls and stores the result back, or shows an error box
 * and holds the page. The sheet's -1 for no limit appears here as an unchecked box.
 */
#include "export/QNExportLimitPage.h"

#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "text/NumberConversion.h"
#include "export/QNExportPageControls.h"
#include "export/QNExportWizard.h"
#include "system/QNPrompt.h"
#include "text/TextConversion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <typeinfo>

QNExportLimitPage::QNExportLimitPage(QWidget* parent)
    : QNWizardPage(QNExportWizard::LimitPageId, "UIDialogExportTitle", parent)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    using C = QNExportPageControls;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(C::Text(this, HeadingId, labels.GetLabel("UIDialogExportBasicLabel")));
    auto* grid = new QGridLayout;
    m_widthCheck = C::Check(this, WidthCheckId, labels.GetLabel("UIDialogExportBasicWidth"));
    m_heightCheck = C::Check(this, HeightCheckId, labels.GetLabel("UIDialogExportBasicHeight"));
    auto combo = [this](int id, const QStringList& sizes) {
        auto* box = new QComboBox(this);
        box->setEditable(true);
        // Typed numbers are not added to the list, so it keeps offering just the sizes given here.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(sizes);
        // Qt selects the first item added to an empty combo box; -1 undoes that, so the field
        // starts blank.
        box->setCurrentIndex(-1);
        ControlId::Set(box, id);
        return box;
    };
    m_widthCombo = combo(WidthComboId, {"640", "800", "1024", "1280", "1600"});
    m_heightCombo = combo(HeightComboId, {"480", "600", "768", "960", "1024", "1200"});
    grid->addWidget(m_widthCheck, 0, 0);
    grid->addWidget(m_widthCombo, 0, 1);
    grid->addWidget(m_heightCheck, 1, 0);
    grid->addWidget(m_heightCombo, 1, 1);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    // clicked fires on user action but not on setChecked, which is why ShowLimit sets the enabled
    // state itself.
    connect(m_widthCheck, &QCheckBox::clicked, this, [this] { EnableCombos(); });
    connect(m_heightCheck, &QCheckBox::clicked, this, [this] { EnableCombos(); });
    C::SetFonts(this);
}

void QNExportLimitPage::EnableCombos()
{
    m_widthCombo->setEnabled(m_widthCheck->isChecked());
    m_heightCombo->setEnabled(m_heightCheck->isChecked());
}

void QNExportLimitPage::ShowLimit(QCheckBox* check, QComboBox* combo, int limit)
{
    check->setChecked(limit >= 0);
    combo->setEnabled(limit >= 0);
    if (limit >= 0)
        combo->setEditText(QString::fromStdString(IntToString(limit)));
}

void QNExportLimitPage::initializePage()
{
    if (auto* sheet = GetSheet<QNExportWizard>()) {
        ShowLimit(m_widthCheck, m_widthCombo, sheet->GetWidthLimit());
        ShowLimit(m_heightCheck, m_heightCombo, sheet->GetHeightLimit());
    }
}

bool QNExportLimitPage::ReadLimits()
{
    // Index 0 is the width and 1 the height; a slot whose box is unchecked keeps -1. Width checked
    // with "800" and height unchecked gives {800, -1}.
    int limits[2] = {-1, -1};
    const QCheckBox* checks[2] = {m_widthCheck, m_heightCheck};
    const QComboBox* combos[2] = {m_widthCombo, m_heightCombo};
    for (int i = 0; i < 2; ++i) {
        if (!checks[i]->isChecked())
            continue;
        try {
            limits[i] = StringToInt(ToUtf8String(combos[i]->currentText()));
        } catch (const std::bad_cast&) {
            return false;
        }
        // Text can parse and still be no usable limit: "0" and "-5" are refused here.
        if (limits[i] < 1)
            return false;
    }
    // Storing waits until both entries have passed, so a width of 800 beside a height of "abc"
    // leaves both of the sheet's old limits in place.
    if (auto* sheet = GetSheet<QNExportWizard>()) {
        sheet->SetHeightLimit(limits[1]);
        sheet->SetWidthLimit(limits[0]);
    }
    return true;
}

bool QNExportLimitPage::ReadLimitsOrComplain()
{
    if (ReadLimits())
        return true;
    XercesLabelFile& labels = XercesLabelFile::Instance();
    QNPrompt::Error(this, LabelText(labels.GetLabel("UIDialogExportLimitInvalidValues")),
                    LabelText(labels.GetLabel("UIDialogError")));
    return false;
}

bool QNExportLimitPage::validatePage()
{
    return ReadLimitsOrComplain();
}

int QNExportLimitPage::nextId() const
{
    return QNExportWizard::NamingPageId;
}
