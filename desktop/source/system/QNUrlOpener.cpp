/*
 * Sends each accepted address to the installed handler or, without one, to the desktop's opener;
 * the product-update address, built from the configuration, takes the same road through Open.
 */
#include "system/QNUrlOpener.h"

#include "model/exceptions/DebugSink.h"
#include "xml/XercesConfigurationFile.h"

#include <QDesktopServices>
#include <QUrlQuery>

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
    Handler previous = std::move(CurrentHandler());
    // The moved-from std::function is in an unspecified state until this assignment.
    CurrentHandler() = std::move(handler);
    return previous;
}

QUrl QNUrlOpener::ProductUpdateUrl()
{
    QString base =
        QString::fromStdString(XercesConfigurationFile::Instance().GetString("ProductUpdateURL")).trimmed();
    if (base.isEmpty())
        return {};
    // Resolving replaces whatever follows the last slash: a base path /app would give /update.php,
    // while /app/ gives /app/update.php.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QUrl url = QUrl(base, QUrl::StrictMode).resolved(QUrl(QStringLiteral("update.php")));
    // A base without a scheme is a relative URL, which StrictMode accepts as valid.
    if (!url.isValid() || url.scheme().isEmpty())
        return {};
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("edition"), QStringLiteral("sprig"));
    query.addQueryItem(QStringLiteral("version"), QString::number(20));
    url.setQuery(query);
    return url;
}

bool QNUrlOpener::OpenProductUpdates()
{
    const QUrl url = ProductUpdateUrl();
    if (url.isEmpty()) {
        QN::DebugOutput("No product-update address is configured (ProductUpdateURL)");
        return false;
    }
    return Open(url);
}
