#include "app/QNSessionEnd.h"

#include "app/QNApplication.h"
#include "app/QNStopRequest.h"
#include "controls/QNPrompt.h"

#include <QGuiApplication>
#include <QSessionManager>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<QNApplication*> g_app{nullptr};
std::atomic<bool> g_displayGone{false};
bool g_handlerRegistered = false;

extern "C" void EndAtExit() { QNSessionEnd::EndWithoutDisplay(); }

QMessageBox::StandardButton AnswerOnStderr(const QNPrompt::Request& request)
{
    std::fprintf(stderr, "qncatalogue: %s\n", request.text.toLocal8Bit().constData());
    for (QMessageBox::StandardButton button : {QMessageBox::Ok, QMessageBox::No, QMessageBox::Cancel})
        if (request.buttons.testFlag(button))
            return button;
    return QMessageBox::NoButton;
}

} // namespace

void QNSessionEnd::Install(QNApplication* app)
{
    g_app = app;
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(gui, &QGuiApplication::commitDataRequest, gui,
                         [](QSessionManager&) { QNStopRequest::Request(); }, Qt::UniqueConnection);
    if (!g_handlerRegistered) {
        g_handlerRegistered = true;
        std::atexit(&EndAtExit);
    }
}

void QNSessionEnd::Uninstall() { g_app = nullptr; }

bool QNSessionEnd::DisplayGone() { return g_displayGone; }

void QNSessionEnd::EndWithoutDisplay()
{
    QNApplication* app = g_app.exchange(nullptr);
    if (!app)
        return;
    g_displayGone = true;
    std::fprintf(stderr, "qncatalogue: the display went away; ending without windows\n");
    const QNPrompt::Handler previous = QNPrompt::SetHandler(&AnswerOnStderr);
    try {
        app->ExitInstance();
    } catch (...) {
        std::fprintf(stderr, "qncatalogue: the exit failed\n");
    }
    QNPrompt::SetHandler(previous);
    g_displayGone = false;
}
