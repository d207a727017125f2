// The authentication client against kestrane-cloud.
#include "firebase/auth/firebase_auth.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/core/testing/task_failure.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrane;
using namespace kestrane::firebase;
using kestrane::test_support::LocalStack;
using kestrane::test_support::runToEnd;

namespace
{

// Shared fixture for tests that talk to a running local service. Members are destroyed in reverse
// order of declaration, so auth goes first, while the clock it points to, its session store, its
// app and a private cloud still exist. Keep auth last when adding members.
class AuthTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the first LocalStack::get(), which needs a running stack.
        KESTRANE_REQUIRE_LOCAL_STACK();
        LocalStack::get().applyToEnvironment();
        FirebaseOptions options = FirebaseOptions::currentPlatform();
        options.projectId = LocalStack::get().projectId();
        app = std::make_unique<FirebaseApp>(options);
        store = std::make_shared<MemorySessionStore>();
        auth = makeAuth(store);
    }
    // Tests that move the server's clock use a kestrane-cloud of their own, so that the other
    // tests sharing the stack are not disturbed.
    void usePrivateCloud()
    {
        // The new client is built over the same session store, but makeAuth reads its address
        // through stack, so stack has to be switched first. Call this at the start of a test:
        // accounts made on the shared stack are not carried over.
        privateCloud = LocalStack::startPrivateCloud();
        ASSERT_TRUE(privateCloud) << "cannot start a kestrane-cloud of the test's own";
        stack = privateCloud.get();
        auth = makeAuth(store);
    }

    // Builds a client that is ready to use: initialize() has run to its end on return, so a
    // session already in the given store is restored and currentUser() can be checked at once.
    // Passing the same store twice therefore imitates a restart, while a fresh store imitates a
    // second device.
    std::unique_ptr<FirebaseAuth> makeAuth(std::shared_ptr<SessionStore> sessions)
    {
        AuthOptions o = AuthOptions::forApp(*app);
        // forApp takes the address from the environment, which names the shared stack. Both
        // endpoints are set again from stack so that a private cloud is really the one spoken to.
        const QString host = stack->value(u"FIREBASE_AUTH_EMULATOR_HOST"_qs);
        o.identityToolkit.emulatorHost = host;
        o.secureToken.emulatorHost = host;
        o.sessionStore = std::move(sessions);
        // The client judges token expiry by this clock, which moves only through advance(). The
        // server has its own offset, so a test about expiry has to move both.
        o.clock = &clock;
        auto a = std::make_unique<FirebaseAuth>(*app, o);
        runToEnd(a->initialize());
        return a;
    }

    // Runs a task that is expected to fail and hands back its exception, so a test can compare
    // code() in one expression.
    template <typename T> static FirebaseAuthException failure(QCoro::Task<T> task)
    {
        return test_support::failureOf<FirebaseAuthException>(std::move(task));
    }

    async::FakeClock clock;
    const LocalStack *stack = LocalStack::find();
    std::unique_ptr<LocalStack> privateCloud;
    std::unique_ptr<FirebaseApp> app;
    std::shared_ptr<SessionStore> store;
    std::unique_ptr<FirebaseAuth> auth;
};

} // namespace

TEST_F(AuthTest, SignInFailuresCarryTheServiceCodes)
{
    const QString email = LocalStack::uniqueEmail(u"wrong"_qs);
    // The account has to exist for the wrong-password case, and signing out afterwards makes the
    // currentUser() check in the loop meaningful.
    runToEnd(auth->createUserWithEmailAndPassword(email, u"right-password"_qs));
    runToEnd(auth->signOut());

    struct Case {
        QString email;
        QString password;
        QString code;
    } cases[] = {
        { email, u"wrong-password"_qs, u"wrong-password"_qs },
        { LocalStack::uniqueEmail(u"nobody"_qs), u"whatever1"_qs, u"user-not-found"_qs },
        { u"not-an-address"_qs, u"whatever1"_qs, u"invalid-email"_qs },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(failure(auth->signInWithEmailAndPassword(c.email, c.password)).code(), c.code)
            << c.email.toStdString();
        EXPECT_FALSE(auth->currentUser().has_value());
    }
    // The password is long enough on its own, so the taken address is the reason for the refusal.
    // The next call turns this round: a new address with five characters, one below the service's
    // minimum of six.
    EXPECT_EQ(failure(auth->createUserWithEmailAndPassword(email, u"another1"_qs)).code(),
        u"email-already-in-use"_qs);
    EXPECT_EQ(failure(auth->createUserWithEmailAndPassword(
                          LocalStack::uniqueEmail(u"weak"_qs), u"12345"_qs))
                  .code(),
        u"weak-password"_qs);
}

TEST_F(AuthTest, StreamsReportTheCurrentStateFirstThenEachChange)
{
    std::vector<QString> states; // uid or "-" for signed out
    async::Subscription sub = auth->authStateChanges().listen(
        [&](const std::optional<User> &u) { states.push_back(u ? u->uid : u"-"_qs); });
    // The first report arrives on a later turn of the event loop. Waiting for it before signing up
    // keeps the signed-out state as a separate first entry.
    ASSERT_TRUE(test_support::processEventsUntil([&] { return states.size() == 1; }));
    EXPECT_EQ(states[0], u"-"_qs);

    const User user = runToEnd(auth->createUserWithEmailAndPassword(
        LocalStack::uniqueEmail(u"streams"_qs), u"secret-1"_qs));
    ASSERT_EQ(user.uid.size(), 28);
    runToEnd(auth->signOut());
    // No events are processed between the sign-out and this check, so each change must have been
    // reported by the time its task ended. The exact comparison also catches duplicate reports.
    EXPECT_EQ(states, (std::vector<QString> { u"-"_qs, user.uid, u"-"_qs }));
}

TEST_F(AuthTest, ExpiredTokenIsRenewedAndTheServerRefusesTheOldOne)
{
    // This test moves the server's clock by two hours, which would expire the tokens of other
    // tests on a shared stack.
    usePrivateCloud();
    const QString email = LocalStack::uniqueEmail(u"refresh"_qs);
    const User user = runToEnd(auth->createUserWithEmailAndPassword(email, u"secret-1"_qs));
    const QString first = runToEnd(auth->getIdToken());
    EXPECT_EQ(runToEnd(auth->getIdToken()), first) << "a fresh token is reused";

    int tokenChanges = 0;
    async::Subscription sub
        = auth->idTokenChanges().listen([&](const std::optional<User> &) { ++tokenChanges; });
    // Takes the report of the current state out of the way, so that a higher count later can only
    // come from a change.
    ASSERT_TRUE(test_support::processEventsUntil([&] { return tokenChanges == 1; }));

    // Two hours later, for the server and for the client.
    stack->setClockOffset(7200);
    // Asks the server directly with the old token, before the client's clock moves, which shows
    // that the server itself refuses it and not just the client.
    const LocalStack::Answer stale
        = stack->post(u"/identitytoolkit.googleapis.com/v1/accounts:lookup?key=test"_qs,
            { { u"idToken"_qs, first } }, false);
    EXPECT_EQ(stale.status, 400);
    EXPECT_EQ(stale.body[u"error"_qs][u"message"_qs].toString(), u"TOKEN_EXPIRED"_qs);

    // Matches the server's 7200 seconds. An ID token lives for 3600 seconds, so the cached one is
    // long past its end and getIdToken() has to fetch another.
    clock.advance(std::chrono::hours(2));
    const QString second = runToEnd(auth->getIdToken());
    EXPECT_NE(second, first);
    // A lower bound: one report for the initial state and at least one for the renewed token.
    EXPECT_GE(tokenChanges, 2);
    const LocalStack::Answer fresh
        = stack->post(u"/identitytoolkit.googleapis.com/v1/accounts:lookup?key=test"_qs,
            { { u"idToken"_qs, second } }, false);
    EXPECT_EQ(fresh.status, 200);
    const IdTokenResult result = runToEnd(auth->getIdTokenResult());
    EXPECT_EQ(result.claims[u"user_id"_qs].toString(), user.uid);
    // Lower-casing the expected address keeps the check independent of the letter case that
    // uniqueEmail produces.
    EXPECT_EQ(result.claims[u"email"_qs].toString(), email.toLower());
    EXPECT_EQ(result.signInProvider, u"password"_qs);
}

TEST_F(AuthTest, SessionSurvivesARestartAndEndsWithThePasswordChange)
{
    const QString email = LocalStack::uniqueEmail(u"restart"_qs);
    const User user = runToEnd(auth->createUserWithEmailAndPassword(email, u"secret-1"_qs));
    // Destroys the first client before the second is made, so the store is all that carries the
    // session over.
    auth.reset();

    auto restarted = makeAuth(store);
    ASSERT_TRUE(restarted->currentUser().has_value());
    EXPECT_EQ(restarted->currentUser()->uid, user.uid);
    const QString token = runToEnd(restarted->getIdToken());
    EXPECT_FALSE(token.isEmpty());

    // A password change elsewhere ends this session: the next renewal signs it out.
    auto other = makeAuth(std::make_shared<MemorySessionStore>());
    // This client has a store of its own, so its sign-in and new tokens do not overwrite the
    // session that restarted relies on.
    runToEnd(other->signInWithEmailAndPassword(email, u"secret-1"_qs));
    runToEnd(other->updatePassword(u"secret-2"_qs));
    // The renewal is forced because the cached token has not expired and would be returned without
    // asking the server, which would hide the ended session.
    EXPECT_EQ(failure(restarted->getIdToken(true)).code(), u"user-token-expired"_qs);
    EXPECT_FALSE(restarted->currentUser().has_value());
    // The kept session has to go too, or the next start would restore one that the server no
    // longer accepts.
    EXPECT_FALSE(runToEnd(store->load()).has_value());

    // The changing side goes on with new tokens and the new password works.
    EXPECT_FALSE(runToEnd(other->getIdToken(true)).isEmpty());
    EXPECT_EQ(failure(other->reauthenticateWithEmailAndPassword(email, u"secret-1"_qs)).code(),
        u"wrong-password"_qs);
    runToEnd(other->reauthenticateWithEmailAndPassword(email, u"secret-2"_qs));
}

TEST_F(AuthTest, ProfileChangesAndReauthentication)
{
    usePrivateCloud();
    const QString email = LocalStack::uniqueEmail(u"profile"_qs);
    runToEnd(auth->createUserWithEmailAndPassword(email, u"secret-1"_qs));
    std::vector<std::optional<User>> changes;
    async::Subscription sub
        = auth->userChanges().listen([&](const std::optional<User> &u) { changes.push_back(u); });
    ASSERT_TRUE(test_support::processEventsUntil([&] { return changes.size() == 1; }));

    runToEnd(auth->updateDisplayName(u"Ada Lovelace"_qs));
    EXPECT_EQ(auth->currentUser()->displayName, u"Ada Lovelace"_qs);
    // One report for the initial state and one for the new name; a third would mean the change was
    // reported twice.
    ASSERT_EQ(changes.size(), 2u);

    EXPECT_FALSE(auth->currentUser()->emailVerified);
    runToEnd(auth->sendEmailVerification());
    // Marks the address as verified on the server only. The client's copy of the profile keeps the
    // old value until reload() reads the account again.
    stack->verifyEmail(runToEnd(auth->getIdToken()));
    const User reloaded = runToEnd(auth->reload());
    EXPECT_TRUE(reloaded.emailVerified);
    EXPECT_EQ(changes.size(), 3u);
    EXPECT_EQ(runToEnd(auth->reload()), reloaded);
    EXPECT_EQ(changes.size(), 3u) << "an unchanged profile is not reported";

    // Re-authentication renews the sign-in time; another account's credentials are refused.
    stack->setClockOffset(600);
    // The sign-in is now 600 seconds old for the server, too old for a password change. The
    // client's clock stays put, so its token is still considered fresh and the refusal comes from
    // the service.
    EXPECT_EQ(failure(auth->updatePassword(u"secret-2"_qs)).code(), u"requires-recent-login"_qs);
    runToEnd(auth->reauthenticateWithEmailAndPassword(email, u"secret-1"_qs));
    // The same call as the refused one; it passes because re-authentication gave the session a new
    // sign-in time.
    runToEnd(auth->updatePassword(u"secret-2"_qs));
    const QString otherEmail = LocalStack::uniqueEmail(u"other"_qs);
    // The second account is made through the stack, because creating it through auth would sign
    // that account in and leave no mismatch to test.
    stack->signUp(otherEmail, u"secret-1"_qs);
    EXPECT_EQ(failure(auth->reauthenticateWithEmailAndPassword(otherEmail, u"secret-1"_qs)).code(),
        u"user-mismatch"_qs);

    runToEnd(auth->sendPasswordResetEmail(email));
    EXPECT_EQ(failure(auth->sendPasswordResetEmail(LocalStack::uniqueEmail(u"nobody"_qs))).code(),
        u"user-not-found"_qs);
}
