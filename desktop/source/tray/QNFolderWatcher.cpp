/*
 * Runs a thread that turns inotify notifications for one folder into FolderChangedEvents for a
 * target object. Start creates the watcher and its thread; Run polls, waits for the writer to
 * settle, empties the queue and posts one event per burst. The owner must set the stop event
 * before Join or the destructor, since these only wait for Run to end.
 */
#include "tray/QNFolderWatcher.h"

#include "model/exceptions/DebugSink.h"
#include "tray/QNImageTray.h"
#include "tray/QNStopEvent.h"

#include <QCoreApplication>

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Reads every pending notification; false when the descriptor failed.
bool Drain(int fd)
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        // With a non-blocking descriptor, EAGAIN means the queue is empty, which is the normal
        // end; 0 or another error is a failure.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

} // namespace

QNFolderWatcher::QNFolderWatcher(std::string folder, QObject* target, unsigned generation, QNStopEvent& stop)
    : m_folder(std::move(folder)), m_target(target), m_generation(generation), m_stop(stop)
{
}

QNFolderWatcher::~QNFolderWatcher() { Join(); }

void QNFolderWatcher::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

std::unique_ptr<QNFolderWatcher> QNFolderWatcher::Start(const std::string& folder, QObject* target,
                                                        unsigned generation, QNStopEvent& stop)
{
    std::unique_ptr<QNFolderWatcher> watcher(new QNFolderWatcher(folder, target, generation, stop));
    QNFolderWatcher* self = watcher.get();
    // The thread starts only after the constructor has finished, so Run finds its members set.
    watcher->m_thread = std::thread([self] { self->Run(); });
    return watcher;
}

void QNFolderWatcher::Run()
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        QN::DebugOutput("Folder watcher: no notification for " + m_folder);
        return;
    }
    // Last-write changes: a file written in place, or written elsewhere and moved in.
    if (::inotify_add_watch(fd, m_folder.c_str(), IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_CREATE) < 0) {
        QN::DebugOutput("Folder watcher: " + m_folder + " cannot be watched");
        ::close(fd);
        return;
    }
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, QNImageTray::WatcherPollMs);
        if (r < 0 && errno != EINTR)
            break;
        // A timeout or EINTR skips this block and goes straight to the stop test.
        if (r > 0) {
            if (!Drain(fd))
                break;
            if (m_stop.WaitFor(std::chrono::milliseconds(QNImageTray::WatcherSettleMs)))
                break;
            // What the writer did while it finished belongs to the same change.
            if (!Drain(fd))
                break;
            // postEvent may be called from any thread and hands the event to Qt, which deletes it.
            QCoreApplication::postEvent(m_target, new QNImageTray::FolderChangedEvent(m_generation));
        }
        if (m_stop.Test())
            break;
    }
    ::close(fd);
}
