/*
 * Builds the JSON requests for sign-in, second-factor enrollment and account lookup, and turns the
 * answers into ApiResponse values. The public calls assemble a body and hand it to post(), while
 * get() serves the one request without a body. Both take the address from urlOf(), the headers
 * from one list shared by all clients in the process, and pass the answer to decode(). Starting
 * and finalizing an enrollment first ask the facade for an ID token; the other calls work with
 * what the caller passes in.
 */
#include "features/authentication/mfa/gcloud_api_client.h"

#include "config/settings.h"
#include "features/authentication/auth_facade.h"
#include "firebase/core/firebase_app.h"
#include "logging/logger.h"
#include "utils/loggers.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QUrlQuery>

namespace kestrane::authentication
{
namespace
{

logging::Logger &gcloudApiClientLog()
{
    return utils::logger(utils::kGCloudApiClientLogger);
}

http::HeaderList &headers()
{
    // Created on first use and handed out by reference, so a change made through one client shows
    // in the requests of all of them.
    static http::HeaderList shared { { QByteArrayLiteral("content-type"),
        QByteArrayLiteral("application/json") } };
    return shared;
}

void setSharedHeader(const QByteArray &name, const QByteArray &value)
{
    http::HeaderList &list = headers();
    for (auto &entry : list) {
        // HTTP header names ignore case. Replacing the value in place keeps one entry per name, so
        // repeated calls of post() do not make the list grow.
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    list.append({ name, value });
}

// Makes text of whatever type an error field has: the number 400 gives "400", and a missing or
// null field gives "null".
QString textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toInteger());
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("null");
    // A QJsonDocument holds only an object or an array at its top, so other values are wrapped:
    // true gives {"v":true}.
    return QString::fromUtf8(QJsonDocument(
        QJsonObject { { QStringLiteral("v"),
            value } }).toJson(QJsonDocument::Compact));
}

} // namespace

// Does not set the HTTP client; the constructor supplies one when it is empty. The bundle
// identifier comes from the default Firebase app.
GcloudApiOptions GcloudApiOptions::fromSettings()
{
    GcloudApiOptions options;
    options.endpoint = firebase::ServiceEndpoint::fromEnvironment("FIREBASE_AUTH_EMULATOR_HOST",
        config::setting(QStringLiteral("gcloud.identityToolkitHost"),
            QStringLiteral("identitytoolkit.googleapis.com")));
    options.apiKey = config::setting(QStringLiteral("gcloud.apiKey"), QString());
    options.bundleIdentifier = firebase::FirebaseApp::defaultApp().options().macosBundleId;
    return options;
}

// Adds at most one kind of proof, in the order iOS pair, reCAPTCHA, SafetyNet. The iOS pair counts
// only when complete: a receipt without a secret but with a reCAPTCHA token sends just the token.
// Without a proof the object stays as it was.
void addProofFields(QJsonObject &phoneInfo, const std::optional<StartMfaPhoneRequestInfo> &proof)
{
    if (!proof)
        return;
    if (proof->iosReceipt && proof->iosSecret) {
        phoneInfo.insert(QStringLiteral("iosReceipt"), *proof->iosReceipt);
        phoneInfo.insert(QStringLiteral("iosSecret"), *proof->iosSecret);
    } else if (proof->recaptchaToken) {
        phoneInfo.insert(QStringLiteral("recaptchaToken"), *proof->recaptchaToken);
    } else if (proof->safetyNetToken) {
        phoneInfo.insert(QStringLiteral("safetyNetToken"), *proof->safetyNetToken);
    }
}

GcloudApiClient::GcloudApiClient(IAuthFacade &facade)
    : GcloudApiClient(facade, GcloudApiOptions::fromSettings())
{
}

GcloudApiClient::GcloudApiClient(IAuthFacade &facade, GcloudApiOptions options)
    : m_facade(facade)
    , m_options(std::move(options))
{
    // A client given in the options is kept, which lets callers substitute their own transport.
    if (!m_options.http)
        m_options.http = std::make_shared<http::HttpClient>();
}

// Returns a copy, so changing the result does not touch the shared list.
http::HeaderList GcloudApiClient::sharedHeaders()
{
    return headers();
}

void GcloudApiClient::resetSharedHeaders()
{
    // Also drops the bundle identifier header; the next post() of a client that has an identifier
    // puts it back.
    headers() = { { QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json") } };
}

QUrl GcloudApiClient::urlOf(const QString &path) const
{
    QUrl url = m_options.endpoint.url(path, QStringLiteral("/identitytoolkit.googleapis.com"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), m_options.apiKey);
    // Replaces any query the endpoint's address may have, leaving the key as the only item.
    url.setQuery(query);
    return url;
}

ApiResponse GcloudApiClient::decode(const http::HttpResponse &response) const
{
    // The body is parsed before the status is looked at, so an error page in HTML raises a format
    // error and does not become a failed response.
    const std::optional<QJsonObject> body = response.jsonObject();
    if (!body)
        throw GcloudApiFormatError("The Identity Toolkit answered with a body that is not a JSON "
                                   "object (status "
            + std::to_string(response.status) + ")");
    // Only 200 is a success; another 2xx status goes down the error path and raises unless the
    // body has an error object.
    if (response.status == 200)
        return ApiResponse::ok(*body);
    const QJsonValue error = body->value(QStringLiteral("error"));
    if (!error.isObject())
        throw GcloudApiFormatError("The Identity Toolkit answered with status "
            + std::to_string(response.status) + " and no error object");
    const QJsonObject e = error.toObject();
    // An error with code 400, message "INVALID_CODE" and no status gives the exception code "400:
    // INVALID_CODE" and the message "null".
    channels::PlatformException exception(textOf(e.value(QStringLiteral("code")))
            + QStringLiteral(": ") + textOf(e.value(QStringLiteral("message"))),
        textOf(e.value(QStringLiteral("status"))));
    return ApiResponse::failure(std::move(exception));
}

// The arguments are taken by value because a coroutine can outlive the caller's variables. Prefix
// and method are joined with a slash: "/v1" and "accounts:lookup" give "/v1/accounts:lookup".
QCoro::Task<ApiResponse> GcloudApiClient::post(QJsonObject body, QString method, QString pathPrefix)
{
    // The header goes into the shared list, not just into this request, so later requests carry it
    // too. An empty identifier adds nothing but leaves a value set earlier in place.
    if (!m_options.bundleIdentifier.isEmpty())
        setSharedHeader(
            QByteArrayLiteral("x-ios-bundle-identifier"), m_options.bundleIdentifier.toUtf8());
    http::HttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = urlOf(pathPrefix + QLatin1Char('/') + method);
    request.headers = headers();
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    try {
        auto sending = m_options.http->send(std::move(request));
        const http::HttpResponse response = co_await std::move(sending);
        // Decoding inside the try block means a PlatformException from either step is logged and
        // returned as a failure. Other exception types reach the awaiting caller.
        co_return decode(response);
    } catch (const channels::PlatformException &e) {
        gcloudApiClientLog().warning(QStringLiteral("Request ") + method + QStringLiteral(" failed"),
            std::current_exception());
        co_return ApiResponse::failure(e);
    }
}

// Does not set the bundle identifier header itself; it is sent only if an earlier post() has put
// it in the shared list. Failures are handled as in post().
QCoro::Task<ApiResponse> GcloudApiClient::get()
{
    http::HttpRequest request;
    request.url = urlOf(QStringLiteral("/v1/recaptchaParams"));
    request.headers = headers();
    try {
        auto sending = m_options.http->send(std::move(request));
        const http::HttpResponse response = co_await std::move(sending);
        co_return decode(response);
    } catch (const channels::PlatformException &e) {
        gcloudApiClientLog().warning(QStringLiteral("Request recaptchaParams failed"), std::current_exception());
        co_return ApiResponse::failure(e);
    }
}

QCoro::Task<ApiResponse> GcloudApiClient::signInWithEmailAndPasswordForMFA(
    QString email, QString password)
{
    QJsonObject body { { QStringLiteral("email"), email },
        { QStringLiteral("password"), password } };
    // This call names the "/v1" prefix itself, as do the other "accounts:" calls; the "mfaSignIn:"
    // and "mfaEnrollment:" calls rely on the declared default.
    auto t = post(
        std::move(body), QStringLiteral("accounts:signInWithPassword"), QStringLiteral("/v1"));
    co_return co_await std::move(t);
}

QCoro::Task<ApiResponse> GcloudApiClient::startMFASignIn(
    MFAInfoWithCredential credential, std::optional<StartMfaPhoneRequestInfo> proof)
{
    QJsonObject phone { { QStringLiteral("phoneNumber"), credential.phoneInfo() } };
    // Must run before the phone object is put into the body, because the body takes a copy of it.
    // Without a proof only the phone number is sent.
    addProofFields(phone, proof);
    QJsonObject body { { QStringLiteral("mfaPendingCredential"),
                           credential.mfaPendingCredential() },
        { QStringLiteral("mfaEnrollmentId"), credential.mfaEnrollmentId() },
        { QStringLiteral("phoneSignInInfo"), phone } };
    auto t = post(std::move(body), QStringLiteral("mfaSignIn:start"));
    co_return co_await std::move(t);
}

// In the Identity Toolkit protocol, sessionInfo comes from the answer to the start call and links
// the code to that request.
QCoro::Task<ApiResponse> GcloudApiClient::finalizeMFASignIn(
    QString code, MFAInfoWithCredential credential, QString sessionInfo)
{
    QJsonObject verification { { QStringLiteral("sessionInfo"), sessionInfo },
        { QStringLiteral("code"), code },
        { QStringLiteral("phoneNumber"), credential.phoneInfo() } };
    QJsonObject body { { QStringLiteral("mfaPendingCredential"),
                           credential.mfaPendingCredential() },
        { QStringLiteral("phoneVerificationInfo"), verification } };
    auto t = post(std::move(body), QStringLiteral("mfaSignIn:finalize"));
    co_return co_await std::move(t);
}

QCoro::Task<ApiResponse> GcloudApiClient::verifyIosClient(QString appToken)
{
    QJsonObject body { { QStringLiteral("appToken"), appToken },
        { QStringLiteral("isSandbox"), false } };
    auto t
        = post(std::move(body), QStringLiteral("accounts:verifyIosClient"), QStringLiteral("/v1"));
    co_return co_await std::move(t);
}

QCoro::Task<ApiResponse> GcloudApiClient::getRecaptchaParams()
{
    auto t = get();
    co_return co_await std::move(t);
}

QCoro::Task<ApiResponse> GcloudApiClient::startMFAEnrollment(
    QString phoneNumber, std::optional<StartMfaPhoneRequestInfo> proof)
{
    // The token is fetched before the body is built, outside the try block of post(), so an
    // exception raised by the facade goes straight to the caller.
    auto tokenTask = m_facade.token();
    const QString idToken = co_await std::move(tokenTask);
    // Unlike in startMFASignIn(), the two iOS fields are always present. A complete iOS proof
    // overwrites the empty texts; with a reCAPTCHA proof they stay empty beside the token.
    QJsonObject phone { { QStringLiteral("phoneNumber"), phoneNumber },
        { QStringLiteral("iosReceipt"), QString() }, { QStringLiteral("iosSecret"), QString() } };
    addProofFields(phone, proof);
    QJsonObject body { { QStringLiteral("idToken"), idToken },
        { QStringLiteral("phoneEnrollmentInfo"), phone } };
    auto t = post(std::move(body), QStringLiteral("mfaEnrollment:start"));
    co_return co_await std::move(t);
}

QCoro::Task<ApiResponse> GcloudApiClient::finalizeMFAEnrollment(
    QString code, QString phoneNumber, QString sessionInfo)
{
    // Asks the facade again, so the token is not carried over from startMFAEnrollment().
    auto tokenTask = m_facade.token();
    const QString idToken = co_await std::move(tokenTask);
    QJsonObject verification { { QStringLiteral("sessionInfo"), sessionInfo },
        { QStringLiteral("code"), code }, { QStringLiteral("phoneNumber"), phoneNumber } };
    QJsonObject body { { QStringLiteral("idToken"), idToken },
        { QStringLiteral("phoneVerificationInfo"), verification } };
    auto t = post(std::move(body), QStringLiteral("mfaEnrollment:finalize"));
    co_return co_await std::move(t);
}

// The ID token comes from the caller, so the facade is not asked and the request acts on the
// account that token belongs to.
QCoro::Task<ApiResponse> GcloudApiClient::withdrawMFAEnrollment(
    QString idToken, QString mfaEnrollmentId)
{
    QJsonObject body { { QStringLiteral("idToken"), idToken },
        { QStringLiteral("mfaEnrollmentId"), mfaEnrollmentId } };
    auto t = post(std::move(body), QStringLiteral("mfaEnrollment:withdraw"));
    co_return co_await std::move(t);
}

// Uses the caller's token as well, so the lookup does not depend on the facade's current session.
QCoro::Task<ApiResponse> GcloudApiClient::accountLookup(QString idToken)
{
    QJsonObject body { { QStringLiteral("idToken"), idToken } };
    auto t = post(std::move(body), QStringLiteral("accounts:lookup"), QStringLiteral("/v1"));
    co_return co_await std::move(t);
}

} // namespace kestrane::authentication
