#pragma once
// The sign-in redirect: where a requested location goes for the session's state.

#include "features/authentication/login_state.h"
#include "features/users/user_info.h"

#include <QString>

#include <functional>
#include <optional>

namespace kestrane::app
{

struct RedirectInput {
    QString location; // path and query as one text
    const authentication::LoginState &session;
    const users::UserInfo &currentUser;
    // Starts the demo account's sign-in without waiting for it.
    std::function<void()> startDemoSignIn;
};

// The first rule that applies decides; nothing means stay.
std::optional<QString> signInRedirect(const RedirectInput &input);

} // namespace kestrane::app
