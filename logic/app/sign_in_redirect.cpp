#include "app/sign_in_redirect.h"

#include "app/demo_account.h"
#include "async/tasks.h"
#include "change_notifiers/current_user.h"
#include "features/authentication/login_cubit.h"

namespace kestrane::app
{

std::optional<QString> signInRedirect(const RedirectInput &in)
{
    using authentication::LoginState;
    const QString &location = in.location;
    const bool loggedIn = in.session.is<LoginState::LoggedIn>();
    const bool signingIn = in.session.is<LoginState::SigningIn>();

    // 1. The launch page is never redirected.
    if (location == QStringLiteral("/splashScreen"))
        return std::nullopt;
    // 2. Opening the demo page signs the demo account in while nobody is (or is being) signed
    //    in. A change of the session while the page stays open starts none: signing out on the
    //    page (its sign-up badge) stays signed out, and a failed demo sign-in, whose notice the
    //    session has shown, waits for the person instead of starting again and again.
    if (location == QStringLiteral("/demo") && !loggedIn && !signingIn) {
        if (!in.refresh && in.startDemoSignIn)
            in.startDemoSignIn();
        return std::nullopt;
    }
    // 3. Pages open to everybody.
    if (location == QStringLiteral("/demo") || location == QStringLiteral("/signUp")
        || location == QStringLiteral("/useApp")
        || location == QStringLiteral("/safariNotSupported"))
        return std::nullopt;
    // 4. Nothing moves before the session knows who is signed in.
    if (in.session.is<LoginState::Initial>())
        return std::nullopt;
    // 5. Everybody else who is not signed in signs in first.
    if (!loggedIn && !signingIn && location != QStringLiteral("/login"))
        return QStringLiteral("/login");
    // 6. A signed-in user gives both consents first.
    if (loggedIn && !in.currentUser.email.isEmpty()
        && (!in.currentUser.privacy.has_value() || !in.currentUser.terms.has_value())
        && location != QStringLiteral("/hello"))
        return QStringLiteral("/hello");
    // 7. A signed-in user leaves the login page for home.
    if (loggedIn && location == QStringLiteral("/login"))
        return QStringLiteral("/");
    return std::nullopt;
}

router::Router::Redirect sessionRedirect(
    authentication::LoginCubit &session, const change_notifiers::CurrentUser &currentUser)
{
    return [&session, &currentUser](const router::RouterState &state) {
        return signInRedirect({ state.location.toString(), session.state(), currentUser.value(),
            [&session] { async::startDetached(session.login(demoAccount().credentials())); },
            state.refresh });
    };
}

} // namespace kestrane::app
