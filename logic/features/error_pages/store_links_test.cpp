#include "features/error_pages/store_links.h"

#include "config/settings.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kestrane;

namespace
{

TEST(StoreLinks, StoreAddressesAreSettings)
{
    for (const QUrl &url : { error_pages::macAppStoreUrl(), error_pages::appStoreUrl(),
             error_pages::playStoreUrl() }) {
        EXPECT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    }
    config::setOverride(QStringLiteral("store.playStoreUrl"),
        QStringLiteral("https://play.example.com/store/apps/details?id=x"));
    EXPECT_EQ(error_pages::playStoreUrl().host(), QStringLiteral("play.example.com"));
    config::clearOverrides();
}

// The accounts feature has brought the login page's product panel: the notices show it, not the
// stand-in.
TEST(StoreLinks, TheProductPanelIsTheLoginPagesPanel)
{
    const QUrl panel = error_pages::productPanelComponent();
    EXPECT_EQ(panel,
        QUrl(QStringLiteral("qrc:/qt/qml/Kestrane/features/authentication/mfa_settings/"
                            "LoginWithProductInfo.qml")));
    EXPECT_TRUE(QFile::exists(QLatin1Char(':') + panel.path())) << "the panel is in the module";
}

} // namespace
