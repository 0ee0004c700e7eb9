#include "app/QNApplication.h"

#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "files/CatalogueHashJob.h"
#include "app/QNStartupCheck.h"
#include "database/Database.h"
#include "core/RemovalNote.h"
#include "import/QNImportEngine.h"
#include "files/PictureFileHashes.h"
#include "files/QNLeftoverJournal.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "system/QNPrompt.h"
#include "app/QNSplashedWork.h"
#include "commands/QNWriteHold.h"
#include "files/QNProfileSaver.h"

#include <exception>
#include <string>

int QNApplication::ExitInstance()
{
    // A start meanwhile waits for this run instead of refusing: the run counts as ending
    // before anything is waited for.
    if (m_profileLock.IsHeld())
        m_profileLock.RecordExiting();
    // Both are asked to stop at once and then waited for; each ends within a moment.
    if (m_hashing)
        m_hashing->Stop(false);
    if (m_check)
        m_check->Stop(false);
    // The looks at the repository end within a moment; one cut short is done again next time.
    m_sweep.Stop();
    m_look.Stop();
    m_lookPending = m_lookRunning = m_hashingDue = false;
    // The background hashing ends first: it writes to the catalogue and tells the window.
    m_hashing.reset();
    QNImportEngine::SetSetAsideOffer({});
    // A check still running ends here; what it has not passed counts as unchecked. One that
    // passed before its word reached the window thread: nothing was written meanwhile.
    if (m_check && m_check->CatalogueHasPassed() && m_writesHeld) {
        m_writesHeld = false;
        SQLiteDatabase::SetLiveFileChecked(true);
    }
    m_check.reset();
    CloseMainFrame();
    // The settings first: a run killed during the backup (a logout that times out) keeps them.
    SaveStores();

    BackUpAtExit();

    // Every operation has ended: nothing it noted can be left over.
    if (m_profileLock.IsHeld())
        QNLeftoverJournal::Clear();
    RemovalNote::Install(nullptr, nullptr);
    QNLeftoverJournal::SetPath(std::string());
    PictureFileHashes::SetEditNotePath(std::string());
    m_storesLoaded = m_started = m_connectedThisRun = m_dataElementsLoaded = false;
    m_recoveredThisRun = m_writesHeld = m_checkInBackground = false;
    QNWriteHold::SetHeld(false);
    m_profileLock.Release();
    return 0;
}

void QNApplication::BackUpAtExit()
{
    std::string backupProblem;
    try {
        if (Database::IsConnected())
            Database::Disconnect();
        const std::string path = Setting("DatabasePath");
        // Only a catalogue that opened during this run may replace the backups. Its copy's
        // check is the page check of this end: the next start trusts it while the file stays
        // as it is now.
        if (!m_connectedThisRun) {
            // A failed start makes no backup.
        } else if (m_writesHeld) {
            // Its check had not passed: nothing was written, and an unchecked file never
            // replaces a generation. The next start checks again. The user is told, so that
            // the backups being behind is no surprise.
            QN::DebugOutput("Shutdown: no backup, the check of the catalogue had not passed");
            QNPrompt::Show({nullptr, QMessageBox::Warning, {},
                            QNSplashedWork::LabelOrKey("UIDialogNoBackupUnchecked"), QMessageBox::Ok,
                            QMessageBox::Ok});
        } else {
            // The backup folds the catalogue's log first and compares the content with the
            // newest generation by its digest: an unchanged catalogue costs one read and is
            // not copied, and a copy of the same bytes never pushes a generation out.
            QNSplashedWork::Run(QNSplashedWork::LabelOrKey("UISplashBackingUp"),
                                [] { Database::Backup(); });
            m_profileLock.RecordCleanEnd(CatalogueStamp(path));
            // Found by the start's check, or by this backup (bytes that differ from its note).
            const std::string finding = m_damagedBackupFinding.empty()
                                            ? SQLiteDatabase::ReplacedGenerationFinding()
                                            : m_damagedBackupFinding;
            if (SQLiteDatabase::WasDamagedGenerationReplaced())
                QNPrompt::Show({nullptr, QMessageBox::Information, {},
                                LabelWithReason("UIDialogDamagedBackupReplaced",
                                                Setting("BackupPath1") + ": " + finding),
                                QMessageBox::Ok, QMessageBox::Ok});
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
}

void QNApplication::SaveStores()
{
    if (!m_storesLoaded)
        return;
    QNProfileSaver::Save(nullptr, m_dataElementsLoaded);
}
