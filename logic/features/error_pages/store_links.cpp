/*
 * Gives the store addresses, each looked up in the settings under its own key with a built-in
 * address as the default, and hands a tapped link to the help feature's URL launcher.
 */
#include "features/error_pages/store_links.h"

#include "config/settings.h"
#include "features/help/url_launcher.h"

#include <QFile>

namespace kestrane::error_pages
{
namespace
{

QUrl settingUrl(const char *key, const char *defaultValue)
{
    // Strict parsing turns a malformed address into an invalid QUrl and does not try to correct
    // it.
    return QUrl(config::setting(QString::fromLatin1(key), QString::fromLatin1(defaultValue)),
        QUrl::StrictMode);
}

} // namespace

QUrl macAppStoreUrl()
{
    return settingUrl("store.macAppStoreUrl", "https://apps.apple.com/app/kestrane?platform=mac");
}

QUrl appStoreUrl()
{
    return settingUrl("store.appStoreUrl", "https://apps.apple.com/app/kestrane");
}

QUrl playStoreUrl()
{
    return settingUrl(
        "store.playStoreUrl", "https://play.google.com/store/apps/details?id=com.kestrane.app");
}

void StoreLinks::open(const QUrl &url) const
{
    help::launchUrl(url);
}

} // namespace kestrane::error_pages
