#pragma once
// For tests against the local stack: a cloud app of the test's own for the stack's project and
// its authentication client, nobody signed in. The session is kept in memory only, so that tests
// running at the same time never share a session kept on disk.
//
//   KESTRANE_REQUIRE_LOCAL_STACK();
//   test_support::CloudApp cloud;                        // or cloud(u"test"_qs): that API key
//   const QString uid = cloud.signUp(u"storage"_qs);
//   // an object-storage client over the session (firebase/storage/testing/session_storage.h)
//   std::unique_ptr<FirebaseStorage> storage = test_support::sessionStorage(cloud);

#include "async/testing/run_to_end.h"
#include "firebase/auth/firebase_auth.h"
#include "firebase/core/testing/local_stack.h"

#include <memory>
#include <optional>

namespace kestrane::test_support
{

class CloudApp
{
public:
    // Needs the stack (KESTRANE_REQUIRE_LOCAL_STACK first): puts its addresses in the environment.
    // The app has the platform's options but for the stack's project and, when given, apiKey.
    explicit CloudApp(const std::optional<QString> &apiKey = std::nullopt)
    {
        const LocalStack &stack = LocalStack::get();
        stack.applyToEnvironment();
        firebase::FirebaseOptions options = firebase::FirebaseOptions::currentPlatform();
        options.projectId = stack.projectId();
        if (apiKey)
            options.apiKey = *apiKey;
        app = std::make_unique<firebase::FirebaseApp>(options);
        firebase::AuthOptions a = firebase::AuthOptions::forApp(*app);
        a.sessionStore = std::make_shared<firebase::MemorySessionStore>();
        auth = std::make_unique<firebase::FirebaseAuth>(*app, a);
        test_support::runToEnd(auth->initialize());
    }

    // A new account with a unique address and the password "secret-1", signed in; its uid.
    QString signUp(const QString &prefix, QString *email = nullptr)
    {
        const QString address = LocalStack::uniqueEmail(prefix);
        if (email)
            *email = address;
        return test_support::runToEnd(
            auth->createUserWithEmailAndPassword(address, QStringLiteral("secret-1")))
            .uid;
    }

    std::unique_ptr<firebase::FirebaseApp> app;
    std::unique_ptr<firebase::FirebaseAuth> auth;
};

} // namespace kestrane::test_support
