/*
 * Reduces session states to the identity to act for, so that a listener hears about a user only
 * when the uid differs from the last one passed.
 */
#include "features/authentication/consented_identities.h"

namespace kestrane::authentication
{

AuthUserInfo consentedIdentity(const LoginState &state)
{
    const auto *loggedIn = state.as<LoginState::LoggedIn>();
    if (!loggedIn || !loggedIn->user.privacy || !loggedIn->user.terms)
        return {};
    return { loggedIn->user.id, loggedIn->user.email };
}

async::Stream<AuthUserInfo> consentedIdentities(const state::Cubit<LoginState> &session)
{
    // Only the uid is compared: a new e-mail of the same user passes nothing.
    return session.stream()
        .map([](const LoginState &state) { return consentedIdentity(state); })
        .distinct([](const AuthUserInfo &a, const AuthUserInfo &b) { return a.uid == b.uid; });
}

} // namespace kestrane::authentication
