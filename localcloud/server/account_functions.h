#pragma once
// The server functions that need no documents: "get_custom_token" and "create_support_ticket".

#include "data_folder.h"
#include "functions.h"
#include "identity_toolkit.h"
#include "server_clock.h"

namespace kestrane::cloud
{

// "get_custom_token" {"idToken"} -> {"token"}: exchanges the ID token of a completed
// second-factor sign-in for a custom sign-in token that carries the claim "mfa_used": true.
// "create_support_ticket" {"message", "logs"} -> the ticket's id (a text): keeps the request with
// the caller's identity in "support/" of the data folder. "logs" may have 8,388,608 characters,
// "message" 100,000.
void addAccountFunctions(Functions &functions, IdentityToolkit &identity, const DataFolder &folder,
    const ServerClock &clock);

} // namespace kestrane::cloud
