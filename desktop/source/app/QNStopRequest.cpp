#include "app/QNStopRequest.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <utility>
#include <vector>

namespace {

std::atomic<bool> g_stopRequested{false};
// A cancel is posted and has not begun yet (user-interface thread only).
bool g_cancelPosted = false;
// Run before the first cancel of a request (user-interface thread only).
std::function<void()> g_beforeEnd;
bool g_beforeEndDone = false;

extern "C" void OnStopSignal(int) { g_stopRequested = true; }

void CancelModalWindows()
{
    // Every open modal window is cancelled once; a dialog that opened a box of its own gets
    // its turn when the box's loop has returned (the next poll).
    std::vector<QPointer<QWidget>> modal;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal())
            modal.emplace_back(w);
    for (const QPointer<QWidget>& w : modal) {
        if (!w)
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(w.data()))
            dialog->done(QDialog::Rejected);
        else
            w->close();
    }
    // Ends the main loop when it runs; before it runs this does nothing and the start-up code
    // sees Requested().
    QCoreApplication::quit();
}

} // namespace

void QNStopRequest::InstallSignalHandlers()
{
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
}

void QNStopRequest::SetBeforeEnd(std::function<void()> beforeEnd)
{
    g_beforeEnd = std::move(beforeEnd);
    g_beforeEndDone = false;
}

void QNStopRequest::Request() { g_stopRequested = true; }

bool QNStopRequest::Requested() { return g_stopRequested; }

void QNStopRequest::Reset()
{
    g_stopRequested = false;
    g_cancelPosted = false;
    g_beforeEndDone = false;
}

bool QNStopRequest::Poll()
{
    if (!g_stopRequested)
        return false;
    // The cancel runs as an event of its own, never inside the caller (the stop timer's slot):
    // a window that asks a question when it is cancelled ("could not be stored - try
    // again?") opens it inside the cancel, and a timer whose slot has not returned never
    // fires again, so the question would wait for an answer nobody gives. Posted, the next
    // poll reaches it.
    if (!g_cancelPosted) {
        if (QCoreApplication* application = QCoreApplication::instance()) {
            g_cancelPosted = true;
            QMetaObject::invokeMethod(
                application,
                [] {
                    g_cancelPosted = false;
                    if (!g_stopRequested)
                        return;
                    // Once, while every window still holds what was typed in it.
                    if (!g_beforeEndDone && g_beforeEnd) {
                        g_beforeEndDone = true;
                        g_beforeEnd();
                    }
                    CancelModalWindows();
                },
                Qt::QueuedConnection);
        }
    }
    return true;
}
