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
#include "text/LabelFormatter.h"
#include "controls/QNArtwork.h"
#include "files/CatalogueHashJob.h"
#include "app/QNDataUpgrade.h"
#include "app/QNDamagedProfileFile.h"
#include "app/QNSessionEnd.h"
#include "firstrun/QNFirstRunWizard.h"
#include "frame/QNMainFrame.h"
#include "import/ImportRecovery.h"
#include "import/QNImportEngine.h"
#include "files/PictureFileHashes.h"
#include "files/QNLeftoverJournal.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "system/QNPrompt.h"
#include "app/QNSplashWnd.h"
#include "app/QNRecoveryCopy.h"
#include "app/QNRecoveredFiles.h"
#include "import/RepositorySetAside.h"
#include "app/QNSplashedWork.h"
#include "app/QNStartupCheck.h"
#include "commands/QNWriteHold.h"
#include "app/QNStoreTemporaries.h"
#include "files/QNProfileSaver.h"
#include "system/QNMainWindow.h"
#include "system/QNScreenPlacement.h"

#if __has_include("xml/XercesElementFile.h")
#include "xml/XercesElementFile.h"
#define QN_HAVE_ELEMENT_FILE 1
#endif

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <memory>
#include <cstdio>
#include <chrono>
#include <mutex>
#include <thread>
#include <exception>
#include <fstream>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

QNApplication* g_instance = nullptr;
unsigned long long g_backgroundCheckFrom = 64ull << 20;

QNApplication::FirstRunWizardRunner& WizardRunner()
{
    static QNApplication::FirstRunWizardRunner runner;
    return runner;
}

QString Label(const std::string& text) { return LabelText(text); }

} // namespace

// A label followed by what went wrong, so that the user reads the reason too. The label's
// key stands in when the label file cannot give it.
QString QNApplication::LabelWithReason(const char* key, const std::string& reason)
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
std::string QNApplication::CatalogueStamp(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::string();
    return std::to_string(static_cast<long long>(st.st_size)) + " " +
           std::to_string(static_cast<long long>(st.st_mtim.tv_sec)) + "." +
           std::to_string(static_cast<long long>(st.st_mtim.tv_nsec)) + " " +
           std::to_string(static_cast<unsigned long long>(st.st_ino));
}

std::string QNApplication::Setting(const char* key)
{
    try {
        return XercesConfigurationFile::Instance().GetString(key);
    } catch (const QNException&) {
        return std::string();
    }
}

// Writes text into the file at path through a new file and a rename (empty text: removes it).
void QNApplication::WriteNote(const std::string& path, const std::string& text)
{
    std::error_code ec;
    if (text.empty()) {
        std::filesystem::remove(path, ec);
        return;
    }
    const std::string temp = path + ".new";
    {
        std::FILE* f = std::fopen(temp.c_str(), "w");
        if (!f)
            return;
        std::fputs(text.c_str(), f);
        std::fflush(f);
        ::fsync(::fileno(f));
        std::fclose(f);
    }
    std::filesystem::rename(temp, path, ec);
}


QNApplication::QNApplication()
{
    g_instance = this;
    QNAppFonts::Install(&m_fonts);
    InitResources();
}

QNApplication::~QNApplication()
{
    m_look.Stop();
    m_sweep.Stop();
    m_hashing.reset();
    m_check.reset();
    CloseMainFrame();
    if (g_instance == this)
        g_instance = nullptr;
    if (QNAppFonts::Installed() == &m_fonts)
        QNAppFonts::Install(nullptr);
}

QNApplication* QNApplication::Instance() { return g_instance; }

void QNApplication::SetBackgroundCheckFrom(unsigned long long bytes) { g_backgroundCheckFrom = bytes; }

void QNApplication::CloseMainFrame()
{
    if (m_frame && QNMainWindow::Get() == m_frame.get())
        QNMainWindow::Set(nullptr);
    // Without a display the windows are not destroyed: that would talk to the broken
    // connection, and at exit() to what is already gone. The process ends without them.
    if (m_frame && QNSessionEnd::DisplayGone())
        m_frame.release()->deleteLater();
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
    if (!LoadXmlStores())
        return false;

    if (!ClaimProfile()) {
        // Another program runs on this profile: its settings must not be overwritten at exit.
        m_storesLoaded = false;
        return false;
    }

    // What a run that was killed left under the program's own temporary names.
    RemoveLeftovers();
    // The first backup of this run moves the newest generation on; later ones replace it.
    SQLiteDatabase::StartRun();

    try {
        if (!ConnectDatabase())
            return false;
    } catch (const QNException& e) {
        QNPrompt::ReportException(nullptr, e);
        return false;
    }

    // Imaging library set-up: the program's decode limit.
    ImagingLimits::Apply();

    // What writes to the catalogue waits while its check runs behind the window.
    if (!m_checkInBackground)
        FinishStart();

    if (!BuildFrame())
        return false;

    try {
        if (XercesConfigurationFile::Instance().GetBool("FirstRun")) {
            PlaceForFirstRun();
            if (RunFirstRunWizard(m_frame.get())) {
                XercesConfigurationFile::Instance().SetBool("FirstRun", false);
                // The choices are on disk at once, as the settings sheet's OK writes them: a
                // run that ends without its exit (killed, the display gone) keeps them.
                QNProfileSaver::Save(m_frame.get(), m_dataElementsLoaded);
            }
        }
    } catch (const QNException& e) {
        QNPrompt::ReportException(m_frame.get(), e);
    }

    m_frame->SetSavePlacement(true);

    // What an import finds under a new picture's name and sets aside is offered after it.
    QNImportEngine::SetSetAsideOffer(
        [](QWidget* owner) { QNRecoveredFiles::Offer(owner, Setting("RepositoryPath")); });
    OfferUnnamedFiles();
    // The window is up: what reads every file of the repository runs behind it.
    StartRepositorySweep();
    if (m_lookPending)
        StartLook();

    QNSplashWnd::SetEnabled(true);
    QNSplashWnd::ShowSplash(m_frame.get(), QStringLiteral(":/qncatalogue/splash.png"));

    try {
        PromptForProductUpdate();
    } catch (const QNException& e) {
        QNPrompt::ReportException(m_frame.get(), e);
    }

    if (!m_checkInBackground)
        RunDataUpgrade();
    StartChecks();

    m_started = true;
    return true;
}

void QNApplication::FinishStart()
{
    // What a killed export noted it might leave.
    if (m_profileLock.IsHeld()) {
        const int removed = QNLeftoverJournal::CleanUp(!m_recoveredThisRun);
        if (removed > 0)
            QN::DebugOutput("Start-up: removed " + std::to_string(removed) +
                            " files a killed run noted");
    }

    // What an import that died with its process left behind (its missing thumbnails are made
    // behind the window, see StartCatalogueHashing).
    ImportRecovery::CleanUp();

    // After a recovery the repository holds the files of pictures the restored backup does
    // not know: they move aside before any import could give their ids to new entries. The
    // note of the recovery stays until they have, so that a kill before this step leaves it
    // for the next start.
    // So are they at every start that is not trusted (the last run did not end cleanly, or the
    // catalogue changed since: a profile copied without the catalogue's journal), and a
    // set-aside that a kill or an exit cut short goes on. A trusted start only offers what an
    // import set aside (an import that meets such a file sets it aside itself).
    const std::filesystem::path profile(ProfileFolder());
    const std::string note = (profile / RecoveryNoteName).string();
    std::error_code ec;
    const bool restored = m_recoveredThisRun || std::filesystem::exists(note, ec);
    // The profile's first run follows no unclean end: nothing was placed without its entry.
    const bool firstRun = m_profileLock.IsHeld() && m_profileLock.IsFirstHolder();
    const bool look = (!m_trustedStart && !firstRun) || restored ||
                      std::filesystem::exists(profile / LookNoteName, ec);
    if (!look) {
        m_unnamedFiles = SetAsideUnnamedFiles(Setting("RepositoryPath"), -2, false);
        return;
    }
    // The look reads every file of the repository (seconds at a million): on a worker, once
    // the window is up. Writes go on meanwhile: a file changed from now on (an import placing
    // a new picture's file) is this run's, and each file the look would set aside is looked at
    // again just before it moves.
    m_lookRestored = restored;
    m_lookRestoredFrom = restored ? RestoredBackupTime(note) : -2;
    m_lookPending = true;
    m_lookRunning = true;
    m_lookFrom = RepositorySetAside::Now();
    if (m_frame)
        StartLook();
}

void QNApplication::StartLook()
{
    if (!m_lookPending)
        return;
    m_lookPending = false;
    const std::string repository = Setting("RepositoryPath");
    // Until it ends: an exit that stops it leaves the note, and the next start looks again.
    WriteNote((std::filesystem::path(ProfileFolder()) / LookNoteName).string(), "looking\n");
    auto files = std::make_shared<std::vector<std::string>>();
    const long long restoredFrom = m_lookRestoredFrom;
    const long long ownFrom = m_lookFrom;
    const bool restored = m_lookRestored;
    m_look.Start(
        [files, repository, restoredFrom, ownFrom](const std::atomic<bool>* stop) {
            try {
                *files = SetAsideUnnamedFiles(repository, restoredFrom, true, stop, ownFrom);
            } catch (const std::exception& e) {
                QN::DebugOutput(std::string("Start-up: the look at the repository failed: ") + e.what());
            }
        },
        QCoreApplication::instance(), [this, files, restored] { OnLookDone(*files, restored); });
}

void QNApplication::OnLookDone(const std::vector<std::string>& files, bool restored)
{
    m_unnamedFiles = files;
    const std::filesystem::path profile(ProfileFolder());
    if (restored)
        WriteNote((profile / RecoveryNoteName).string(), std::string());
    WriteNote((profile / LookNoteName).string(), std::string());
    m_lookRunning = false;
    OfferUnnamedFiles();
    StartHashingWhenDue();
}

void QNApplication::StartRepositorySweep()
{
    if (m_sweepBefore < 0)
        return;
    const std::string repository = Setting("RepositoryPath");
    const long long before = m_sweepBefore;
    m_sweepBefore = -1;
    if (repository.empty())
        return;
    m_sweep.Start([repository, before](const std::atomic<bool>* stop) {
        const int removed = ImportRecovery::RemoveDeadTemporaries(repository, std::string(), before, stop);
        if (removed > 0)
            QN::DebugOutput("Start-up: removed " + std::to_string(removed) +
                            " files a killed run left in the repository");
    });
}

void QNApplication::StartHashingWhenDue()
{
    // After the look: a file it sets aside must not get its entry's hashes first.
    if (m_hashing && m_hashingDue && !m_lookRunning && !m_lookPending) {
        m_hashingDue = false;
        m_hashing->Start();
    }
}

void QNApplication::RunDataUpgrade()
{
    QNDataUpgrade upgrade;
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
    // The hash table comes with the upgrade; the catalogue's pictures are hashed after it.
    StartCatalogueHashing();
}

bool QNApplication::BuildFrame()
{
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
    if (m_writesHeld)
        m_frame->SetStatusText(QNSplashedWork::LabelOrKey("UIStatusCheckingCatalogue"));
    return true;
}

std::string QNApplication::ProfileFolder() const
{
    std::error_code ec;
    const std::filesystem::path configuration =
        std::filesystem::absolute(XercesConfigurationFile::Instance().GetFileName(), ec);
    return ec ? std::filesystem::current_path(ec).string() : configuration.parent_path().string();
}

bool QNApplication::CheckInBackground() const
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    struct stat st {};
    const std::string path = Setting("DatabasePath");
    return ::stat(path.c_str(), &st) == 0 &&
           static_cast<unsigned long long>(st.st_size) >= g_backgroundCheckFrom;
}

void QNApplication::StartChecks()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // The newest generation is read in full while the program runs: only one that passed may
    // move on to the second place at the next backup.
    SQLiteDatabase::SetFirstGenerationChecked(false);
    std::string backup = Setting("BackupPath1");
    std::error_code ec;
    if (!backup.empty() && !std::filesystem::is_regular_file(backup, ec))
        backup.clear();
    const std::string catalogue = m_writesHeld ? Setting("DatabasePath") : std::string();
    if (catalogue.empty() && backup.empty())
        return;
    m_check = std::make_unique<QNStartupCheck>();
    QNStartupCheck* check = m_check.get();
    QObject::connect(check, &QNStartupCheck::CataloguePassed, check, [this] { OnCataloguePassed(); });
    QObject::connect(check, &QNStartupCheck::CatalogueDamaged, check,
                     [this](const QString& finding) { OnCatalogueDamaged(finding.toStdString()); });
    QObject::connect(check, &QNStartupCheck::CatalogueUnchecked, check, [this](const QString& reason) {
        // Not read: writes stay refused, and the exit makes no backup of it.
        QN::DebugOutput("Start-up: the catalogue could not be checked: " + reason.toStdString());
        QNWriteHold::SetReason(QNSplashedWork::LabelOrKey("UIStatusCatalogueUnchecked"));
        if (m_frame)
            m_frame->SetStatusText(QNSplashedWork::LabelOrKey("UIStatusCatalogueUnchecked") +
                                   QStringLiteral(" ") + reason);
    });
    QObject::connect(check, &QNStartupCheck::BackupPassed, check,
                     [] { SQLiteDatabase::SetFirstGenerationChecked(true); });
    QObject::connect(check, &QNStartupCheck::BackupFailed, check, [this](const QString& finding) {
        // The next backup replaces it and keeps the second generation. A catalogue trusted
        // because it equals that generation is not trusted any more: its next copy is read
        // in full, and a damaged one is refused (and the next start checks it).
        QN::DebugOutput("Start-up: the newest backup does not verify: " + finding.toStdString());
        // Replaced at the exit even when the catalogue did not change; the user is told then.
        SQLiteDatabase::SetFirstGenerationDamaged(true);
        m_damagedBackupFinding = finding.toStdString();
        if (m_trustedStart)
            SQLiteDatabase::SetLiveFileChecked(false);
    });
    // A catalogue that passed is backed up at once, while writes are still held, so that the
    // work of a run that died (or of one that ended before its check passed) reaches a
    // generation even when this run too ends before its exit backup.
    QNStartupCheck::AfterPass afterPass;
    if (!catalogue.empty())
        afterPass = [](const std::atomic<bool>* stop) {
            try {
                SQLiteDatabase::SetLiveFileChecked(true);
                // An exit meanwhile stops it: the exit's own backup follows at once.
                if (Database* database = Database::Instance())
                    database->MakeBackup(stop);
                QN::DebugOutput("Start-up: the checked catalogue was backed up");
            } catch (const QNException& e) {
                // The exit's backup tries again and tells the user when it fails.
                QN::DebugOutput("Start-up: no backup after the check: " + e.GetMessage());
            } catch (const std::exception& e) {
                QN::DebugOutput(std::string("Start-up: no backup after the check: ") + e.what());
            }
        };
    // The window's first screen reads the catalogue first; the check begins a moment later.
    QTimer::singleShot(CheckDelayMilliseconds, check, [check, catalogue, backup, afterPass] {
        check->Start(catalogue, backup, afterPass);
    });
}

void QNApplication::OnCataloguePassed()
{
    try {
        SQLiteDatabase::HoldWrites(false);
    } catch (const QNException& e) {
        QN::DebugOutput("Start-up: " + e.GetMessage());
        return;
    }
    m_writesHeld = false;
    m_checkInBackground = false;
    SQLiteDatabase::SetLiveFileChecked(true);
    if (m_frame)
        m_frame->SetStatusText(QString());
    FinishStart();
    // A look at the repository that begins now lets writes go (see FinishStart).
    QNWriteHold::SetHeld(false);
    OfferUnnamedFiles();
    RunDataUpgrade();
}

void QNApplication::OnCatalogueDamaged(const std::string& finding)
{
    // Nothing was written since the start: the file is as it was found. The window goes
    // while the catalogue is replaced, and comes again on the restored one.
    m_check.release()->deleteLater();
    CloseMainFrame();
    m_writesHeld = false;
    QNWriteHold::SetHeld(false);
    m_checkInBackground = false;
    if (Database::IsConnected())
        Database::Disconnect();
    m_connectedThisRun = false;
    bool connected = false;
    try {
        connected = ConnectDatabase(finding);
    } catch (const QNException& e) {
        QNPrompt::ReportException(nullptr, e);
    }
    if (!connected || !BuildFrame()) {
        // Declined or failed: the program ends without a backup of the damaged file (the
        // main loop ends; without one running there is nothing to end).
        m_connectedThisRun = false;
        if (QThread::currentThread()->loopLevel() > 0)
            QCoreApplication::exit(1);
        return;
    }
    m_frame->SetSavePlacement(true);
    FinishStart();
    OfferUnnamedFiles();
    RunDataUpgrade();
    StartChecks();
}

void QNApplication::StartCatalogueHashing()
{
    // The pictures of an earlier catalogue get their hashes in the background; the status
    // bar says how far it is.
    try {
        QNDataUpgrade::UpgradeCatalogue();
        QPointer<QNMainFrame> frame = m_frame.get();
        auto shown = std::make_shared<std::atomic<qint64>>(0);
        m_hashing = std::make_unique<CatalogueHashJob>(
            XercesConfigurationFile::Instance().GetString("RepositoryPath"), [this, frame, shown](long done, long total) {
                const qint64 now = QDateTime::currentMSecsSinceEpoch();
                if (done < total && now - shown->load() < 500)
                    return;
                shown->store(now);
                if (!frame)
                    return;
                // Called on the job's thread while m_hashing holds the job.
                const long failed = done < total || !m_hashing ? 0 : m_hashing->Failed();
                XercesLabelFile& labels = XercesLabelFile::Instance();
                QString text;
                if (done < total)
                    text = LabelFormatter::Format(LabelText(labels.GetLabel("UIStatusHashingPictures")),
                                                  {QString::number(done), QString::number(total)});
                else if (failed > 0)
                    // Those pictures stay to do: the next start tries them again.
                    text = LabelFormatter::Format(LabelText(labels.GetLabel("UIStatusHashingFailed")),
                                                  {QString::number(failed), QString::number(total),
                                                   QString::fromStdString(m_hashing->FailureReason())});
                else
                    text = LabelText(labels.GetLabel("UIStatusHashingDone"));
                QMetaObject::invokeMethod(
                    frame.data(), [frame, text] {
                        if (frame)
                            frame->SetStatusText(text);
                    },
                    Qt::QueuedConnection);
            });
        // New pictures an import that died left without a thumbnail get one first: the look
        // reads every picture, on a connection of its own, once the window is up.
        m_hashing->SetFirstStep([](const std::atomic<bool>* stop) { ImportRecovery::MakeMissingThumbnails(stop); });
        // A moment after the window is up, out of the start-up's way.
        QTimer::singleShot(HashingDelayMs, m_frame.get(), [this] {
            m_hashingDue = true;
            StartHashingWhenDue();
        });
    } catch (const QNException& e) {
        // Duplicates are then found among new pictures only; the next start tries again.
        QN::DebugOutput("Start-up: hashing not started: " + e.GetMessage() + "\n");
    }
}

bool QNApplication::LoadXmlStores()
{
    // A file put back from the shipped profile is loaded again; each file is put back once.
    std::vector<std::string> putBack;
    for (;;) {
        try {
            XercesConfigurationFile::Instance();
            XercesUserFile::Instance();
            XercesLabelFile::Instance();
#ifdef QN_HAVE_ELEMENT_FILE
            XercesElementFile::Instance();
#endif
            // Read here too: every picture's record reads it, from the first start-up step on.
            XercesDataElementManager::Instance();
            m_dataElementsLoaded = true;
        } catch (const QNXmlLoadException& e) {
            // The fixed text, which file failed, where the parser stopped and what to do.
            const std::string culprit = QNDamagedProfileFile::Culprit(e);
            const bool again = std::find(putBack.begin(), putBack.end(), culprit) != putBack.end();
            if (!QNDamagedProfileFile::Offer(e, !again))
                return false;
            putBack.push_back(culprit);
            continue;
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
}

bool QNApplication::ClaimProfile()
{
    namespace fs = std::filesystem;
    const std::string lockPath = (fs::path(ProfileFolder()) / QNProfileLock::FileName).string();
    std::string reason;
    QNProfileLock::Result result = m_profileLock.Acquire(lockPath, &reason);
    if (result == QNProfileLock::Result::HeldElsewhere && QNProfileLock::HolderIsExiting(lockPath)) {
        // An earlier run is making its exit backup: this start waits for it, saying so.
        try {
            QNSplashedWork::Run(QNSplashedWork::LabelOrKey("UISplashWaitingForExit"), [&] {
                // Taken here as soon as it is free, so that the earlier run's clean end is
                // read by this run's own lock.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(30);
                while (QNProfileLock::HolderIsEnding(lockPath) &&
                       std::chrono::steady_clock::now() < deadline) {
                    if (m_profileLock.Acquire(lockPath) != QNProfileLock::Result::HeldElsewhere)
                        return;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
        } catch (const std::exception& e) {
            QN::DebugOutput(std::string("Waiting for the earlier run failed: ") + e.what());
        }
        result = m_profileLock.IsHeld() ? QNProfileLock::Result::Acquired
                                        : m_profileLock.Acquire(lockPath, &reason);
    }
    switch (result) {
    case QNProfileLock::Result::Acquired:
        return true;
    case QNProfileLock::Result::HeldElsewhere:
        // Only a run of this program takes the profile's lock: one that took it first while
        // this start began too listens within a moment.
        if (m_handOver && m_handOver()) {
            m_handedOver = true;
            return false;
        }
        // This start's hand-over to it found no answer.
        QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                        LabelWithReason("UIDialogRunningNotReached", std::string()), QMessageBox::Ok,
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
    PictureFileHashes::SetEditNotePath((folder / EditNoteName).string());
    // The files of deleted pictures, removed after the commit, go into the same note.
    RemovalNote::Install(&QNLeftoverJournal::NoteRemovalAfterCommit, &QNLeftoverJournal::Clear,
                         &QNLeftoverJournal::KeepRemoval);
    int removed = 0;
    for (const char* key : {"DatabasePath", "BackupPath1", "BackupPath2"})
        removed += SQLiteDatabase::RemoveDeadCopies(Setting(key));
    removed += SQLiteDatabase::RemoveDeadCopies(QNRecoveryCopy::TemporaryBase);
    removed += QNStoreTemporaries::Remove(folder.string());
    // A backup killed between its renames left its verified copy under the pending name.
    SQLiteDatabase::CompletePendingRotation();
    // The repository's own are looked for behind the window (every file there is listed):
    // those older than this moment are a killed run's.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    m_sweepBefore = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    removed += ImportRecovery::RemoveDeadTemporaries(std::string(), QDir::tempPath().toStdString());
    if (removed > 0)
        QN::DebugOutput("Start-up: removed " + std::to_string(removed) +
                        " files a killed run left");
}

void QNApplication::PlaceForFirstRun()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const int w = area.width();
    const int h = area.height();
    m_frame->showNormal();
    const QRect threeQuarters(area.left() + w / 8, area.top() + h / 8, w * 3 / 4, h * 3 / 4);
    m_frame->setGeometry(QNScreenPlacement::Fit(threeQuarters, m_frame.get()));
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
