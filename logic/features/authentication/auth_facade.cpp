/*
 * Signs users in by joining two clients: the REST client, which reveals whether an account needs a
 * second factor, and the Firebase authentication client, which holds the session. A password
 * sign-in probes over REST and then either signs the client in or throws the pending credential,
 * which the caller hands to completeMfa() with the code. Sign-ins end in the Firebase client,
 * whose state changes the constructor forwards to the identities stream. REST failures are turned
 * into authentication exceptions here, while errors of the Firebase client pass through unchanged.
 */
#include "features/authentication/auth_facade.h"

#include "async/tasks.h"
#include "firebase/auth/firebase_auth.h"
#include "firebase/functions/firebase_functions.h"
#include "logging/logger.h"
#include "utils/loggers.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kestrane::authentication
{
namespace
{

logging::Logger &authFacadeLog()
{
    return utils::logger(utils::kIAuthFacadeLogger);
}

const QString kTooManyAttempts = QStringLiteral(
    "Too many attempts. Access to this account has been temporarily disabled due to many failed "
    "login attempts. You can immediately restore it by resetting your password or you can try "
    "again later.");

firebase::FirebaseAuthException unknownError(const QString &code)
{
    // The raw service text becomes the message, so an unexpected answer can still be diagnosed
    // from the exception.
    return firebase::FirebaseAuthException(QStringLiteral("unknown-error"), code);
}

// Compares prefixes, so any detail after the service's error name does not matter. For example,
// "400: EMAIL_NOT_FOUND" gives "user-not-found", while "400: USER_DISABLED" matches no case and
// ends as "unknown-error" with that text as its message.
firebase::FirebaseAuthException signInError(const QString &code)
{
    // With e-mail enumeration protection on, the service answers a wrong password and an unknown
    // address alike with INVALID_LOGIN_CREDENTIALS: wrong credentials either way.
    if (code.startsWith(QStringLiteral("400: INVALID_PASSWORD"))
        || code.startsWith(QStringLiteral("400: INVALID_LOGIN_CREDENTIALS")))
        return { QStringLiteral("wrong-password"), QStringLiteral("Wrong password") };
    if (code.startsWith(QStringLiteral("400: USER_NOT_FOUND"))
        || code.startsWith(QStringLiteral("400: EMAIL_NOT_FOUND")))
        return { QStringLiteral("user-not-found"), QStringLiteral("User not found") };
    if (code.startsWith(QStringLiteral("400: TOO_MANY_ATTEMPTS_TRY_LATER")))
        return { QStringLiteral("too-many-attempts"), kTooManyAttempts };
    return unknownError(code);
}

AuthUserInfo infoOf(const std::optional<firebase::User> &user)
{
    // No user becomes two empty texts, which is how listeners recognise the signed-out state.
    if (!user)
        return {};
    return { user->uid, user->email };
}

} // namespace

// The constructor fills this aggregate by position, so a field added or moved here must be added
// or moved there too. Fields are destroyed in reverse order: authStates goes before identities,
// which its listener adds to.
struct FirebaseAuthFacade::Impl {
    firebase::FirebaseAuth &auth;
    std::optional<GcloudApiOptions> gcloudOptions;
    // Null until gcloudApiClient() is first called.
    std::unique_ptr<GcloudApiClient> gcloud;
    IMessagingClient &messaging;
    CallFunction callFunction;
    async::Clock *clock;
    app::TargetPlatform platform;
    async::StreamController<AuthUserInfo> identities;
    async::Subscription authStates;
};

FirebaseAuthFacade::FirebaseAuthFacade()
    : FirebaseAuthFacade(Dependencies {})
{
}

CallFunction callFunctionsOf(firebase::FirebaseFunctions &functions)
{
    firebase::FirebaseFunctions *fns = &functions;
    // The name and arguments are taken by value and so live in the coroutine's own frame. The
    // captured pointer belongs to the function object instead, and is read only before the first
    // suspension.
    return [fns](QString name, QJsonObject arguments) -> QCoro::Task<QJsonValue> {
        const firebase::HttpsCallable callable = fns->httpsCallable(name);
        auto calling = callable.call(QJsonValue(arguments));
        co_return co_await std::move(calling);
    };
}

FirebaseAuthFacade::FirebaseAuthFacade(Dependencies deps)
    : d(new Impl { deps.auth ? *deps.auth : firebase::FirebaseAuth::instance(),
        std::move(deps.gcloud), nullptr,
        deps.messaging ? *deps.messaging : FirebaseMessagingClient::instance(),
        std::move(deps.callFunction), deps.clock, deps.platform, {}, {} })
{
    if (!d->callFunction) {
        d->callFunction = callFunctionsOf(
            firebase::FirebaseFunctions::instanceFor(QStringLiteral("europe-west1")));
    }
    // The listener needs only the Impl, whose address stays fixed for the facade's lifetime.
    Impl *impl = d.get();
    d->authStates = d->auth.authStateChanges().listen(
        [impl](const std::optional<firebase::User> &user) { impl->identities.add(infoOf(user)); });
    // Started after the listener is attached, so the state found at start-up also reaches
    // identities. Nobody waits for it: the constructor returns while initialization may still be
    // running.
    async::startDetached(d->auth.initialize());
}

FirebaseAuthFacade::~FirebaseAuthFacade() = default;

GcloudApiClient &FirebaseAuthFacade::gcloudApiClient()
{
    // Built on first use and then kept, because the client needs a reference to this facade. Later
    // calls return the same object.
    if (!d->gcloud) {
        d->gcloud = d->gcloudOptions ? std::make_unique<GcloudApiClient>(*this, *d->gcloudOptions)
                                     : std::make_unique<GcloudApiClient>(*this);
    }
    return *d->gcloud;
}

async::Stream<AuthUserInfo> FirebaseAuthFacade::onAuthStateChanged()
{
    return d->identities.stream();
}

QCoro::Task<AuthUserInfo> FirebaseAuthFacade::signInWithEmailAndPassword(
    QString email, QString password)
{
    // The probe only tells whether a second factor is needed. It does not sign the Firebase client
    // in, so an account without one sends its password again below.
    auto probing = gcloudApiClient().signInWithEmailAndPasswordForMFA(email, password);
    const ApiResponse probe = co_await std::move(probing);
    if (!probe.success)
        throw signInError(probe.errorCode());

    const QJsonValue pending = probe.body->value(QStringLiteral("mfaPendingCredential"));
    // A missing key reads as undefined, so both an absent and a null credential mean that the
    // password alone is enough.
    if (pending.isUndefined() || pending.isNull()) {
        auto signingIn = d->auth.signInWithEmailAndPassword(email, password);
        const firebase::User user = co_await std::move(signingIn);
        co_return AuthUserInfo { user.uid, user.email };
    }

    const QJsonArray factors = probe.body->value(QStringLiteral("mfaInfo")).toArray();
    // The credential may arrive as text or as a number and is kept as text. Only the first
    // enrolled factor is used; an empty list gives an empty object.
    MFAInfoWithCredential credential(
        pending.isString() ? pending.toString() : QString::number(pending.toDouble()),
        factors.isEmpty() ? QJsonObject() : factors.first().toObject());

    // The proof has to be ready before the start request, which carries it.
    auto proving = getStartMfaPhoneRequestInfo(credential.phoneInfo());
    const std::optional<StartMfaPhoneRequestInfo> proof = co_await std::move(proving);

    auto starting = gcloudApiClient().startMFASignIn(credential, proof);
    const ApiResponse started = co_await std::move(starting);
    if (!started.success)
        throw unknownError(started.errorCode());
    const QString sessionInfo = started.body->value(QStringLiteral("phoneResponseInfo"))
                                    .toObject()
                                    .value(QStringLiteral("sessionInfo"))
                                    .toString();
    // The throw is the regular outcome for an account with a second factor, not a failure. The
    // credential carries the session that completeMfa() needs to check the code.
    throw credential.sessionInfoCopyWith(sessionInfo);
}

QCoro::Task<AuthUserInfo> FirebaseAuthFacade::completeMfa(
    QString code, MFAInfoWithCredential credential)
{
    // The credential is the caller's copy, so after "invalid-code" the caller can try another code
    // with the same one.
    auto finalizing = gcloudApiClient().finalizeMFASignIn(
        code, credential, credential.sessionInfo().value_or(QString()));
    const ApiResponse finalized = co_await std::move(finalizing);
    if (!finalized.success) {
        if (finalized.errorCode().startsWith(QStringLiteral("400: INVALID_CODE")))
            throw firebase::FirebaseAuthException(
                QStringLiteral("invalid-code"), QStringLiteral("Invalid code"));
        throw unknownError(finalized.errorCode());
    }
    // This ID token comes from the REST sign-in and gives the Firebase client no session. The
    // server function trades it for a custom token, which the client can sign in with.
    const QString idToken = finalized.body->value(QStringLiteral("idToken")).toString();
    auto exchanging = getCustomToken(idToken);
    const QString customToken = co_await std::move(exchanging);
    auto signingIn = d->auth.signInWithCustomToken(customToken);
    const firebase::User user = co_await std::move(signingIn);
    if (user.email.isEmpty())
        throw std::runtime_error("The signed-in user has no e-mail address");
    co_return AuthUserInfo { user.uid, user.email };
}

QCoro::Task<QString> FirebaseAuthFacade::getCustomToken(QString idToken)
{
    QJsonObject arguments { { QStringLiteral("idToken"), idToken } };
    auto calling = d->callFunction(QStringLiteral("get_custom_token"), std::move(arguments));
    const QJsonValue result = co_await std::move(calling);
    // A result that is not an object converts to an empty one, so it ends in the same error as a
    // missing token.
    const QJsonValue token = result.toObject().value(QStringLiteral("token"));
    if (!token.isString())
        throw std::runtime_error("\"get_custom_token\" answered without a token");
    co_return token.toString();
}

QCoro::Task<std::optional<StartMfaPhoneRequestInfo>>
FirebaseAuthFacade::getStartMfaPhoneRequestInfo(QString)
{
    if (d->platform != app::TargetPlatform::MacOS && d->platform != app::TargetPlatform::IOS)
        co_return std::nullopt; // the request then carries only the phone number
    try {
        // Lives in this coroutine's frame, so it outlasts the wait for the proof.
        AppleAppVerification verification(gcloudApiClient(), d->messaging, d->clock);
        auto creating = verification.createMfaRequestInfo();
        // Awaited inside the try block; if the task were returned without awaiting it, its
        // exceptions would miss the handlers below.
        co_return co_await std::move(creating);
    } catch (const std::logic_error &) {
        // This handler must stay first: std::logic_error derives from std::exception, so the next
        // one would otherwise take it and log it as a failed verification.
        throw; // a programming error
    } catch (const std::exception &) {
        authFacadeLog().warning(QStringLiteral("The app verification failed"), std::current_exception());
        // The phone build falls back to a reCAPTCHA proof, which the desktop build has not.
        throw;
    }
}

QCoro::Task<QString> FirebaseAuthFacade::startMFAEnrollment(QString phoneNumber)
{
    auto proving = getStartMfaPhoneRequestInfo(phoneNumber);
    const std::optional<StartMfaPhoneRequestInfo> proof = co_await std::move(proving);
    auto starting = gcloudApiClient().startMFAEnrollment(phoneNumber, proof);
    const ApiResponse started = co_await std::move(starting);
    if (!started.success)
        throw unknownError(started.errorCode());
    // The caller passes this session back to finalizeMFAEnrollment() with the code. Missing keys
    // give an empty text, not an error.
    co_return started.body->value(QStringLiteral("phoneSessionInfo"))
        .toObject()
        .value(QStringLiteral("sessionInfo"))
        .toString();
}

QCoro::Task<void> FirebaseAuthFacade::finalizeMFAEnrollment(
    QString code, QString phoneNumber, QString sessionInfo)
{
    auto finalizing = gcloudApiClient().finalizeMFAEnrollment(code, phoneNumber, sessionInfo);
    const ApiResponse finalized = co_await std::move(finalizing);
    if (!finalized.success)
        throw unknownError(finalized.errorCode());
}

QCoro::Task<QString> FirebaseAuthFacade::token()
{
    // Checked first, so asking without a session fails with the no-current-user error.
    if (!d->auth.currentUser())
        throw firebase::FirebaseAuthException::noCurrentUser();
    auto getting = d->auth.getIdToken(false);
    co_return co_await std::move(getting);
}

QCoro::Task<bool> FirebaseAuthFacade::mfaEnabled()
{
    auto getting = d->auth.getIdTokenResult(false);
    const firebase::IdTokenResult result = co_await std::move(getting);
    // Read from the token at hand without forcing a renewal. A claim that is not a boolean also
    // counts as false.
    co_return result.claims.value(QStringLiteral("mfa_used")).toBool(false);
}

QCoro::Task<void> FirebaseAuthFacade::sendPasswordResetEmail(QString email)
{
    auto sending = d->auth.sendPasswordResetEmail(email);
    co_await std::move(sending);
}

QCoro::Task<void> FirebaseAuthFacade::signOut()
{
    // The identities stream is not touched here: the client's own state change brings the empty
    // identity through the constructor's listener.
    auto signingOut = d->auth.signOut();
    co_await std::move(signingOut);
}

} // namespace kestrane::authentication
