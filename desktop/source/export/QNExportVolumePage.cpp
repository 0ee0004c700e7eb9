/*
 * Asks for the name of the volume that receives the moved files and finishes the export.
 * initializePage fills the field from the wizard, and validatePage stores the text, checks it and
 * calls FinishExport. The checks run from the cheapest on: an empty field is refused before
 * ImageManager is asked about the name.
 */
#include "export/QNExportVolumePage.h"

#include "core/ImageManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "export/QNExportPageControls.h"
#include "export/QNExportWizard.h"
#include "system/QNPrompt.h"
#include "text/TextConversion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

QNExportVolumePage::QNExportVolumePage(QWidget* parent)
    : QNWizardPage(QNExportWizard::VolumePageId, "UIDialogExportTitle", parent)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    using C = QNExportPageControls;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(C::Text(this, HeadingId, labels.GetLabel("UIDialogExportOverspillSelectPathsLabel")));
    auto* row = new QHBoxLayout;
    QLabel* caption = C::Text(this, CaptionId, labels.GetLabel("UIDialogExportOverspillVolume"));
    caption->setWordWrap(false);
    m_volume = new QLineEdit(this);
    ControlId::Set(m_volume, VolumeNameId);
    row->addWidget(caption);
    row->addWidget(m_volume, 1);
    layout->addLayout(row);
    layout->addStretch(1);
    C::SetFonts(this);
}

void QNExportVolumePage::initializePage()
{
    if (auto* sheet = GetSheet<QNExportWizard>())
        m_volume->setText(ToWideString(sheet->GetVolumeName()));
}

bool QNExportVolumePage::ReadVolumeName()
{
    const QString text = m_volume->text();
    if (text.isEmpty())
        return false;
    // The result tells only whether the field held text: it is true even when there is no wizard
    // to store the name in.
    if (auto* sheet = GetSheet<QNExportWizard>())
        sheet->SetVolumeName(ToUtf8String(text));
    return true;
}

bool QNExportVolumePage::validatePage()
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    // Runs first because the check for a name in use reads the name back from the wizard.
    if (!ReadVolumeName()) {
        QNPrompt::Error(this, LabelText(labels.GetLabel("UIDialogExportInvalidVolume")),
                        LabelText(labels.GetLabel("UIDialogError")));
        return false;
    }
    auto* sheet = GetSheet<QNExportWizard>();
    // Needed in addition to the test above, since ReadVolumeName also succeeds without a wizard.
    if (!sheet)
        return false;
    // By now the name is already in the wizard, so a refused name stays there until the next
    // attempt overwrites it.
    if (ImageManager::Instance().StorageNameExists(sheet->GetVolumeName())) {
        QNPrompt::Error(this, LabelText(labels.GetLabel("UIDialogOverspillVolumeNameInUse")));
        return false;
    }
    // The result of FinishExport becomes the page's own: on false QWizard keeps the page open and
    // the name can be changed.
    return sheet->FinishExport();
}
