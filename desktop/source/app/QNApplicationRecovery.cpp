#include "app/QNApplication.h"

#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "database/QNDatabaseException.h"
#include "xml/XercesConfigurationFile.h"
#include "database/Database.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "system/QNPrompt.h"
#include "app/QNRecoveryCopy.h"
#include "app/QNRecoveredFiles.h"
#include "frame/QNMainFrame.h"
#include "import/RepositorySetAside.h"
#include "app/QNSplashedWork.h"
#include "commands/QNWriteHold.h"

#include <sys/stat.h>

#include <cerrno>
#include <atomic>
#include <exception>
#include <fstream>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Whether the catalogue's write-ahead log may hold commits the main file lacks. A clean end
// folds the log into the file and removes it, so a log with content at the start is the work
// of another program (or a run that died) that the main file's stamp does not show; one that
// cannot even be looked at counts as changed too.
bool LogHoldsCommits(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat st {};
    if (::stat((path + "-wal").c_str(), &st) != 0)
        return errno != ENOENT;
    return st.st_size > 0;
}

} // namespace

bool QNApplication::NeedsPageCheck() const
{
    // The full check reads the whole file: it runs where it can find something new. A clean
    // end checked the catalogue's copy at its backup; a file unchanged since cannot have been
    // damaged by this program.
    const std::string& previous = m_profileLock.PreviousCleanEnd();
    if (previous.empty())
        return true;
    const std::string path = Setting("DatabasePath");
    const std::string stamp = CatalogueStamp(path);
    return stamp.empty() || stamp != previous || LogHoldsCommits(path);
}

std::string QNApplication::CheckPagesShowingProgress()
{
    // The check reads the whole file (seconds for a large catalogue from a cold disk): a
    // splash with a line says what the program does meanwhile. Nothing else runs yet.
    std::string verdict;
    QNSplashedWork::Run(QNSplashedWork::LabelOrKey("UISplashCheckingCatalogue"),
                        [&] { verdict = Database::CheckIntegrity(); });
    return verdict;
}

bool QNApplication::ConnectDatabase(const std::string& foundProblem)
{
    bool recovered = false;
    const bool checkPages = NeedsPageCheck();
    std::string pending = foundProblem;
    for (;;) {
        std::string problem;
        bool missing = false;
        if (!pending.empty()) {
            problem = pending;
            pending.clear();
        } else {
            try {
                if (Database::Connect()) {
                    // A catalogue damaged inside its pages opens; the check finds it. A large
                    // one is checked behind the window, with every write refused meanwhile.
                    const bool needed = checkPages || recovered;
                    m_checkInBackground = needed && !recovered && CheckInBackground();
                    if (m_checkInBackground) {
                        SQLiteDatabase::HoldWrites(true);
                        m_writesHeld = true;
                        QNWriteHold::SetHeld(true);
                    } else {
                        problem = needed ? CheckPagesShowingProgress() : std::string();
                    }
                    if (problem.empty()) {
                        m_connectedThisRun = true;
                        m_recoveredThisRun = recovered;
                        // Trusted (unchanged since a clean end) or read in full just now.
                        SQLiteDatabase::SetLiveFileChecked(!m_checkInBackground);
                        m_trustedStart = !needed;
                        return true;
                    }
                    Database::Disconnect();
                } else {
                    problem = "The catalogue did not open";
                }
            } catch (const QNException& e) {
                if (Database::IsConnected())
                    Database::Disconnect();
                m_writesHeld = m_checkInBackground = false;
                QNWriteHold::SetHeld(false);
                if (e.GetCode() == QN::DatabaseCode::InUse) {
                    // Held by another program, not damaged: nothing is touched, the start ends.
                    QN::DebugOutput("The catalogue is in use: " + e.GetMessage());
                    QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                                    LabelWithReason("UIDialogCatalogueInUse", e.GetMessage()),
                                    QMessageBox::Ok, QMessageBox::Ok});
                    return false;
                }
                if (e.GetCode() == QN::DatabaseCode::DiskFull) {
                    // A full disk damages nothing: a restore would only make it worse.
                    QN::DebugOutput("The catalogue's disk is full: " + e.GetMessage());
                    QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                                    LabelWithReason("UIDialogCatalogueDiskFull", e.GetMessage()),
                                    QMessageBox::Ok, QMessageBox::Ok});
                    return false;
                }
                if (e.GetCode() == QN::DatabaseCode::AccessDenied) {
                    // Not damaged and not missing: nothing may replace a file the program
                    // cannot even copy.
                    QN::DebugOutput("The catalogue cannot be reached: " + e.GetMessage());
                    QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                                    LabelWithReason("UIDialogCatalogueNoAccess", e.GetMessage()),
                                    QMessageBox::Ok, QMessageBox::Ok});
                    return false;
                }
                missing = e.GetCode() == QN::DatabaseCode::NotFound;
                problem = e.GetMessage();
            } catch (const std::exception& e) {
                problem = e.what();
            }
        }
        if (!RecoverCatalogue(problem, missing, recovered))
            return false;
        recovered = true;
    }
}

bool QNApplication::RecoverCatalogue(const std::string& problem, bool missing, bool again)
{
    QN::DebugOutput("The catalogue did not open: " + problem);
    const std::string kept = m_keptCopy.empty() ? std::string() : "\n" + m_keptCopy;
    // A generation that verified and still fails is not tried again.
    if (again) {
        QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                        LabelWithReason("UIDialogRecoverDatabaseFailed", problem + kept),
                        QMessageBox::Ok, QMessageBox::Ok});
        return false;
    }
    if (!QNPrompt::AskYesNo(nullptr, LabelWithReason("UIDialogRecoverDatabase", problem), {},
                            QMessageBox::Warning))
        return false;

    // The file as found is kept before anything replaces it, under a name of its own; without
    // a whole copy nothing replaces it (it may hold the only copy of recent work). A missing
    // file has nothing to keep.
    const std::string database = XercesConfigurationFile::Instance().GetString("DatabasePath");
    m_keptCopy.clear();
    if (!missing) {
        std::string error;
        m_keptCopy = QNRecoveryCopy::Keep(database, error);
        if (m_keptCopy.empty()) {
            QN::DebugOutput("Recovery refused: no copy of " + database + ": " + error);
            QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                            LabelWithReason("UIDialogRecoveryCopyFailed", database + ": " + error),
                            QMessageBox::Ok, QMessageBox::Ok});
            return false;
        }
        QN::DebugOutput("Recovery: the catalogue as found is kept as " + m_keptCopy);
    }
    // Until the files the restored catalogue does not know are set aside.
    WriteNote((std::filesystem::path(ProfileFolder()) / RecoveryNoteName).string(),
              (m_keptCopy.empty() ? std::string("missing") : m_keptCopy) + "\n");
    try {
        // The catalogue's journals go with the kept copy: SQLite would roll them into the
        // restored file.
        const std::string generation = Database::RecoverFromBackup(m_keptCopy);
        QN::DebugOutput("The catalogue was restored from " + generation);
        // The repository's files that changed after that backup are looked at afterwards:
        // its time goes into the note.
        struct stat st {};
        if (::stat(generation.c_str(), &st) == 0)
            WriteNote((std::filesystem::path(ProfileFolder()) / RecoveryNoteName).string(),
                      (m_keptCopy.empty() ? std::string("missing") : m_keptCopy) + "\n" +
                          std::to_string(static_cast<long long>(st.st_mtim.tv_sec) - 2) + "\n");
    } catch (const QNException& e) {
        QNPrompt::Show({nullptr, QMessageBox::Critical, {},
                        LabelWithReason("UIDialogRecoverDatabaseFailed",
                                        e.GetMessage() +
                                            (m_keptCopy.empty() ? std::string() : "\n" + m_keptCopy)),
                        QMessageBox::Ok, QMessageBox::Ok});
        return false;
    }
    return true;
}

std::vector<std::string> QNApplication::SetAsideUnnamedFiles(const std::string& repository, long long restoredFrom,
                                                             bool look, const std::atomic<bool>* stop,
                                                             long long ownFrom)
{
    if (repository.empty())
        return {};
    const std::string pending = (std::filesystem::path(repository) / RepositorySetAside::NoteName).string();
    std::error_code ec;
    if (!look && !std::filesystem::exists(pending, ec))
        return {};
    RepositorySetAside::Options options;
    // A catalogue that is not the one the last clean end left (restored, put back by hand, its
    // log lost, a run that died) may give an entry's name to another picture's file (an id
    // given again since): those changed since the backup, or since its newest import, are
    // looked at.
    options.checkIdentity = look;
    options.changedSince = restoredFrom > -2 ? restoredFrom : RepositorySetAside::SinceNewestImport;
    options.stop = stop;
    options.ownFrom = ownFrom;
    RepositorySetAside::Waiting waiting = RepositorySetAside::Run(repository, options);
    if ((!waiting.entries.empty() || !waiting.doubtful.empty()) && waiting.files.empty())
        waiting.files.push_back(waiting.folder.empty() ? repository : waiting.folder);
    return waiting.files;
}

long long QNApplication::RestoredBackupTime(const std::string& note)
{
    // The second line of the recovery's note: the time of the backup that was restored.
    std::ifstream in(note);
    std::string line;
    std::getline(in, line);
    long long seconds = -1;
    if (std::getline(in, line) && !line.empty() && line.size() < 19 &&
        line.find_first_not_of("0123456789") == std::string::npos)
        seconds = std::stoll(line);
    return seconds;
}

void QNApplication::OfferUnnamedFiles()
{
    if (m_unnamedFiles.empty())
        return;
    m_unnamedFiles.clear();
    try {
        QNRecoveredFiles::Offer(m_frame.get(), Setting("RepositoryPath"));
    } catch (const QNException& e) {
        QNPrompt::ReportException(m_frame.get(), e);
    }
}
