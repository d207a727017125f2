/*
 * Adds the sources from weakest to strongest, so each lookup shows the newest one beating those
 * before it, then removes them all and expects the default again.
 */
#include "config/settings.h"

#include <QTemporaryFile>
#include <gtest/gtest.h>

using kestrane::config::setting;

TEST(Settings, OrderOfSources)
{
    kestrane::config::clearOverrides();
    EXPECT_EQ(setting(QStringLiteral("supportAddress"), QStringLiteral("a@b")), QStringLiteral("a@b"));

    QTemporaryFile ini;
    ASSERT_TRUE(ini.open());
    ini.write("[config]\nsupportAddress=file@b\n");
    // Closing writes the buffered text out for QSettings to read; the file itself stays until ini
    // is destroyed.
    ini.close();
    qputenv("KESTRANE_CONFIG_FILE", ini.fileName().toUtf8());
    EXPECT_EQ(setting(QStringLiteral("supportAddress"), QStringLiteral("a@b")), QStringLiteral("file@b"));

    // camelCase keys become upper snake case in the environment.
    qputenv("KESTRANE_SUPPORT_ADDRESS", "env@b");
    EXPECT_EQ(setting(QStringLiteral("supportAddress"), QStringLiteral("a@b")), QStringLiteral("env@b"));

    kestrane::config::setOverride(QStringLiteral("supportAddress"), QStringLiteral("test@b"));
    EXPECT_EQ(setting(QStringLiteral("supportAddress"), QStringLiteral("a@b")), QStringLiteral("test@b"));

    // Overrides and environment outlive the test, so they are removed for whatever runs next in
    // this process.
    kestrane::config::clearOverrides();
    qunsetenv("KESTRANE_SUPPORT_ADDRESS");
    qunsetenv("KESTRANE_CONFIG_FILE");
    EXPECT_EQ(setting(QStringLiteral("supportAddress"), QStringLiteral("a@b")), QStringLiteral("a@b"));
}
