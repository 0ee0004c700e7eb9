#include "app/QNApplication.h"

#include "model/values/DateTime.h"
#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "xml/QNXmlLoadException.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesUserFile.h"
#include "database/Database.h"
#include "database/QNDatabaseException.h"
#include "core/RemovalNote.h"
#include "picture/ImagingLimits.h"
#include "controls/LabelFormatter.h"
#include "controls/QNArtwork.h"
#include "app/QNDataUpgrade.h"
#include "firstrun/QNFirstRunWizard.h"
#include "frame/QNMainFrame.h"
#include "import/ImportRecovery.h"
#include "import/QNImportEngine.h"
#include "files/QNLeftoverJournal.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "controls/QNPrompt.h"
#include "app/QNSplashWnd.h"
#include "system/QNMainWindow.h"

#if __has_include("xml/XercesElementFile.h")
#include "xml/XercesElementFile.h"
#define QN_HAVE_ELEMENT_FILE 1
#endif

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QGuiApplication>
#include <QScreen>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

QNApplication* g_instance = nullptr;

QNApplication::FirstRunWizardRunner& WizardRunner()
{
    static QNApplication::FirstRunWizardRunner runner;
    return runner;
}

QString Label(const std::string& text) { return LabelText(text); }

// A label followed by what went wrong, so that the user reads the reason too. The label's
// key stands in when the label file cannot give it.
QString LabelWithReason(const char* key, const std::string& reason)
{
    QString text;
    try {
        text = Label(XercesLabelFile::Instance().GetLabel(key));
    } catch (const QNException&) {
        text = QString::fromLatin1(key);
    }
    if (!reason.empty())
        text += QStringLiteral("\n\n") + QString::fromStdString(reason);
    return text;
}

// What the catalogue file is on disk (size, time of its last change, inode): a file whose
// stamp is what a clean end recorded has not been written since its pages were checked.
std::string CatalogueStamp(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::string();
    return std::to_string(static_cast<long long>(st.st_size)) + " " +
           std::to_string(static_cast<long long>(st.st_mtim.tv_sec)) + "." +
           std::to_string(static_cast<long long>(st.st_mtim.tv_nsec)) + " " +
           std::to_string(static_cast<unsigned long long>(st.st_ino));
}

std::string Setting(const char* key)
{
    try {
        return XercesConfigurationFile::Instance().GetString(key);
    } catch (const QNException&) {
        return std::string();
    }
}

void CopyOver(const std::string& from, const std::string& to)
{
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        QN::DebugOutput("Recovery: copying " + from + " to " + to + " failed: " + ec.message());
}

} // namespace

QNApplication::QNApplication()
{
    g_instance = this;
    QNAppFonts::Install(&m_fonts);
    InitResources();
}

QNApplication::~QNApplication()
{
    CloseMainFrame();
    if (g_instance == this)
        g_instance = nullptr;
    if (QNAppFonts::Installed() == &m_fonts)
        QNAppFonts::Install(nullptr);
}

QNApplication* QNApplication::Instance() { return g_instance; }

void QNApplication::CloseMainFrame()
{
    if (m_frame && QNMainWindow::Get() == m_frame.get())
        QNMainWindow::Set(nullptr);
    m_frame.reset();
}

void QNApplication::InitResources() { QNArtwork::Register(); }

QNApplication::FirstRunWizardRunner QNApplication::SetFirstRunWizardRunner(FirstRunWizardRunner runner)
{
    FirstRunWizardRunner previous = std::move(WizardRunner());
    WizardRunner() = std::move(runner);
    return previous;
}

bool QNApplication::RunFirstRunWizard(QNMainFrame* frame)
{
    if (WizardRunner())
        return WizardRunner()(frame);
    QNFirstRunWizard wizard(frame);
    return wizard.exec() == QNFirstRunWizard::FinishId;
}

bool QNApplication::InitInstance()
{
    QNDataUpgrade upgrade;

    if (!LoadXmlStores())
        return false;

    if (!ClaimProfile()) {
        // Another program runs on this profile: its settings must not be overwritten at exit.
        m_storesLoaded = false;
        return false;
    }

    // What a run that was killed left under the program's own temporary names.
    RemoveLeftovers();

    try {
        if (!ConnectDatabase())
            return false;
    } catch (const QNException& e) {
        QNPrompt::ReportException(nullptr, e);
        return false;
    }

    // Imaging library set-up: the program's decode limit.
    ImagingLimits::Apply();

    // What a killed export noted it might leave.
    if (m_profileLock.IsHeld()) {
        const int removed = QNLeftoverJournal::CleanUp(!m_recoveredThisRun);
        if (removed > 0)
            QN::DebugOutput("Start-up: removed " + std::to_string(removed) +
                            " files a killed run noted");
    }

    // What an import that died with its process left behind.
    ImportRecovery::Run();

    // After a recovery the repository holds the files of pictures the restored backup does
    // not know: they move aside before any import could give their ids to new entries.
    std::vector<std::string> unnamedFiles;
    if (m_recoveredThisRun)
        unnamedFiles = SetAsideUnnamedFiles();

    try {
        m_fonts.Create();
        m_frame = std::make_unique<QNMainFrame>();
        QNMainWindow::Set(m_frame.get());
        if (XercesConfigurationFile::Instance().GetBool("MainWindowMaximized"))
            m_frame->showMaximized();
        else
            m_frame->show();
    } catch (const QNException& e) {
        QNPrompt::ReportException(nullptr, e);
        CloseMainFrame();
        return false;
    }

    try {
        if (XercesConfigurationFile::Instance().GetBool("FirstRun")) {
            PlaceForFirstRun();
            if (RunFirstRunWizard(m_frame.get()))
                XercesConfigurationFile::Instance().SetBool("FirstRun", false);
        }
    } catch (const QNException& e) {
        QNPrompt::ReportException(m_frame.get(), e);
    }

    m_frame->SetSavePlacement(true);

    if (!unnamedFiles.empty()) {
        try {
            OfferUnnamedFiles(unnamedFiles);
        } catch (const QNException& e) {
            QNPrompt::ReportException(m_frame.get(), e);
        }
    }

    QNSplashWnd::SetEnabled(true);
    QNSplashWnd::ShowSplash(m_frame.get(), QStringLiteral(":/qncatalogue/splash.png"));

    try {
        PromptForProductUpdate();
    } catch (const QNException& e) {
        QNPrompt::ReportException(m_frame.get(), e);
    }

    try {
        XercesDataElementManager::Instance();
        m_dataElementsLoaded = true;
        upgrade.Run();
    } catch (const QNException& e) {
        // The catalogue works without the additions; the next start tries again.
        QNPrompt::ReportException(m_frame.get(), e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(m_frame.get(), e.what());
    }

    m_started = true;
    return true;
}

bool QNApplication::LoadXmlStores()
{
    try {
        XercesConfigurationFile::Instance();
        XercesLabelFile::Instance();
#ifdef QN_HAVE_ELEMENT_FILE
        XercesElementFile::Instance();
#endif
    } catch (const QNXmlLoadException& e) {
        // The fixed text, then which file failed and where the parser stopped.
        QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                        QStringLiteral("Failed to load critical files. Application can not start.") +
                            QStringLiteral("\n\n") + QString::fromStdString(e.Describe()),
                        QMessageBox::Ok, QMessageBox::Ok});
        return false;
    } catch (const QNException& e) {
        QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                        QStringLiteral("Failed to load critical files. Application can not start.") +
                            QStringLiteral("\n\n") + QString::fromStdString(e.GetMessage()),
                        QMessageBox::Ok, QMessageBox::Ok});
        return false;
    } catch (...) {
        QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                        QStringLiteral("Fatal error during application initialization."),
                        QMessageBox::Ok, QMessageBox::Ok});
        return false;
    }
    m_storesLoaded = true;
    return true;
}

bool QNApplication::ClaimProfile()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path configuration =
        fs::absolute(XercesConfigurationFile::Instance().GetFileName(), ec);
    const fs::path folder = ec ? fs::current_path(ec) : configuration.parent_path();
    std::string reason;
    switch (m_profileLock.Acquire((folder / QNProfileLock::FileName).string(), &reason)) {
    case QNProfileLock::Result::Acquired:
        return true;
    case QNProfileLock::Result::HeldElsewhere:
        QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                        LabelWithReason("UIDialogCatalogueInUse", std::string()), QMessageBox::Ok,
                        QMessageBox::Ok});
        return false;
    case QNProfileLock::Result::Unavailable:
        // A profile folder without write access: the program runs unguarded, as before.
        QN::DebugOutput("Profile lock not taken: " + reason);
        return true;
    }
    return true;
}

void QNApplication::RemoveLeftovers()
{
    // Only with the profile locked: then no other run of this profile is making such files.
    if (!m_profileLock.IsHeld())
        return;
    std::error_code ec;
    const std::filesystem::path configuration =
        std::filesystem::absolute(XercesConfigurationFile::Instance().GetFileName(), ec);
    const std::filesystem::path folder =
        ec ? std::filesystem::current_path(ec) : configuration.parent_path();
    QNLeftoverJournal::SetPath((folder / LeftoverJournalName).string());
    // The files of deleted pictures, removed after the commit, go into the same note.
    RemovalNote::Install(&QNLeftoverJournal::NoteRemovalAfterCommit, &QNLeftoverJournal::Clear);
    int removed = 0;
    for (const char* key : {"DatabasePath", "BackupPath1", "BackupPath2"})
        removed += SQLiteDatabase::RemoveDeadCopies(Setting(key));
    removed += ImportRecovery::RemoveDeadTemporaries(Setting("RepositoryPath"),
                                                     QDir::tempPath().toStdString());
    if (removed > 0)
        QN::DebugOutput("Start-up: removed " + std::to_string(removed) +
                        " files a killed run left");
}

bool QNApplication::NeedsPageCheck() const
{
    // The full check reads the whole file: it runs where it can find something new. A clean
    // end checked the catalogue's copy at its backup; a file unchanged since cannot have been
    // damaged by this program.
    const std::string& previous = m_profileLock.PreviousCleanEnd();
    if (previous.empty())
        return true;
    const std::string stamp = CatalogueStamp(Setting("DatabasePath"));
    return stamp.empty() || stamp != previous;
}

std::string QNApplication::CheckPagesShowingProgress()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return Database::CheckIntegrity();
    // The check reads the whole file (seconds for a large catalogue from a cold disk): a
    // splash with a line says what the program does meanwhile. Nothing else runs yet.
    QString text;
    try {
        text = Label(XercesLabelFile::Instance().GetLabel("UISplashCheckingCatalogue"));
    } catch (const QNException&) {
        text = QStringLiteral("UISplashCheckingCatalogue");
    }
    QNSplashWnd::ShowProgress(QStringLiteral(":/qncatalogue/splash.png"), text);
    std::string verdict;
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread worker([&] {
        try {
            verdict = Database::CheckIntegrity();
        } catch (...) {
            // Carried to the window thread, which handles it as its own.
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_one();
    });
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::unique_lock<std::mutex> lock(mutex);
        if (finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; }))
            break;
        lock.unlock();
        const qint64 seconds = clock.elapsed() / 1000;
        if (seconds > 0)
            QNSplashWnd::SetProgressText(text + QStringLiteral(" (%1 s)").arg(seconds));
    }
    worker.join();
    QNSplashWnd::CloseProgress();
    if (failure)
        std::rethrow_exception(failure);
    return verdict;
}

bool QNApplication::ConnectDatabase()
{
    bool recovered = false;
    const bool checkPages = NeedsPageCheck();
    for (;;) {
        std::string problem;
        try {
            if (Database::Connect()) {
                // A catalogue damaged inside its pages opens; the check finds it.
                problem = checkPages || recovered ? CheckPagesShowingProgress() : std::string();
                if (problem.empty()) {
                    m_connectedThisRun = true;
                    m_recoveredThisRun = recovered;
                    return true;
                }
                Database::Disconnect();
            } else {
                problem = "The catalogue did not open";
            }
        } catch (const QNException& e) {
            if (Database::IsConnected())
                Database::Disconnect();
            if (e.GetCode() == QN::DatabaseCode::InUse) {
                // Held by another program, not damaged: nothing is touched, the start ends.
                QN::DebugOutput("The catalogue is in use: " + e.GetMessage());
                QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                                LabelWithReason("UIDialogCatalogueInUse", e.GetMessage()),
                                QMessageBox::Ok, QMessageBox::Ok});
                return false;
            }
            problem = e.GetMessage();
        } catch (const std::exception& e) {
            problem = e.what();
        }
        QN::DebugOutput("The catalogue did not open: " + problem);

        // A generation that verified and still fails is not tried again.
        if (recovered) {
            QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                            LabelWithReason("UIDialogRecoverDatabaseFailed", problem),
                            QMessageBox::Ok, QMessageBox::Ok});
            return false;
        }
        if (!QNPrompt::AskYesNo(nullptr, LabelWithReason("UIDialogRecoverDatabase", problem), {},
                                QMessageBox::Warning))
            return false;

        // The file as found is kept before anything replaces it (journals of an earlier
        // recovery copy would belong to it otherwise).
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            std::error_code ec;
            std::filesystem::remove(std::string(RecoveryFileName) + suffix, ec);
        }
        CopyOver(XercesConfigurationFile::Instance().GetString("DatabasePath"),
                 RecoveryFileName);
        try {
            // The catalogue's journals go with the kept copy: SQLite would roll them into the
            // restored file.
            const std::string generation = Database::RecoverFromBackup(RecoveryFileName);
            QN::DebugOutput("The catalogue was restored from " + generation);
        } catch (const QNException& e) {
            QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                            LabelWithReason("UIDialogRecoverDatabaseFailed", e.GetMessage()),
                            QMessageBox::Ok, QMessageBox::Ok});
            return false;
        }
        recovered = true;
    }
}

std::vector<std::string> QNApplication::SetAsideUnnamedFiles()
{
    const std::string repository = Setting("RepositoryPath");
    if (repository.empty())
        return {};
    const std::string folder =
        "recovered-" + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    std::vector<std::string> moved = ImportRecovery::SetAsideUnnamedFiles(repository, folder);
    if (!moved.empty())
        QN::DebugOutput("Recovery: " + std::to_string(moved.size()) +
                        " repository files that no entry names moved to " + folder);
    return moved;
}

void QNApplication::OfferUnnamedFiles(const std::vector<std::string>& files)
{
    QStringList pictures;
    for (const std::string& file : files) {
        if (!ImportRecovery::IsPreviewName(std::filesystem::path(file).filename().string()))
            pictures << QString::fromStdString(file);
    }
    const QString folder =
        QString::fromStdString(std::filesystem::path(files.front()).parent_path().string());
    QString list;
    const int shown = std::min<int>(static_cast<int>(pictures.size()), 10);
    for (int i = 0; i < shown; ++i)
        list += QStringLiteral("\n") + QFileInfo(pictures[i]).fileName();
    if (pictures.size() > shown)
        list += QStringLiteral("\n...");
    QString text;
    try {
        text = Label(XercesLabelFile::Instance().GetLabel("UIDialogRecoveredFiles"));
    } catch (const QNException&) {
        text = QStringLiteral("UIDialogRecoveredFiles");
    }
    text += QStringLiteral("\n\n") + folder + list;
    if (pictures.isEmpty() || !QNPrompt::AskYesNo(m_frame.get(), text, {}, QMessageBox::Question))
        return;
    QNImportEngine engine(m_frame.get());
    if (!engine.RunFileImport(pictures))
        return; // the engine showed what failed; every file stays in the folder
    // Each picture has its copy in the repository now: the set-aside files go.
    for (const std::string& file : files) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
    std::error_code ec;
    std::filesystem::remove(folder.toStdString(), ec);
}

void QNApplication::PlaceForFirstRun()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const int w = screen->geometry().width();
    const int h = screen->geometry().height();
    m_frame->showNormal();
    m_frame->setGeometry(w / 8, h / 8, w * 3 / 4, h * 3 / 4);
    m_frame->MarkPlacementProvisional();
    m_frame->repaint();
}

void QNApplication::PromptForProductUpdate()
{
    XercesUserFile& user = XercesUserFile::Instance();
    // The page's settings: a user who switched the check off is not sent to the browser.
    try {
        if (!user.GetBool("UpdateCheck"))
            return;
    } catch (const QNException&) {
        // No such setting: the check is on.
    }

    const DateTime now(DateTime::Now);
    DateTime last(DateTime::Unknown);
    try {
        last.SetDateFromText(user.GetString("LastUpdateDate"));
    } catch (const QNException&) {
        // Missing: counts as never checked.
    }
    // The interval the settings offer (15, 30 or 50 days); anything else counts as 15.
    int interval = UpdateIntervalDays;
    try {
        const int stored = user.GetInt("UpdateCheckInterval");
        if (stored == 30 || stored == 50)
            interval = stored;
    } catch (const QNException&) {
        // No such setting or no number: the shortest interval.
    }
    if (last.IsCompleteDate() && last.DaysUntil(now) < interval)
        return;

    m_frame->ShowProductUpdates();
    user.SetString("LastUpdateDate", now.GetDateFixedText());
}

int QNApplication::ExitInstance()
{
    CloseMainFrame();

    std::string backupProblem;
    try {
        if (Database::IsConnected())
            Database::Disconnect();
        // Only a catalogue that opened during this run may replace the backups. Its copy's
        // check is the page check of this end: the next start trusts it while the file stays
        // as it is now.
        if (m_connectedThisRun) {
            Database::Backup();
            m_profileLock.RecordCleanEnd(CatalogueStamp(Setting("DatabasePath")));
        }
    } catch (const QNException& e) {
        QN::DebugOutput("Shutdown: " + e.GetMessage());
        backupProblem = e.GetMessage();
    } catch (const std::exception& e) {
        QN::DebugOutput(std::string("Shutdown: ") + e.what());
        backupProblem = e.what();
    } catch (...) {
        QN::DebugOutput("Shutdown: unknown failure");
        backupProblem = "unknown failure";
    }
    // The user learns that the backups are behind, and why.
    if (!backupProblem.empty())
        QNPrompt::Show({nullptr, QMessageBox::Warning, {},
                        LabelWithReason("UIDialogBackupFailed", backupProblem), QMessageBox::Ok,
                        QMessageBox::Ok});

    // Every operation has ended: nothing it noted can be left over.
    if (m_profileLock.IsHeld())
        QNLeftoverJournal::Clear();
    RemovalNote::Install(nullptr, nullptr);
    QNLeftoverJournal::SetPath(std::string());
    SaveStores();
    m_storesLoaded = m_started = m_connectedThisRun = m_dataElementsLoaded = false;
    m_recoveredThisRun = false;
    m_profileLock.Release();
    return 0;
}

void QNApplication::SaveStores()
{
    if (!m_storesLoaded)
        return;
    auto guarded = [](const char* what, const auto& save) {
        try {
            save();
        } catch (const QNException& e) {
            QN::DebugOutput(std::string("Saving ") + what + " failed: " + e.GetMessage());
            QNPrompt::ReportException(nullptr, e);
        } catch (...) {
            QN::DebugOutput(std::string("Saving ") + what + " failed");
            QNPrompt::ReportUnexpected(nullptr);
        }
    };
    guarded("the configuration", [] { XercesConfigurationFile::Instance().Save(); });
    guarded("the user file", [] { XercesUserFile::Instance().Save(); });
    if (m_dataElementsLoaded) {
        guarded("the data elements", [] {
            XercesDataElementManager& manager = XercesDataElementManager::Instance();
            if (manager.IsModified())
                manager.Save();
        });
    }
}
