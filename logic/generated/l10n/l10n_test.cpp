/*
 * Tests how a locale's texts are loaded and shown, for the application's texts and for the
 * toolkit's own. S::load makes the locale the default one in intl and puts a new S in the
 * process-wide current instance; an S is built without a locale, so its accessors answer for
 * whatever default is set when they are called. That shared state outlives a test, which is why
 * the fixture resets it before and after. Most tests are tables: a row names a locale, an accessor
 * and the exact text expected.
 */
#include "generated/intl/messages_all.h"
#include "generated/l10n/app_localization_delegate.h"
#include "generated/l10n/l10n.h"
#include "generated/l10n/l10n_qml.h"
#include "generated/l10n/material_localizations.h"

#include "config/settings.h"
#include "intl/message_lookup.h"

#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrane;
using kestrane::l10n::AppLocalizationDelegate;
using kestrane::l10n::S;

namespace
{

class L10nTest : public ::testing::Test
{
protected:
    // Resetting here as well as in TearDown keeps out state left by tests in this binary that do
    // not use the fixture.
    void SetUp() override { reset(); }
    void TearDown() override
    {
        // Setting overrides live apart from the locale state, so reset() does not touch them; left
        // in place, the address set by the support address test would show up in later tests.
        reset();
        config::clearOverrides();
    }
    // Two separate states go back to the start: the default locale in intl and the current S.
    // Afterwards S::current() throws until the next load. It is static and free of side
    // conditions, so a test may also call it halfway, as the catalog comparison does for each key.
    static void reset()
    {
        intl::resetForTesting();
        S::resetCurrentForTesting();
    }
    // Runs the loading coroutine to its end, so the default locale and S::current() are already
    // set when this returns. The name may be written with an underscore or a hyphen.
    static std::shared_ptr<S> load(const char *name)
    {
        return QCoro::waitFor(S::load(intl::LocaleId::fromName(QString::fromUtf8(name))));
    }
};

// The literals hold text beyond ASCII, such as "Dateigröße", so they must be decoded as UTF-8;
// Latin-1 would turn each such letter into two characters.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST_F(L10nTest, EnglishTextsBeforeAnyLoad)
{
    // An S can be used with nothing loaded: its accessors carry English texts of their own, plural
    // forms included. Only S::current() depends on a load, and it throws rather than returning
    // null.
    S s;
    EXPECT_EQ(s.login_password(), u("Password"));
    EXPECT_EQ(s.clipCount(2), u("2 clips"));
    EXPECT_THROW(S::current(), std::logic_error);
}

TEST_F(L10nTest, LoadSetsTheDefaultLocaleAndCurrent)
{
    struct Case {
        intl::LocaleId locale;
        const char *defaultLocale;
    };
    // The expected name is what S::localeNameOf gives after canonicalization. Without a country
    // only the language is kept, so zh with Hant gives "zh", while adding TW gives "zh_Hant_TW".
    // The old language code iw comes out as "he". pt_BR has no catalog and still becomes the
    // default, because load sets the name whatever the search for a catalog yields.
    const Case cases[] = {
        { intl::LocaleId(u("en")), "en" },
        { intl::LocaleId(u("de"), {}, u("CH")), "de_CH" },
        { intl::LocaleId(u("de"), {}, u("AT")), "de_AT" },
        // The script counts only beside a country.
        { intl::LocaleId(u("zh"), u("Hant")), "zh" },
        { intl::LocaleId(u("zh"), u("Hant"), u("TW")), "zh_Hant_TW" },
        { intl::LocaleId(u("iw")), "he" },
        { intl::LocaleId(u("pt"), {}, u("BR")), "pt_BR" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.defaultLocale);
        const std::shared_ptr<S> s = QCoro::waitFor(S::load(c.locale));
        EXPECT_EQ(intl::defaultLocale(), u(c.defaultLocale));
        // Comparing shared pointers compares addresses: the current instance must be the very
        // object that load returned, not an equal one.
        EXPECT_EQ(S::current(), s);
    }
}

TEST_F(L10nTest, TwoLoadsOfOneLocaleMakeTwoObjects)
{
    // Nothing is cached by locale: each load builds a new S and makes it the current one. The
    // first object stays usable because the test still holds it, and both show the same text since
    // neither stores a locale.
    const auto first = load("de");
    const auto second = load("de");
    EXPECT_NE(first, second);
    EXPECT_EQ(S::current(), second);
    EXPECT_EQ(first->login_password(), second->login_password());
}

TEST_F(L10nTest, TextsByLocale)
{
    struct Case {
        const char *locale;
        // Lambdas without captures convert to plain function pointers, so a row can pick any
        // accessor without a name lookup.
        QString (*text)(const S &);
        const char *expected;
    };
    // Texts are compared character for character, so a line break at the end, as in "Kunde\n",
    // counts. The de and de_CH pairs show that Swiss German has a catalog of its own: "Dateigröße"
    // against "Dateigrösse".
    const Case cases[] = {
        { "en", [](const S &s) { return s.login_password(); }, "Password" },
        { "de", [](const S &s) { return s.login_password(); }, "Kennwort" },
        { "de", [](const S &s) { return s.metadata_file_size(); }, "Dateigröße" },
        { "de_CH", [](const S &s) { return s.metadata_file_size(); }, "Dateigrösse" },
        { "de", [](const S &s) { return s.metadata_white_point(); }, "Weißpunkt" },
        { "de_CH", [](const S &s) { return s.metadata_white_point(); }, "Weisspunkt" },
        { "de", [](const S &s) { return s.settings_project_client_field_hint(); }, "Kunde" },
        { "de_CH", [](const S &s) { return s.settings_project_client_field_hint(); }, "Kunde\n" },
        { "de_CH", [](const S &s) { return s.button_close(); }, "Schliessen" },
        { "de", [](const S &s) { return s.button_close(); }, "Schliessen" },
        { "it", [](const S &s) { return s.login(); }, "ACCEDI\n" },
        { "fr", [](const S &s) { return s.permission_dailies_manager(); },
            "Responsable des dailies" },
        { "de", [](const S &s) { return s.permission_dailies_manager(); }, "Dailies Manager" },
        { "fr", [](const S &s) { return s.privacy_terms_title(); }, "Termes*" },
        { "es", [](const S &s) { return s.privacy_terms_title(); }, "Tencias*" },
        { "da", [](const S &s) { return s.login(); }, "Login" },
        { "lv", [](const S &s) { return s.settings_newsletter_subtitle(); },
            "(max 4 times a year)" },
        { "it", [](const S &s) { return s.settings_newsletter_subtitle(); },
            "Ricevi le ultime notizie su KESTRANE (max 4 mail all'anno)." },
        { "et", [](const S &s) { return s.permission_uncircled_description(); },
            "Allow to see uncircled takes" },
        // Keys that every translated catalog lacks show the accessor's English text.
        { "de", [](const S &s) { return s.downloadClip(); }, "Download clip" },
        { "de_CH", [](const S &s) { return s.permission_transfers(); }, "Transfers" },
        { "fr", [](const S &s) { return s.permissions_download(); }, "Download" },
        { "it", [](const S &s) { return s.users_cantDeleteCurrentUser(); },
            "Can't delete current user" },
        // Keys that Danish, Spanish, Estonian and Latvian lack.
        { "lv", [](const S &s) { return s.mfa_disable_title(); }, "Disable MFA" },
        { "da", [](const S &s) { return s.button_save(); }, "Save" },
        // A locale without a catalog shows English.
        { "pt_BR", [](const S &s) { return s.login_password(); }, "Password" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.expected);
        // Rows follow one another without a reset, so each load must fully replace the locale of
        // the row before it.
        EXPECT_EQ(c.text(*load(c.locale)), u(c.expected));
    }
}

TEST_F(L10nTest, SwissGermanShowsEnglishNeverGermanForItsMissingKeys)
{
    // A key that the de_CH catalog lacks goes straight to the accessor's English text, without a
    // stop at de. The arguments are still inserted: "Ada" and "Lovelace" give "Ada Lovelace has
    // been removed from the project." The last expectation is the counterpart, a key the catalog
    // does have.
    const auto s = load("de_CH");
    EXPECT_EQ(s->users_removed_from_project(u("Ada"), u("Lovelace")),
        u("Ada Lovelace has been removed from the project."));
    EXPECT_EQ(s->downloadClip(), u("Download clip"));
    EXPECT_EQ(s->permission_transfers(), u("Transfers"));
    EXPECT_EQ(s->permissions_download(), u("Download"));
    EXPECT_EQ(s->users_cantDeleteCurrentUser(), u("Can't delete current user"));
    EXPECT_EQ(s->login_password_reset_link_has_been_sent(u("a@b.ch")),
        u("Ein Link zum Zurücksetzen des Kennworts wurde an  a@b.ch gesendet."));
}

TEST_F(L10nTest, TextsWithArguments)
{
    auto en = load("en");
    EXPECT_EQ(en->users_removed_from_project(u("Ada"), u("Lovelace")),
        u("Ada Lovelace has been removed from the project."));
    // The seconds are inserted as a plain number with no plural choice, so 1 and 42 differ only in
    // their digits.
    EXPECT_EQ(en->mfa_retry_in_button(1), u("Resend in 1s"));
    EXPECT_EQ(en->mfa_retry_in_button(42), u("Resend in 42s"));
    EXPECT_EQ(en->projects_archive_title(u("Dailies")), u("Archive 'Dailies'"));
    EXPECT_EQ(en->projects_project_restored(u("X")), u("'X' restored."));
    EXPECT_EQ(en->login_mfa_challenge(u("+41 •• 12")), u("Enter the code sent to +41 •• 12."));

    struct Case {
        const char *locale;
        QString (*text)(const S &);
        const char *expected;
    };
    // Each catalog decides where the argument stands: "X" opens the Latvian invitation text, and
    // "7" sits near the end of the German button. The rows pin the surrounding quotes and spaces
    // as well.
    const Case cases[] = {
        { "fr", [](const S &s) { return s.projects_project_archived(u("X")); }, "X' archivé." },
        { "lv", [](const S &s) { return s.projects_please_type_project_name(u("X")); },
            "Lūdzu, ierakstietX“”." },
        { "lv", [](const S &s) { return s.invite_permissions_for_project(u("X")); },
            "X projeka atļaujas" },
        { "da", [](const S &s) { return s.projects_project_restored(u("X")); },
            "''X'restaureret." },
        { "de", [](const S &s) { return s.mfa_retry_in_button(7); }, "Erneut senden in 7s" },
        { "it", [](const S &s) { return s.mfa_challenge_text(u("+39")); },
            "Enter the code sent to +39. You will be logged out after entering the correct code." },
        { "es", [](const S &s) { return s.projects_created_on(u("Mar 3, 2024")); },
            "Vivo desde Mar 3, 2024" },
        // An argument is inserted as it is, even when it looks like a slot.
        { "de", [](const S &s) { return s.scene_title(u("{a}")); }, "Szene {a}" },
        // Latvian lacks the key: the accessor's English text with its argument.
        { "lv", [](const S &s) { return s.mfa_retry_in_button(3); }, "Resend in 3s" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.expected);
        EXPECT_EQ(c.text(*load(c.locale)), u(c.expected));
    }
}

TEST_F(L10nTest, PluralTexts)
{
    struct Case {
        const char *locale;
        QString (*text)(const S &, int);
        int count;
        const char *expected;
    };
    // Named once because many rows share them; having no captures, they convert to the function
    // pointer type of the row.
    const auto clipCount = [](const S &s, int n) { return s.clipCount(n); };
    const auto toUpload = [](const S &s, int n) { return s.clipsToBeUploaded(n); };
    const auto activeUsers = [](const S &s, int n) { return s.settings_active_users(n); };
    const auto deleteClips = [](const S &s, int n) { return s.clips_delete(n); };
    // What zero shows depends on key and locale: clipCount(0) is empty in English, yet
    // clips_delete(0) reads "Delete 0 clips?". An empty result is thus a real text, not a missing
    // one. Spanish shows "3 active users" but nothing at 0, where the English text would be "No
    // active users", so that entry comes from the Spanish catalog. For the Latvian rule take 112:
    // its last two digits are 12, within 11 to 19, so it is in category zero; 22 is in neither
    // zero nor one.
    const Case cases[] = {
        { "en", clipCount, 0, "" },
        { "en", clipCount, 1, "1 clip" },
        { "en", clipCount, 5, "5 clips" },
        { "en", deleteClips, 0, "Delete 0 clips?" },
        { "en", deleteClips, 1, "Delete 1 clip?" },
        { "en", deleteClips, 2, "Delete 2 clips?" },
        { "en", toUpload, 0, "" },
        { "en", activeUsers, 0, "No active users" },
        { "de", activeUsers, 0, "" },
        { "de", activeUsers, 1, "1 aktiver Benutzer" },
        { "de", activeUsers, 4, "4 aktive Benutzer" },
        { "de_CH", deleteClips, 0, "0 Clips löschen?" },
        { "fr", activeUsers, 0, "" },
        { "it", activeUsers, 0, "" },
        { "da", activeUsers, 0, "" },
        { "es", activeUsers, 0, "" },
        { "et", activeUsers, 0, "" },
        { "lv", activeUsers, 0, "" },
        { "es", activeUsers, 3, "3 active users" },
        { "da", clipCount, 1, "1klip" },
        { "da", toUpload, 2, "2 klip skal uploades\n" },
        { "fr", toUpload, 1, "1 clip a envoyer:" },
        { "fr", toUpload, 3, "3 clips à envoyer:" },
        { "et", clipCount, 3, "3 klippe" },
        { "lv", toUpload, 0, "" },
        { "lv", toUpload, 1, "tiek augšupielādēts 1 klips" },
        { "lv", toUpload, 3, "tiek augšupielādēti 3 klipi" },
        // Latvian counts in category one (21, 31, 101 ...) and zero (10, 11 to 19, 20 ...) show
        // their count.
        { "lv", clipCount, 21, "21 klips" },
        { "lv", clipCount, 101, "101 klips" },
        { "lv", clipCount, 20, "20 klipi" },
        { "lv", clipCount, 15, "15 klipi" },
        { "lv", clipCount, 112, "112 klipi" },
        { "lv", clipCount, 22, "22 klipi" },
        { "lv", toUpload, 21, "tiek augšupielādēts 21 klips" },
        { "lv", activeUsers, 11, "11 active users" },
        // Latvian lacks clips_delete: its English forms follow the English rule.
        { "lv", deleteClips, 21, "Delete 21 clips?" },
        { "lv", deleteClips, 10, "Delete 10 clips?" },
        { "lv", deleteClips, 0, "Delete 0 clips?" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.count));
        EXPECT_EQ(c.text(*load(c.locale), c.count), u(c.expected));
    }
}

TEST_F(L10nTest, SupportAddressComesFromTheSettings)
{
    // Without an override the text shows the address the settings give by default.
    EXPECT_EQ(load("en")->api_contact_text(),
        u("Contact us at support@kestrane.com to get help on usage and discuss improvements "
          "of the API."));
    // Set before the loads below, and in force until TearDown clears it.
    config::setOverride(u("supportAddress"), u("help@example.org"));
    for (const char *locale : { "en", "de", "de_CH", "fr", "it", "da", "lv" }) {
        SCOPED_TRACE(locale);
        EXPECT_TRUE(load(locale)->api_contact_text().contains(u("help@example.org")));
    }
    // The whole sentence is compared once, to show that the address replaces only its own place in
    // the text.
    EXPECT_EQ(load("de")->api_contact_text(),
        u("Kontaktieren Sie uns unter help@example.org, um Hilfe zur Nutzung zu erhalten und "
          "Verbesserungen der API zu besprechen."));
}

// The accessors' built-in English texts and the English catalog agree, key by key.
TEST_F(L10nTest, AccessorsCarryTheEnglishCatalogTexts)
{
    // The properties of Strings are named after the message keys, so walking its meta-object
    // covers each key that has a property without listing them here.
    l10n::Strings face(nullptr);
    const QMetaObject *meta = face.metaObject();
    // The catalog is taken directly, not through a load, so the expected texts do not depend on
    // the default locale.
    const intl::MessageCatalog *english = messages::findExact(u("en"));
    ASSERT_NE(english, nullptr);
    int plain = 0;
    int withArguments = 0;
    // Starting at propertyOffset() leaves out the properties inherited from QObject, such as
    // objectName, which have no message.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QString key = QString::fromLatin1(property.name());
        // localeName is a property without a message in the catalog; the assertion below would
        // stop the test at it.
        if (key == QLatin1String("localeName"))
            continue;
        SCOPED_TRACE(key.toStdString());
        const intl::Message *message = english->find(key);
        ASSERT_NE(message, nullptr);
        QVariantList args;
        if (message->kind() == intl::Message::Kind::Plain) {
            ++plain;
        } else {
            // Values are built in the order of argumentNames(). The argument "n" gets the number
            // 7, so plural messages have a count to choose by; any other gets its own name in
            // brackets, such as "<a>" for "a", so a swapped or lost argument shows in the result.
            ++withArguments;
            for (const QString &name : message->argumentNames())
                args.append(name == QLatin1String("n")
                        ? QVariant(7)
                        : QVariant(QStringLiteral("<%1>").arg(name)));
        }
        const QString expected = *english->format(key, args, u("en"));
        // A lambda, because the text has to be fetched anew after each change of locale below.
        // Plain messages are read as properties, the way QML reads them; those with arguments go
        // through textFor.
        auto text = [&] {
            return message->kind() == intl::Message::Kind::Plain ? property.read(&face).toString()
                                                                 : face.textFor(key, args);
        };
        // The same text is expected in three states: nothing loaded, a locale without a catalog,
        // and English loaded. The reset must come first, or the English catalog loaded for the
        // previous key would still be in use and the built-in text would go unchecked.
        reset();
        EXPECT_EQ(text(), expected) << "built-in text";
        load("pt_BR");
        EXPECT_EQ(text(), expected) << "without a catalog";
        load("en");
        EXPECT_EQ(text(), expected) << "from the catalog";
    }
    // The totals keep the loop from passing with too few keys, and they have to be changed
    // whenever a message is added, removed or gains its first argument.
    EXPECT_EQ(plain, 202);
    EXPECT_EQ(withArguments, 23);
}

TEST_F(L10nTest, OfNeedsALocalisationScope)
{
    // An object with no parent and no QML context or engine lies outside every scope. A null
    // context gives the same answer, since the walk up the parents then has no step to take.
    QObject plain;
    EXPECT_EQ(S::maybeOf(&plain), nullptr);
    EXPECT_THROW(S::of(&plain), std::logic_error);
    EXPECT_EQ(S::maybeOf(nullptr), nullptr);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml\nQtObject {}", QUrl());
    std::unique_ptr<QObject> item(component.create());
    ASSERT_TRUE(item) << component.errorString().toStdString();
    // The child has no QML context itself; its scope is found through its parent. It must be
    // declared after item, so that it is destroyed first and leaves its parent; otherwise the
    // parent would delete an object on the stack.
    QObject child(item.get());
    EXPECT_THROW(S::of(item.get()), std::logic_error); // nothing loaded yet

    const auto s = load("fr");
    EXPECT_EQ(S::of(item.get()), s);
    EXPECT_EQ(S::of(&child), s);
    // Even with texts loaded an object outside a scope gets null, because the scope is checked
    // before the instance is looked at.
    EXPECT_EQ(S::maybeOf(&plain), nullptr);
}

TEST_F(L10nTest, DelegateSupportsNineLocalesAndOffersFive)
{
    // The lists are compared in order, so moving an entry fails the test just as dropping one
    // does.
    QStringList supported;
    for (const auto &l : AppLocalizationDelegate::supportedLocales())
        supported.append(l.toString());
    EXPECT_EQ(supported,
        (QStringList {
            u("en"), u("da"), u("de"), u("de_CH"), u("es"), u("et"), u("fr"), u("it"), u("lv") }));
    QStringList offered;
    for (const auto &l : AppLocalizationDelegate::offeredLocales())
        offered.append(l.toString());
    EXPECT_EQ(offered, (QStringList { u("en"), u("de"), u("de_CH"), u("fr"), u("it") }));

    const AppLocalizationDelegate delegate;
    struct Case {
        const char *locale;
        bool supported;
        const char *resolved;
    };
    // Being supported and being resolved are separate questions. lv is supported because it has a
    // catalog, but it is not offered and so resolves to "en". A country without an entry falls
    // back to its language, de_AT to "de", while de-CH finds its own.
    const Case cases[] = {
        { "de_AT", true, "de" },
        { "en_US", true, "en" },
        { "de-CH", true, "de_CH" },
        { "lv", true, "en" },
        { "da_DK", true, "en" },
        { "es", true, "en" },
        { "et", true, "en" },
        { "pt_BR", false, "en" },
        { "it_CH", true, "it" },
        { "fr_BE", true, "fr" },
        { "C", false, "en" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        const intl::LocaleId locale = intl::LocaleId::fromName(u(c.locale));
        EXPECT_EQ(delegate.isSupported(locale), c.supported);
        EXPECT_EQ(AppLocalizationDelegate::resolve({ locale }).toString(), u(c.resolved));
    }
    // A second delegate is no reason to load the texts again.
    EXPECT_FALSE(delegate.shouldReload(AppLocalizationDelegate()));

    // Loading through the delegate leaves the same traces as S::load: the current object and the
    // default locale.
    const auto s = QCoro::waitFor(delegate.load(intl::LocaleId(u("it"))));
    EXPECT_EQ(S::current(), s);
    EXPECT_EQ(intl::defaultLocale(), u("it"));
}

// The toolkit's own texts of a locale: its own, else its language's, else English; the singleton
// follows the default locale.
TEST(MaterialLocalizationsTest, TextsByLocaleNameWithTheLanguageAndEnglishAsFallbacks)
{
    // de_AT and fr_BE have no row in the table and take their language's; pt_BR and the empty name
    // find neither and get English. "Licences" for lv is its own Latvian entry, spelled like the
    // French one.
    const struct {
        const char *name;
        const char *title;
    } cases[] = {
        { "de", "Lizenzen" },
        { "de-CH", "Lizenzen" },
        { "de_AT", "Lizenzen" },
        { "fr_BE", "Licences" },
        { "lv", "Licences" },
        { "en_US", "Licenses" },
        { "pt_BR", "Licenses" },
        { "", "Licenses" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(l10n::materialTextsFor(QString::fromUtf8(c.name)).licensesPageTitle,
            QString::fromUtf8(c.title))
            << c.name;
    }
    EXPECT_EQ(
        l10n::materialTextsFor(QStringLiteral("it")).backButtonTooltip, QStringLiteral("Indietro"));

    // This test has no fixture, so it clears the default locale itself, here and at the end.
    intl::resetForTesting();
    // Must exist before the default locale changes, since it connects to the notifier in its
    // constructor.
    l10n::MaterialLocalizations texts;
    int changes = 0;
    QObject::connect(&texts, &l10n::MaterialLocalizations::localeChanged, [&] { ++changes; });
    intl::setDefaultLocale(QStringLiteral("da"));
    // One change of the default locale is announced exactly once.
    EXPECT_EQ(changes, 1);
    // The same object answers in the new language because its getters look up the locale at each
    // call and keep no text.
    EXPECT_EQ(texts.viewLicensesButtonLabel(), QStringLiteral("Se licenser"));
    intl::setDefaultLocale(QStringLiteral("en"));
    EXPECT_EQ(texts.viewLicensesButtonLabel(), QStringLiteral("View licenses"));
    intl::resetForTesting();
}
