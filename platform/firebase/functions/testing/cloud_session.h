#pragma once
// For tests against the local stack's kestrane-cloud: a cloud app of the test's own for the
// stack's project, its authentication client with the session kept in memory, and its functions
// client for "europe-west1", whose calls carry that client's ID token.
//
//   KESTRANE_REQUIRE_LOCAL_STACK();
//   test_support::CloudSession cloud;           // nobody signed in yet
//   const QString uid = cloud.signUp(u"invite"_qs);
//   co_await cloud.functions->httpsCallable(u"leave_project"_qs).call(...);

#include "firebase/auth/testing/local_cloud_app.h"
#include "firebase/functions/firebase_functions.h"

#include <memory>

namespace kestrane::test_support
{

class CloudSession : public CloudApp
{
public:
    // Needs the stack (KESTRANE_REQUIRE_LOCAL_STACK first): puts its addresses in the environment.
    CloudSession()
    {
        firebase::FunctionsOptions f
            = firebase::FunctionsOptions::forApp(*app, QStringLiteral("europe-west1"));
        f.tokenProvider = auth->tokenProvider();
        functions = std::make_unique<firebase::FirebaseFunctions>(*app, f);
    }

    std::unique_ptr<firebase::FirebaseFunctions> functions;
};

} // namespace kestrane::test_support
