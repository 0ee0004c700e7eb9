/*
 * Runs a piece of work on a second thread while the calling thread handles events and waits for it
 * in slices of up to 50 ms. The worker reports through done under the mutex, and its exception
 * travels back in failure. The order at the end is fixed: join, close the splash, rethrow.
 */
#include "app/QNSplashedWork.h"

#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "text/LabelFormatter.h"
#include "app/QNSessionEnd.h"
#include "app/QNSplashWnd.h"

#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

QString QNSplashedWork::LabelOrKey(const char* key)
{
    try {
        return LabelText(XercesLabelFile::Instance().GetLabel(key));
    } catch (const QNException&) {
        // A failure other than QNException passes through to the caller.
        return QString::fromLatin1(key);
    }
}

void QNSplashedWork::Run(const QString& text, const std::function<void()>& work)
{
    // Without a display no splash is shown and no event processed.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || QNSessionEnd::DisplayGone()) {
        work();
        return;
    }
    const bool shown = QNSplashWnd::ShowProgress(QStringLiteral(":/qncatalogue/splash.png"), text);
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            // Carried to the window thread, which handles it as its own.
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_one();
    });
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Events are handled before the mutex is taken, so the worker never waits on a slow event
        // handler to report its end.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::unique_lock<std::mutex> lock(mutex);
        if (finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; }))
            break;
        lock.unlock();
        const qint64 seconds = clock.elapsed() / 1000;
        // Whole seconds, from the first one on: after 3400 ms the line ends in " (3 s)".
        if (shown && seconds > 0)
            QNSplashWnd::SetProgressText(text + QStringLiteral(" (%1 s)").arg(seconds));
    }
    // The worker uses these locals by reference, and failure is read without the lock, so it must
    // have ended first.
    worker.join();
    if (shown)
        QNSplashWnd::CloseProgress();
    if (failure)
        std::rethrow_exception(failure);
}
