/*
 * Opens a URL through a replaceable handler shared by the whole program, or through the desktop
 * when none is set.
 */
#include "controls/QNUrlOpener.h"

#include <QDesktopServices>

namespace {

QNUrlOpener::Handler& CurrentHandler()
{
    static QNUrlOpener::Handler handler;
    return handler;
}

} // namespace

bool QNUrlOpener::Open(const QUrl& url)
{
    if (url.isEmpty() || !url.isValid())
        return false;
    if (CurrentHandler())
        return CurrentHandler()(url);
    return QDesktopServices::openUrl(url);
}

QNUrlOpener::Handler QNUrlOpener::SetHandler(Handler handler)
{
    // The caller gets the old handler and can restore it later.
    Handler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}
