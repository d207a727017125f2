/*
 * Checks that configuration overrides reach the options and the values derived from them, and that
 * an endpoint's address switches from the public https host to plain http when an emulator is
 * named. Overrides and environment variables belong to the whole process, so the tests that set
 * them also take them away again.
 */
#include "config/settings.h"
#include "firebase/core/app_options.h"

#include <gtest/gtest.h>

using namespace kestrane;
using namespace kestrane::firebase;

TEST(FirebaseOptions, SettingsOverrideTheDefaultsAndDerivedValuesFollow)
{
    // Overrides left by an earlier test would otherwise show in the options read here.
    config::clearOverrides();
    config::setOverride(u"firebase.projectId"_qs, u"acme"_qs);
    config::setOverride(u"firebase.iosBundleId"_qs, u"com.acme.k"_qs);
    const FirebaseOptions o = FirebaseOptions::currentPlatform();
    EXPECT_EQ(o.projectId, u"acme"_qs);
    // The bucket and the macOS id were not overridden: they follow from "acme" and "com.acme.k",
    // so changing one source value moves its dependents too.
    EXPECT_EQ(o.storageBucket, u"acme.appspot.com"_qs);
    EXPECT_EQ(o.macosBundleId, u"com.acme.k.mac"_qs);
    config::clearOverrides();
}

TEST(ServiceEndpoint, EmulatorAddressGoesOverPlainHttpWithItsPrefix)
{
    struct Case {
        QString emulator;
        QString expected;
    } cases[] = {
        { QString(), u"https://identitytoolkit.googleapis.com/v1/accounts:lookup"_qs },
        { u"127.0.0.1:9099"_qs,
            u"http://127.0.0.1:9099/identitytoolkit.googleapis.com/v1/accounts:lookup"_qs },
        { u"localhost"_qs,
            u"http://localhost/identitytoolkit.googleapis.com/v1/accounts:lookup"_qs },
    };
    for (const Case &c : cases) {
        ServiceEndpoint e { c.emulator, u"identitytoolkit.googleapis.com"_qs };
        EXPECT_EQ(
            e.url(u"/v1/accounts:lookup"_qs, u"/identitytoolkit.googleapis.com"_qs).toString(),
            c.expected)
            << c.emulator.toStdString();
    }
}

TEST(ServiceEndpoint, ReadsTheVariableAtTheTimeOfTheCall)
{
    // The blanks around the value are deliberate: the host has to come back trimmed.
    qputenv("KESTRANE_TEST_EMULATOR_HOST", " 127.0.0.1:1234 ");
    EXPECT_EQ(ServiceEndpoint::fromEnvironment("KESTRANE_TEST_EMULATOR_HOST", u"h"_qs).emulatorHost,
        u"127.0.0.1:1234"_qs);
    qunsetenv("KESTRANE_TEST_EMULATOR_HOST");
    EXPECT_FALSE(
        ServiceEndpoint::fromEnvironment("KESTRANE_TEST_EMULATOR_HOST", u"h"_qs).usesEmulator());
}
