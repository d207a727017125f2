/*
 * Checks the lookup and the JSON reader with small catalogs held in memory. The MessageLookupTest
 * cases register catalogs through a finder, set the default locale and compare the texts returned
 * by message() and plural(). Because the lookup state belongs to the process, the fixture resets
 * it around each of them. The MessageCatalog cases call the reader directly and need no such
 * state.
 */
#include "intl/message_catalog.h"
#include "intl/message_lookup.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>

using namespace kestrane::intl;

namespace
{

// Knows a single name, so a reference to anything else makes the catalog fail to parse.
std::optional<QString> resolveReference(const QString &name)
{
    if (name == QLatin1String("support"))
        return QStringLiteral("help@example.org");
    return std::nullopt;
}

// Uses EXPECT_TRUE because the ASSERT macros return without a value and cannot be used in a
// function that returns one. After a failure the caller receives null.
std::unique_ptr<MessageCatalog> catalog(const char *json)
{
    QString error;
    auto c = MessageCatalog::fromJson(QByteArray(json), resolveReference, &error);
    EXPECT_TRUE(c) << error.toStdString();
    return c;
}

// Owns the catalogs, while the lookup holds plain pointers to them. TearDown runs before the map
// is destroyed, so the reset there drops those pointers in time.
class MessageLookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears what an earlier test in the same process may have left behind.
        resetForTesting();
        catalogs["en"] = catalog(R"({"localeName": "en", "messages": {
            "greeting": "Hello",
            "removed": {"args": ["a", "b"], "text": "{a} {b} has been removed."},
            "clips": {"args": ["n"], "zero": "", "one": "1 clip", "other": "{n} clips"}}})");
        catalogs["de"] = catalog(R"({"localeName": "de", "messages": {
            "greeting": "Hallo",
            "only_de": "Nur Deutsch",
            "removed": {"args": ["a", "b"], "text": "{b}, {a} wurde entfernt."},
            "contact": "Schreiben Sie an {@support}.",
            "clips": {"args": ["n"], "zero": "", "one": "1 Clip", "other": "{n} Clips"}}})");
        // Has a greeting and nothing else, so that keys present in "de" are missing here.
        catalogs["de_CH"] = catalog(R"({"localeName": "de_CH", "messages": {
            "greeting": "Grüezi"}})");
        // The one form contains {n} because Latvian uses it for 21 and 101 as well as for 1.
        catalogs["lv"] = catalog(R"({"localeName": "lv", "messages": {
            "clips": {"args": ["n"], "zero": "", "one": "{n} klips", "other": "{n} klipi"}}})");
    }
    void TearDown() override { resetForTesting(); }

    CatalogFinder finder()
    {
        // The lambda captures the fixture, so it must not be kept beyond the test. The catalog
        // stays owned by the map.
        return [this](const QString &name) -> const MessageCatalog * {
            const auto it = catalogs.find(name.toStdString());
            return it == catalogs.end() ? nullptr : it->second.get();
        };
    }

    // Catalogs from earlier calls in the same test stay registered. For a name the finder does not
    // know, nothing is registered but the default locale still changes.
    void load(const QString &name)
    {
        installMessageLookup();
        addLocale(name, finder());
        setDefaultLocale(name);
    }

    QString clips(qint64 n)
    {
        // The last argument becomes an optional that holds a value, so the zero form counts as
        // given and clips(0) does not fall through to "0 clips".
        return plural(n, QStringLiteral("clips"), QStringLiteral("1 clip"),
            QString::number(n) + QStringLiteral(" clips"), QString());
    }

    std::map<std::string, std::unique_ptr<MessageCatalog>> catalogs;
};

} // namespace

// Registering and selecting "de" is not enough: without installMessageLookup() the catalog is
// ignored, and "Hi" comes back instead of "Hallo".
TEST_F(MessageLookupTest, EnglishTextBeforeTheLookupIsInstalled)
{
    addLocale(QStringLiteral("de"), finder());
    setDefaultLocale(QStringLiteral("de"));
    EXPECT_EQ(message(QStringLiteral("Hi"), QStringLiteral("greeting")), QStringLiteral("Hi"));
    EXPECT_EQ(clips(2), QStringLiteral("2 clips"));
    EXPECT_EQ(clips(0), QString());
}

TEST_F(MessageLookupTest, CurrentLocaleIsFixedToEnUsAtFirstRead)
{
    // Has to come before currentLocale(), since that call stores the fallback name as the default.
    EXPECT_FALSE(defaultLocale().has_value());
    EXPECT_EQ(currentLocale(), QStringLiteral("en_US"));
    EXPECT_EQ(defaultLocale(), QStringLiteral("en_US"));
}

TEST_F(MessageLookupTest, CatalogTextWinsOverTheEnglishDefault)
{
    load(QStringLiteral("de"));
    EXPECT_EQ(
        message(QStringLiteral("Hello"), QStringLiteral("greeting")), QStringLiteral("Hallo"));
    // The catalog is found but lacks this key, which leads to the same fallback as having no
    // catalog.
    EXPECT_EQ(
        message(QStringLiteral("Missing"), QStringLiteral("absent")), QStringLiteral("Missing"));
    EXPECT_EQ(clips(1), QStringLiteral("1 Clip"));
    // The whole count 7 takes the other form "{n} Clips", and the count itself fills the slot.
    EXPECT_EQ(clips(7), QStringLiteral("7 Clips"));
    EXPECT_EQ(clips(0), QString());
    EXPECT_EQ(message(QStringLiteral("x"), QStringLiteral("contact")),
        QStringLiteral("Schreiben Sie an help@example.org."));
}

TEST_F(MessageLookupTest, RegistersUnderTheNameAndItsCanonicalForm)
{
    installMessageLookup();
    // The fixture's map has "de_CH" but not "de-ch", so this succeeds only if the finder is asked
    // for the canonical name.
    addLocale(QStringLiteral("de-ch"), finder());
    EXPECT_TRUE(localeExists(QStringLiteral("de-ch")));
    EXPECT_TRUE(localeExists(QStringLiteral("de_CH")));
    EXPECT_FALSE(localeExists(QStringLiteral("de")));

    // Registering the same name again asks nobody.
    bool asked = false;
    // This finder records being called, which shows that the check for a registered name comes
    // before the request.
    addLocale(QStringLiteral("de-ch"), [&asked](const QString &) -> const MessageCatalog * {
        asked = true;
        return nullptr;
    });
    EXPECT_FALSE(asked);

    // A name whose finder yields nothing is not registered.
    addLocale(QStringLiteral("pt_BR"), finder());
    EXPECT_FALSE(localeExists(QStringLiteral("pt_BR")));
}

TEST_F(MessageLookupTest, EnUsFindsTheEnglishCatalogThroughTheShortForm)
{
    installMessageLookup();
    addLocale(QStringLiteral("en"), finder());
    // Only "en" is registered, so the greeting is found only if "en_US" resolves to the shorter
    // name.
    setDefaultLocale(QStringLiteral("en_US"));
    EXPECT_EQ(message(QStringLiteral("English default"), QStringLiteral("greeting")),
        QStringLiteral("Hello"));
}

// With both catalogs registered, "de_CH" resolves to its own. A key missing there goes straight to
// the English text, even though "de" has both "only_de" and "clips".
TEST_F(MessageLookupTest, SwissGermanNeverFallsBackToGerman)
{
    installMessageLookup();
    addLocale(QStringLiteral("de"), finder());
    addLocale(QStringLiteral("de_CH"), finder());
    setDefaultLocale(QStringLiteral("de_CH"));
    EXPECT_EQ(
        message(QStringLiteral("Hello"), QStringLiteral("greeting")), QStringLiteral("Grüezi"));
    EXPECT_EQ(message(QStringLiteral("Only German"), QStringLiteral("only_de")),
        QStringLiteral("Only German"));
    // The lower-case "clips" tells the English fallback from the German "3 Clips".
    EXPECT_EQ(clips(3), QStringLiteral("3 clips"));
}

// Arguments are appended to the output, which is not scanned again, so "{b}" passed as the first
// argument is not replaced by the second.
TEST_F(MessageLookupTest, ArgumentsKeepTheirOrderAndAreInsertedVerbatim)
{
    load(QStringLiteral("en"));
    const QVariantList args = { QStringLiteral("Ada"), QStringLiteral("Lovelace") };
    EXPECT_EQ(message(QStringLiteral("unused"), QStringLiteral("removed"), args),
        QStringLiteral("Ada Lovelace has been removed."));
    // A name that looks like a slot stays as it is.
    EXPECT_EQ(message(QStringLiteral("unused"), QStringLiteral("removed"),
                  { QStringLiteral("{b}"), QStringLiteral("{a}") }),
        QStringLiteral("{b} {a} has been removed."));

    // The catalog remembered for "en" must not be used after this switch; the changed locale name
    // forces a new resolution.
    load(QStringLiteral("de"));
    // The German text names the last name first; the arguments still come in their order.
    EXPECT_EQ(message(QStringLiteral("unused"), QStringLiteral("removed"), args),
        QStringLiteral("Lovelace, Ada wurde entfernt."));
}

TEST_F(MessageLookupTest, UnknownLocaleShowsEnglishFormsByTheEnglishRule)
{
    load(QStringLiteral("pt_BR"));
    EXPECT_EQ(
        message(QStringLiteral("Hello!"), QStringLiteral("greeting")), QStringLiteral("Hello!"));
    // Latvian without a catalog would put 21 in category one; English texts keep English grammar.
    load(QStringLiteral("lt"));
    // The fallback uses the rules of "en", where 21 is not one, so the plural English text is
    // expected.
    EXPECT_EQ(clips(21), QStringLiteral("21 clips"));
    EXPECT_EQ(clips(1), QStringLiteral("1 clip"));
    EXPECT_EQ(clips(0), QString());
}

// Latvian puts 1, 21 and 101 in category one but not 11 or 111. It also puts 10, 11 and 20 in its
// zero category, yet the zero form is shown for an exact 0 only, so those counts take the other
// form.
TEST_F(MessageLookupTest, LatvianFormsShowTheirCount)
{
    load(QStringLiteral("lv"));
    struct Case {
        qint64 count;
        const char *text;
    };
    const Case cases[] = { { 0, "" }, { 1, "1 klips" }, { 2, "2 klipi" }, { 10, "10 klipi" },
        { 11, "11 klipi" }, { 15, "15 klipi" }, { 20, "20 klipi" }, { 21, "21 klips" },
        { 22, "22 klipi" }, { 101, "101 klips" }, { 111, "111 klipi" }, { 112, "112 klipi" } };
    for (const Case &c : cases) {
        // Adds the count to a failure message, since all cases share one expectation.
        SCOPED_TRACE(c.count);
        EXPECT_EQ(clips(c.count), QString::fromUtf8(c.text));
    }
}

TEST_F(MessageLookupTest, RegisteringACatalogClearsAnEarlierMiss)
{
    installMessageLookup();
    setDefaultLocale(QStringLiteral("de"));
    // This lookup stores a miss for "de". The locale name does not change afterwards, so the
    // second lookup succeeds only because addLocale() clears the stored result.
    EXPECT_EQ(
        message(QStringLiteral("Hello"), QStringLiteral("greeting")), QStringLiteral("Hello"));
    addLocale(QStringLiteral("de"), finder());
    EXPECT_EQ(
        message(QStringLiteral("Hello"), QStringLiteral("greeting")), QStringLiteral("Hallo"));
}

TEST_F(MessageLookupTest, DefaultLocaleChangesAreAnnounced)
{
    // The spy must exist before the locale is set, because it records only signals emitted after
    // its construction.
    QSignalSpy spy(LocaleNotifier::instance(), &LocaleNotifier::defaultLocaleChanged);
    setDefaultLocale(QStringLiteral("fr"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("fr"));
}

TEST(MessageCatalog, RejectsMalformedDocuments)
{
    struct Case {
        const char *json;
        const char *error;
    };
    // Each case pairs a document with a fragment of the expected error, so the rest of the wording
    // may change. The first is valid JSON of the wrong type and the second is cut off; the later
    // ones break one rule each inside an otherwise complete document.
    const Case cases[] = {
        { "[1, 2]", "not a JSON object" },
        { R"({"localeName": "de", "messages": )", "not a JSON object" },
        { R"({"messages": {}})", "localeName" },
        { R"({"localeName": "de"})", "messages" },
        { R"({"localeName": "de", "messages": {"k": 3}})", "message \"k\"" },
        { R"({"localeName": "de", "messages": {"k": "Hallo {a}"}})", "unknown argument {a}" },
        { R"({"localeName": "de", "messages": {"k": "Hallo }"}})", "unmatched '}'" },
        { R"({"localeName": "de", "messages": {"k": {"args": ["a"], "text": "Hi {a"}}})",
            "unmatched '{'" },
        { R"({"localeName": "de", "messages": {"k": {"args": ["a"], "text": "Hi {@nobody}"}}})",
            "unknown reference" },
        { R"({"localeName": "de", "messages": {"k": {"args": [], "text": "Hi"}}})", "\"args\"" },
        { R"({"localeName": "de", "messages": {"k": {"args": ["a", "a"], "text": "Hi"}}})",
            "bad argument name" },
        { R"({"localeName": "de", "messages": {"k": {"args": ["n", "m"], "other": "{n}"}}})",
            "one count" },
        { R"({"localeName": "de", "messages": {"k": {"args": ["n"], "one": "1", "other": 2}}})",
            "a text is expected" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        // Declared inside the loop so that the text of an earlier case cannot satisfy a later one.
        QString error;
        EXPECT_EQ(MessageCatalog::fromJson(QByteArray(c.json), resolveReference, &error), nullptr);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
    }
}

TEST(MessageCatalog, ListsKeysInCodeUnitOrder)
{
    auto c = catalog(R"({"localeName": "en", "messages": {
        "settings_section_app": "App", "clipCount": {"args": ["n"], "other": "{n}"},
        "clip_detail_comments": "Comments", "settings_section_Uploader": "Uploader"}})");
    // Code-unit order puts capitals before "_" and small letters: "clipCount" precedes
    // "clip_detail_comments" because C is 0x43 and _ is 0x5F, and "Uploader" precedes "app"
    // likewise.
    EXPECT_EQ(c->keys(),
        (QStringList { QStringLiteral("clipCount"), QStringLiteral("clip_detail_comments"),
            QStringLiteral("settings_section_Uploader"), QStringLiteral("settings_section_app") }));
    // "other" without "zero" or "one" is enough to make a message plural.
    EXPECT_EQ(c->find(QStringLiteral("clipCount"))->kind(), Message::Kind::Plural);
    EXPECT_EQ(c->find(QStringLiteral("clip_detail_comments"))->kind(), Message::Kind::Plain);
}
