#ifndef QN_UI_QNPROCESSLAUNCHER_H
#define QN_UI_QNPROCESSLAUNCHER_H

#include "system/QNScopedHandler.h"

#include <QString>
#include <QStringList>

#include <functional>

// The one road to starting another program. The program gets its arguments as a list, each
// one argument whatever blanks or quotes it holds: no shell ever reads them. Tests install a
// handler that records the request:
//     QNProcessLauncher::ScopedHandler seen([&](const QString& program, const QStringList& args) {
//         started.push_back({program, args});
//         return true;
//     });
// Without a handler the program is started detached (it lives on after this one ends).
class QNProcessLauncher {
public:
    using Handler = std::function<bool(const QString& program, const QStringList& arguments)>;

    // True when the program (or the handler) was started. An empty program name is refused.
    // On failure reason, when given, gets why (the system's words; empty from a handler).
    static bool StartDetached(const QString& program, const QStringList& arguments,
                              QString* reason = nullptr);

    // Installs a handler (an empty one starts programs again); returns the previous one.
    static Handler SetHandler(Handler handler);

    using ScopedHandler = QNScopedHandler<QNProcessLauncher>;
};

#endif
