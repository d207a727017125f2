/*
 * Checks how a user's record is read from a stored map, compared and written back, together with
 * the permission names and consent dates inside it. Most cases start from userMap(), a valid
 * document, and change one key through with() or without(), so that a failure points to that key.
 * The expected values rest on the two sample maps: a changed entry in userMap() or consentMap()
 * has to be followed through the tests that use it.
 */
#include "features/users/user_info.h"

#include "firebase/firestore/value_types.h"
#include "utils/testing/record_testing.h"

#include <gtest/gtest.h>

namespace kestrane::users
{
namespace
{

using test_support::null;
using test_support::with;
using test_support::without;

// A valid consent, from which the cases replace or remove one key. Its date ends in Z, so it reads
// as UTC, and has three decimals, so its microsecond part is zero.
QVariantMap consentMap()
{
    return { { QStringLiteral("documentVersion"), QStringLiteral("2019-03-01") },
        { QStringLiteral("dateOfConsent"), QStringLiteral("2020-02-03T04:05:06.007Z") } };
}

// Mixes the kinds of entry a reader meets: a true and a false permission, flags that are set, keys
// left out (analytics, needsToChangePassword, terms) and a key the record doesn't know, which
// reading has to pass over.
QVariantMap userMap()
{
    return {
        { QStringLiteral("id"), QStringLiteral("u1") },
        { QStringLiteral("firstName"), QStringLiteral("Ann") },
        { QStringLiteral("lastName"), QStringLiteral("Lee") },
        { QStringLiteral("email"), QStringLiteral("ann@example.com") },
        { QStringLiteral("avatar"), QStringLiteral("https://a/1") },
        { QStringLiteral("companyId"), QStringLiteral("c1") },
        { QStringLiteral("permissions"),
            QVariantMap {
                { QStringLiteral("admin"), true }, { QStringLiteral("metadata"), false } } },
        { QStringLiteral("mfaEnabled"), true },
        { QStringLiteral("newsletter"), false },
        { QStringLiteral("crashReports"), true },
        { QStringLiteral("privacy"), consentMap() },
        { QStringLiteral("unknownKey"), 12 },
    };
}

TEST(UserInfoTest, ReadsADocument)
{
    const UserInfo u = UserInfo::fromJson(userMap());
    EXPECT_EQ(u.id, u"u1");
    EXPECT_EQ(u.firstName, u"Ann");
    EXPECT_EQ(u.companyId, u"c1");
    // The sample stores metadata as false, so admin alone comes out.
    EXPECT_EQ(u.permissions, QList<Permission> { Permission::admin });
    EXPECT_TRUE(u.mfaEnabled);
    // Compares the optional itself, which passes only when the value is present and false. A bare
    // truth test would ask just whether it is present.
    EXPECT_EQ(u.newsletter, false);
    EXPECT_EQ(u.crashReports, true);
    EXPECT_EQ(u.analytics, std::nullopt); // absent, not false
    EXPECT_EQ(u.needsToChangePassword, std::nullopt);
    // An ASSERT, because the next lines dereference the optional and must not run when it is
    // empty.
    ASSERT_TRUE(u.privacy);
    EXPECT_EQ(u.privacy->documentVersion, QStringLiteral("2019-03-01"));
    // The last argument is the milliseconds, .007 in the stored text.
    EXPECT_EQ(u.privacy->dateOfConsent, utils::DateTime::utc(2020, 2, 3, 4, 5, 6, 7));
    EXPECT_FALSE(u.terms);
}

TEST(UserInfoTest, AbsentAndNullAreTheSame)
{
    for (const QVariant &absent : { QVariant(), null() }) {
        QVariantMap map { { QStringLiteral("id"), QStringLiteral("u1") } };
        // Five keys of different kinds: a text, the permission map, a plain bool, an optional flag
        // and a consent. Each has its own result for "nothing stored".
        for (const char *key : { "firstName", "permissions", "mfaEnabled", "analytics", "terms" })
            map.insert(QString::fromLatin1(key), absent);
        const UserInfo u = UserInfo::fromJson(map);
        EXPECT_EQ(u.firstName, QString());
        EXPECT_EQ(u.permissions, QList<Permission> {}); // read: an empty list, not none
        EXPECT_FALSE(u.mfaEnabled);
        EXPECT_EQ(u.analytics, std::nullopt);
        EXPECT_FALSE(u.terms);
    }
    // Only the "id" the repository put there.
    EXPECT_EQ(UserInfo::fromJson({ { QStringLiteral("id"), QStringLiteral("doc") } }).id, u"doc");
}

TEST(UserInfoTest, EachFailingKeyIsNamed)
{
    // Each row gives a label, the broken map, and the record and key expected with the failure. A
    // fault inside a consent is reported for "Consent", not for the "UserInfo" around it. Values
    // are not converted: the integer 1 is no switch, and a Firestore timestamp is no consent date,
    // which has to be a text.
    test_support::expectEachFails(UserInfo::fromJson,
        {
            { "number as first name", with(userMap(), "firstName", 3), "UserInfo", "firstName" },
            { "permissions as a list",
                with(userMap(), "permissions", QVariantList { QStringLiteral("admin") }),
                "UserInfo", "permissions" },
            { "text as mfaEnabled", with(userMap(), "mfaEnabled", QStringLiteral("true")),
                "UserInfo", "mfaEnabled" },
            { "integer as a switch", with(userMap(), "analytics", 1), "UserInfo", "analytics" },
            { "privacy as a text", with(userMap(), "privacy", QStringLiteral("yes")), "UserInfo",
                "privacy" },
            { "consent without date",
                with(userMap(), "terms", without(consentMap(), "dateOfConsent")), "Consent",
                "dateOfConsent" },
            { "consent with a timestamp",
                with(userMap(), "privacy",
                    with(consentMap(), "dateOfConsent",
                        QVariant::fromValue(firebase::Timestamp { 1'600'000'000, 0 }))),
                "Consent", "dateOfConsent" },
            { "consent with an unparsable date",
                with(userMap(), "privacy",
                    with(consentMap(), "dateOfConsent", QStringLiteral("03/02/2020"))),
                "Consent", "dateOfConsent" },
            { "number as version",
                with(userMap(), "privacy", with(consentMap(), "documentVersion", 2019)), "Consent",
                "documentVersion" },
        });
}

// Each text has to come back unchanged from toJson(), so the zone mark and the number of decimals
// must survive reading. The Z decides isUtc(), and microsecond() is the part beyond the
// milliseconds: 06.007008 gives 8, 06.007 gives 0.
TEST(UserInfoTest, ConsentDatesWithAndWithoutZoneAndMicroseconds)
{
    struct Case {
        const char *text;
        bool utc;
        int microsecond;
    } const cases[] = {
        { "2020-02-03T04:05:06.007Z", true, 0 },
        { "2020-02-03T04:05:06.007008Z", true, 8 },
        { "2020-02-03T04:05:06.007", false, 0 },
        { "2020-02-03T04:05:06.007008", false, 8 },
    };
    for (const Case &c : cases) {
        // Adds the text under test to failure messages, since the cases share the same check
        // lines.
        SCOPED_TRACE(c.text);
        const Consent consent
            = Consent::fromJson(with(consentMap(), "dateOfConsent", QString::fromLatin1(c.text)));
        EXPECT_EQ(consent.dateOfConsent.isUtc(), c.utc);
        EXPECT_EQ(consent.dateOfConsent.microsecond(), c.microsecond);
        EXPECT_EQ(consent.toJson().value(QStringLiteral("dateOfConsent")).toString(),
            QString::fromLatin1(c.text));
    }
    // The version may be missing, unlike the date, whose absence fails in the test above.
    const Consent noVersion = Consent::fromJson(without(consentMap(), "documentVersion"));
    EXPECT_EQ(noVersion.documentVersion, std::nullopt);
}

TEST(UserInfoTest, PermissionMapKeepsOnlyTrueKnownNames)
{
    // Only the first entry meets both conditions, a known name and the boolean true. The integer
    // under transfers is refused although QVariant could convert it.
    const QVariantMap stored {
        { QStringLiteral("admin"), true },
        { QStringLiteral("metadata"), false },
        { QStringLiteral("notAPermission"), true },
        { QStringLiteral("Comments"), true }, // letter case differs
        { QStringLiteral("download"), QStringLiteral("true") }, // a text, not the boolean
        { QStringLiteral("transfers"), 1 },
        { QStringLiteral("dailies"), QVariant() },
    };
    EXPECT_EQ(parsePermissions(stored), QList<Permission> { Permission::admin });
    EXPECT_EQ(parsePermissions(std::nullopt), QList<Permission> {});
    // In the map's key order.
    const QVariantMap two { { QStringLiteral("uncircled"), true },
        { QStringLiteral("comments"), true } };
    // Comments comes first because QVariantMap sorts its keys. Neither the order of insertion nor
    // the declared order, which both put uncircled first, plays a part.
    EXPECT_EQ(
        parsePermissions(two), (QList<Permission> { Permission::comments, Permission::uncircled }));
}

TEST(UserInfoTest, PermissionNamesAndTextForms)
{
    // Spelled out here instead of taken from the code, so that a renamed or moved permission fails
    // the test: stored documents depend on these names. The order is the declared one, as the loop
    // matches by index.
    const char *const names[] = { "user", "dailies", "admin", "advancedVideoOptions", "uncircled",
        "metadata", "comments", "hiddenTag", "hideWatermark", "transfers", "download" };
    // Stops the test on a different size, because the loop indexes names by it: a twelfth
    // permission would read past the end of the array.
    ASSERT_EQ(allPermissions().size(), 11);
    for (qsizetype i = 0; i < allPermissions().size(); ++i) {
        const Permission p = allPermissions().at(i);
        EXPECT_EQ(permissionName(p), QString::fromLatin1(names[i]));
        EXPECT_EQ(toString(p), QStringLiteral("Permission.") + QString::fromLatin1(names[i]));
        EXPECT_EQ(permissionFromName(QString::fromLatin1(names[i])), p);
    }
    EXPECT_EQ(permissionFromName(QStringLiteral("Admin")), std::nullopt);
}

TEST(UserInfoTest, EqualityDecidesWhatTheCurrentUserShows)
{
    const UserInfo a = UserInfo::fromJson(userMap());
    EXPECT_TRUE(test_support::sameRecord(a, UserInfo::fromJson(userMap())));
    // A changed company must reach the current user (and the company that follows it).
    EXPECT_NE(a, UserInfo::fromJson(with(userMap(), "companyId", QStringLiteral("c2"))));
    // Permissions in another order are another list.
    const QVariantMap both { { QStringLiteral("admin"), true },
        { QStringLiteral("metadata"), true } };
    // Reads as admin, metadata, so the list put into other below differs in order alone.
    UserInfo reordered = UserInfo::fromJson(with(userMap(), "permissions", both));
    UserInfo other = reordered;
    other.permissions = QList<Permission> { Permission::metadata, Permission::admin };
    EXPECT_NE(reordered, other);
    // Absent permissions equal only absent ones.
    UserInfo none = a;
    // Set by hand, because fromJson() turns absent permissions into an empty list.
    none.permissions = std::nullopt;
    UserInfo emptyList = a;
    emptyList.permissions = QList<Permission> {};
    EXPECT_NE(none, emptyList);
    // The consent's zone flag counts.
    UserInfo local = a;
    // Relies on userMap() storing a consent under "privacy": the optional is dereferenced without
    // a check.
    local.privacy->dateOfConsent = local.privacy->dateOfConsent.toLocal();
    EXPECT_NE(a, local);
}

TEST(UserInfoTest, WriterAndTextForm)
{
    const UserInfo u = UserInfo::fromJson(userMap());
    const QVariantMap json = u.toJson();
    // The stored false for metadata is not written back: reading kept admin alone, and the writer
    // sets only held permissions.
    EXPECT_EQ(json.value(QStringLiteral("permissions")).toMap(),
        (QVariantMap { { QStringLiteral("admin"), true } }));
    // An absent flag is written without a value rather than as false, so that reading it back
    // gives nullopt again.
    EXPECT_FALSE(json.value(QStringLiteral("analytics")).isValid());
    EXPECT_TRUE(test_support::sameRecord(UserInfo::fromJson(json), u));
    EXPECT_TRUE(u.toString().startsWith(u"UserInfo{id: u1, firstName: Ann, lastName: Lee"));
    EXPECT_TRUE(u.toString().contains(u"permissions: [Permission.admin]"));
    // Left out of the text, although it counts in equality.
    EXPECT_FALSE(u.toString().contains(u"companyId"));
    // The text form puts a space between date and time, where the stored form has a T.
    EXPECT_EQ(u.privacy->toString(),
        u"Consent{documentVersion: 2019-03-01, dateOfConsent: 2020-02-03 04:05:06.007Z}");
}

} // namespace
} // namespace kestrane::users
