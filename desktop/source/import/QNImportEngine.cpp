/*
 * Runs imports for the user interface: it picks formats by file extension, reads the settings,
 * builds a feeder for files or scanned pages and hands it to an ImportRun. Each entry point goes
 * through ReadSettings, which clears the previous outcome, and then Run, which copies the new
 * outcome into the members. RunFileImport and RunTwainImport add a progress window and turn those
 * members into messages, while ImportFile and ImportScannedImage just return the result. Each of
 * the four also holds an OfferAfter, which calls a process-wide callback on the way out.
 */
#include "import/QNImportEngine.h"

#include "text/LabelFormatter.h"
#include "controls/QNProgressWnd.h"
#include "system/QNPrompt.h"
#include "text/TextConversion.h"
#include "model/definitions/DataElementManager.h"
#include "model/definitions/EnumerationOption.h"
#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "import/ImportDuplicateCheck.h"
#include "import/ImportFileFeeder.h"
#include "import/ImportPageFeeder.h"
#include "import/ImportRun.h"
#include "import/ImportSettings.h"
#include "import/ImportWorkerPool.h"
#include "imaging/RasterImage.h"
#include "tray/QNRefreshablePanel.h"

#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>

using QN::DataElementManager;

namespace {

constexpr const char* FormatField = "MetadataTechnicalFormat";

XercesLabelFile& Labels()
{
    return XercesLabelFile::Instance();
}

std::string LowerExtension(const std::string& path)
{
    // "Photo.JPG" gives "jpg"; a path without a dot is returned whole in lower case. The lambda
    // takes unsigned char because tolower is undefined for negative values.
    const auto dot = path.find_last_of('.');
    std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Compares whole segments between semicolons, so "tif" does not match inside "tiff". For
// "tif;tiff" the segments start at 0 and 4; the next start, 9, lies past the size 8 and ends the
// loop. The comparison is case-sensitive and callers pass a lower-case extension, so an upper-case
// segment never matches.
bool ListsExtension(const std::string& extraData, const std::string& extension)
{
    std::size_t start = 0;
    while (start <= extraData.size()) {
        std::size_t end = extraData.find(';', start);
        if (end == std::string::npos)
            end = extraData.size();
        if (extraData.compare(start, end - start, extension) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string ExceptionText(const QNException& e)
{
    // With an empty message and code 250 the text is "failure 250", so the user never sees a blank
    // reason.
    return e.GetMessage().empty() ? "failure " + std::to_string(e.GetCode()) : e.GetMessage();
}

// The notes on the run's descriptions as the user reads them (a long list is cut).
QString DescriptionNotesText(const QStringList& notes)
{
    constexpr int MaxLines = 15;
    // 16 notes give 15 lines and the dots; 15 notes are shown in full.
    QStringList lines = notes.mid(0, MaxLines);
    if (notes.size() > MaxLines)
        lines.push_back(QStringLiteral("..."));
    return LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogImportDescriptionNotes")),
                                  {lines.join(QLatin1Char('\n'))});
}

} // namespace

QNImportEngine::QNImportEngine(QWidget* owner) : m_owner(owner) {}

// ---- Formats

EnumerationOption* QNImportEngine::FormatByExtension(const std::string& path)
{
    return FormatByExtension(path, XercesDataElementManager::Instance());
}

// An option whose own extension matches wins at once. A match in the extra data is only
// remembered, so a later option can still replace it; among several such matches the last one
// wins. When nothing matches, the result is whatever OptionByCode returned for code 0.
EnumerationOption* QNImportEngine::FormatByExtension(const std::string& path, DataElementManager& elements)
{
    const std::string extension = LowerExtension(path);
    EnumerationOption* format = elements.OptionByCode(FormatField, 0);
    const std::vector<EnumerationOption*>* options = elements.OptionsOfFieldKey(FormatField);
    if (!options)
        return format;
    for (EnumerationOption* option : *options) {
        if (option->GetExtension() == extension)
            return option;
        if (ListsExtension(option->GetExtraData(), extension))
            format = option;
    }
    return format;
}

namespace {

std::function<void(QWidget*)>& SetAsideOffer()
{
    // A local static is constructed on first use, so the offer can be set or asked for at any
    // point of the program's start. It is empty until SetSetAsideOffer fills it.
    static std::function<void(QWidget*)> offer;
    return offer;
}

} // namespace

void QNImportEngine::SetSetAsideOffer(std::function<void(QWidget* owner)> offer)
{
    SetAsideOffer() = std::move(offer);
}

// The entry points declare their OfferAfter first, so it is destroyed last: the offer comes after
// the run, its progress window and its messages, on every return path.
QNImportEngine::OfferAfter::~OfferAfter()
{
    if (!SetAsideOffer())
        return;
    // An exception leaving a destructor would terminate the program, so failures of the offer are
    // only logged.
    try {
        SetAsideOffer()(owner);
    } catch (const QNException& e) {
        QN::DebugOutput("Import: the offer of set-aside files failed: " + e.GetMessage());
    } catch (const std::exception& e) {
        QN::DebugOutput(std::string("Import: the offer of set-aside files failed: ") + e.what());
    }
}

bool QNImportEngine::IsImportableFile(const QString& path)
{
    const std::string extension = LowerExtension(ToAnsiString(path));
    const std::vector<EnumerationOption*>* options =
        XercesDataElementManager::Instance().OptionsOfFieldKey(FormatField);
    if (!options)
        return false;
    // Options with code 0 or below do not count here. FormatByExtension falls back to the option
    // of code 0 for an unknown extension, so its result alone cannot answer this question.
    for (const EnumerationOption* option : *options)
        if (option->GetDBCode() > 0 &&
            (option->GetExtension() == extension || ListsExtension(option->GetExtraData(), extension)))
            return true;
    return false;
}

bool QNImportEngine::IsZipArchive(const QString& path)
{
    // Only the name decides: "a.ZIP" passes, "a.zip.bak" does not, and the file is not opened.
    return QFileInfo(path).suffix().compare(QStringLiteral("zip"), Qt::CaseInsensitive) == 0;
}

// ---- Runs

void QNImportEngine::Fail(const QString& file, const QString& reason)
{
    // Kept in two forms: the joined text goes into the list of failures, the bare reason into
    // messages that name the file themselves.
    m_lastFailure = file + QStringLiteral(": ") + reason;
    m_lastReason = reason;
}

bool QNImportEngine::ReadSettings(ImportSettings& settings, const QString& first)
{
    // Cleared before the read, so that a failure of the settings is not reported together with
    // files and notes of an earlier run.
    m_lastFailure.clear();
    m_lastReason.clear();
    m_stoppedListed.clear();
    m_runFailures.clear();
    m_notImported.clear();
    m_skippedListed.clear();
    m_runNotes.clear();
    try {
        settings = ImportSettings::Read();
        return true;
    } catch (const QNException& e) {
        // Nothing can be imported: the first item fails.
        m_stoppedListed = first;
        Fail(first, QString::fromStdString(ExceptionText(e)));
        m_runFailures.push_back(m_lastFailure);
        return false;
    }
}

// Runs the feeder to its end and copies the outcome into the members, since the ImportRun is gone
// after the return. The skip question and the duplicate check must be in place before Execute.
// Returns false when an item stopped the run; skipped items alone do not make it false.
bool QNImportEngine::Run(ImportFeeder& feeder, const ImportSettings& settings, int workers,
                         QNProgressWnd* progress, bool checkDuplicates)
{
    ImportRun run(feeder, settings, workers, progress);
    run.SetSkipQuestion(m_askSkip);
    std::unique_ptr<ImportDuplicateCheck> duplicates;
    if (checkDuplicates) {
        // The stored number is forced into 0 to 2 before the cast: 7 becomes 2 and -1 becomes 0.
        const int policy = std::clamp(m_duplicatePolicy, 0, 2);
        duplicates = std::make_unique<ImportDuplicateCheck>(
            progress ? static_cast<QWidget*>(progress) : m_owner, static_cast<ImportDuplicateCheck::Policy>(policy));
        run.SetDuplicateCheck(duplicates.get());
    }
    const bool done = run.Execute();
    m_skippedListed = run.SkippedListed();
    const ImportRun::Timings& t = run.GetTimings();
    // Timings add up over the runs of this engine, whereas the lists below are replaced by each
    // run.
    m_timings.copy += t.copy;
    m_timings.metadata += t.metadata;
    m_timings.thumbnail += t.thumbnail;
    m_timings.database += t.database;
    m_timings.pictures += t.pictures;
    m_runFailures = run.Skipped();
    m_runNotes = run.Notes();
    m_stoppedByUser = run.StoppedByUser();
    if (!done) {
        m_stoppedListed = run.StoppedListed();
        Fail(run.StoppedShown(), run.StoppedReason());
        // The stopping failure must come last: RunFileImport cuts off the last entry to get the
        // skipped ones.
        m_runFailures.push_back(m_lastFailure);
    }
    return done;
}

int QNImportEngine::Workers() const
{
    // Zero or a negative number means one thread per core.
    return m_workers > 0 ? m_workers : ImportWorkerPool::DefaultThreads();
}

bool QNImportEngine::ImportFile(const QString& path)
{
    const OfferAfter offerAfter{m_owner};
    ImportSettings settings;
    // The path serves as the failed item if the settings cannot be read.
    if (!ReadSettings(settings, path))
        return false;
    ImportFileFeeder feeder({path}, settings, m_overspill, m_volume, false);
    return Run(feeder, settings, 1, nullptr, true);
}

// ---- Runs over files and archives

void QNImportEngine::ShowFailure(const QString& text)
{
    QNPrompt::Error(m_owner, text, LabelText(Labels().GetLabel("UIDialogError")));
}

QString QNImportEngine::SkippedText(const QStringList& skipped)
{
    // A long list is cut: the box must fit on the screen.
    constexpr int MaxLines = 15;
    QStringList lines = skipped.mid(0, MaxLines);
    if (skipped.size() > MaxLines)
        lines.push_back(QStringLiteral("..."));
    return LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogImportEntriesSkipped")),
                                  {lines.join(QLatin1Char('\n'))});
}

QString QNImportEngine::NotImportedText(const QStringList& files)
{
    constexpr int MaxLines = 15;
    QStringList lines = files.mid(0, MaxLines);
    if (files.size() > MaxLines)
        lines.push_back(QStringLiteral("..."));
    return LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogImportNotImported")),
                                  {lines.join(QLatin1Char('\n'))});
}

bool QNImportEngine::AskToSkip(QWidget* owner, const QString& shown, const QString& reason)
{
    const QString question = LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogImportSkipFile")),
                                                    {shown, reason});
    // Any answer other than Yes stops the run, including one that is neither button.
    return QNPrompt::Show({owner, QMessageBox::Warning, LabelText(Labels().GetLabel("UIDialogWarning")), question,
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes}) == QMessageBox::Yes;
}

void QNImportEngine::ShowSkippedEntries(const QStringList& skipped)
{
    QNPrompt::Warning(m_owner, SkippedText(skipped), LabelText(Labels().GetLabel("UIDialogWarning")));
}

// Imports files and archives under a progress window, then reports. The result is true only when
// the run reached its end and no listed file was left out. The messages are built from the members
// that ReadSettings and Run filled, so they must be shown before another run starts.
bool QNImportEngine::RunFileImport(QStringList paths)
{
    const OfferAfter offerAfter{m_owner};
    const QString title = LabelText(Labels().GetLabel("UIDialogImportImporting"));
    auto progress = std::make_unique<QNProgressWnd>(m_owner, title, false);
    // A run does not stop half-way: its window stays up until it ends.
    progress->SetCloseCancels(false);
    progress->BeginModal(title, false);
    int upper = static_cast<int>(paths.size());
    progress->SetRange(0, upper, 1);
    progress->SetText(LabelText(Labels().GetLabel("UIDialogImportImportingImages")));

    QNProgressWnd* window = progress.get();
    // The paths are moved into the feeder below; this copy keeps their order for working out what
    // was not imported.
    const QStringList listed = paths;
    ImportSettings settings;
    bool done = ReadSettings(settings, paths.isEmpty() ? QString() : paths.front());
    // A file that fails is asked about, the progress window owning the box.
    m_askSkip = [this, window](const QString& shown, const QString& reason) {
        return AskToSkip(window, shown, reason);
    };
    // The question captures the progress window, which does not outlive this function. The guard
    // clears it on every way out, exceptions included, so no later run can call it with a dead
    // pointer.
    struct NoQuestionAfter {
        std::function<bool(const QString&, const QString&)>& ask;
        ~NoQuestionAfter() { ask = nullptr; }
    } noQuestionAfter{m_askSkip};
    if (done) {
        // The range starts at the number of listed paths and grows as the feeder reports entries:
        // 3 paths and a report of 10 give 13. The callback holds a reference to upper, which
        // outlives the feeder.
        ImportFileFeeder feeder(std::move(paths), settings, m_overspill, m_volume, true,
                                [window, &upper](int entries) {
                                    upper += entries;
                                    window->SetRange(0, upper, 1);
                                });
        done = Run(feeder, settings, Workers(), window, true);
    }
    // The listed files not imported: those skipped, and from the stopping one on all of them.
    m_notImported = m_skippedListed;
    if (!done) {
        // The skipped paths are in list order, so each search starts behind the previous hit. For
        // a, b, c, d with b skipped and c stopping, from becomes 2, stop is 2 and the result is b,
        // c, d. Starting behind the skipped ones matters when a path is listed twice: the stopping
        // item is then not mistaken for its earlier twin.
        int from = 0;
        for (const QString& skipped : m_skippedListed) {
            const int at = listed.indexOf(skipped, from);
            if (at >= 0)
                from = at + 1;
        }
        int stop = listed.indexOf(m_stoppedListed, from);
        // If the stopping path is not in the list, everything after the last skipped file counts
        // as not imported.
        if (stop < 0)
            stop = from;
        for (int i = stop; i < listed.size(); ++i)
            if (!m_notImported.contains(listed[i]))
                m_notImported.push_back(listed[i]);
    }
    if (!done) {
        // The run stops here; the pictures before it stay imported. The entries skipped
        // before it are named with it (the last of the run's failures is the stopping one).
        progress.reset();
        // A stop the user asked for is told, not reported as a failure.
        QString text = m_stoppedByUser
                           ? LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogImportStopped")),
                                                    {m_stoppedListed})
                           : LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogImportFileFailed")),
                                                    {m_stoppedListed, m_lastReason});
        // The last failure is already in the text above, so only those before it are added: of 3
        // failures the first 2.
        if (m_runFailures.size() > 1)
            text += QStringLiteral("\n\n") + SkippedText(m_runFailures.mid(0, m_runFailures.size() - 1));
        if (!m_notImported.isEmpty())
            text += QStringLiteral("\n\n") + NotImportedText(m_notImported);
        if (!m_runNotes.isEmpty())
            text += QStringLiteral("\n\n") + DescriptionNotesText(m_runNotes);
        if (m_stoppedByUser) {
            QNPrompt::Information(m_owner, text);
        } else {
            ShowFailure(text);
        }
        return false;
    }
    RefreshAllPanels();
    progress.reset();
    // After a full run these are all skipped items, as no stopping failure was appended.
    if (!m_runFailures.isEmpty()) {
        QString text = SkippedText(m_runFailures);
        if (!m_notImported.isEmpty())
            text += QStringLiteral("\n\n") + NotImportedText(m_notImported);
        QNPrompt::Warning(m_owner, text, LabelText(Labels().GetLabel("UIDialogWarning")));
    }
    if (!m_runNotes.isEmpty())
        QNPrompt::Warning(m_owner, DescriptionNotesText(m_runNotes), LabelText(Labels().GetLabel("UIDialogWarning")));
    // Reaching the end is not enough: a file skipped on the user's answer makes this false. Items
    // skipped without a question appear only in m_runFailures and do not.
    return m_notImported.isEmpty();
}

// ---- Scanned pages

bool QNImportEngine::ImportScannedImage(const RasterImage* page, int index)
{
    const OfferAfter offerAfter{m_owner};
    ImportSettings settings;
    // Without settings no page is fed, so the failure is filed under the page's own name.
    if (!ReadSettings(settings, ImportPageFeeder::PageName(index)))
        return false;
    // The feeder receives the bare pointer, so the page must stay alive until Run returns.
    ImportPageFeeder feeder({page}, index, settings, m_enterFileNames, m_lastName, m_owner);
    return Run(feeder, settings, 1, nullptr);
}

// Feeds all pages in one run under a progress window. Only pointers are passed on and nothing here
// deletes them, so the pages remain the caller's and must outlive the call.
bool QNImportEngine::RunTwainImport(std::vector<RasterImage*> pages)
{
    const OfferAfter offerAfter{m_owner};
    const QString title = LabelText(Labels().GetLabel("UIDialogImportImporting"));
    auto progress = std::make_unique<QNProgressWnd>(m_owner, title, false);
    progress->SetCloseCancels(false);
    progress->BeginModal(title, false);
    progress->SetRange(0, static_cast<int>(pages.size()), 1);
    progress->SetText(LabelText(Labels().GetLabel("UIDialogImportImportingImages")));
    ImportSettings settings;
    bool done = ReadSettings(settings, ImportPageFeeder::PageName(0));
    if (done) {
        // The vector is rebuilt because a vector of RasterImage pointers does not convert to one
        // of const pointers; the pictures themselves are not copied.
        ImportPageFeeder feeder(std::vector<const RasterImage*>(pages.begin(), pages.end()), 0, settings,
                                m_enterFileNames, m_lastName, m_owner);
        done = Run(feeder, settings, Workers(), progress.get());
    }
    if (!done) {
        // The name and reason in the message come from members, so they are still there after the
        // window, the feeder and the run are gone.
        progress.reset();
        ShowFailure(LabelFormatter::Format(LabelText(Labels().GetLabel("UIDialogImportFileFailed")),
                                           {m_stoppedListed, m_lastReason}));
        return false;
    }
    RefreshAllPanels();
    progress.reset();
    return true;
}
