/*
 * Tests the consent page's parts: the stored fields and path, the check-box rules, the page model,
 * the policy documents and the linked terms sentence. The model tests share a fixture with a fake
 * user, writer, navigator and clock. They set the user's consents and choices before makePage(),
 * because the model copies them in its constructor. Then finish() runs, resultOf() takes its
 * outcome, and the writer's list and the navigation log show what happened.
 */
#include "features/onboarding/onboarding_model.h"

#include "async/testing/task_result.h"
#include "features/navigation/testing/gate.h"
#include "features/navigation/testing/recording_services.h"
#include "features/onboarding/consent_document.h"
#include "features/onboarding/consent_texts.h"
#include "features/onboarding/policy_document.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace kestrane;
using onboarding::OnBoardingModel;

namespace
{

// Each call gives the next microsecond of a fixed day.
struct SteppingClock {
    qint64 micros = utils::DateTime::utc(2024, 5, 3, 14, 22, 1, 123, 456).microsecondsSinceEpoch();
    utils::DateTime operator()()
    {
        // The post-increment hands out the current value first: the readings end in .123456, then
        // .123457.
        return utils::DateTime::fromMicrosecondsSinceEpoch(micros++, true);
    }
};

TEST(ConsentFields, BothConsentsWithTheirVersionsAndTheChoices)
{
    // Held by shared_ptr so that copies of the std::function advance one clock.
    auto clock = std::make_shared<SteppingClock>();
    // The values follow the order of the struct: crashReports true, analytics unset, newsletter
    // false.
    const QVariantMap fields
        = onboarding::consentFields({ true, std::nullopt, false }, [clock] { return (*clock)(); });
    // The keys come out alphabetically because QVariantMap is sorted, not in the order
    // consentFields lists them.
    EXPECT_EQ(fields.keys(),
        (QStringList { QStringLiteral("analytics"), QStringLiteral("crashReports"),
            QStringLiteral("newsletter"), QStringLiteral("privacy"), QStringLiteral("terms") }));
    const QVariantMap privacy = fields.value(QStringLiteral("privacy")).toMap();
    const QVariantMap terms = fields.value(QStringLiteral("terms")).toMap();
    EXPECT_EQ(
        privacy.value(QStringLiteral("documentVersion")).toString(), QStringLiteral("2019-03-01"));
    EXPECT_EQ(
        terms.value(QStringLiteral("documentVersion")).toString(), QStringLiteral("2019-08-14"));
    // Two readings of the clock, privacy first, in UTC.
    EXPECT_EQ(privacy.value(QStringLiteral("dateOfConsent")).toString(),
        QStringLiteral("2024-05-03T14:22:01.123456Z"));
    EXPECT_EQ(terms.value(QStringLiteral("dateOfConsent")).toString(),
        QStringLiteral("2024-05-03T14:22:01.123457Z"));
    EXPECT_EQ(fields.value(QStringLiteral("crashReports")), QVariant(true));
    // value() also gives an invalid QVariant for a missing key, so only contains() proves that the
    // unset choice is stored.
    EXPECT_TRUE(fields.contains(QStringLiteral("analytics")));
    EXPECT_FALSE(fields.value(QStringLiteral("analytics")).isValid()); // null
    EXPECT_EQ(fields.value(QStringLiteral("newsletter")), QVariant(false));
}

TEST(ConsentFields, UserDocumentPathRefusesIdsThatNameAnotherDocument)
{
    EXPECT_EQ(onboarding::userDocumentPath(QStringLiteral("u1")), QStringLiteral("users/u1"));
    // The ids cover the empty one, the two dot names, and slashes that would lead one or more
    // levels deeper.
    for (const char *uid : { "", "a/b", ".", "..", "u1/settings/device" })
        EXPECT_THROW(onboarding::userDocumentPath(QString::fromLatin1(uid)), std::invalid_argument)
            << uid;
}

TEST(ConsentChoices, ACheckBoxGoesFromUndecidedToUncheckedAndThenToggles)
{
    // Unset goes to unchecked, not checked, so a first tap never turns a choice on.
    EXPECT_EQ(onboarding::nextChoice(std::nullopt), std::optional<bool>(false));
    EXPECT_EQ(onboarding::nextChoice(false), std::optional<bool>(true));
    EXPECT_EQ(onboarding::nextChoice(true), std::optional<bool>(false));
    EXPECT_EQ(onboarding::checkStateOf(std::nullopt), int(Qt::PartiallyChecked));
    EXPECT_EQ(onboarding::checkStateOf(false), int(Qt::Unchecked));
    EXPECT_EQ(onboarding::checkStateOf(true), int(Qt::Checked));
}

// Changing consents or choices affects only pages made afterwards, apart from the check for going
// home, which asks hasBothConsents() again. The uid is read at each finish() that gets past the
// terms check.
struct FakeUser : onboarding::ISignedInUser {
    bool consents = false;
    onboarding::ConsentChoices choices;
    QString uid = QStringLiteral("u1");
    bool hasBothConsents() const override { return consents; }
    onboarding::ConsentChoices storedChoices() const override { return choices; }
    QString signedInUid() const override { return uid; }
};

// Waits at the gate if told to, then fails or records. So writes holds only writes that succeeded,
// and an empty list after a failure is expected.
struct FakeWriter : onboarding::IUserDocumentWriter {
    test_support::Gate gate;
    bool waitAtGate = false;
    bool fail = false;
    QList<std::pair<QString, QVariantMap>> writes;
    QCoro::Task<void> mergeUserDocument(const QString &uid, const QVariantMap &fields) override
    {
        if (waitAtGate)
            co_await gate.pass();
        if (fail)
            throw std::runtime_error("PERMISSION_DENIED: Missing or insufficient permissions.");
        writes.append({ uid, fields });
    }
};

struct OnBoardingFixture : ::testing::Test {
    // The fakes are shared with the page, so a test can still change or inspect them while the
    // page exists and after it is gone.
    std::shared_ptr<FakeUser> user = std::make_shared<FakeUser>();
    std::shared_ptr<FakeWriter> writer = std::make_shared<FakeWriter>();
    std::shared_ptr<test_support::EventLog> log = std::make_shared<test_support::EventLog>();
    std::shared_ptr<test_support::RecordingNavigator> navigator
        = std::make_shared<test_support::RecordingNavigator>(log);
    std::shared_ptr<SteppingClock> clock = std::make_shared<SteppingClock>();

    std::unique_ptr<OnBoardingModel> makePage()
    {
        // userChanges is left null here, so pages from makePage() go home as soon as the write
        // ends.
        return std::make_unique<OnBoardingModel>(OnBoardingModel::Sources {
            user, writer, navigator, [clock = clock] { return (*clock)(); } });
    }
};

TEST_F(OnBoardingFixture, AUserWithBothConsentsStoresFreshConsentsAndTheCurrentChoices)
{
    user->consents = true;
    user->choices = { true, false, std::nullopt };
    auto page = makePage();
    EXPECT_TRUE(page->termsAccepted());
    EXPECT_EQ(page->crashReportsState(), int(Qt::Checked));
    EXPECT_EQ(page->analyticsState(), int(Qt::Unchecked));
    EXPECT_EQ(page->newsletterState(), int(Qt::PartiallyChecked));

    // The record changes later; the page keeps what it took.
    user->choices = { false, true, true };
    // Must still write true, false and null: finish() uses the choices copied at construction, not
    // the record as changed above.
    auto done = page->finish();
    test_support::resultOf(done);
    ASSERT_EQ(writer->writes.size(), 1);
    EXPECT_EQ(writer->writes[0].first, QStringLiteral("u1"));
    const QVariantMap &fields = writer->writes[0].second;
    EXPECT_EQ(fields.value(QStringLiteral("crashReports")), QVariant(true));
    EXPECT_EQ(fields.value(QStringLiteral("analytics")), QVariant(false));
    EXPECT_FALSE(fields.value(QStringLiteral("newsletter")).isValid());
    // Even a user who already has both consents gets a new time, here the clock's first reading.
    EXPECT_EQ(
        fields.value(QStringLiteral("privacy")).toMap().value(QStringLiteral("dateOfConsent")),
        QVariant(QStringLiteral("2024-05-03T14:22:01.123456Z")));
    EXPECT_EQ(log->events, (QStringList { QStringLiteral("go:/") }));
}

TEST_F(OnBoardingFixture, WithoutConsentsDoneDoesNothingUntilTheTermsAreAccepted)
{
    user->consents = false;
    auto page = makePage();
    EXPECT_FALSE(page->termsAccepted());
    EXPECT_EQ(page->termsState(), int(Qt::Unchecked));
    // Unaccepted terms are not an error: the task ends normally, so resultOf() has nothing to
    // throw.
    auto refused = page->finish();
    test_support::resultOf(refused);
    EXPECT_TRUE(writer->writes.isEmpty());
    EXPECT_TRUE(log->events.isEmpty());

    // Counting starts after construction, so the single signal expected below comes from the
    // toggle.
    test_support::SignalCount changed(page.get(), &OnBoardingModel::choicesChanged);
    page->toggle(QStringLiteral("terms"));
    EXPECT_TRUE(page->termsAccepted());
    EXPECT_EQ(changed.count(), 1);
    auto done = page->finish();
    test_support::resultOf(done);
    ASSERT_EQ(writer->writes.size(), 1);
    // A new user who leaves the three boxes alone writes null for each.
    const QVariantMap &fields = writer->writes[0].second;
    // Both checks are needed, as an absent key would also read as an invalid value.
    for (const char *key : { "crashReports", "analytics", "newsletter" }) {
        EXPECT_TRUE(fields.contains(QString::fromLatin1(key)));
        EXPECT_FALSE(fields.value(QString::fromLatin1(key)).isValid()) << key;
    }
}

// Right after sign-up the record has no consents; the router would send the way home back to
// this page until the written consents come back through the live record. One press of Done:
// the write, then home once the record holds both consents (and only once).
TEST_F(OnBoardingFixture, OnePressOfDoneGoesHomeOnceTheRecordHoldsTheConsents)
{
    // Declared before the page, so it is destroyed after it; the model keeps only a raw pointer to
    // it.
    state::ChangeNotifier userChanges;
    user->consents = false;
    auto page = std::make_unique<OnBoardingModel>(OnBoardingModel::Sources {
        user, writer, navigator, [clock = clock] { return (*clock)(); }, &userChanges });
    page->toggle(QStringLiteral("terms"));
    auto done = page->finish();
    // The write is finished, but the record still lacks the consents, so the page remembers that
    // it has to go home and stays.
    test_support::resultOf(done);
    ASSERT_EQ(writer->writes.size(), 1);
    EXPECT_TRUE(log->events.isEmpty()) << "home before the record holds the consents";
    // A change that brings no consents must neither navigate nor use up the pending trip home.
    userChanges.notifyListeners(); // another change of the record
    EXPECT_TRUE(log->events.isEmpty());
    user->consents = true;
    userChanges.notifyListeners();
    EXPECT_EQ(log->events, (QStringList { QStringLiteral("go:/") }));
    // The first trip cleared the pending mark, so this notification adds no second "go:/".
    userChanges.notifyListeners();
    EXPECT_EQ(log->events, (QStringList { QStringLiteral("go:/") }));

    // A record that holds them already: home right after the write.
    log->events.clear();
    // The terms are still accepted on this page, so it can finish again. No notification follows,
    // which shows that finish() checks the record itself after the write.
    auto again = page->finish();
    test_support::resultOf(again);
    EXPECT_EQ(log->events, (QStringList { QStringLiteral("go:/") }));
}

TEST_F(OnBoardingFixture, OnlyOneConsentIsNotEnough)
{
    user->consents = false; // the record holds the privacy consent only
    auto page = makePage();
    EXPECT_FALSE(page->termsAccepted());
}

TEST_F(OnBoardingFixture, AFailedWriteKeepsThePage)
{
    user->consents = true;
    writer->fail = true;
    auto page = makePage();
    // The fake writer throws instead of recording, and the error passes through finish() to
    // resultOf() before any navigation.
    auto done = page->finish();
    EXPECT_THROW(test_support::resultOf(done), std::runtime_error);
    EXPECT_TRUE(log->events.isEmpty());
}

TEST_F(OnBoardingFixture, NobodySignedInWritesNothing)
{
    user->consents = true;
    // The two ids fail at different checks: the empty one gives a runtime_error for nobody signed
    // in, while the slash in "../admin" makes userDocumentPath throw invalid_argument. Hence
    // EXPECT_ANY_THROW below.
    for (const char *uid : { "", "../admin" }) {
        user->uid = QString::fromLatin1(uid);
        auto page = makePage();
        auto done = page->finish();
        EXPECT_ANY_THROW(test_support::resultOf(done)) << uid;
    }
    EXPECT_TRUE(writer->writes.isEmpty());
}

TEST_F(OnBoardingFixture, APageThatIsGoneWhenTheWriteEndsDoesNotNavigate)
{
    user->consents = true;
    writer->waitAtGate = true;
    auto page = makePage();
    // finish() runs up to the closed gate inside the writer and is suspended there, so the page
    // can be destroyed in the middle of the write.
    auto done = page->finish();
    page.reset();
    // Opening the gate lets the write complete; finish() then finds its QPointer null and returns
    // without touching the page.
    writer->gate.open();
    test_support::resultOf(done);
    // Leaving the page does not cancel the write: the consents are stored, and only the navigation
    // is dropped.
    EXPECT_EQ(writer->writes.size(), 1);
    EXPECT_TRUE(log->events.isEmpty());
}

TEST(PolicyDocuments, OnlyPlainNamesOfTheAssetsAreRead)
{
    const auto privacy = onboarding::readTextAsset(QStringLiteral("privacy.md"));
    ASSERT_TRUE(privacy);
    EXPECT_TRUE(privacy->startsWith(QLatin1String("# KESTRANE Privacy Policy")));
    const auto terms = onboarding::readTextAsset(QStringLiteral("terms.md"));
    ASSERT_TRUE(terms);
    EXPECT_TRUE(terms->contains(QLatin1String("Terms & Conditions")));
    // Each of these must give no text: a name with no asset, three names containing a slash, and
    // the empty name.
    for (const char *name :
        { "missing.md", "../assets/terms.md", "login/background.jpg", "", "/privacy.md" })
        EXPECT_FALSE(onboarding::readTextAsset(QString::fromLatin1(name))) << name;
}

TEST(PolicyDocuments, TheDocumentLoadsOnTheNextTurnOfTheEventLoop)
{
    onboarding::PolicyDocument document;
    // Attached before the name is set, so a signal sent during setFileName() would be counted too.
    test_support::SignalCount loaded(&document, &onboarding::PolicyDocument::loadedChanged);
    document.setFileName(QStringLiteral("terms.md"));
    // Setting the name only schedules the loading; the text is there after the event loop has run
    // once.
    EXPECT_FALSE(document.loaded());
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(document.loaded());
    EXPECT_TRUE(document.text().startsWith(QLatin1String("# KESTRANE Terms")));

    // A document that cannot be loaded stays loading.
    onboarding::PolicyDocument missing;
    missing.setFileName(QStringLiteral("nothing.md"));
    // The same turn of the event loop that loaded the document above leaves this one unloaded.
    QCoreApplication::processEvents();
    EXPECT_FALSE(missing.loaded());
}

TEST(PolicyDocuments, TheMarkdownIsRenderedWithColouredLinks)
{
    // The sample holds a table, a bare mail address in bold and a normal Markdown link, one for
    // each check below.
    const QString html = onboarding::policyHtml(
        QStringLiteral(
            "# Title\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nWrite to **support@kestrane.com** "
            "or [the site](https://kestrane.com)."),
        QColor(0x00, 0xBA, 0xE3));
    EXPECT_TRUE(html.contains(QLatin1String("<table"))); // the GitHub-flavoured table
    EXPECT_TRUE(html.contains(QLatin1String("href=\"https://kestrane.com\"")));
    // The source has no link syntax around the mail address, so the rendering has to turn it into
    // a mailto link itself.
    EXPECT_TRUE(html.contains(QLatin1String("href=\"mailto:support@kestrane.com\"")));
    // One colour for each of the two links; QColor(0x00, 0xBA, 0xE3) is written as #00bae3.
    EXPECT_EQ(html.count(QLatin1String("color:#00bae3")), 2);
}

TEST(TermsOfUse, TheSentenceLinksBothDocumentsAndEscapesTheTexts)
{
    // The ampersand and angle brackets sit in the link texts, so the test shows that these are
    // escaped while the tags around them stay markup.
    EXPECT_EQ(onboarding::termsOfUseText(QStringLiteral("I agree to the"),
                  QStringLiteral("Terms & Conditions"), QStringLiteral("and the"),
                  QStringLiteral("Privacy <Policy>")),
        QStringLiteral("I agree to the <a href=\"terms.md\"><b>Terms &amp; Conditions</b></a> and "
                       "the <a href=\"privacy.md\"><b>Privacy &lt;Policy&gt;</b></a>."));
}

} // namespace
