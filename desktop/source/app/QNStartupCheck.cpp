#include "app/QNStartupCheck.h"

#include "core/BackgroundPriority.h"

#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLitePageCheck.h"

QNStartupCheck::~QNStartupCheck() { Stop(); }

void QNStartupCheck::Start(const std::string& catalogue, const std::string& newestBackup, AfterPass afterPass)
{
    Stop();
    m_stop = false;
    m_passed = false;
    m_backupProved = false;
    m_backupDiffers = false;
    m_running = true;
    m_thread = std::thread([this, catalogue, newestBackup, afterPass = std::move(afterPass)] {
        // Gives way to the window (and so does the proof it starts).
        BackgroundPriority::LowerThisThread();
        // Signals from these threads are queued to the window thread, where this object lives.
        // The newest generation's bytes as noted when it was written (and verified then): a
        // plain read beside the catalogue's check, which is mostly work of the processor, so
        // that an exit soon after the start seldom has it still to read.
        std::thread proof;
        if (!newestBackup.empty())
            proof = std::thread([this, newestBackup] {
                bool differs = false;
                if (SQLiteDatabase::FirstGenerationMatchesItsNote(newestBackup, &m_stop, &differs)) {
                    m_backupProved = true;
                    emit BackupPassed();
                }
                m_backupDiffers = differs;
            });
        struct Join {
            std::thread& thread;
            ~Join()
            {
                if (thread.joinable())
                    thread.join();
            }
        } joinProof{proof};
        std::string finding;
        if (!catalogue.empty()) {
            switch (SQLitePageCheck::Run(catalogue, finding, &m_stop)) {
            case SQLitePageCheck::Result::Passed:
                m_passed = true;
                if (afterPass)
                    afterPass(&m_stop);
                emit CataloguePassed();
                break;
            case SQLitePageCheck::Result::Damaged:
                emit CatalogueDamaged(QString::fromStdString(finding));
                m_running = false;
                return;
            case SQLitePageCheck::Result::Unavailable:
                emit CatalogueUnchecked(QString::fromStdString(finding));
                m_running = false;
                return;
            case SQLitePageCheck::Result::Stopped:
                m_running = false;
                return;
            }
        }
        if (proof.joinable())
            proof.join();
        // Nothing noted for it, or its bytes differ: the full check of its pages. One whose
        // bytes are not those the backup wrote is never trusted (it would push the older
        // generation out): what its pages say only goes with the mismatch that is told.
        if (!newestBackup.empty() && !m_stop && !m_backupProved) {
            switch (SQLitePageCheck::Run(newestBackup, finding, &m_stop)) {
            case SQLitePageCheck::Result::Passed:
                if (m_backupDiffers)
                    emit BackupFailed(QString::fromStdString(SQLiteDatabase::NoteMismatchFinding() +
                                                             "; its pages pass their check"));
                else
                    emit BackupPassed();
                break;
            case SQLitePageCheck::Result::Damaged:
            case SQLitePageCheck::Result::Unavailable:
                if (m_backupDiffers)
                    finding = SQLiteDatabase::NoteMismatchFinding() + "; " + finding;
                emit BackupFailed(QString::fromStdString(finding));
                break;
            case SQLitePageCheck::Result::Stopped:
                break;
            }
        }
        m_running = false;
    });
}

void QNStartupCheck::Stop(bool wait)
{
    m_stop = true;
    if (!wait)
        return;
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
}
