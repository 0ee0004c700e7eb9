/*
 * Puts the import wizard together from its two pages, its button texts and control ids, and the
 * source chosen last. Each page gets the wizard as its sheet before it is shown, so that it can
 * read and set the source and start the engine. The source is held in the wizard and in a
 * file-wide variable, from which the next wizard starts.
 */
#include "import/QNImportWizard.h"

#include "xml/XercesLabelFile.h"
#include "controls/QNHelp.h"
#include "controls/ControlId.h"
#include "controls/QNWizardPage.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "import/QNImportFilesPage.h"
#include "import/QNImportSourcePage.h"

#include <QAbstractButton>

namespace {
int g_lastSource = 0;
}

int QNImportWizard::LastSource()
{
    return g_lastSource;
}

void QNImportWizard::ResetLastSource()
{
    g_lastSource = 0;
}

QNImportWizard::QNImportWizard(QWidget* parent)
    : QWizard(parent), m_engine(this), m_source(g_lastSource)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    setWindowTitle(LabelText(labels.GetLabel("UIDialogImportTitle")));
    setOption(QWizard::HaveHelpButton, true);
    connect(this, &QWizard::helpRequested, this, [this] { QNHelp::Show(this); });
    // Back stays visible on the first page too, where there is nothing to go back to.
    setOption(QWizard::NoBackButtonOnStartPage, false);

    m_sourcePage = new QNImportSourcePage;
    m_filesPage = new QNImportFilesPage;
    m_sourcePage->SetSheet(this);
    m_filesPage->SetSheet(this);
    // setPage makes the wizard the owner of the pages, so the destructor need not delete them.
    setPage(SourcePageId, m_sourcePage);
    setPage(FilesPageId, m_filesPage);
    setStartId(SourcePageId);

    const QFont font = QNAppFonts::AppDefaultFont();
    const struct {
        QWizard::WizardButton which;
        int id;
        const char* key;
    } buttons[] = {{QWizard::BackButton, BackId, "UIDialogBack"},
                   {QWizard::NextButton, NextId, "UIDialogNext"},
                   {QWizard::FinishButton, FinishId, "UIDialogFinish"},
                   {QWizard::CancelButton, CancelId, "UIDialogCancel"},
                   {QWizard::HelpButton, HelpId, "UIDialogHelp"}};
    for (const auto& b : buttons) {
        setButtonText(b.which, LabelText(labels.GetLabel(b.key)));
        if (QAbstractButton* button = this->button(b.which)) {
            ControlId::Set(button, b.id);
            button->setFont(font);
        }
    }
    // One size for every page, large enough for the largest.
    QNWizardPage::FitWizardToPages(this);
}

QNImportWizard::~QNImportWizard() = default;

void QNImportWizard::SetSource(int source)
{
    // Any value but 1 counts as picture files: SetSource(5) stores 0.
    m_source = source == 1 ? 1 : 0;
    g_lastSource = m_source;
}
