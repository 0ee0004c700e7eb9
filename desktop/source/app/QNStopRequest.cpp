#include "app/QNStopRequest.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <vector>

namespace {

std::atomic<bool> g_stopRequested{false};

extern "C" void OnStopSignal(int) { g_stopRequested = true; }

} // namespace

void QNStopRequest::InstallSignalHandlers()
{
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
}

void QNStopRequest::Request() { g_stopRequested = true; }

bool QNStopRequest::Requested() { return g_stopRequested; }

void QNStopRequest::Reset() { g_stopRequested = false; }

bool QNStopRequest::Poll()
{
    if (!g_stopRequested)
        return false;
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
    return true;
}
