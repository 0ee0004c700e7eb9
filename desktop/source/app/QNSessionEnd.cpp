#include "app/QNSessionEnd.h"

#include "app/QNApplication.h"
#include "app/QNStopRequest.h"
#include "system/QNPrompt.h"
#include "explorer/QNMetadataExplorer.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QSessionManager>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<QNApplication*> g_app{nullptr};
std::atomic<bool> g_displayGone{false};
bool g_exitHandlerRegistered = false;
bool g_messageHandlerInstalled = false;
QtMessageHandler g_previousMessageHandler = nullptr;
QMetaObject::Connection g_commitConnection;

// What the user typed and has not saved, kept as a Yes to the explorer's question keeps it: an
// end nobody chose in the window (the display gone, a logout, SIGTERM) leaves no one to ask.
void StoreUnsavedEdits()
{
    if (QNMetadataExplorer* explorer = QNMetadataExplorer::Instance())
        explorer->StoreWithoutAsking();
}

extern "C" void EndAtExit() { QNSessionEnd::EndWithoutDisplay(false); }

// What the xcb platform prints right before it calls exit() on a broken connection.
bool SaysDisplayBroke(QtMsgType type, const QString& message)
{
    return type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"));
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_previousMessageHandler)
        g_previousMessageHandler(type, context, message);
    // On the window thread, where the platform reads its connection.
    if (SaysDisplayBroke(type, message) && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread())
        QNSessionEnd::EndWithoutDisplay(true);
}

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
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::disconnect(g_commitConnection);
        // Stored at once: the manager may end the process soon after its request.
        g_commitConnection = QObject::connect(gui, &QGuiApplication::commitDataRequest, gui, [](QSessionManager&) {
            StoreUnsavedEdits();
            QNStopRequest::Request();
        });
    }
    QNStopRequest::SetBeforeEnd(&StoreUnsavedEdits);
    if (!g_messageHandlerInstalled) {
        g_messageHandlerInstalled = true;
        g_previousMessageHandler = qInstallMessageHandler(&OnQtMessage);
    }
    if (!g_exitHandlerRegistered) {
        g_exitHandlerRegistered = true;
        std::atexit(&EndAtExit);
    }
}

void QNSessionEnd::Uninstall()
{
    g_app = nullptr;
    QNStopRequest::SetBeforeEnd({});
    QObject::disconnect(g_commitConnection);
    g_commitConnection = {};
    if (g_messageHandlerInstalled) {
        g_messageHandlerInstalled = false;
        qInstallMessageHandler(g_previousMessageHandler);
        g_previousMessageHandler = nullptr;
    }
}

bool QNSessionEnd::DisplayGone() { return g_displayGone; }

void QNSessionEnd::EndWithoutDisplay(bool windowsUsable)
{
    QNApplication* app = g_app.exchange(nullptr);
    if (!app)
        return;
    g_displayGone = true;
    std::fprintf(stderr, "qncatalogue: the display went away; ending without windows\n");
    const QNPrompt::Handler previous = QNPrompt::SetHandler(&AnswerOnStderr);
    try {
        // The user's edits are kept, not answered No: nobody can be asked.
        if (windowsUsable)
            StoreUnsavedEdits();
        app->ExitInstance();
    } catch (...) {
        std::fprintf(stderr, "qncatalogue: the exit failed\n");
    }
    QNPrompt::SetHandler(previous);
    g_displayGone = false;
}
