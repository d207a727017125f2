/*
 * Checks that the three store addresses are valid https URLs and that an overridden setting
 * changes the address returned.
 */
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
    // The function reads the setting on each call, so the override takes effect at once.
    EXPECT_EQ(error_pages::playStoreUrl().host(), QStringLiteral("play.example.com"));
    config::clearOverrides();
}

} // namespace
