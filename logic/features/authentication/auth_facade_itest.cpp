// The authentication facade and the second-factor REST client against kestrane-cloud: password
// sign-in, the error answers, a second-factor account through enrolment and the code round with
// app verification over the push relay, a wrong code, and a verification message that never
// comes.

#include "features/authentication/auth_facade.h"

#include "async/testing/run_to_end.h"
#include "firebase/auth/firebase_auth.h"
#include "firebase/auth/testing/local_cloud_app.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/functions/firebase_functions.h"
#include "firebase/messaging/firebase_messaging.h"

#include <gtest/gtest.h>

namespace kestrane::authentication
{
namespace
{

using kestrane::test_support::runToEnd;
using test_support::LocalStack;

// Passes everything on but the messages: the verification message never arrives.
class DeafMessagingClient : public IMessagingClient
{
public:
    // The inner client is held by reference and must outlive this one.
    explicit DeafMessagingClient(IMessagingClient &inner)
        : m_inner(inner)
    {
    }
    QCoro::Task<AuthorizationStatus> requestPermission() override
    {
        return m_inner.requestPermission();
    }
    QCoro::Task<std::optional<QString>> getToken() override { return m_inner.getToken(); }
    QCoro::Task<std::optional<QString>> getAPNSToken() override { return m_inner.getAPNSToken(); }
    async::Stream<QString> onTokenRefresh() override { return m_inner.onTokenRefresh(); }
    async::Stream<RemoteMessage> onMessage() override
    {
        // A stream without events leaves the waiting side only its timeout to end on.
        return async::Stream<RemoteMessage>::never();
    }

private:
    IMessagingClient &m_inner;
};

// Builds one facade per test on the local stack, with real authentication, messaging and functions
// clients but a fake clock. SetUp() creates the parts in the order in which they depend on each
// other; the helpers create accounts and enrol a phone through the same facade that the tests use.
class AuthFacadeIntegration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        cloud.emplace(QStringLiteral("test"));

        firebase::MessagingOptions m;
        // Push messages come through the local cloud's own relay, so the app verification can
        // finish without an outside service.
        m.relayHost = LocalStack::get().cloudUrl().authority();
        m.pollSeconds = 2;
        messaging = std::make_unique<firebase::FirebaseMessaging>(*cloud->app, m);
        messagingClient = std::make_unique<FirebaseMessagingClient>(messaging.get());
        deaf = std::make_unique<DeafMessagingClient>(*messagingClient);

        firebase::FunctionsOptions f
            = firebase::FunctionsOptions::forApp(*cloud->app, QStringLiteral("europe-west1"));
        f.tokenProvider = []() -> QCoro::Task<QString> { co_return QString(); };
        functions = std::make_unique<firebase::FirebaseFunctions>(*cloud->app, f);
        facade = makeFacade(*messagingClient);
    }

    // The messaging client is a parameter so that a test can swap in the deaf one. Facades made
    // here share the fixture's authentication client and therefore its session.
    std::unique_ptr<FirebaseAuthFacade> makeFacade(IMessagingClient &client)
    {
        FirebaseAuthFacade::Dependencies deps;
        deps.auth = cloud->auth.get();
        GcloudApiOptions g = GcloudApiOptions::fromSettings();
        g.apiKey = QStringLiteral("test");
        deps.gcloud = g;
        deps.messaging = &client;
        // The verification's waiting time runs on the fake clock, so it passes only when a test
        // advances it.
        deps.clock = &clock;
        // Fixed rather than taken from the host: on a platform other than macOS or iOS the facade
        // would skip the app verification, and these tests would not exercise it.
        deps.platform = app::TargetPlatform::MacOS;
        deps.callFunction = callFunctionsOf(*functions);
        return std::make_unique<FirebaseAuthFacade>(std::move(deps));
    }

    // A new account with a verified address; its e-mail.
    QString newAccount(const QString &password)
    {
        // A fresh address for each call keeps accounts from colliding on the shared stack.
        const QString email = LocalStack::uniqueEmail(QStringLiteral("facade"));
        const LocalStack::Answer answer = LocalStack::get().signUp(email, password);
        EXPECT_EQ(answer.status, 200);
        // The verification acts for the new account, so it takes the ID token from the sign-up
        // answer.
        LocalStack::get().verifyEmail(answer.body.value(QStringLiteral("idToken")).toString());
        return email;
    }

    // Enrols a phone number as second factor of the signed-in account, with the app
    // verification over the push relay; signs out afterwards.
    void enrolPhone(const QString &email, const QString &password)
    {
        // Enrolment follows a plain password sign-in. The account has no second factor yet, so
        // this call returns an identity and does not throw a pending credential.
        runToEnd(facade->signInWithEmailAndPassword(email, password));
        const QString session
            = runToEnd(facade->startMFAEnrollment(QStringLiteral("+15550001234")));
        // The stack hands out the code that a real phone would receive, looked up by the session
        // of this enrolment.
        const QString code = LocalStack::get().verificationCode(session);
        ASSERT_FALSE(code.isEmpty());
        runToEnd(facade->finalizeMFAEnrollment(code, QStringLiteral("+15550001234"), session));
        // Leaves no session behind, so the next sign-in starts from the password and meets the new
        // factor.
        runToEnd(facade->signOut());
    }

    // Declared first and so destroyed last. The members below follow the order of their
    // dependencies, which means the facade goes before the clients and the clock it refers to.
    async::FakeClock clock;
    std::optional<test_support::CloudApp> cloud;
    std::unique_ptr<firebase::FirebaseMessaging> messaging;
    std::unique_ptr<FirebaseMessagingClient> messagingClient;
    std::unique_ptr<DeafMessagingClient> deaf;
    std::unique_ptr<firebase::FirebaseFunctions> functions;
    std::unique_ptr<FirebaseAuthFacade> facade;
};

TEST_F(AuthFacadeIntegration, PasswordSignInWithoutSecondFactorAndSignOut)
{
    const QString email = newAccount(QStringLiteral("pw-123456"));
    std::vector<AuthUserInfo> seen;
    // Listening has to begin before the sign-in, because the stream keeps no last value for late
    // listeners.
    auto sub
        = facade->onAuthStateChanged().listen([&](const AuthUserInfo &u) { seen.push_back(u); });
    const AuthUserInfo user
        = runToEnd(facade->signInWithEmailAndPassword(email, QStringLiteral("pw-123456")));
    EXPECT_EQ(user.email, email);
    EXPECT_FALSE(user.uid.isEmpty());
    // The account signed in by password alone, so its token lacks a true "mfa_used" claim.
    EXPECT_FALSE(runToEnd(facade->mfaEnabled()));
    EXPECT_FALSE(runToEnd(facade->token()).isEmpty());
    runToEnd(facade->signOut());
    // The empty identity may arrive through the event loop after signOut() has finished, so the
    // test waits up to five seconds for it.
    test_support::processEventsUntil(
        [&] { return !seen.empty() && seen.back().uid.isEmpty(); }, std::chrono::seconds(5));
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().uid.isEmpty());
    EXPECT_TRUE(seen.back().email.isEmpty());
}

TEST_F(AuthFacadeIntegration, RestErrorsBecomeAuthenticationErrors)
{
    const QString email = newAccount(QStringLiteral("pw-123456"));
    struct Row {
        QString email, password, code;
    } rows[] = {
        { email, QStringLiteral("wrong"), QStringLiteral("wrong-password") },
        { LocalStack::uniqueEmail(QStringLiteral("nobody")), QStringLiteral("x"),
            QStringLiteral("user-not-found") },
    };
    // Each row must throw; a sign-in that returns reaches ADD_FAILURE() and is reported with the
    // code that was expected.
    for (const Row &row : rows) {
        try {
            runToEnd(facade->signInWithEmailAndPassword(row.email, row.password));
            ADD_FAILURE() << "no error for " << row.code.toStdString();
        } catch (const firebase::FirebaseAuthException &e) {
            EXPECT_EQ(e.code(), row.code);
        }
    }
    // The REST client itself answers a failure, not an exception.
    const ApiResponse r = runToEnd(
        facade->gcloudApiClient().signInWithEmailAndPasswordForMFA(email, QStringLiteral("wrong")));
    // The same wrong password that the facade turns into "wrong-password" is here still the raw
    // answer, which is the text signInError() matches on.
    EXPECT_FALSE(r.success);
    EXPECT_TRUE(r.errorCode().startsWith(QStringLiteral("400: INVALID_PASSWORD")))
        << r.errorCode().toStdString();
}

// A cloud project with e-mail enumeration protection (the service's default for new projects)
// answers a wrong password and an unknown address alike: both are wrong credentials, and the
// right password still signs in.
TEST_F(AuthFacadeIntegration, WrongCredentialsWithEmailEnumerationProtection)
{
    // The protection is a start option of the whole cloud, so this test runs a cloud of its own
    // and leaves the shared one as it is.
    const std::unique_ptr<LocalStack> protectedCloud
        = LocalStack::startPrivateCloud({ QStringLiteral("--email-enumeration-protection") });
    ASSERT_TRUE(protectedCloud) << "cannot start a kestrane-cloud of the test's own";
    const QString host = protectedCloud->value(QStringLiteral("FIREBASE_AUTH_EMULATOR_HOST"));
    firebase::AuthOptions a = firebase::AuthOptions::forApp(*cloud->app);
    // Both endpoints of the client must move to the private cloud; one left behind would talk to a
    // server that does not know these accounts.
    a.identityToolkit.emulatorHost = host;
    a.secureToken.emulatorHost = host;
    // The session stays in memory, for this client alone.
    a.sessionStore = std::make_shared<firebase::MemorySessionStore>();
    // Declared before the facade that refers to it, so it is destroyed after it.
    firebase::FirebaseAuth auth(*cloud->app, a);
    runToEnd(auth.initialize());
    FirebaseAuthFacade::Dependencies deps;
    deps.auth = &auth;
    GcloudApiOptions g = GcloudApiOptions::fromSettings();
    // The probe and the Firebase sign-in must reach the same cloud, since the facade uses them one
    // after the other on the same account.
    g.endpoint.emulatorHost = host;
    g.apiKey = QStringLiteral("test");
    deps.gcloud = g;
    deps.messaging = messagingClient.get();
    deps.clock = &clock;
    deps.platform = app::TargetPlatform::MacOS;
    deps.callFunction = callFunctionsOf(*functions);
    FirebaseAuthFacade guarded(std::move(deps));

    const QString email = LocalStack::uniqueEmail(QStringLiteral("guarded"));
    ASSERT_EQ(protectedCloud->signUp(email, QStringLiteral("pw-123456")).status, 200);
    const QString unknown = LocalStack::uniqueEmail(QStringLiteral("nobody"));
    // One address has an account and the other has none; the expectations are the same for both,
    // which is the point of the protection.
    for (const QString &address : { email, unknown }) {
        // The service's own answer, which the facade maps.
        const ApiResponse r = runToEnd(guarded.gcloudApiClient().signInWithEmailAndPasswordForMFA(
            address, QStringLiteral("wrong")));
        EXPECT_TRUE(r.errorCode().startsWith(QStringLiteral("400: INVALID_LOGIN_CREDENTIALS")))
            << r.errorCode().toStdString();
        try {
            runToEnd(guarded.signInWithEmailAndPassword(address, QStringLiteral("wrong")));
            ADD_FAILURE() << "no error for " << address.toStdString();
        } catch (const firebase::FirebaseAuthException &e) {
            EXPECT_EQ(e.code(), QStringLiteral("wrong-password")) << e.message().toStdString();
            EXPECT_EQ(e.message(), QStringLiteral("Wrong password"));
        }
    }
    // The mapping must not hide a good sign-in: the right password passes the probe and signs the
    // client in.
    EXPECT_EQ(
        runToEnd(guarded.signInWithEmailAndPassword(email, QStringLiteral("pw-123456"))).email,
        email);
    runToEnd(guarded.signOut());
}

TEST_F(AuthFacadeIntegration, SecondFactorCodeRoundWithAppVerification)
{
    const QString password = QStringLiteral("pw-123456");
    const QString email = newAccount(password);
    enrolPhone(email, password);

    // Stays empty if the sign-in returns normally, and the assertion after the try block then ends
    // the test.
    std::optional<MFAInfoWithCredential> pending;
    try {
        runToEnd(facade->signInWithEmailAndPassword(email, password));
    } catch (const MFAInfoWithCredential &credential) {
        pending = credential;
    }
    ASSERT_TRUE(pending);
    // The session shows that the facade had already started the phone sign-in before it threw.
    ASSERT_TRUE(pending->sessionInfo());
    EXPECT_FALSE(pending->phoneInfo().isEmpty());
    const QString code = LocalStack::get().verificationCode(*pending->sessionInfo());
    ASSERT_EQ(code.size(), 6);

    // Picks a code certain to differ from the real one: for "123456" it tries "000000", and only
    // for "000000" itself does it take "111111".
    const QString wrong
        = code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    try {
        runToEnd(facade->completeMfa(wrong, *pending));
        ADD_FAILURE() << "a wrong code was accepted";
    } catch (const firebase::FirebaseAuthException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("invalid-code"));
    }
    // The same pending sign-in with the right code.
    const AuthUserInfo user = runToEnd(facade->completeMfa(code, *pending));
    EXPECT_EQ(user.email, email);
    // The claim is now true, so the second factor survived the exchange for a custom token.
    EXPECT_TRUE(runToEnd(facade->mfaEnabled()));
}

TEST_F(AuthFacadeIntegration, VerificationMessageThatNeverComesTimesOut)
{
    const QString password = QStringLiteral("pw-123456");
    const QString email = newAccount(password);
    // Enrolment goes through the fixture's facade, whose messages do arrive. Only the sign-in
    // below uses the deaf one.
    enrolPhone(email, password);

    std::unique_ptr<FirebaseAuthFacade> deafFacade = makeFacade(*deaf);
    bool done = false;
    std::exception_ptr error;
    // The lambda captures nothing and takes all it needs as parameters, because parameters are
    // kept in the coroutine's frame. The two pointers refer to locals of the test, which outlive
    // the run.
    auto run = [](FirebaseAuthFacade *f, QString e, QString p, bool *done,
                   std::exception_ptr *error) -> QCoro::Task<> {
        try {
            auto t = f->signInWithEmailAndPassword(e, p);
            co_await std::move(t);
        } catch (...) {
            *error = std::current_exception();
        }
        *done = true;
    };
    // Started without waiting for its end, since the test itself must advance the clock that the
    // sign-in waits on.
    auto task = run(deafFacade.get(), email, password, &done, &error);
    // The verify request is answered; then the wait runs on the fake clock.
    test_support::processEventsUntil(
        [&] { return clock.pendingTimerCount() > 0 || done; }, std::chrono::seconds(10));
    // Shows that the sign-in is really waiting on a timer and has not failed earlier for another
    // reason.
    ASSERT_FALSE(done);
    // The two steps enclose the limit: at 4900 ms the sign-in must still be waiting, and at 4900 +
    // 200 = 5100 ms it must have given up.
    clock.advance(std::chrono::milliseconds(4900));
    EXPECT_FALSE(done);
    clock.advance(std::chrono::milliseconds(200));
    // The clock only fires the timer; the coroutine may still need the event loop to run to its
    // end.
    test_support::processEventsUntil([&] { return done; });
    ASSERT_TRUE(done);
    ASSERT_TRUE(error);
    // The facade logs the failed verification and rethrows it, so the caller gets the original
    // exception type.
    EXPECT_THROW(std::rethrow_exception(error), TimeoutException);
}

} // namespace
} // namespace kestrane::authentication
