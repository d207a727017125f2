#pragma once
// For tests against the local stack's kestrane-cloud: a cloud app of the test's own for the
// stack's project, its authentication client with the session kept in memory, and its functions
// client for "europe-west1", whose calls carry that client's ID token.
//
//   KESTRANE_REQUIRE_LOCAL_STACK();
//   testutil::CloudSession cloud;           // nobody signed in yet
//   const QString uid = cloud.signUp(u"invite"_qs);
//   co_await cloud.functions->httpsCallable(u"leave_project"_qs).call(...);

#include "async/testing/run_to_end.h"
#include "firebase/auth/firebase_auth.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/functions/firebase_functions.h"

#include <memory>

namespace kestrane::testutil
{

class CloudSession
{
public:
    // Needs the stack (KESTRANE_REQUIRE_LOCAL_STACK first): puts its addresses in the environment.
    CloudSession()
    {
        const LocalStack &stack = LocalStack::get();
        stack.applyToEnvironment();
        firebase::FirebaseOptions options = firebase::FirebaseOptions::currentPlatform();
        options.projectId = stack.projectId();
        app = std::make_unique<firebase::FirebaseApp>(options);
        firebase::AuthOptions a = firebase::AuthOptions::forApp(*app);
        a.sessionStore = std::make_shared<firebase::MemorySessionStore>();
        auth = std::make_unique<firebase::FirebaseAuth>(*app, a);
        async::testing::runToEnd(auth->initialize());
        firebase::FunctionsOptions f
            = firebase::FunctionsOptions::forApp(*app, QStringLiteral("europe-west1"));
        f.tokenProvider = auth->tokenProvider();
        functions = std::make_unique<firebase::FirebaseFunctions>(*app, f);
    }

    // A new account with a unique address, signed in; its uid.
    QString signUp(const QString &prefix, QString *email = nullptr)
    {
        const QString address = LocalStack::uniqueEmail(prefix);
        if (email)
            *email = address;
        return async::testing::runToEnd(
            auth->createUserWithEmailAndPassword(address, QStringLiteral("secret-1")))
            .uid;
    }

    std::unique_ptr<firebase::FirebaseApp> app;
    std::unique_ptr<firebase::FirebaseAuth> auth;
    std::unique_ptr<firebase::FirebaseFunctions> functions;
};

} // namespace kestrane::testutil
