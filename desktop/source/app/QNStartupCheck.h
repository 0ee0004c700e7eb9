#ifndef QN_APP_QNSTARTUPCHECK_H
#define QN_APP_QNSTARTUPCHECK_H

#include <QObject>
#include <QString>

#include <atomic>
#include <string>
#include <thread>

// The full checks that a start runs behind the main window, one after the other on a thread
// of their own (SQLitePageCheck, a connection each, no lock of this program): first the
// catalogue file when the start could not trust it, then the newest backup generation. The
// results come to the window thread as signals. Stop (and the destructor) end a running check
// within a moment and wait for the thread.
class QNStartupCheck : public QObject {
    Q_OBJECT

public:
    QNStartupCheck() = default;
    ~QNStartupCheck() override;

    // Either path may be empty (nothing to check there).
    void Start(const std::string& catalogue, const std::string& newestBackup);
    void Stop();
    bool IsRunning() const { return m_running; }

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
};

#endif
