#ifndef QN_UI_QNURLOPENER_H
#define QN_UI_QNURLOPENER_H

#include "system/QNScopedHandler.h"

#include <QUrl>

#include <functional>

// The one road to the desktop's browser and file openers (help page, product-update page,
// pictures in their default program). Tests install a handler that records the address:
//     QNUrlOpener::ScopedHandler seen([&](const QUrl& url) { urls.push_back(url); return true; });
// Without a handler, QDesktopServices::openUrl opens it.
class QNUrlOpener {
public:
    using Handler = std::function<bool(const QUrl&)>;

    // True when the desktop (or the handler) took the address. An empty or invalid address is
    // refused (false) without asking anyone.
    static bool Open(const QUrl& url);

    // The product-update page: the configuration's "ProductUpdateURL" + "/update.php" with the
    // query "edition=sprig&version=20" (empty when the address is empty or invalid).
    static QUrl ProductUpdateUrl();
    // Opens it; false when no address is configured (a debug line says so) or it was not taken.
    static bool OpenProductUpdates();

    // Installs a handler (an empty one restores the desktop); returns the previous one.
    static Handler SetHandler(Handler handler);

    using ScopedHandler = QNScopedHandler<QNUrlOpener>;
};

#endif
