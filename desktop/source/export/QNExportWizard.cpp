/*
 * Puts the export pages into one modal wizard and connects them with the export engine it owns.
 * Settings go through the wizard's accessors into the engine, so pages and run share one state.
 * RunExportCommand creates the wizard, waits for it to close and reads the engine's error state
 * before the wizard is destroyed. FinishExport asks for the target folder first and runs the
 * engine only when there is one. Back goes through GoBack, so that a page's entries are read
 * before it is left.
 */
#include "export/QNExportWizard.h"

#include "model/exceptions/QNException.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesLabelFile.h"
#include "system/QNFolderChooser.h"
#include "controls/QNHelp.h"
#include "controls/ControlId.h"
#include "controls/QNWizardPage.h"
#include "files/ImageFileHelpers.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "export/QNExportLimitPage.h"
#include "export/QNExportMobileSizePage.h"
#include "export/QNExportNamingPage.h"
#include "export/QNExportOverspillWarningPage.h"
#include "export/QNExportPackagingPage.h"
#include "export/QNExportTypePage.h"
#include "export/QNExportVolumePage.h"
#include "system/QNPrompt.h"
#include "text/TextConversion.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QAbstractButton>

#include <exception>

QNExportWizard::QNExportWizard(std::vector<Image*> images, QWidget* parent)
    : QWizard(parent), m_engine(std::move(images), this)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    setWindowTitle(LabelText(labels.GetLabel("UIDialogExportTitle")));
    setOption(QWizard::HaveHelpButton, true);
    connect(this, &QWizard::helpRequested, this, [this] { QNHelp::Show(this); });

    m_typePage = new QNExportTypePage;
    m_limitPage = new QNExportLimitPage;
    m_mobileSizePage = new QNExportMobileSizePage;
    m_warningPage = new QNExportOverspillWarningPage;
    m_namingPage = new QNExportNamingPage;
    m_packagingPage = new QNExportPackagingPage;
    m_volumePage = new QNExportVolumePage;
    // The table pairs each page with its fixed id. Each page gets its sheet before it is added;
    // setPage then makes it a child of the wizard, so nothing here deletes it.
    const std::pair<QNWizardPage*, int> pages[] = {
        {m_typePage, TypePageId},         {m_limitPage, LimitPageId},   {m_mobileSizePage, MobileSizePageId},
        {m_warningPage, OverspillWarningPageId}, {m_namingPage, NamingPageId}, {m_packagingPage, PackagingPageId},
        {m_volumePage, VolumePageId}};
    for (const auto& page : pages) {
        page.first->SetSheet(this);
        setPage(page.second, page.first);
    }
    setStartId(TypePageId);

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
        // The variable hides the member function of the same name, so the call needs this->.
        if (QAbstractButton* button = this->button(b.which)) {
            ControlId::Set(button, b.id);
            button->setFont(font);
        }
    }
    // Back lets the current page read (and check) its controls before it is left.
    if (QAbstractButton* back = button(QWizard::BackButton)) {
        // QWizard has connected this button to its own back(). Without the disconnect a click
        // would also go back directly, even when GoBack has refused to leave the page.
        back->disconnect(this);
        connect(back, &QAbstractButton::clicked, this, [this] { GoBack(); });
    }
    // One size for every page, large enough for the largest.
    QNWizardPage::FitWizardToPages(this);
}

QNExportWizard::~QNExportWizard() = default;

// The result of exec is not used: a cancelled wizard and a finished one are told apart only by the
// engine's error state. The owner may be null; then the wizard has no parent and no window is
// activated afterwards.
void QNExportWizard::RunExportCommand(QWidget* owner, std::vector<Image*> images)
{
    QWidget* window = owner ? owner->window() : nullptr;
    bool errors = false;
    std::string label;
    {
        // The inner block destroys the wizard before the warning appears. The error flag and the
        // label are therefore copied out first, the label into a string of its own.
        QNExportWizard wizard(std::move(images), window);
        wizard.exec();
        errors = wizard.ErrorsOccurred();
        label = wizard.ErrorsLabel();
    }
    if (errors) {
        XercesLabelFile& labels = XercesLabelFile::Instance();
        QNPrompt::Warning(window, LabelText(labels.GetLabel(label)),
                          LabelText(labels.GetLabel("UIDialogWarning")));
    }
    if (window) {
        window->activateWindow();
        window->raise();
    }
}

bool QNExportWizard::IsOverspillWarningAcknowledged()
{
    return XercesConfigurationFile::Instance().GetBool("OverspillWarningUnderstood");
}

void QNExportWizard::AcknowledgeOverspillWarning()
{
    XercesConfigurationFile::Instance().SetBool("OverspillWarningUnderstood", true);
}

bool QNExportWizard::ChooseTargetFolder()
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    const QString title = LabelText(labels.GetLabel("UIDialogExportSelectTarget"));
    // Each round ends in one of three ways: an empty answer leaves with false and stores nothing,
    // an existing directory is stored and gives true, and anything else shows the error and asks
    // again.
    for (;;) {
        // The chooser opens at the folder of the last export (kept between runs); the first
        // export of all at the home folder, not where pictures were last imported from.
        QSettings settings;
        // Read again in each round. A refused path is not stored, so the next chooser starts from
        // the last accepted folder and not from the refused one.
        QString last = settings.value(QStringLiteral("Settings/LastExportFolder")).toString();
        if (last.isEmpty() || !QFileInfo(last).isDir())
            last = QDir::homePath();
        const std::string folder = ToAnsiString(QNFolderChooser::Choose(this, title, last));
        if (folder.empty())
            return false;
        if (QNExportEngine::IsExistingDirectory(folder)) {
            SetTargetFolder(folder);
            settings.setValue(QStringLiteral("Settings/LastExportFolder"), ToWideStringAnsi(folder));
            return true;
        }
        QNPrompt::Error(this, LabelText(labels.GetLabel("UIDialogNotDirectory")),
                        LabelText(labels.GetLabel("UIDialogError")));
    }
}

// False means only that no folder was chosen. An exception from the run is reported here and still
// gives true, as does a run that stopped.
bool QNExportWizard::FinishExport()
{
    if (!ChooseTargetFolder())
        return false;
    try {
        // A run that stopped has told so itself; one that ended is told here, with where the
        // pictures went.
        if (RunExport()) {
            XercesLabelFile& labels = XercesLabelFile::Instance();
            const QString folder = QString::fromStdString(GetTargetFolder());
            const QString count = QString::number(m_engine.GetImages().size());
            // The export type is tested before the count: one picture exported as overspill gets
            // the overspill text, one picture of another type the text for one, and five pictures
            // the general text. The count is the size of the engine's list.
            const char* key = m_engine.GetExportType() == QNExportEngine::Overspill ? "UIDialogExportDoneOverspill"
                              : m_engine.GetImages().size() == 1                   ? "UIDialogExportDoneOne"
                                                                                   : "UIDialogExportDone";
            QNPrompt::Information(this, LabelFormatter::Format(LabelText(labels.GetLabel(key)), {count, folder}),
                                  LabelText(labels.GetLabel("UIDialogExportTitle")));
        }
    } catch (const QNException& e) {
        QNPrompt::ReportException(this, e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(this, e.what());
    }
    return true;
}

// Only the limits page can refuse to be left, and its own method then tells the user why. The
// naming and volume pages store their text and let go; the other pages have nothing read and go
// straight back.
void QNExportWizard::GoBack()
{
    QWizardPage* page = currentPage();
    if (page == m_limitPage) {
        if (!m_limitPage->ReadLimitsOrComplain())
            return;
    } else if (page == m_namingPage) {
        m_namingPage->ReadBaseName();
    } else if (page == m_volumePage) {
        // An empty field keeps the name stored before.
        m_volumePage->ReadVolumeName();
    }
    back();
}
