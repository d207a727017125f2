// The consent page's done step against the local stack's document store, with the rules on: a
// user merges the consents into their own document and nobody else's.

#include "async/stream.h"
#include "features/navigation/testing/recording_services.h"
#include "features/onboarding/onboarding_model.h"
#include "features/onboarding/user_document_writer.h"
#include "repositories/testing/cloud_test.h"

namespace kestrane::onboarding
{
namespace
{

using firebase::FirestoreException;

// A user whose answers the test sets by hand. The model copies consents and choices in its
// constructor but asks for the uid only in finish().
struct SignedInAs : ISignedInUser {
    QString uid;
    bool consents = false;
    ConsentChoices choices;
    bool hasBothConsents() const override { return consents; }
    ConsentChoices storedChoices() const override { return choices; }
    QString signedInUid() const override { return uid; }
};

// Each test builds a page over the document-store writer, runs finish(), then reads the document
// back. Navigation lands in events, which the test checks last.
class ConsentWrite : public test_support::CloudTest
{
protected:
    // The consent page of `uid`, writing as the signed-in `writerUid`, with a clock that moves on
    // by one millisecond at each reading.
    std::unique_ptr<OnBoardingModel> page(
        const QString &uid, const QString &writerUid, bool consents, ConsentChoices choices = {})
    {
        auto user = std::make_shared<SignedInAs>();
        user->uid = uid;
        user->consents = consents;
        user->choices = choices;
        // The counter is shared because the model copies the clock function; a counter held by
        // value would advance separately in each copy.
        auto clockValue = std::make_shared<qint64>(
            utils::DateTime::utc(2024, 5, 3, 14, 22, 1).microsecondsSinceEpoch());
        // No userChanges is given, so the page goes home right after the write instead of waiting
        // for the user's record to change.
        return std::make_unique<OnBoardingModel>(OnBoardingModel::Sources { user,
            std::make_shared<DocumentStoreUserWriter>(as(writerUid)),
            std::make_shared<test_support::RecordingNavigator>(events), [clockValue] {
                *clockValue += 1000;
                // The counter moves by 1000 microseconds before it is read, so the first reading
                // is 14:22:01.001 and the second 14:22:01.002.
                return utils::DateTime::fromMicrosecondsSinceEpoch(*clockValue, true);
            } });
    }

    // Shared with the page's navigator, so the log stays readable whatever happens to the page.
    std::shared_ptr<test_support::EventLog> events = std::make_shared<test_support::EventLog>();
};

TEST_F(ConsentWrite, TheUsersOwnDocumentGetsTheConsentsMergedIn)
{
    // firstName and notificationTokens are not among the fields the page writes and must survive;
    // newsletter is among them and must be replaced.
    put(QStringLiteral("users/alice"),
        { { QStringLiteral("firstName"), QStringLiteral("Alice") },
            { QStringLiteral("newsletter"), true },
            { QStringLiteral("notificationTokens"),
                QVariantMap { { QStringLiteral("dev1"), QStringLiteral("t1") } } } });
    // The choices are crashReports true, analytics unset and newsletter true. The terms start
    // unaccepted because consents is false.
    auto model = page(
        QStringLiteral("alice"), QStringLiteral("alice"), false, { true, std::nullopt, true });
    // Without this toggle finish() would return early and write nothing.
    model->toggle(QStringLiteral("terms"));
    model->toggle(QStringLiteral("newsletter")); // checked -> unchecked
    wait(model->finish());

    const QVariantMap stored = read(QStringLiteral("users/alice"));
    // What was there stays.
    EXPECT_EQ(stored.value(QStringLiteral("firstName")).toString(), QStringLiteral("Alice"));
    // Nested data is compared as a whole map, so a lost or added token would show.
    EXPECT_EQ(stored.value(QStringLiteral("notificationTokens")).toMap(),
        (QVariantMap { { QStringLiteral("dev1"), QStringLiteral("t1") } }));
    const QVariantMap privacy = stored.value(QStringLiteral("privacy")).toMap();
    const QVariantMap terms = stored.value(QStringLiteral("terms")).toMap();
    EXPECT_EQ(
        privacy.value(QStringLiteral("documentVersion")).toString(), QStringLiteral("2019-03-01"));
    EXPECT_EQ(
        terms.value(QStringLiteral("documentVersion")).toString(), QStringLiteral("2019-08-14"));
    // The two times are read one after the other.
    EXPECT_EQ(privacy.value(QStringLiteral("dateOfConsent")).toString(),
        QStringLiteral("2024-05-03T14:22:01.001Z"));
    EXPECT_EQ(terms.value(QStringLiteral("dateOfConsent")).toString(),
        QStringLiteral("2024-05-03T14:22:01.002Z"));
    EXPECT_EQ(stored.value(QStringLiteral("crashReports")), QVariant(true));
    EXPECT_EQ(stored.value(QStringLiteral("newsletter")), QVariant(false));
    // An unset choice is stored as null, not left out.
    ASSERT_TRUE(stored.contains(QStringLiteral("analytics")));
    EXPECT_TRUE(stored.value(QStringLiteral("analytics")).isNull());
    // The page asks for the route named "home", which the log shows as the location "/".
    EXPECT_EQ(events->events, QStringList { QStringLiteral("go:/") });
}

TEST_F(ConsentWrite, ANewUserWithoutADocumentGetsOne)
{
    ASSERT_FALSE(exists(QStringLiteral("users/carol")));
    // With consents true the terms switch starts on, so finish() writes without a toggle.
    auto model = page(QStringLiteral("carol"), QStringLiteral("carol"), true);
    wait(model->finish());
    const QVariantMap stored = read(QStringLiteral("users/carol"));
    // QVariantMap keeps its keys sorted, so this list is alphabetical; comparing all of them also
    // rules out extra fields.
    EXPECT_EQ(stored.keys(),
        (QStringList { QStringLiteral("analytics"), QStringLiteral("crashReports"),
            QStringLiteral("newsletter"), QStringLiteral("privacy"), QStringLiteral("terms") }));
    for (const char *choice : { "analytics", "crashReports", "newsletter" })
        EXPECT_TRUE(stored.value(QString::fromLatin1(choice)).isNull()) << choice;
    EXPECT_EQ(events->events, QStringList { QStringLiteral("go:/") });
}

TEST_F(ConsentWrite, AnotherUsersDocumentIsRefusedAndThePageStays)
{
    put(QStringLiteral("users/bob"), { { QStringLiteral("firstName"), QStringLiteral("Bob") } });
    // The page believes bob is signed in, but the calls carry alice's token.
    auto model = page(QStringLiteral("bob"), QStringLiteral("alice"), true);
    // The refusal comes out of the awaited write inside finish(), so the navigation after it is
    // never reached.
    EXPECT_EQ(errorOf(model->finish()), FirestoreException::Code::PermissionDenied);
    EXPECT_EQ(read(QStringLiteral("users/bob")),
        (QVariantMap { { QStringLiteral("firstName"), QStringLiteral("Bob") } }));
    EXPECT_TRUE(events->events.isEmpty());
}

TEST_F(ConsentWrite, AnIdThatNamesAnotherDocumentIsRefusedBeforeAnythingIsSent)
{
    // The writer is called without a page because finish() checks the id itself, which would hide
    // whether the writer does so too.
    DocumentStoreUserWriter writer(as(QStringLiteral("alice")));
    const QVariantMap fields { { QStringLiteral("terms"), QVariantMap() } };
    for (const char *uid : { "", "alice/settings/dev1", "..", "." }) {
        // The task is made outside EXPECT_THROW, so the refusal has to surface when the task is
        // awaited, not from the call.
        auto write = writer.mergeUserDocument(QString::fromLatin1(uid), fields);
        EXPECT_THROW(wait(std::move(write)), std::invalid_argument) << uid;
    }
    EXPECT_FALSE(exists(QStringLiteral("users/alice/settings/dev1")));
}

} // namespace
} // namespace kestrane::onboarding
