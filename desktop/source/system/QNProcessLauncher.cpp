#include "system/QNProcessLauncher.h"

#include <QProcess>

namespace {

QNProcessLauncher::Handler& CurrentHandler()
{
    static QNProcessLauncher::Handler handler;
    return handler;
}

} // namespace

bool QNProcessLauncher::StartDetached(const QString& program, const QStringList& arguments)
{
    if (program.isEmpty())
        return false;
    if (CurrentHandler())
        return CurrentHandler()(program, arguments);
    return QProcess::startDetached(program, arguments);
}

QNProcessLauncher::Handler QNProcessLauncher::SetHandler(Handler handler)
{
    Handler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}
