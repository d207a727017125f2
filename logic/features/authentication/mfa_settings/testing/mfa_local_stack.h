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

namespace kestrane::authentication::testing
{

class MfaLocalStack : public testutil::CloudApp
{
public:
    // Call after KESTRANE_REQUIRE_LOCAL_STACK().
    MfaLocalStack()
        : CloudApp(QStringLiteral("test"))
    {
        firebase::MessagingOptions m;
        m.relayHost = testutil::LocalStack::get().value(QStringLiteral("KESTRANE_PUSH_RELAY_HOST"));
        m.tokenFile = dir.filePath(QStringLiteral("token.json"));
        m.pollSeconds = 2;
        messaging = std::make_unique<firebase::FirebaseMessaging>(*app, m);
        messagingClient = std::make_unique<FirebaseMessagingClient>(messaging.get());

        firebase::FunctionsOptions f
            = firebase::FunctionsOptions::forApp(*app, QStringLiteral("europe-west1"));
        f.tokenProvider = []() -> QCoro::Task<QString> { co_return QString(); };
        functions = std::make_unique<firebase::FirebaseFunctions>(*app, f);
    }

    // What a facade of this client needs; the app verification waits on clock.
    FirebaseAuthFacade::Dependencies facadeDependencies(async::Clock *clock)
    {
        FirebaseAuthFacade::Dependencies deps;
        deps.auth = auth.get();
        GcloudApiOptions g = GcloudApiOptions::fromSettings();
        g.apiKey = QStringLiteral("test");
        deps.gcloud = g;
        deps.messaging = messagingClient.get();
        deps.clock = clock;
        deps.platform = app::TargetPlatform::MacOS;
        deps.callFunction = callFunctionsOf(*functions);
        return deps;
    }

    // A new account with a verified address, signed in on the client; its e-mail.
    QString signUpVerified(const QString &prefix, const QString &password)
    {
        const QString email = testutil::LocalStack::uniqueEmail(prefix);
        async::testing::runToEnd(auth->createUserWithEmailAndPassword(email, password));
        testutil::LocalStack::get().verifyEmail(async::testing::runToEnd(auth->getIdToken()));
        async::testing::runToEnd(auth->reload());
        return email;
    }

    // Signs in with the password and the code of the first factor (the facade's code round).
    void signInWithCode(FirebaseAuthFacade &facade, const QString &email, const QString &password)
    {
        std::optional<MFAInfoWithCredential> pending;
        try {
            async::testing::runToEnd(facade.signInWithEmailAndPassword(email, password));
        } catch (const MFAInfoWithCredential &credential) {
            pending = credential;
        }
        ASSERT_TRUE(pending && pending->sessionInfo()) << "no code round";
        const QString code = testutil::LocalStack::get().verificationCode(*pending->sessionInfo());
        async::testing::runToEnd(facade.completeMfa(code, *pending));
    }

    QTemporaryDir dir;
    std::unique_ptr<firebase::FirebaseMessaging> messaging;
    std::unique_ptr<FirebaseMessagingClient> messagingClient;
    std::unique_ptr<firebase::FirebaseFunctions> functions;
};

} // namespace kestrane::authentication::testing
