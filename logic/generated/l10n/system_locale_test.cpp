// The texts follow the system's language: start-up and the navigation drawer resolve the system's
// preferred locales (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) against the offered locales. The system
// locale is read once per process, so every case runs in a child process started with the
// environment of the case.

#include "features/navigation/drawer_entries.h"
#include "generated/l10n/app_localization_delegate.h"
#include "generated/l10n/l10n.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace kestrane;

namespace
{

// One row of the table: the four variables as the child sees them, then the two texts it must
// print. The tag becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
struct EnvironmentCase {
    const char *tag;
    // Unset where null.
    const char *lang;
    const char *lcAll;
    const char *lcMessages;
    const char *language;
    const char *resolved;
    const char *settingsTitle; // the drawer's settings entry in that locale
};

void PrintTo(const EnvironmentCase &c, std::ostream *os)
{
    *os << c.tag;
}

class SystemLocale : public ::testing::TestWithParam<EnvironmentCase>
{
protected:
    // The order is shared with values[] in SetUp and with the indexes of m_saved and m_wasSet; a
    // variable added or moved here has to change there too, and in the loops' bound of 4.
    static constexpr const char *kVariables[] = { "LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE" };

    void SetUp() override
    {
        for (const char *name : kVariables) {
            // qgetenv gives an empty array both for an unset variable and for one set to nothing,
            // so the flag is kept beside the value to restore the right one of the two.
            m_saved.append(qgetenv(name));
            m_wasSet.append(qEnvironmentVariableIsSet(name));
        }
        const EnvironmentCase &c = GetParam();
        const char *values[] = { c.lang, c.lcAll, c.lcMessages, c.language };
        for (int i = 0; i < 4; ++i) {
            // A null removes the variable instead of leaving it alone; otherwise the language of
            // the machine running the tests would leak into the case.
            if (values[i])
                qputenv(kVariables[i], values[i]);
            else
                qunsetenv(kVariables[i]);
        }
    }

    void TearDown() override
    {
        for (int i = 0; i < 4; ++i) {
            if (m_wasSet.at(i))
                qputenv(kVariables[i], m_saved.at(i));
            else
                qunsetenv(kVariables[i]);
        }
    }

private:
    QList<QByteArray> m_saved;
    QList<bool> m_wasSet;
};

// In the child: what start-up loads, and the drawer's texts when nothing has loaded any yet.
[[noreturn]] void printWhatTheChildResolves()
{
    const QString resolved = l10n::AppLocalizationDelegate::resolveSystemLocale().toString();
    // Drops the current texts, so that the drawer has to find the locale by itself.
    l10n::S::resetCurrentForTesting();
    QString settings;
    for (const navigation::DrawerEntry &entry :
        navigation::drawerEntries({}, QStringLiteral("KESTRANE")))
        if (entry.key == QLatin1String("settings"))
            settings = entry.title;
    std::fprintf(
        stderr, "[resolved %s] [drawer %s]\n", qPrintable(resolved), settings.toUtf8().constData());
    std::fflush(stderr);
    // Ends the child without static destructors or exit handlers, and without TearDown. Buffered
    // output might be lost this way, hence the flush before it.
    std::_Exit(0);
}

TEST_P(SystemLocale, StartUpAndTheDrawerTakeTheOfferedLocaleNearestToTheSystems)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child starts afresh with this environment
    const EnvironmentCase &c = GetParam();
    // The text is a regular expression that may match any part of the child's stderr, so the
    // brackets are escaped. The closing one matters: for AustrianGermanIsGerman the pattern wants
    // "[resolved de]", which "[resolved de_AT]" does not match.
    const std::string expected
        = std::string("\\[resolved ") + c.resolved + "\\] \\[drawer " + c.settingsTitle + "\\]";
    EXPECT_EXIT(printWhatTheChildResolves(), ::testing::ExitedWithCode(0), expected);
}

// The values follow the struct's order: tag, LANG, LC_ALL, LC_MESSAGES, LANGUAGE, locale, title.
// In LanguageNotOfferedFallsToTheNext, LANGUAGE is "es:it": Spanish is passed over and Italian is
// expected, though LANG is Spanish as well.
INSTANTIATE_TEST_SUITE_P(Environments, SystemLocale,
    ::testing::Values(EnvironmentCase { "LangGerman", "de_DE.UTF-8", nullptr, nullptr, nullptr,
                          "de", "Einstellungen" },
        EnvironmentCase { "LangAndLcAllGerman", "de_DE.UTF-8", "de_DE.UTF-8", nullptr, nullptr,
            "de", "Einstellungen" },
        EnvironmentCase {
            "LcAllBeatsLang", "en_US.UTF-8", "fr_FR.UTF-8", nullptr, nullptr, "fr", "Paramètres" },
        EnvironmentCase { "LcMessagesBeatsLang", "en_US.UTF-8", nullptr, "it_IT.UTF-8", nullptr,
            "it", "Impostazioni" },
        EnvironmentCase {
            "LanguageListFirst", "de_DE.UTF-8", nullptr, nullptr, "fr:de", "fr", "Paramètres" },
        EnvironmentCase { "LanguageNotOfferedFallsToTheNext", "es_ES.UTF-8", nullptr, nullptr,
            "es:it", "it", "Impostazioni" },
        EnvironmentCase {
            "SwissGerman", "de_CH.UTF-8", nullptr, nullptr, nullptr, "de_CH", "Einstellungen" },
        EnvironmentCase { "AustrianGermanIsGerman", "de_AT.UTF-8", nullptr, nullptr, nullptr, "de",
            "Einstellungen" },
        EnvironmentCase {
            "SupportedButNotOffered", "da_DK.UTF-8", nullptr, nullptr, nullptr, "en", "Settings" },
        EnvironmentCase {
            "NotSupported", "pt_BR.UTF-8", nullptr, nullptr, nullptr, "en", "Settings" },
        EnvironmentCase { "PosixLocale", "C", nullptr, nullptr, nullptr, "en", "Settings" },
        EnvironmentCase { "NothingSet", nullptr, nullptr, nullptr, nullptr, "en", "Settings" }),
    [](const ::testing::TestParamInfo<EnvironmentCase> &info) { return info.param.tag; });

} // namespace
