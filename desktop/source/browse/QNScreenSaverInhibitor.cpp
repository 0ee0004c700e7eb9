/*
 * Asks the desktop's screen saver service to stay off in the constructor and takes that back in
 * the destructor. Both go through the installed Backend when its function is set, else through the
 * session bus. The cookie returned by the first call links the two, and m_active records whether
 * there is anything to undo.
 */
#include "browse/QNScreenSaverInhibitor.h"

#include "model/exceptions/DebugSink.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {

const char* const Service = "org.freedesktop.ScreenSaver";
const char* const Interface = "org.freedesktop.ScreenSaver";
// Desktops register the object under one of these paths.
const char* const Paths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};
// A service that does not answer must not hold up the show.
const int TimeoutMs = 1000;

QNScreenSaverInhibitor::Backend& CurrentBackend()
{
    // A local static is built on first use, so it is ready even for a caller that runs during
    // static initialisation.
    static QNScreenSaverInhibitor::Backend backend;
    return backend;
}

// The path that last accepted Inhibit; UnInhibit must go to the same object.
const char* g_inhibitedPath = Paths[0];

bool BusInhibit(const QString& application, const QString& reason, unsigned int& cookie)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Asking the bus first avoids blocking calls to a service that is not there.
    if (!bus.interface()->isServiceRegistered(QString::fromLatin1(Service)).value())
        return false;
    // An error reply, an empty one or a timeout moves on to the next path, so two silent paths can
    // block for about two seconds.
    for (const char* path : Paths) {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(path),
                                                           QString::fromLatin1(Interface), QStringLiteral("Inhibit"));
        call << application << reason;
        const QDBusMessage reply = bus.call(call, QDBus::Block, TimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            cookie = reply.arguments().front().toUInt();
            g_inhibitedPath = path;
            return true;
        }
    }
    return false;
}

void BusUninhibit(unsigned int cookie)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(Service), QString::fromLatin1(g_inhibitedPath),
                                                       QString::fromLatin1(Interface), QStringLiteral("UnInhibit"));
    call << cookie;
    bus.call(call, QDBus::Block, TimeoutMs);
}

} // namespace

QNScreenSaverInhibitor::QNScreenSaverInhibitor(const QString& reason)
{
    const QString application = QCoreApplication::applicationName();
    const Backend& backend = CurrentBackend();
    m_active = backend.inhibit ? backend.inhibit(application, reason, m_cookie)
                               : BusInhibit(application, reason, m_cookie);
    if (!m_active)
        QN::DebugOutput("No screen saver service holds the screen saver off during the slideshow");
}

QNScreenSaverInhibitor::~QNScreenSaverInhibitor()
{
    // Without a successful inhibit there is no valid cookie to give back.
    if (!m_active)
        return;
    // The backend is looked up again here, so it must not be swapped while an inhibitor is alive:
    // the cookie would go to a backend that did not issue it.
    const Backend& backend = CurrentBackend();
    if (backend.uninhibit)
        backend.uninhibit(m_cookie);
    else
        BusUninhibit(m_cookie);
}

QNScreenSaverInhibitor::Backend QNScreenSaverInhibitor::SetBackend(Backend backend)
{
    Backend previous = std::move(CurrentBackend());
    CurrentBackend() = std::move(backend);
    return previous;
}
