// The session state holder on fakes of the facade and the repositories: event sequences and the
// states, notices and records they lead to.

#include "features/authentication/login_cubit.h"

#include "async/clock.h"
#include "async/testing/case_name.h"
#include "async/testing/task_result.h"
#include "async/uncaught_error.h"
#include "config/settings.h"
#include "features/authentication/mfa/apple_app_verification.h"
#include "features/authentication/testing/session_fakes.h"
#include "features/authentication/vault.h"
#include "features/help/help_page_model.h"
#include "logging/logger.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kestrane::authentication
{
namespace
{

using namespace test_support;

// Keeps only the messages of the logger named "LoginCubit", so tests can count "Skipping vault"
// and search the text for the password without noise from other loggers.
class Records : public logging::Appender
{
public:
    void append(const logging::LogRecord &record) override
    {
        if (record.loggerName == QStringLiteral("LoginCubit"))
            messages << record.message;
    }
    QStringList messages;
};

// Cuts the bare state name out of the state's text. "LoginState." is 11 characters long, so for
// "LoginState.loggedIn(...)" the bracket is at index 19 and the result is the 8 characters from
// index 11, "loggedIn". The arguments are dropped, so tests that care about them look at the state
// itself.
QString nameOf(const LoginState &state)
{
    const QString text = state.toString();
    return text.mid(11, text.indexOf(QLatin1Char('(')) - 11); // "LoginState.<name>(...)"
}

users::UserInfo userRecord(const QString &id, const QString &companyId = {})
{
    users::UserInfo user;
    user.id = id;
    user.email = id + QStringLiteral("@example.com");
    user.companyId = companyId;
    return user;
}

// The one pending challenge of these tests: the fake sign-in throws it, and the tests hand it back
// together with a code.
const MFAInfoWithCredential kPending(QStringLiteral("pending"),
    QJsonObject { { QStringLiteral("phoneInfo"), QStringLiteral("+1***9") } });

// A complete holder on fakes, built anew for each case so that no state leaks between them. Member
// order matters: the holder keeps references to the fakes and notifiers, so these are declared
// before it and destroyed after it.
struct Session {
    // supportEmail: none takes the application's setting.
    explicit Session(app::TargetPlatform platform = app::TargetPlatform::MacOS,
        std::optional<QString> supportEmail = QStringLiteral("help@example.com"))
        : currentProject(projects)
    {
        messenger.setMounted(true);
        // The holder takes its environment by value, so the fields are changed before it is built;
        // a later change to this local would not reach it.
        LoginCubit::Environment env
            = test_support::testLoginEnvironment(messenger, switches, QStringLiteral("demo-uid"));
        // Reads the member through the captured pointer, so a test can fill the vault after the
        // holder exists. The count goes up before the throw, so a failed read counts too. Because
        // of the co_return this is a coroutine, and the exception reaches whoever awaits the task
        // rather than leaving the call itself.
        env.readVault = [this]() -> QCoro::Task<QMap<QString, QString>> {
            ++vaultReads;
            if (!vault)
                throw channels::PlatformException(QStringLiteral("MissingPluginException"));
            co_return *vault;
        };
        env.platform = platform;
        env.supportEmail = std::move(supportEmail);
        cubit = std::make_unique<LoginCubit>(currentUser, currentProject, currentCompany, facade,
            database, companies, messaging, localAuth, env);
        // Listens from after the construction on. The holder's starting state is not in the list,
        // which is why a test that changes no state can expect it to be empty.
        states = cubit->stream().listen([this](const LoginState &s) { seen << nameOf(s); });
        logging::Logger::root().addAppender(records);
    }
    ~Session()
    {
        // The root logger outlives the session, so the appender has to be taken off again or it
        // would go on collecting from later tests.
        logging::Logger::root().removeAppender(records);
        cubit->close();
    }

    // The argument has already started the coroutine when this body runs. Flushing the clock lets
    // work queued on it go ahead before the result is taken. An exception that left the task is
    // thrown again here, so a plain call also checks that none did.
    void run(QCoro::Task<void> task)
    {
        clock.flush();
        test_support::resultOf(task);
    }
    // Gives each notice as text and whole seconds, for example "Code invalid (4 s)" for 4000 ms.
    // Notices still waiting must be included: two raised in quick succession are not both on
    // screen, since the fake clock does not move by itself.
    QStringList noticeTexts() const
    {
        QStringList texts;
        // Shown ones, then those waiting behind the one on screen.
        std::vector<ScaffoldMessenger::Notice> all = notices;
        all.insert(all.end(), messenger.queue().begin(), messenger.queue().end());
        for (const auto &n : all)
            texts << n.text + QStringLiteral(" (%1 s)").arg(n.duration.count() / 1000);
        return texts;
    }

    async::FakeClock clock;
    // Declared right after the clock and before everything else, so the fakes and the holder are
    // built and destroyed while the fake clock is the default.
    async::ScopedDefaultClock defaultClock { clock };
    FakeAuthFacade facade;
    FakeDatabaseRepository database;
    FakeCompaniesRepository companies;
    FakeMessagingRepository messaging;
    EmptyProjectsRepository projects;
    FakeCollectionSwitches switches;
    ScriptedLocalAuthFacade localAuth;
    change_notifiers::CurrentUser currentUser;
    change_notifiers::CurrentProject currentProject;
    change_notifiers::CurrentCompany currentCompany { company::Company {} };
    ScaffoldMessenger messenger { &clock };
    std::vector<ScaffoldMessenger::Notice> notices;
    // The signal gives the duration as plain milliseconds; it is wrapped here so that shown and
    // queued notices have the same type and can be joined in one list.
    QMetaObject::Connection noticeConnection = QObject::connect(
        &messenger, &ScaffoldMessenger::noticeShown, [this](const QString &text, int ms) {
            notices.push_back({ text, async::Duration(ms) });
        });
    // No value makes a read fail as if the plugin were missing, while an empty map would be a
    // vault that answers but holds nothing.
    std::optional<QMap<QString, QString>> vault;
    int vaultReads = 0;
    std::shared_ptr<Records> records = std::make_shared<Records>();
    std::unique_ptr<LoginCubit> cubit;
    QStringList seen;
    // Declared last and so destroyed first: the listener appends to the list of seen states and
    // must end before that list does.
    async::Subscription states;
};

// One row of the table: the steps run on a fresh session, after which both lists must match
// completely and in order. An empty notice list therefore demands that no notice was raised.
struct Case {
    const char *name;
    app::TargetPlatform platform;
    std::function<void(Session &)> steps;
    std::vector<const char *> states;
    std::vector<const char *> notices;
};

QStringList listOf(const std::vector<const char *> &texts)
{
    QStringList list;
    for (const char *t : texts)
        list << QString::fromUtf8(t);
    return list;
}

const Credentials kAlice { QStringLiteral("alice@example.com"), QStringLiteral("secret-pw") };

void wrongPassword(Session &s)
{
    // The return type has to be spelled out because the body only throws; it would otherwise be
    // deduced as void and not fit a handler that returns an identity.
    s.facade.onSignIn = [](const QString &, const QString &) -> AuthUserInfo {
        throw authError("wrong-password", "Wrong password");
    };
}

void needsMfa(Session &s)
{
    s.facade.onSignIn = [](const QString &, const QString &) -> AuthUserInfo { throw kPending; };
}

// The errors that nobody caught while it lives.
struct UncaughtErrors {
    std::vector<std::exception_ptr> errors;
    // The handler captures this object's address, so the object must stay where it was made. The
    // list is declared first because it has to exist before the handler can be called. Tests
    // declare this after their session, so the former handler is back before the session is torn
    // down.
    async::UncaughtErrorHandler previous
        = async::setUncaughtErrorHandler([this](std::exception_ptr e) { errors.push_back(e); });
    ~UncaughtErrors() { async::setUncaughtErrorHandler(previous); }
};

// Signs in as kAlice and drops any standard exception that leaves the task, so the cases judge a
// failed sign-in by the states and notices it leads to.
void signIn(Session &s, bool retry = false)
{
    try {
        s.run(s.cubit->login(kAlice, retry));
    } catch (const std::exception &) {
    }
}

const Case kCases[] = {
    { "start without session, no vault plugin", app::TargetPlatform::MacOS,
        [](Session &s) { s.facade.report({}); }, { "loggedOut" }, {} },
    { "start without session, saved credentials sign in", app::TargetPlatform::MacOS,
        [](Session &s) {
            // The vault must be filled before the empty identity is reported, as that event is
            // what triggers the read. The sign-in alone leads to signingIn; loggedIn waits for the
            // user's record, pushed last.
            s.vault = QMap<QString, QString> { { QStringLiteral("acct"), kAlice.acct },
                { QStringLiteral("spwd"), kAlice.spwd } };
            s.facade.report({});
            s.database.push(QStringLiteral("uid-1"), userRecord(QStringLiteral("uid-1")));
        },
        { "loggedOut", "signingIn", "loggedIn" }, {} },
    { "kept session on the desktop goes straight to the first record", app::TargetPlatform::MacOS,
        [](Session &s) {
            // An identity arrives with no login() before it. On this platform neither signingIn
            // nor a biometric prompt comes in between, unlike in the phone cases at the end of the
            // table.
            s.facade.report({ QStringLiteral("uid-1"), kAlice.acct });
            s.database.push(QStringLiteral("uid-1"), userRecord(QStringLiteral("uid-1")));
        },
        { "loggedIn" }, {} },
    { "two wrong passwords in a row", app::TargetPlatform::MacOS,
        [](Session &s) {
            wrongPassword(s);
            signIn(s);
            signIn(s);
        },
        { "signingIn", "wrongCredentials", "signingIn", "wrongCredentials" }, {} },
    { "unknown user is a wrong credential", app::TargetPlatform::MacOS,
        [](Session &s) {
            // This code leads to the same state as a wrong password and likewise raises no notice.
            s.facade.onSignIn = [](const QString &, const QString &) -> AuthUserInfo {
                throw authError("user-not-found", "User not found");
            };
            signIn(s);
        },
        { "signingIn", "wrongCredentials" }, {} },
    { "second factor, two rejected codes, then the right one", app::TargetPlatform::MacOS,
        [](Session &s) {
            needsMfa(s);
            signIn(s);
            // Each attempt adds signingInWithMfa, and each rejected code adds mfaChallenge and one
            // notice. With the two states of the first sign-in that makes 2 + 2 * 2 + 1 = 7, and
            // the record pushed at the end brings the eighth, loggedIn. A rejected code must not
            // leave the task as an exception, or the first of these runs would end the case.
            s.facade.onCompleteMfa = [](const QString &code, const MFAInfoWithCredential &) {
                if (code != QStringLiteral("123456"))
                    throw authError("invalid-code", "Invalid code");
                return AuthUserInfo { QStringLiteral("uid-1"),
                    QStringLiteral("alice@example.com") };
            };
            s.run(s.cubit->completeMfaChallenge(QStringLiteral("000000"), kPending));
            s.run(s.cubit->completeMfaChallenge(QStringLiteral("111111"), kPending));
            s.run(s.cubit->completeMfaChallenge(QStringLiteral("123456"), kPending));
            s.database.push(QStringLiteral("uid-1"), userRecord(QStringLiteral("uid-1")));
        },
        { "signingIn", "mfaChallenge", "signingInWithMfa", "mfaChallenge", "signingInWithMfa",
            "mfaChallenge", "signingInWithMfa", "loggedIn" },
        { "Code invalid (4 s)", "Code invalid (4 s)" } },
    { "retry from the challenge skips signingIn and brings a new challenge",
        app::TargetPlatform::MacOS,
        [](Session &s) {
            needsMfa(s);
            signIn(s);
            // The new session info makes the second challenge differ from the first. As the retry
            // leaves out signingIn, the two mfaChallenge entries stand side by side.
            s.facade.onSignIn = [](const QString &, const QString &) -> AuthUserInfo {
                throw kPending.sessionInfoCopyWith(QStringLiteral("new-session"));
            };
            signIn(s, true);
        },
        { "signingIn", "mfaChallenge", "mfaChallenge" }, {} },
    { "app verification time-out signs out with a notice", app::TargetPlatform::MacOS,
        [](Session &s) {
            s.facade.onSignIn = [](const QString &, const QString &) -> AuthUserInfo {
                throw TimeoutException(QStringLiteral("late"));
            };
            signIn(s);
        },
        { "signingIn", "loggedOut" },
        { "The expected app verification notification wasn't received within the time limit. "
          "Please contact our support team at help@example.com if this issue persists. (30 s)" } },
    { "another authentication error shows its message and gives the form back",
        app::TargetPlatform::MacOS,
        [](Session &s) {
            // An authentication error with a code that has no state of its own: its message
            // becomes a 4 s notice and the state returns to loggedOut, so the form is usable
            // again.
            s.facade.onSignIn = [](const QString &, const QString &) -> AuthUserInfo {
                throw authError("too-many-attempts", "Too many attempts.");
            };
            signIn(s);
        },
        { "signingIn", "loggedOut" }, { "Too many attempts. (4 s)" } },
    { "an authentication error without message", app::TargetPlatform::MacOS,
        [](Session &s) {
            // Without a message the notice falls back to a fixed text instead of being empty or
            // showing the code.
            s.facade.onSignIn = [](const QString &, const QString &) -> AuthUserInfo {
                throw authError("unknown-error");
            };
            signIn(s);
        },
        { "signingIn", "loggedOut" }, { "Unknown error (4 s)" } },
    { "any other error shows its text for 10 s and gives the form back", app::TargetPlatform::MacOS,
        [](Session &s) {
            // An exception that is no authentication error is shown by its own text, and for 10 s
            // rather than 4 s.
            s.facade.onSignIn = [](const QString &, const QString &) -> AuthUserInfo {
                throw std::runtime_error("network down");
            };
            signIn(s);
        },
        { "signingIn", "loggedOut" }, { "network down (10 s)" } },
    { "logout emits loggedOut once and skips the vault afterwards", app::TargetPlatform::MacOS,
        [](Session &s) {
            signIn(s);
            s.database.push(QStringLiteral("uid-1"), userRecord(QStringLiteral("uid-1")));
            // Filled only after the sign-in, so that a vault read following the logout would show
            // up as a further signingIn at the end of the list.
            s.vault = QMap<QString, QString> { { QStringLiteral("acct"), kAlice.acct } };
            s.run(s.cubit->logout());
        },
        { "signingIn", "loggedIn", "loggedOut" }, {} },
    { "phone without login asks for the biometric unlock", app::TargetPlatform::IOS,
        [](Session &s) {
            // The identity comes without a login() before it, so the phone asks for the unlock
            // first. A refusal is a state of its own, apart from the prompt failing with an error,
            // which the next case leads to wrongCredentials.
            s.localAuth.answer = [] { return false; };
            s.facade.report({ QStringLiteral("uid-1"), kAlice.acct });
            // No task is handed to run() here, so the clock is flushed by hand to let the prompt's
            // answer come through.
            s.clock.flush();
        },
        { "localAuthPending", "localAuthenticationFailed" }, {} },
    { "phone biometric prompt failing with a platform error", app::TargetPlatform::Android,
        [](Session &s) {
            s.localAuth.answer = []() -> bool {
                throw channels::PlatformException(QStringLiteral("NotAvailable"));
            };
            s.facade.report({ QStringLiteral("uid-1"), kAlice.acct });
            s.clock.flush();
        },
        { "localAuthPending", "wrongCredentials" }, {} },
};

class LoginCubitSequence : public ::testing::TestWithParam<Case>
{
};

TEST_P(LoginCubitSequence, StatesAndNotices)
{
    const Case &c = GetParam();
    Session s(c.platform);
    c.steps(s);
    EXPECT_EQ(s.seen, listOf(c.states));
    EXPECT_EQ(s.noticeTexts(), listOf(c.notices));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoginCubitSequence, ::testing::ValuesIn(kCases), test_support::CaseName());

// Follows one vault read through two logouts. The empty identity reads the vault and signs in with
// what it holds; after that, each logout logs "Skipping vault" once, giving the count of 2 while
// the number of reads stays at 1.
TEST(LoginCubit, SavedCredentialsAreReadOnceAndSkippedAfterLogout)
{
    Session s;
    s.vault = QMap<QString, QString> { { QStringLiteral("acct"), kAlice.acct } };
    s.facade.report({});
    EXPECT_EQ(s.vaultReads, 1);
    // A missing "spwd" signs in with an empty password.
    EXPECT_EQ(s.facade.passwords, QStringList { QString() });
    s.database.push(QStringLiteral("uid-1"), userRecord(QStringLiteral("uid-1")));
    s.run(s.cubit->logout());
    signIn(s);
    s.run(s.cubit->logout());
    EXPECT_EQ(s.vaultReads, 1);
    EXPECT_EQ(s.records->messages.count(QStringLiteral("Skipping vault")), 2);
    // Logging out also resets the current user to an empty record, not just the state.
    EXPECT_EQ(s.currentUser.value(), users::UserInfo {});
    // The password never reaches the log.
    for (const QString &m : s.records->messages)
        EXPECT_FALSE(m.contains(kAlice.spwd)) << m.toStdString();
}

TEST(LoginCubit, ARecordWithoutAnEmailTakesTheSignedInAccounts)
{
    Session s;
    signIn(s);
    users::UserInfo record = userRecord(QStringLiteral("uid-1"));
    record.email.clear();
    s.database.push(QStringLiteral("uid-1"), record);
    ASSERT_TRUE(s.cubit->state().is<LoginState::LoggedIn>());
    EXPECT_EQ(s.currentUser.value().email, kAlice.acct);
    // A record with its own address keeps it.
    s.database.push(QStringLiteral("uid-1"), userRecord(QStringLiteral("uid-1")));
    EXPECT_EQ(s.currentUser.value().email, QStringLiteral("uid-1@example.com"));
}

// The flag in the record and the claim of the token disagree on purpose: the record says false,
// the token true, and the token must win both in the state and in the current user.
TEST(LoginCubit, FollowsTheRecordCompanyAndSecondFactorClaim)
{
    Session s;
    s.facade.mfaClaim = true;
    signIn(s);
    users::UserInfo record = userRecord(QStringLiteral("uid-1"), QStringLiteral("c1"));
    record.mfaEnabled = false;
    s.database.push(QStringLiteral("uid-1"), record);
    ASSERT_TRUE(s.cubit->state().is<LoginState::LoggedIn>());
    EXPECT_TRUE(s.cubit->state().as<LoginState::LoggedIn>()->user.mfaEnabled);
    EXPECT_TRUE(s.currentUser.value().mfaEnabled);

    company::Company c1;
    c1.id = QStringLiteral("c1");
    c1.name = QStringLiteral("First");
    // The company arrives through the subscription that the record's company id opened, so the
    // record has to be pushed before it.
    s.companies.push(c1);
    EXPECT_EQ(s.currentCompany.value().name, QStringLiteral("First"));

    // The same record again: no new state.
    const int before = s.seen.size();
    s.database.push(QStringLiteral("uid-1"), record);
    EXPECT_EQ(s.seen.size(), before);

    // A new company id moves the current company; an empty one keeps it.
    record.companyId = QStringLiteral("c2");
    s.database.push(QStringLiteral("uid-1"), record);
    company::Company c2;
    c2.id = QStringLiteral("c2");
    c2.name = QStringLiteral("Second");
    s.companies.push(c2);
    // Pushed after the second company on purpose: were the first subscription still alive, the
    // name would go back to "First".
    s.companies.push(c1); // the old subscription is gone
    EXPECT_EQ(s.currentCompany.value().name, QStringLiteral("Second"));
    record.companyId.clear();
    record.firstName = QStringLiteral("A");
    s.database.push(QStringLiteral("uid-1"), record);
    EXPECT_EQ(s.currentCompany.value().name, QStringLiteral("Second"));
}

// An expected value of none means that the switch was never touched, which is not the same as
// being set to false. A record that leaves a choice open turns the switch off, so the first row
// expects false twice. For the demo account neither switch is set, even though its record says
// true to both.
TEST(LoginCubit, CollectionSwitchesFollowTheRecordExceptForTheDemoAccount)
{
    struct Row {
        const char *uid;
        std::optional<bool> crashReports, analytics;
        std::optional<bool> expectedCrash, expectedAnalytics;
    } rows[] = {
        { "uid-1", std::nullopt, std::nullopt, false, false },
        { "uid-1", true, false, true, false },
        { "demo-uid", true, true, std::nullopt, std::nullopt },
    };
    for (const Row &row : rows) {
        Session s;
        s.facade.onSignIn = [&](const QString &email, const QString &) {
            return AuthUserInfo { QString::fromUtf8(row.uid), email };
        };
        signIn(s);
        users::UserInfo record = userRecord(QString::fromUtf8(row.uid));
        record.crashReports = row.crashReports;
        record.analytics = row.analytics;
        s.database.push(QString::fromUtf8(row.uid), record);
        s.clock.flush();
        EXPECT_EQ(s.switches.crashReports, row.expectedCrash) << row.uid;
        EXPECT_EQ(s.switches.analytics, row.expectedAnalytics) << row.uid;
    }
}

// Each block has its own session. Signing in is enough to register the token: no user record is
// pushed in any of them.
TEST(LoginCubit, NotificationTokenIsMergedUnderTheDeviceId)
{
    using W = FakeDatabaseRepository::TokenWrite;
    auto w = [](const char *a, const char *b, const char *c) {
        return W { QString::fromUtf8(a), QString::fromUtf8(b), QString::fromUtf8(c) };
    };
    {
        Session s;
        signIn(s);
        // A refreshed token is written under the same user and device id as the first one.
        s.messaging.refresh.add(QStringLiteral("refreshed"));
        EXPECT_EQ(s.database.tokenWrites,
            (std::vector<W> {
                w("uid-1", "device-1", "push-token"), w("uid-1", "device-1", "refreshed") }));
    }
    {
        Session s;
        // With no token to be had, a fixed placeholder text is still written for the device.
        s.messaging.token.reset();
        signIn(s);
        EXPECT_EQ(
            s.database.tokenWrites, (std::vector<W> { w("uid-1", "device-1", "INVALID_TOKEN") }));
    }
    {
        Session s;
        // A refused permission stops the later refreshes as well as the first write, hence the
        // refresh before the check.
        s.messaging.granted = false;
        signIn(s);
        s.messaging.refresh.add(QStringLiteral("refreshed"));
        EXPECT_TRUE(s.database.tokenWrites.empty());
    }
    {
        Session s;
        s.facade.onSignIn = [](const QString &email, const QString &) {
            return AuthUserInfo { QStringLiteral("demo-uid"), email };
        };
        signIn(s);
        s.messaging.refresh.add(QStringLiteral("refreshed"));
        // For the demo account the user is not even asked for permission, which the empty list of
        // writes alone would not show.
        EXPECT_EQ(s.messaging.permissionRequests, 0);
        EXPECT_TRUE(s.database.tokenWrites.empty());
    }
}

// The request reaches the facade, no exception leaves the task, as run() would throw it again, and
// no state is emitted.
TEST(LoginCubit, ResetPasswordIgnoresAnUnknownAddress)
{
    Session s;
    s.run(s.cubit->resetPassword(QStringLiteral("nobody@example.com")));
    EXPECT_EQ(s.facade.calls, QStringList { QStringLiteral("reset nobody@example.com") });
    EXPECT_TRUE(s.seen.isEmpty());
}

TEST(LoginCubit, OtherSecondFactorErrorPropagatesAndGivesTheCodeFormBack)
{
    Session s;
    s.facade.onCompleteMfa = [](const QString &, const MFAInfoWithCredential &) -> AuthUserInfo {
        throw std::runtime_error("offline");
    };
    // Unlike a rejected code, this error must leave the task, so the result is taken directly
    // inside the expectation. The state still goes back to the challenge with the same pending
    // credential, so another code can be entered.
    auto task = s.cubit->completeMfaChallenge(QStringLiteral("1"), kPending);
    EXPECT_THROW(test_support::resultOf(task), std::runtime_error);
    EXPECT_EQ(s.seen, listOf({ "signingInWithMfa", "mfaChallenge" }));
    EXPECT_EQ(*s.cubit->state().as<LoginState::MfaChallenge>(),
        (LoginState::MfaChallenge { kPending, false }));
}

// The logout comes before the first record has arrived. The late record must not turn the ended
// session into loggedIn.
TEST(LoginCubit, RecordArrivingAfterLogoutDoesNotSignBackIn)
{
    Session s;
    signIn(s);
    s.run(s.cubit->logout());
    s.database.push(QStringLiteral("uid-1"), userRecord(QStringLiteral("uid-1")));
    EXPECT_TRUE(s.cubit->state().is<LoginState::LoggedOut>());
}

// The demo account's record names a company, whose document only its people may read. Signing
// out (the sign-up badge does, before the sign-up) ends the company's subscription with the
// session: the document store's later refusal of that read reaches nobody, and the next session
// follows its own record's company alone.
TEST(LoginCubit, SigningOutEndsTheCompanysSubscription)
{
    Session s;
    UncaughtErrors uncaught;
    signIn(s);
    s.database.push(
        QStringLiteral("uid-1"), userRecord(QStringLiteral("uid-1"), QStringLiteral("c1")));
    // Checks the starting point: without a live company subscription here, the later checks that
    // it is gone would prove nothing.
    ASSERT_TRUE(s.companies.companies[QStringLiteral("c1")].hasListener());
    s.run(s.cubit->logout());
    s.facade.report({});
    EXPECT_FALSE(s.companies.companies[QStringLiteral("c1")].hasListener());
    s.companies.companies[QStringLiteral("c1")].addError(
        std::runtime_error("PERMISSION_DENIED: Missing or insufficient permissions."));
    // A new account signs in: until its record arrives nothing of the old session runs.
    signIn(s);
    EXPECT_FALSE(s.companies.companies[QStringLiteral("c1")].hasListener());
    // This record names no company, so the new session has no reason to open a subscription to the
    // first one again.
    s.database.push(QStringLiteral("uid-1"), userRecord(QStringLiteral("uid-1")));
    EXPECT_TRUE(uncaught.errors.empty());
    EXPECT_TRUE(s.cubit->state().is<LoginState::LoggedIn>());
}

TEST(LoginCubit, RecordOfAUserSignedOutElsewhereIsDroppedQuietly)
{
    Session s;
    UncaughtErrors uncaught;
    signIn(s);
    // The session ends outside logout() while the record is on its way.
    s.facade.noCurrentUser = true;
    s.database.push(QStringLiteral("uid-1"), userRecord(QStringLiteral("uid-1")));
    s.facade.report({});
    s.database.push(QStringLiteral("uid-1"), userRecord(QStringLiteral("uid-1")));
    EXPECT_TRUE(uncaught.errors.empty());
    EXPECT_TRUE(s.cubit->state().is<LoginState::LoggedOut>());
    EXPECT_TRUE(s.currentUser.value().id.isEmpty());
}

// The sign-in time-out notice and the help page name one support address: one setting, one
// default.
TEST(LoginCubit, TheTimeOutNoticeNamesTheSupportAddressOfTheHelpPage)
{
    // Builds a new session at each call, with no support address in its environment, so the second
    // call picks up the setting overridden in between.
    const auto timeOutNotice = [] {
        Session s(app::TargetPlatform::MacOS, std::nullopt);
        s.facade.onSignIn = [](const QString &, const QString &) -> AuthUserInfo {
            throw TimeoutException(QStringLiteral("late"));
        };
        signIn(s);
        // Gives an empty string if no notice was raised, so the comparison fails with a readable
        // message instead of reading past the end.
        return s.noticeTexts().value(0);
    };
    const QString prefix = QStringLiteral("The expected app verification notification wasn't "
                                          "received within the time limit. Please contact our "
                                          "support team at ");
    const QString suffix = QStringLiteral(" if this issue persists. (30 s)");
    EXPECT_EQ(help::supportAddress(), QStringLiteral("support@kestrane.com"));
    EXPECT_EQ(timeOutNotice(), prefix + help::supportAddress() + suffix);

    config::setOverride(QStringLiteral("supportAddress"), QStringLiteral("desk@example.org"));
    EXPECT_EQ(help::supportAddress(), QStringLiteral("desk@example.org"));
    EXPECT_EQ(timeOutNotice(), prefix + QStringLiteral("desk@example.org") + suffix);
    // Overrides outlast the session objects, so they are cleared for the tests that follow. The
    // checks above do not abort the test when they fail, so this line is still reached.
    config::clearOverrides();
}

} // namespace
} // namespace kestrane::authentication
