#pragma once
// The authentication facade: the one place where the logic signs a user in and out. A password
// sign-in asks the Identity Toolkit REST interface first; when the account has a second factor,
// the facade proves the application, starts the phone-code sign-in and raises the pending
// sign-in (MFAInfoWithCredential) to its caller. Completing the code exchanges the REST ID token
// for a custom token ("get_custom_token") and signs the authentication client in with it.
//
// Authentication errors are firebase::FirebaseAuthException with the codes "wrong-password",
// "user-not-found", "too-many-attempts", "invalid-code" and "unknown-error".

#include "app/target_platform.h"
#include "async/clock.h"
#include "async/stream.h"
#include "features/authentication/messaging_client.h"
#include "features/authentication/mfa/gcloud_api_client.h"
#include "features/authentication/mfa/mfa_info_with_credential.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrane::firebase
{
class FirebaseAuth;
class FirebaseFunctions;
}

namespace kestrane::authentication
{

// The signed-in identity; both texts are empty while nobody is signed in. Identity only.
struct AuthUserInfo {
    QString uid;
    QString email;
    QString toString() const
    {
        return QStringLiteral("AuthUserInfo{uid: ") + uid + QStringLiteral(", email: ") + email
            + QLatin1Char('}');
    }
};

class IAuthFacade
{
public:
    virtual ~IAuthFacade() = default;
    // Identities reported from now on: one at start-up and one after each sign-in and sign-out.
    // No last value is kept.
    virtual async::Stream<AuthUserInfo> onAuthStateChanged() = 0;
    // The signed-in identity; raises MFAInfoWithCredential when a code is needed, or an
    // authentication error.
    virtual QCoro::Task<AuthUserInfo> signInWithEmailAndPassword(QString email, QString password)
        = 0;
    virtual QCoro::Task<AuthUserInfo> completeMfa(QString code, MFAInfoWithCredential credential)
        = 0;
    // The session of the phone verification that the enrolment started.
    virtual QCoro::Task<QString> startMFAEnrollment(QString phoneNumber) = 0;
    virtual QCoro::Task<void> finalizeMFAEnrollment(
        QString code, QString phoneNumber, QString sessionInfo)
        = 0;
    // The signed-in user's ID token (cached, renewed when expired).
    virtual QCoro::Task<QString> token() = 0;
    // The ID token's claim "mfa_used", false when absent.
    virtual QCoro::Task<bool> mfaEnabled() = 0;
    virtual QCoro::Task<void> sendPasswordResetEmail(QString email) = 0;
    virtual QCoro::Task<void> signOut() = 0;
};

// Calls a server function of "europe-west1" with its arguments and gives its result.
using CallFunction = std::function<QCoro::Task<QJsonValue>(QString name, QJsonObject arguments)>;
// Calls the server functions through `functions` (which must outlive the returned function).
CallFunction callFunctionsOf(firebase::FirebaseFunctions &functions);

class FirebaseAuthFacade : public IAuthFacade
{
public:
    struct Dependencies {
        firebase::FirebaseAuth *auth = nullptr; // null: the default app's client
        std::optional<GcloudApiOptions> gcloud; // none: from the settings
        IMessagingClient *messaging = nullptr; // null: the default app's messaging client
        CallFunction callFunction; // empty: the region's functions client
        async::Clock *clock = nullptr; // the app verification's waiting time
        app::TargetPlatform platform = app::currentPlatform();
    };

    FirebaseAuthFacade();
    explicit FirebaseAuthFacade(Dependencies dependencies);
    ~FirebaseAuthFacade() override;

    async::Stream<AuthUserInfo> onAuthStateChanged() override;
    QCoro::Task<AuthUserInfo> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<AuthUserInfo> completeMfa(QString code, MFAInfoWithCredential credential) override;
    QCoro::Task<QString> startMFAEnrollment(QString phoneNumber) override;
    QCoro::Task<void> finalizeMFAEnrollment(
        QString code, QString phoneNumber, QString sessionInfo) override;
    QCoro::Task<QString> token() override;
    QCoro::Task<bool> mfaEnabled() override;
    QCoro::Task<void> sendPasswordResetEmail(QString email) override;
    QCoro::Task<void> signOut() override;

    GcloudApiClient &gcloudApiClient();

private:
    QCoro::Task<std::optional<StartMfaPhoneRequestInfo>> getStartMfaPhoneRequestInfo(
        QString phoneHint);
    QCoro::Task<QString> getCustomToken(QString idToken);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kestrane::authentication
