#include "app/QNStartupCheck.h"

#include "database/sqlite/SQLitePageCheck.h"

QNStartupCheck::~QNStartupCheck() { Stop(); }

void QNStartupCheck::Start(const std::string& catalogue, const std::string& newestBackup, AfterPass afterPass)
{
    Stop();
    m_stop = false;
    m_passed = false;
    m_running = true;
    m_thread = std::thread([this, catalogue, newestBackup, afterPass = std::move(afterPass)] {
        // Signals from this thread are queued to the window thread, where this object lives.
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
        if (!newestBackup.empty() && !m_stop) {
            switch (SQLitePageCheck::Run(newestBackup, finding, &m_stop)) {
            case SQLitePageCheck::Result::Passed:
                emit BackupPassed();
                break;
            case SQLitePageCheck::Result::Damaged:
            case SQLitePageCheck::Result::Unavailable:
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
