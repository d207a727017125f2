/*
 * Joins three sources behind one account interface: the authentication client for user and tokens,
 * the facade for enrolment, and the REST client for lookup and withdrawal. The forwarding methods
 * are no coroutines; they hand on the task of the call they make. The facade and the user calls
 * share one authentication client, so both act on the same signed-in user.
 */
#include "features/authentication/mfa_settings/mfa_account.h"

#include "firebase/auth/firebase_auth.h"

namespace kestrane::authentication
{
namespace
{

firebase::FirebaseAuth &clientOf(const FirebaseAuthFacade::Dependencies &dependencies)
{
    return dependencies.auth ? *dependencies.auth : firebase::FirebaseAuth::instance();
}

} // namespace

FirebaseMfaAccount::FirebaseMfaAccount()
    : FirebaseMfaAccount(FirebaseAuthFacade::Dependencies {})
{
}

// The REST options are copied before the dependencies are moved into the facade; after the move
// they could no longer be read here.
FirebaseMfaAccount::FirebaseMfaAccount(FirebaseAuthFacade::Dependencies dependencies)
    : m_auth(clientOf(dependencies))
    , m_gcloud(dependencies.gcloud)
{
    // Writes the resolved client back, so that a null entry does not leave the facade to choose a
    // client of its own.
    dependencies.auth = &m_auth;
    m_facade = std::make_unique<FirebaseAuthFacade>(std::move(dependencies));
}

FirebaseMfaAccount::~FirebaseMfaAccount() = default;

std::optional<firebase::User> FirebaseMfaAccount::currentUser() const
{
    return m_auth.currentUser();
}

async::Stream<std::optional<firebase::User>> FirebaseMfaAccount::userChanges()
{
    return m_auth.userChanges();
}

QCoro::Task<firebase::User> FirebaseMfaAccount::reload()
{
    return m_auth.reload();
}

QCoro::Task<QString> FirebaseMfaAccount::idToken(bool forceRefresh)
{
    return m_auth.getIdToken(forceRefresh);
}

QCoro::Task<firebase::IdTokenResult> FirebaseMfaAccount::idTokenResult(bool forceRefresh)
{
    return m_auth.getIdTokenResult(forceRefresh);
}

QCoro::Task<void> FirebaseMfaAccount::sendEmailVerification()
{
    return m_auth.sendEmailVerification();
}

QCoro::Task<bool> FirebaseMfaAccount::mfaEnabled()
{
    return m_facade->mfaEnabled();
}

QCoro::Task<QString> FirebaseMfaAccount::startMFAEnrollment(QString phoneNumber)
{
    return m_facade->startMFAEnrollment(std::move(phoneNumber));
}

QCoro::Task<void> FirebaseMfaAccount::finalizeMFAEnrollment(
    QString code, QString phoneNumber, QString sessionInfo)
{
    return m_facade->finalizeMFAEnrollment(
        std::move(code), std::move(phoneNumber), std::move(sessionInfo));
}

QCoro::Task<ApiResponse> FirebaseMfaAccount::accountLookup(QString idToken)
{
    return apiClient().accountLookup(std::move(idToken));
}

QCoro::Task<ApiResponse> FirebaseMfaAccount::withdrawMFAEnrollment(
    QString idToken, QString mfaEnrollmentId)
{
    return apiClient().withdrawMFAEnrollment(std::move(idToken), std::move(mfaEnrollmentId));
}

// Settings are read on the first lookup or withdrawal, and only if no options were given. The REST
// client keeps a reference to the facade; being declared after it, it is destroyed first.
GcloudApiClient &FirebaseMfaAccount::apiClient()
{
    if (!m_apiClient) {
        m_apiClient = std::make_unique<GcloudApiClient>(
            *m_facade, m_gcloud ? *m_gcloud : GcloudApiOptions::fromSettings());
    }
    return *m_apiClient;
}

} // namespace kestrane::authentication
