#pragma once
// The session's identities as the services that act for a user follow them: the signed-in user
// once the record holds both the privacy and the terms consent, and nobody (an empty uid) before
// and after. Only a change of the user followed passes.

#include "features/authentication/auth_facade.h"
#include "features/authentication/login_state.h"

#include "async/stream.h"
#include "state/cubit.h"

namespace kestrane::authentication
{

// The identity a session state stands for: the logged-in user with both consents, else nobody.
AuthUserInfo consentedIdentity(const LoginState &state);

// consentedIdentity of every later state of the session, without repeats of the same user.
async::Stream<AuthUserInfo> consentedIdentities(const state::Cubit<LoginState> &session);

} // namespace kestrane::authentication
