/*
 * Takes the import title from the labels and sets it as the page's caption.
 */
#include "import/QNImportWizardPage.h"

#include "xml/XercesLabelFile.h"
#include "text/LabelFormatter.h"

QNImportWizardPage::QNImportWizardPage(QWidget* parent)
    : QWizardPage(parent), m_title(LabelText(XercesLabelFile::Instance().GetLabel("UIDialogImportTitle")))
{
    setTitle(m_title);
}
