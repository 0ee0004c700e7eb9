#ifndef QN_APP_QNSTARTUPCHECK_H
#define QN_APP_QNSTARTUPCHECK_H

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// The full checks that a start runs behind the main window, one after the other on a thread
// of their own (SQLitePageCheck, a connection each, no lock of this program): first the
// catalogue file when the start could not trust it, then the newest backup generation. That
// generation is first read beside the catalogue's check and passes by the digest noted when it
// was written; its pages are checked only when nothing is noted or its bytes differ, and one
// whose bytes differ fails whatever its pages say (the finding names the mismatch). The
// results come to the window thread as signals. Stop (and the destructor) end a running check
// within a moment, wherever it is in the file, and wait for the thread.
class QNStartupCheck : public QObject {
    Q_OBJECT

public:
    QNStartupCheck() = default;
    ~QNStartupCheck() override;

    // Either path may be empty (nothing to check there). afterPass, when given, runs on the
    // check's thread once the catalogue passed, before CataloguePassed is sent (it must not
    // throw): the catalogue is then still exactly as checked. It gets the check's stop flag,
    // which Stop raises: it must end within a moment of it too.
    using AfterPass = std::function<void(const std::atomic<bool>* stop)>;
    void Start(const std::string& catalogue, const std::string& newestBackup, AfterPass afterPass = {});
    // Asks the check to stop (it ends within a moment, also in the middle of a large file)
    // and, with wait, waits for its thread.
    void Stop(bool wait = true);
    bool IsRunning() const { return m_running; }
    // Whether the catalogue passed (true from then on, also before the signal has arrived).
    bool CatalogueHasPassed() const { return m_passed; }

signals:
    void CataloguePassed();
    void CatalogueDamaged(const QString& finding);
    // The check could not read the file (another program's lock, an error of the disk).
    void CatalogueUnchecked(const QString& reason);
    void BackupPassed();
    void BackupFailed(const QString& finding);

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_passed{false};
    std::atomic<bool> m_backupProved{false};
    // Its bytes are not those noted when it was written.
    std::atomic<bool> m_backupDiffers{false};
};

#endif
