/*
 * Builds the addresses of the product pictures and the product page from the settings, with
 * built-in fallbacks, and lets through only http and https. Nothing is cached: each call asks the
 * settings again.
 */
#include "features/authentication/login/product_info.h"

#include "config/settings.h"
#include "features/help/url_launcher.h"

namespace kestrane::authentication
{
namespace
{

// Only web addresses are taken from the settings; anything else leaves the picture empty.
QUrl webUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return QUrl();
    return url;
}

QString defaultImage(int n)
{
    const QString cloud = qEnvironmentVariable("KESTRANE_CLOUD_URL");
    if (!cloud.isEmpty())
        return cloud + QStringLiteral("/product_info/") + QString::number(n)
            + QStringLiteral(".jpg");
    return QStringLiteral("https://brennholt.io/kestrane/images/product-") + QString::number(n)
        + QStringLiteral(".jpg");
}

} // namespace

QList<QUrl> productImageUrls()
{
    QList<QUrl> urls;
    // A refused address stays in the list as an empty QUrl, so picture n is found at index n - 1
    // whatever the settings hold.
    for (int n = 1; n <= kProductImageCount; ++n) {
        urls.append(webUrl(config::setting(
            QStringLiteral("productInfo.image") + QString::number(n), defaultImage(n))));
    }
    return urls;
}

QUrl productPageUrl()
{
    return webUrl(config::setting(
        QStringLiteral("productInfo.pageUrl"), QStringLiteral("https://brennholt.io/kestrane")));
}

QVariantList ProductInfo::images() const
{
    QVariantList list;
    for (const QUrl &url : productImageUrls())
        list.append(url);
    return list;
}

void ProductInfo::openPage() const
{
    help::launchUrl(productPageUrl());
}

} // namespace kestrane::authentication
