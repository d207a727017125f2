#pragma once
// For tests of the second-factor settings against the local stack: an authentication client of
// kestrane-cloud, its push relay for the app verification and its server functions, and the
// accounts the tests need (verified, with a phone enrolled, signed in with the code).
// Include only from integration tests (it needs the local stack's test support).

#include "async/testing/run_to_end.h"
#include "features/authentication/auth_facade.h"
#include "firebase/auth/testing/local_cloud_app.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/functions/firebase_functions.h"
#include "firebase/messaging/firebase_messaging.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kestrane::test_support
{

class MfaLocalStack : public test_support::CloudApp
{
public:
    // Call after KESTRANE_REQUIRE_LOCAL_STACK().
    MfaLocalStack()
        : CloudApp(QStringLiteral("test"))
    {
        firebase::MessagingOptions m;
        m.relayHost
            = test_support::LocalStack::get().value(QStringLiteral("KESTRANE_PUSH_RELAY_HOST"));
        m.tokenFile = dir.filePath(QStringLiteral("token.json"));
        m.pollSeconds = 2;
        messaging = std::make_unique<firebase::FirebaseMessaging>(*app, m);
        messagingClient
            = std::make_unique<authentication::FirebaseMessagingClient>(messaging.get());

        firebase::FunctionsOptions f
            = firebase::FunctionsOptions::forApp(*app, QStringLiteral("europe-west1"));
        f.tokenProvider = []() -> QCoro::Task<QString> { co_return QString(); };
        functions = std::make_unique<firebase::FirebaseFunctions>(*app, f);
    }

    // What a facade of this client needs; the app verification waits on clock.
    authentication::FirebaseAuthFacade::Dependencies facadeDependencies(async::Clock *clock)
    {
        authentication::FirebaseAuthFacade::Dependencies deps;
        deps.auth = auth.get();
        authentication::GcloudApiOptions g = authentication::GcloudApiOptions::fromSettings();
        g.apiKey = QStringLiteral("test");
        deps.gcloud = g;
        deps.messaging = messagingClient.get();
        deps.clock = clock;
        deps.platform = app::TargetPlatform::MacOS;
        deps.callFunction = authentication::callFunctionsOf(*functions);
        return deps;
    }

    // A new account with a verified address, signed in on the client; its e-mail.
    QString signUpVerified(const QString &prefix, const QString &password)
    {
        const QString email = test_support::LocalStack::uniqueEmail(prefix);
        test_support::runToEnd(auth->createUserWithEmailAndPassword(email, password));
        test_support::LocalStack::get().verifyEmail(test_support::runToEnd(auth->getIdToken()));
        test_support::runToEnd(auth->reload());
        return email;
    }

    // Signs in with the password and the code of the first factor (the facade's code round).
    void signInWithCode(
        authentication::FirebaseAuthFacade &facade, const QString &email, const QString &password)
    {
        std::optional<authentication::MFAInfoWithCredential> pending;
        try {
            test_support::runToEnd(facade.signInWithEmailAndPassword(email, password));
        } catch (const authentication::MFAInfoWithCredential &credential) {
            pending = credential;
        }
        ASSERT_TRUE(pending && pending->sessionInfo()) << "no code round";
        const QString code
            = test_support::LocalStack::get().verificationCode(*pending->sessionInfo());
        test_support::runToEnd(facade.completeMfa(code, *pending));
    }

    QTemporaryDir dir;
    std::unique_ptr<firebase::FirebaseMessaging> messaging;
    std::unique_ptr<authentication::FirebaseMessagingClient> messagingClient;
    std::unique_ptr<firebase::FirebaseFunctions> functions;
};

} // namespace kestrane::test_support
