#pragma once
// What the second-factor settings ask of the signed-in account: the authentication client's user
// and tokens, the facade's enrolment steps and the REST client's lookup and withdrawal.
// FirebaseMfaAccount is the application's; tests hand in their own.

#include "features/authentication/auth_facade.h"
#include "features/authentication/mfa/api_response.h"
#include "firebase/auth/auth_types.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace kestrane::firebase
{
class FirebaseAuth;
}

namespace kestrane::authentication
{

class IMfaAccount
{
public:
    virtual ~IMfaAccount() = default;

    // The authentication client.
    virtual std::optional<firebase::User> currentUser() const = 0;
    // The signed-in user first, then every change (sign-in, sign-out, new token, profile).
    virtual async::Stream<std::optional<firebase::User>> userChanges() = 0;
    // Reads the account again from the identity service.
    virtual QCoro::Task<firebase::User> reload() = 0;
    virtual QCoro::Task<QString> idToken(bool forceRefresh) = 0;
    virtual QCoro::Task<firebase::IdTokenResult> idTokenResult(bool forceRefresh) = 0;
    virtual QCoro::Task<void> sendEmailVerification() = 0;

    // The facade: the claim "mfa_used" of the current ID token, and the enrolment steps.
    virtual QCoro::Task<bool> mfaEnabled() = 0;
    virtual QCoro::Task<QString> startMFAEnrollment(QString phoneNumber) = 0;
    virtual QCoro::Task<void> finalizeMFAEnrollment(
        QString code, QString phoneNumber, QString sessionInfo)
        = 0;

    // The REST client: "accounts:lookup" and "mfaEnrollment:withdraw".
    virtual QCoro::Task<ApiResponse> accountLookup(QString idToken) = 0;
    virtual QCoro::Task<ApiResponse> withdrawMFAEnrollment(QString idToken, QString mfaEnrollmentId)
        = 0;
};

// Over an authentication client, with a facade of its own made with it and a REST client over
// that facade made on first use.
class FirebaseMfaAccount : public IMfaAccount
{
public:
    // The default app's client and a facade with the default dependencies.
    FirebaseMfaAccount();
    // dependencies.auth is the client (the default app's when null).
    explicit FirebaseMfaAccount(FirebaseAuthFacade::Dependencies dependencies);
    ~FirebaseMfaAccount() override;

    std::optional<firebase::User> currentUser() const override;
    async::Stream<std::optional<firebase::User>> userChanges() override;
    QCoro::Task<firebase::User> reload() override;
    QCoro::Task<QString> idToken(bool forceRefresh) override;
    QCoro::Task<firebase::IdTokenResult> idTokenResult(bool forceRefresh) override;
    QCoro::Task<void> sendEmailVerification() override;
    QCoro::Task<bool> mfaEnabled() override;
    QCoro::Task<QString> startMFAEnrollment(QString phoneNumber) override;
    QCoro::Task<void> finalizeMFAEnrollment(
        QString code, QString phoneNumber, QString sessionInfo) override;
    QCoro::Task<ApiResponse> accountLookup(QString idToken) override;
    QCoro::Task<ApiResponse> withdrawMFAEnrollment(
        QString idToken, QString mfaEnrollmentId) override;

private:
    GcloudApiClient &apiClient();

    firebase::FirebaseAuth &m_auth;
    std::optional<GcloudApiOptions> m_gcloud;
    std::unique_ptr<FirebaseAuthFacade> m_facade;
    std::unique_ptr<GcloudApiClient> m_apiClient;
};

} // namespace kestrane::authentication
