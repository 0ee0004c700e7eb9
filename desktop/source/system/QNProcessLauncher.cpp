/*
 * Starts a program detached, or hands the request to the installed handler, whose answer is
 * returned as it is. An empty program name is refused before either.
 */
#include "system/QNProcessLauncher.h"

#include <QProcess>

namespace {

QNProcessLauncher::Handler& CurrentHandler()
{
    static QNProcessLauncher::Handler handler;
    return handler;
}

} // namespace

bool QNProcessLauncher::StartDetached(const QString& program, const QStringList& arguments,
                                      QString* reason)
{
    if (program.isEmpty())
        return false;
    if (CurrentHandler())
        return CurrentHandler()(program, arguments);
    // May be destroyed on return, since a detached program does not depend on it.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (process.startDetached())
        return true;
    if (reason)
        *reason = process.errorString();
    return false;
}

QNProcessLauncher::Handler QNProcessLauncher::SetHandler(Handler handler)
{
    // Taken out before the slot is overwritten, so nested scoped handlers can each restore their
    // predecessor.
    Handler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}
