#pragma once
// The sign-in redirect: where a requested location goes for the session's state.

#include "features/authentication/login_state.h"
#include "features/users/user_info.h"
#include "router/router.h"

#include <QString>

#include <functional>
#include <optional>

namespace kestrane::authentication
{
class LoginCubit;
}
namespace kestrane::change_notifiers
{
class CurrentUser;
}

namespace kestrane::app
{

struct RedirectInput {
    QString location; // path and query as one text
    const authentication::LoginState &session;
    const users::UserInfo &currentUser;
    // Starts the demo account's sign-in without waiting for it.
    std::function<void()> startDemoSignIn;
    // The session changed while the location stays; nobody navigated.
    bool refresh = false;
};

// The first rule that applies decides; nothing means stay.
std::optional<QString> signInRedirect(const RedirectInput &input);

// The router's redirect: the sign-in redirect for the session's state and the current user, the
// demo sign-in started on the session with the demo account's credentials (settings).
router::Router::Redirect sessionRedirect(
    authentication::LoginCubit &session, const change_notifiers::CurrentUser &currentUser);

} // namespace kestrane::app
