#pragma once
// The Identity Toolkit REST interface for what the authentication client does not do: learning at
// password sign-in whether the account has a second factor, the phone-code sign-in and enrolment,
// withdrawing and listing factors, and the app-verification steps. Service errors come back as
// failure responses ("400: INVALID_PASSWORD"); transport failures and answers that cannot be
// decoded are raised.

#include "features/authentication/mfa/api_response.h"
#include "features/authentication/mfa/apple_app_verification.h"
#include "features/authentication/mfa/mfa_info_with_credential.h"
#include "firebase/core/app_options.h"
#include "http/http_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace kestrane::authentication
{

class IAuthFacade;

// Raised when an answer cannot be decoded (not a JSON object, an error answer without "error").
class GcloudApiFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct GcloudApiOptions {
    // FIREBASE_AUTH_EMULATOR_HOST, else "identitytoolkit.googleapis.com" over HTTPS (the setting
    // "gcloud.identityToolkitHost").
    firebase::ServiceEndpoint endpoint;
    // The setting "gcloud.apiKey": the cloud project's key for these calls only.
    QString apiKey;
    // Sent as "x-ios-bundle-identifier" with every POST when not empty (the desktop build's
    // bundle identifier on the desktop).
    QString bundleIdentifier;
    std::shared_ptr<http::HttpClient> http;

    static GcloudApiOptions fromSettings();
};

class GcloudApiClient
{
public:
    // facade supplies the ID tokens of the enrolment steps; it must outlive the client.
    explicit GcloudApiClient(IAuthFacade &facade);
    GcloudApiClient(IAuthFacade &facade, GcloudApiOptions options);

    QCoro::Task<ApiResponse> signInWithEmailAndPasswordForMFA(QString email, QString password);
    QCoro::Task<ApiResponse> startMFASignIn(
        MFAInfoWithCredential credential, std::optional<StartMfaPhoneRequestInfo> proof);
    QCoro::Task<ApiResponse> finalizeMFASignIn(
        QString code, MFAInfoWithCredential credential, QString sessionInfo);
    QCoro::Task<ApiResponse> verifyIosClient(QString appToken);
    QCoro::Task<ApiResponse> getRecaptchaParams();
    QCoro::Task<ApiResponse> startMFAEnrollment(
        QString phoneNumber, std::optional<StartMfaPhoneRequestInfo> proof);
    QCoro::Task<ApiResponse> finalizeMFAEnrollment(
        QString code, QString phoneNumber, QString sessionInfo);
    QCoro::Task<ApiResponse> withdrawMFAEnrollment(QString idToken, QString mfaEnrollmentId);
    QCoro::Task<ApiResponse> accountLookup(QString idToken);

    // The header map that every client of the process shares.
    static http::HeaderList sharedHeaders();
    // Puts the shared headers back to {"content-type": "application/json"} (tests).
    static void resetSharedHeaders();

private:
    QCoro::Task<ApiResponse> post(
        QJsonObject body, QString method, QString pathPrefix = QStringLiteral("/v2/accounts"));
    QCoro::Task<ApiResponse> get();
    QUrl urlOf(const QString &path) const;
    ApiResponse decode(const http::HttpResponse &response) const;

    IAuthFacade &m_facade;
    GcloudApiOptions m_options;
};

// Adds the proof fields to a start request's inner object (first rule that applies: receipt and
// secret, a reCAPTCHA token, an attestation token, nothing).
void addProofFields(QJsonObject &phoneInfo, const std::optional<StartMfaPhoneRequestInfo> &proof);

} // namespace kestrane::authentication
