#ifndef QN_BROWSE_QNSCREENSAVERINHIBITOR_H
#define QN_BROWSE_QNSCREENSAVERINHIBITOR_H

#include <QString>

#include <functional>

// Holds the screen saver off for as long as it lives (a slideshow): the freedesktop
// org.freedesktop.ScreenSaver Inhibit call on the session bus, UnInhibit when it goes away.
// Where no bus or no such service answers, it does nothing and the show runs as before.
// Tests replace the bus calls through SetBackend.
class QNScreenSaverInhibitor {
public:
    struct Backend {
        // (application, reason) -> true and a cookie when the screen saver is held off.
        std::function<bool(const QString& application, const QString& reason, unsigned int& cookie)> inhibit;
        std::function<void(unsigned int cookie)> uninhibit;
    };

    explicit QNScreenSaverInhibitor(const QString& reason);
    ~QNScreenSaverInhibitor();
    QNScreenSaverInhibitor(const QNScreenSaverInhibitor&) = delete;
    QNScreenSaverInhibitor& operator=(const QNScreenSaverInhibitor&) = delete;

    bool IsActive() const { return m_active; }

    // Installs a backend (an empty one goes back to the session bus); returns the previous one.
    static Backend SetBackend(Backend backend);

private:
    bool m_active = false;
    unsigned int m_cookie = 0;
};

#endif
