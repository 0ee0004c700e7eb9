#ifndef QN_UI_QNFOLDERWATCHER_H
#define QN_UI_QNFOLDERWATCHER_H

#include <memory>
#include <string>
#include <thread>

class QObject;
class QNStopEvent;

// The worker thread that watches one folder for written files (inotify, no subfolders): after
// a change it lets the writer finish (QNImageTray::WatcherSettleMs), then posts a
// QNImageTray::FolderChangedEvent with its generation to the target and watches on. It tests
// the stop event every QNImageTray::WatcherPollMs, and during the settling wait. A folder
// that cannot be watched ends the thread at once. The thread holds no picture: the tray keeps
// the watched picture on the user-interface thread and drops the events of a stopped watcher.
class QNFolderWatcher {
public:
    static std::unique_ptr<QNFolderWatcher> Start(const std::string& folder, QObject* target,
                                                  unsigned generation, QNStopEvent& stop);

    QNFolderWatcher(const QNFolderWatcher&) = delete;
    QNFolderWatcher& operator=(const QNFolderWatcher&) = delete;
    ~QNFolderWatcher();

    void Join();

private:
    QNFolderWatcher(std::string folder, QObject* target, unsigned generation, QNStopEvent& stop);
    void Run();

    std::string m_folder;
    QObject* m_target;
    unsigned m_generation;
    QNStopEvent& m_stop;
    std::thread m_thread;
};

#endif
