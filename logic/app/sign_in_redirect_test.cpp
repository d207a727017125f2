#include "app/sign_in_redirect.h"

#include "app/testing/session_router.h"

#include <gtest/gtest.h>

using kestrane::app::signInRedirect;
using kestrane::authentication::LoginState;
using kestrane::users::Consent;
using kestrane::users::UserInfo;

namespace
{

UserInfo user(const char *email, bool privacy, bool terms)
{
    UserInfo u;
    u.id = QStringLiteral("u1");
    u.email = QString::fromLatin1(email);
    if (privacy)
        u.privacy = Consent { QStringLiteral("1"), {} };
    if (terms)
        u.terms = Consent { QStringLiteral("1"), {} };
    return u;
}

const char *kStay = nullptr;

} // namespace

TEST(SignInRedirect, FirstMatchingRuleDecides)
{
    const UserInfo consented = user("a@b.c", true, true);
    const UserInfo noTerms = user("a@b.c", true, false);
    const UserInfo noPrivacy = user("a@b.c", false, true);
    const UserInfo noEmail = user("", false, false);
    const UserInfo nobody;
    const LoginState mfa
        = LoginState::mfaChallenge(kestrane::authentication::MFAInfoWithCredential(), false);
    struct Case {
        const char *location;
        LoginState session;
        const UserInfo &user;
        const char *expected; // nullptr: stay
        bool demoSignIn;
        bool refresh = false; // the session changed; nobody navigated
    } cases[] = {
        // 1. the launch page, whatever the session
        { "/splashScreen", LoginState::loggedOut(), nobody, kStay, false },
        { "/splashScreen", LoginState::initial(), nobody, kStay, false },
        // 2. the demo page signs the demo account in unless signed in or signing in
        { "/demo", LoginState::loggedOut(), nobody, kStay, true },
        { "/demo", LoginState::initial(), nobody, kStay, true },
        { "/demo", LoginState::wrongCredentials(), nobody, kStay, true },
        { "/demo", LoginState::signingIn(), nobody, kStay, false },
        { "/demo", LoginState::loggedIn(consented), consented, kStay, false },
        //    but a change of the session on the open demo page starts none
        { "/demo", LoginState::loggedOut(), nobody, kStay, false, true },
        { "/demo", LoginState::wrongCredentials(), nobody, kStay, false, true },
        { "/demo", LoginState::initial(), nobody, kStay, false, true },
        // 3. open pages
        { "/signUp", LoginState::loggedIn(consented), consented, kStay, false },
        { "/signUp", LoginState::loggedOut(), nobody, kStay, false },
        { "/useApp", LoginState::loggedOut(), nobody, kStay, false },
        { "/safariNotSupported", LoginState::loggedOut(), nobody, kStay, false },
        // 4. nothing moves in the initial state
        { "/projects", LoginState::initial(), nobody, kStay, false },
        // 5. not signed in: to the login page; every other state counts as not signed in
        { "/projects", LoginState::loggedOut(), nobody, "/login", false },
        { "/", mfa, nobody, "/login", false },
        { "/", LoginState::signingInWithMfa(), nobody, "/login", false },
        { "/", LoginState::localAuthPending(), nobody, "/login", false },
        { "/", LoginState::localAuthenticationFailed(QStringLiteral("u")), nobody, "/login",
            false },
        { "/login", LoginState::loggedOut(), nobody, kStay, false },
        { "/login?x=1", LoginState::loggedOut(), nobody, "/login", false },
        { "/", LoginState::signingIn(), nobody, kStay, false },
        // 6. signed in without both consents: to the consent page
        { "/projects", LoginState::loggedIn(noTerms), noTerms, "/hello", false },
        { "/login", LoginState::loggedIn(noPrivacy), noPrivacy, "/hello", false },
        { "/hello", LoginState::loggedIn(noTerms), noTerms, kStay, false },
        { "/projects", LoginState::loggedIn(noEmail), noEmail, kStay, false },
        // 7. signed in at the login page: home; the whole location is compared
        { "/login", LoginState::loggedIn(consented), consented, "/", false },
        { "/login?x=1", LoginState::loggedIn(consented), consented, kStay, false },
        { "/login", LoginState::loggedIn(noEmail), noEmail, "/", false },
        // 8. otherwise stay
        { "/projects", LoginState::loggedIn(consented), consented, kStay, false },
    };
    for (const Case &c : cases) {
        int demoSignIns = 0;
        const auto result = signInRedirect({ QString::fromLatin1(c.location), c.session, c.user,
            [&demoSignIns] { ++demoSignIns; }, c.refresh });
        const std::string where = std::string(c.location) + " in "
            + c.session.toString().toStdString() + (c.refresh ? " (refresh)" : "");
        if (c.expected)
            EXPECT_EQ(result.value_or(QStringLiteral("<stay>")).toStdString(), c.expected) << where;
        else
            EXPECT_FALSE(result.has_value()) << where << " went to " << result->toStdString();
        EXPECT_EQ(demoSignIns, c.demoSignIn ? 1 : 0) << where;
    }
}

// "/demo" while the demo sign-in keeps failing (network down, a refused account): one sign-in and
// its notice, then the page waits for the person, also through later states of the session;
// opening "/demo" again is the next try.
TEST(SignInRedirect, AFailedDemoSignInShowsItsNoticeOnceAndWaitsForThePerson)
{
    using kestrane::test_support::authError;
    struct Failure {
        const char *tag;
        const char *code;
        const char *message;
        QStringList notices; // per try
        bool wrongCredentials;
    } failures[] = {
        { "network down", "network-request-failed", "A network error has occurred.",
            { QStringLiteral("A network error has occurred.") }, false },
        { "account refused", "user-disabled", "The user account has been disabled.",
            { QStringLiteral("The user account has been disabled.") }, false },
        { "refused without a message", "internal-error", "", { QStringLiteral("Unknown error") },
            false },
        { "wrong password", "wrong-password", "The password is invalid.", {}, true },
    };
    for (const Failure &f : failures) {
        SCOPED_TRACE(f.tag);
        kestrane::test_support::SessionRouter app;
        app.facade.onSignIn
            = [&f](const QString &, const QString &) -> kestrane::authentication::AuthUserInfo {
            throw authError(f.code, f.message);
        };
        app.router->go(QStringLiteral("/login"));
        app.router->go(QStringLiteral("/demo"));
        EXPECT_EQ(app.signIns().size(), 1);
        EXPECT_EQ(app.notices, f.notices);
        EXPECT_EQ(app.location(), QStringLiteral("/demo"));
        if (f.wrongCredentials)
            EXPECT_TRUE(app.cubit->state().is<LoginState::WrongCredentials>());
        else
            EXPECT_TRUE(app.cubit->state().is<LoginState::LoggedOut>());

        // The authentication client reports that nobody is signed in: a new state, no new try.
        app.facade.report({});
        EXPECT_TRUE(app.cubit->state().is<LoginState::LoggedOut>());
        EXPECT_EQ(app.signIns().size(), 1);
        EXPECT_EQ(app.notices, f.notices);

        // The person opens the demo again, once the notice has gone.
        app.clock.advance(std::chrono::seconds(30));
        app.router->go(QStringLiteral("/demo"));
        EXPECT_EQ(app.signIns().size(), 2);
        EXPECT_EQ(app.notices, f.notices + f.notices);
        EXPECT_EQ(app.location(), QStringLiteral("/demo"));
    }
}
