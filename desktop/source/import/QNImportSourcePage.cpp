/*
 * Builds the wizard page that chooses between picture files and a scanner, and runs the whole scan
 * when the user finishes with the scanner. The radio buttons hold the choice: ApplySourceChoice
 * copies it to the wizard and to the page's controls, while nextId and validatePage read the
 * buttons again. For files, validatePage lets the wizard go on at once; for the scanner,
 * AcquireAndImport checks for a source, lets the user choose settings, acquires the pages and
 * hands them to the sheet. SetSheet must have run before a scan, since that path works on the
 * sheet directly.
 */
#include "import/QNImportSourcePage.h"

#include "acquire/QNTwainSource.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "import/QNImportFilesPage.h"
#include "import/QNImportWizard.h"
#include "controls/QNProgressWnd.h"
#include "system/QNPrompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

QNImportSourcePage::QNImportSourcePage(QWidget* parent) : QNImportWizardPage(parent)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    const QFont font = QNAppFonts::AppDefaultFont();
    auto* layout = new QVBoxLayout(this);
    auto label = [&](int id, const std::string& text) {
        auto* l = new QLabel(LabelText(text), this);
        l->setWordWrap(true);
        l->setFont(font);
        ControlId::Set(l, id);
        return l;
    };
    m_heading = label(HeadingId, labels.GetLabel("UIDialogImportSelectSource"));
    layout->addWidget(m_heading);

    m_files = new QRadioButton(LabelText(labels.GetLabel("UIDialogImportSourceFiles")), this);
    ControlId::Set(m_files, FilesRadioId);
    m_twain = new QRadioButton(LabelText(labels.GetLabel("UIDialogImportSourceTWAIN")), this);
    ControlId::Set(m_twain, TwainRadioId);
    m_enterNames = new QCheckBox(LabelText(labels.GetLabel("UIDialogImportEnterFilenames")), this);
    ControlId::Set(m_enterNames, EnterNamesId);
    for (QWidget* w : {static_cast<QWidget*>(m_files), static_cast<QWidget*>(m_twain),
                       static_cast<QWidget*>(m_enterNames)})
        w->setFont(font);
    // The group makes the two radio buttons exclusive, so the other methods need to look at the
    // scanner button only.
    auto* group = new QButtonGroup(this);
    group->addButton(m_files);
    group->addButton(m_twain);

    layout->addWidget(m_files);
    layout->addWidget(label(FilesInfoId, labels.GetLabel("UIDialogImportSourceFilesInfo")));
    layout->addSpacing(8);
    layout->addWidget(m_twain);
    layout->addWidget(label(TwainInfoId, labels.GetLabel("UIDialogImportSourceTWAINInfo")));
    layout->addWidget(m_enterNames);
    layout->addStretch(1);
    layout->addWidget(label(NoteId, labels.GetLabel("UIDialogImportSourceNote")));

    connect(m_files, &QRadioButton::clicked, this, [this] { ApplySourceChoice(); });
    connect(m_twain, &QRadioButton::clicked, this, [this] { ApplySourceChoice(); });
}

QNScanSettings& QNImportSourcePage::LastScanSettings()
{
    // One object for the whole process, given out by reference: AcquireAndImport reads it before
    // the chooser opens and assigns to it afterwards.
    static QNScanSettings settings;
    return settings;
}

void QNImportSourcePage::initializePage()
{
    // Without a sheet the page shows picture files.
    const bool twain = m_sheet && m_sheet->GetSource() == 1;
    m_files->setChecked(!twain);
    m_twain->setChecked(twain);
    // setChecked does not emit clicked, so the choice has to be applied by hand here.
    ApplySourceChoice();
}

void QNImportSourcePage::ApplySourceChoice()
{
    const bool twain = m_twain->isChecked();
    if (m_sheet)
        m_sheet->SetSource(twain ? 1 : 0);
    m_enterNames->setEnabled(twain);
    // Next for files, Finish for the scanner: marking the page final (or not) makes the
    // wizard look at nextId() again and show the buttons that fit.
    setFinalPage(twain);
    emit completeChanged();
}

int QNImportSourcePage::nextId() const
{
    // -1 tells QWizard that no page follows.
    return m_twain->isChecked() ? -1 : QNImportWizard::FilesPageId;
}

bool QNImportSourcePage::validatePage()
{
    if (!m_twain->isChecked())
        return true;
    // Exceptions end here, as they must not pass through Qt's event handling; after the report,
    // false keeps the page open for another try.
    try {
        return AcquireAndImport();
    } catch (const QNException& e) {
        QNPrompt::ReportException(this, e);
        return false;
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(this, e.what());
        return false;
    }
}

bool QNImportSourcePage::AcquireAndImport()
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    m_sheet->SetEnterFileNames(m_enterNames->isChecked());
    QNTwainSource source(this);
    // A machine without scanners is told so before any chooser opens.
    if (source.IsAvailable() != 1) {
        QNPrompt::Warning(this, LabelText(labels.GetLabel("UIDialogImportTWAINNotAvailable")),
                          LabelText(labels.GetLabel("UIDialogWarning")));
        return false;
    }
    // The chooser starts from the settings used last.
    source.SetSettings(LastScanSettings());
    if (source.Select() != 1)
        return false;
    // Kept only after a confirmed choice, so a cancelled one leaves the earlier settings; a scan
    // that fails later still keeps the new ones.
    LastScanSettings() = source.GetSettings();
    // While the scanner works a progress window names the page under way; it disables the
    // wizard, so that Finish cannot start a second acquisition meanwhile.
    const QString title = LabelText(labels.GetLabel("UIDialogImportScanning"));
    const QString pageText = LabelText(labels.GetLabel("UIDialogImportScanningPage"));
    auto progress = std::make_unique<QNProgressWnd>(window(), title, false);
    progress->SetCloseCancels(false);
    progress->BeginModal(title, false);
    progress->SetRange(0, 0, 1);
    // Page 1 is named at once, before the source first reports a page.
    progress->SetText(pageText, {QStringLiteral("1")});
    // The callback refers to the local progress window and text, so it must not outlive them.
    // Pumping messages lets the window repaint while Acquire holds this thread.
    source.SetProgress([&progress, &pageText](int page) {
        progress->SetText(pageText, {QString::number(page)});
        progress->PumpMessages(false);
    });
    const int acquired = source.Acquire(3);
    // The callback goes first: it dereferences progress, which the next line empties.
    source.SetProgress({});
    progress.reset();
    if (acquired != 1) {
        QString text = LabelText(labels.GetLabel("UIDialogImportTWAINImportFailed"));
        // The source's own message, if it has one, follows the general text after a blank line.
        if (!source.LastError().empty())
            text += QStringLiteral("\n\n") + QString::fromStdString(source.LastError());
        QNPrompt::Error(this, text, LabelText(labels.GetLabel("UIDialogError")));
        return false;
    }
    m_sheet->RunTwainImport(source.GetPages());
    // The import was given raw page pointers, so the source clears its pages only after that call
    // has returned.
    source.ClearPages();
    return true;
}
