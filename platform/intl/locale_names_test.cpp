/*
 * Checks two ways of choosing a locale: names resolved as strings against known catalogs, and
 * LocaleId values resolved against supported ones. Each test walks a table of inputs and expected
 * results, with a trace naming the row, so that a failure inside the loop can be placed. The
 * tables hold edge cases such as names too short to split, deprecated codes and lists without a
 * match.
 */
#include "intl/locale_id.h"
#include "intl/locale_names.h"

#include <QLocale>
#include <QSet>

#include <gtest/gtest.h>

using namespace kestrane::intl;

TEST(LocaleNames, CanonicalAndShortForms)
{
    struct Case {
        const char *name;
        const char *canonical;
        const char *shortForm;
    };
    // sr-latn keeps latn in lower case because only a rest of at most three characters is
    // upper-cased. EN_us keeps EN because the canonical form leaves the first two characters
    // alone. deXCH has no separator and stays whole, yet its short form is still de.
    const Case cases[] = {
        { "C", "en_ISO", "C" },
        { "de_CH", "de_CH", "de" },
        { "de-ch", "de_CH", "de" },
        { "de-CH", "de_CH", "de" },
        { "zh_Hant", "zh_Hant", "zh" },
        { "sr-latn", "sr_latn", "sr" },
        { "en_US_POSIX", "en_US_POSIX", "en" },
        { "en", "en", "en" },
        { "EN_us", "EN_US", "en" },
        { "pt_BR", "pt_BR", "pt" },
        { "deXCH", "deXCH", "de" },
        { "", "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canonicalizedLocale(QString::fromUtf8(c.name)), QString::fromUtf8(c.canonical));
        EXPECT_EQ(shortLocale(QString::fromUtf8(c.name)), QString::fromUtf8(c.shortForm));
    }
}

TEST(LocaleNames, ResolutionAgainstTheNineCatalogs)
{
    const QSet<QString> known = {
        QStringLiteral("da"),
        QStringLiteral("de"),
        QStringLiteral("de_CH"),
        QStringLiteral("en"),
        QStringLiteral("es"),
        QStringLiteral("et"),
        QStringLiteral("fr"),
        QStringLiteral("it"),
        QStringLiteral("lv"),
    };
    const auto isKnown = [&known](const QString &name) { return known.contains(name); };
    struct Case {
        const char *name;
        const char *resolved; // null: no catalog
    };
    // C finds nothing although en is known: its forms are C, en_ISO, C and fallback, and en_ISO is
    // not shortened further. FR_fr fails as FR_fr and FR_FR and is found by its short form fr.
    const Case cases[] = {
        { "de_CH", "de_CH" },
        { "de_AT", "de" },
        { "de-CH", "de_CH" },
        { "de-ch", "de_CH" },
        { "pt_BR", nullptr },
        { "en_US", "en" },
        { "C", nullptr },
        { "lv", "lv" },
        { "FR_fr", "fr" },
        { "x", nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto resolved = verifiedLocale(QString::fromUtf8(c.name), isKnown);
        // The message streamed after EXPECT_FALSE is evaluated only on failure, when resolved
        // holds a value, so the dereference there does not meet an empty optional.
        if (c.resolved)
            EXPECT_EQ(resolved, QString::fromUtf8(c.resolved));
        else
            EXPECT_FALSE(resolved.has_value()) << resolved->toStdString();
    }
    // "fallback" is the last resort before failure.
    EXPECT_EQ(verifiedLocale(QStringLiteral("pt_BR"),
                  [](const QString &n) { return n == QLatin1String("fallback"); }),
        QStringLiteral("fallback"));
}

TEST(LocaleId, ReadsNamesAndReplacesDeprecatedCodes)
{
    struct Case {
        const char *input;
        const char *language;
        const char *script;
        const char *country;
        const char *text;
    };
    // In de-DD and my_BU only the country is replaced, which shows that the two tables work
    // independently. en-US-posix loses its last subtag, so its text is shorter than the input.
    const Case cases[] = {
        { "en", "en", "", "", "en" },
        { "de_CH", "de", "", "CH", "de_CH" },
        { "de-ch", "de", "", "CH", "de_CH" },
        { "zh-Hant-TW", "zh", "Hant", "TW", "zh_Hant_TW" },
        { "es-419", "es", "", "419", "es_419" },
        { "iw", "he", "", "", "he" },
        { "in-ID", "id", "", "ID", "id_ID" },
        { "ji", "yi", "", "", "yi" },
        { "jw", "jv", "", "", "jv" },
        { "mo", "ro", "", "", "ro" },
        { "aam", "aas", "", "", "aas" },
        { "yuu", "yug", "", "", "yug" },
        { "de-DD", "de", "", "DE", "de_DE" },
        { "my_BU", "my", "", "MM", "my_MM" },
        { "fr-FX", "fr", "", "FR", "fr_FR" },
        { "pt-TP", "pt", "", "TL", "pt_TL" },
        { "ar_YD", "ar", "", "YE", "ar_YE" },
        { "fr-ZR", "fr", "", "CD", "fr_CD" },
        { "en-US-posix", "en", "", "US", "en_US" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        const LocaleId id = LocaleId::fromName(QString::fromUtf8(c.input));
        EXPECT_EQ(id.languageCode(), QString::fromUtf8(c.language));
        EXPECT_EQ(id.scriptCode(), QString::fromUtf8(c.script));
        EXPECT_EQ(id.countryCode(), QString::fromUtf8(c.country));
        EXPECT_EQ(id.toString(), QString::fromUtf8(c.text));
    }
    // Equality covers the script too, so this fails if a script that QLocale filled in reaches the
    // result.
    EXPECT_EQ(LocaleId::fromQLocale(QLocale(QLocale::German, QLocale::Switzerland)),
        LocaleId(QStringLiteral("de"), {}, QStringLiteral("CH")));
}

TEST(LocaleId, StandardResolutionPicksAnOfferedLocale)
{
    // en stands first and is therefore the result when nothing matches, as for lv or an empty
    // list.
    const QList<LocaleId> offered = {
        LocaleId::fromName(u"en"),
        LocaleId::fromName(u"de"),
        LocaleId::fromName(u"de_CH"),
        LocaleId::fromName(u"fr"),
        LocaleId::fromName(u"it"),
    };
    struct Case {
        QList<const char *> preferred;
        const char *resolved;
    };
    // it-CH before de-CH gives it, although de_CH would match exactly: the first entry settles for
    // its language because the next has another one. de-AT before de-CH gives de_CH, since there
    // the language match waits for the next entry.
    const Case cases[] = {
        { { "de-CH" }, "de_CH" },
        { { "de-AT" }, "de" },
        { { "de" }, "de" },
        { { "en-US" }, "en" },
        { { "pt-BR" }, "en" },
        { { "da-DK" }, "en" },
        { { "lv" }, "en" },
        { { "pt-BR", "fr-FR" }, "fr" },
        { { "de-AT", "de-CH" }, "de_CH" },
        { { "it-CH", "de-CH" }, "it" },
        { { "fr-CA", "fr-CH", "it" }, "fr" },
        { {}, "en" },
    };
    for (const Case &c : cases) {
        QList<LocaleId> preferred;
        QString trace;
        for (const char *p : c.preferred) {
            preferred.append(LocaleId::fromName(QString::fromUtf8(p)));
            trace += QString::fromUtf8(p) + QLatin1Char(' ');
        }
        SCOPED_TRACE(trace.toStdString());
        EXPECT_EQ(resolveLocale(preferred, offered).toString(), QString::fromUtf8(c.resolved));
    }
}
