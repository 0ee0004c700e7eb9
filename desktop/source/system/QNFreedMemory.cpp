/*
 * Funnels release requests from any thread into one single-shot timer on the application's thread,
 * whose timeout trims the C library's heap. Without an application object a delayed request is
 * dropped, while ReleaseNow still works.
 */
#include "system/QNFreedMemory.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

std::atomic<int> g_releases{0};

// The one timer, made on the user-interface thread with the application as its parent.
QTimer* Timer()
{
    // Becomes null when the application deletes its child timer, so a later application object
    // gets a new one.
    static QPointer<QTimer> timer;
    if (!timer && QCoreApplication::instance()) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(QNFreedMemory::QuietMs);
        QObject::connect(timer, &QTimer::timeout, [] { QNFreedMemory::ReleaseNow(); });
    }
    return timer;
}

} // namespace

void QNFreedMemory::ReleaseSoon()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    if (QThread::currentThread() != application->thread()) {
        // A QTimer may only be started from its own thread.
        QMetaObject::invokeMethod(application, [] { ReleaseSoon(); }, Qt::QueuedConnection);
        return;
    }
    // Restarts a running wait: calls at 0 and 300 ms give one release at about 800 ms.
    if (QTimer* timer = Timer())
        timer->start();
}

void QNFreedMemory::ReleaseSoonAfter(std::size_t pictures)
{
    if (pictures >= LargeWork)
        ReleaseSoon();
}

bool QNFreedMemory::ReleaseNow()
{
    ++g_releases;
#if defined(__GLIBC__)
    return malloc_trim(0) != 0;
#else
    return false;
#endif
}

int QNFreedMemory::Releases() { return g_releases; }
