/*
 * Builds web addresses from a configurable host and hands them to the system's browser. Both ends
 * insist on HTTPS: httpsUrl only makes such addresses, and launchUrl checks again since it takes
 * addresses from any caller.
 */
#include "features/help/url_launcher.h"

#include "config/settings.h"
#include "logging/logger.h"
#include "utils/loggers.h"

#include <QDesktopServices>
#include <QRegularExpression>

namespace kestrane::help
{

void launchUrl(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https")) {
        // User name and password are stripped so that they don't reach the log.
        utils::logger(utils::kUrlLauncherLogger)
            .warning(QStringLiteral("Refusing to open the address ")
                + url.toDisplayString(QUrl::RemoveUserInfo));
        return;
    }
    if (!QDesktopServices::openUrl(url))
        utils::logger(utils::kUrlLauncherLogger)
            .warning(QStringLiteral("Could not open ") + url.toDisplayString());
}

QUrl httpsUrl(const QString &host, const QString &path)
{
    // Each dot-separated label has 1 to 63 characters and no hyphen at either end; an underscore
    // or a trailing dot fails.
    static const QRegularExpression hostName(QStringLiteral(
        R"(^(?=.{1,253}$)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$)"));
    if (!hostName.match(host).hasMatch())
        return QUrl();
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(path);
    return url;
}

QString webSiteHost()
{
    return config::setting(QStringLiteral("web.host"), QStringLiteral("kestrane.com"));
}

} // namespace kestrane::help
