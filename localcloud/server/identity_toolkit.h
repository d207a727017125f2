#pragma once
// The Identity Toolkit and secure-token subset of kestrane-cloud, under the emulator paths
// "/identitytoolkit.googleapis.com/v1/...", ".../v2/accounts/...",
// "/securetoken.googleapis.com/v1/token" and the local endpoints
// "/emulator/v1/projects/<project>/..." (the codes sent, clearing, setting up an account), which
// answer the administrator only ("authorization: Bearer owner"). Accounts keep an address of at
// most 254 characters, a password of 6 to 4096 and a display name of at most 256.

#include "accounts.h"
#include "http_types.h"
#include "push_relay.h"
#include "server_clock.h"
#include "token_service.h"

#include <QJsonObject>
#include <QString>

#include <map>

namespace kestrane::cloud
{

struct IdentityOptions {
    int passwordIterations = 100000;
    // Wrong passwords in a row after which sign-in is refused for lockSeconds.
    int maxFailedAttempts = 10;
    int lockSeconds = 300;
    // Sign-in answers INVALID_LOGIN_CREDENTIALS for both a wrong password and an unknown
    // address, as the service does with e-mail enumeration protection on.
    bool emailEnumerationProtection = false;
    // Password changes need a sign-in at most this old.
    int recentLoginSeconds = 300;
    int phoneSessionSeconds = 600;
    int appVerificationSeconds = 300;
};

class IdentityToolkit
{
public:
    IdentityToolkit(AccountStore &accounts, TokenService &tokens, PushRelay &push,
        const ServerClock &clock, IdentityOptions options);

    void addRoutes(Router &router);

    // The uid of the account an ID token belongs to, and its claims; used by the other services.
    std::variant<QJsonObject, QString> verifyIdToken(const QString &idToken);
    AccountStore &accounts() { return m_accounts; }
    TokenService &tokens() { return m_tokens; }

    // Creates or updates an account with this uid, e-mail and password (the seed's demo account).
    QCoro::Task<> upsertAccount(
        QString localId, QString email, QString password, QString displayName, bool emailVerified);

private:
    struct PhoneSession {
        QString localId;
        QString phoneNumber;
        QString code;
        QString mfaEnrollmentId; // sign-in: the factor used
        bool enrolment = false;
        qint64 expiresAt = 0;
    };
    struct AppVerification {
        QString secret;
        qint64 expiresAt = 0;
    };
    struct OobCode {
        QString email;
        QString requestType;
        QString localId;
    };

    QCoro::Task<Response> signInWithPassword(Request request);
    QCoro::Task<Response> signUp(Request request);
    QCoro::Task<Response> lookup(Request request);
    QCoro::Task<Response> update(Request request);
    QCoro::Task<Response> sendOobCode(Request request);
    QCoro::Task<Response> signInWithCustomToken(Request request);
    QCoro::Task<Response> verifyIosClient(Request request);
    QCoro::Task<Response> mfaSignInStart(Request request);
    QCoro::Task<Response> mfaSignInFinalize(Request request);
    QCoro::Task<Response> mfaEnrollmentStart(Request request);
    QCoro::Task<Response> mfaEnrollmentFinalize(Request request);
    QCoro::Task<Response> mfaEnrollmentWithdraw(Request request);
    QCoro::Task<Response> secureToken(Request request);
    QCoro::Task<Response> emulatorCodes(Request request);
    QCoro::Task<Response> emulatorOobCodes(Request request);
    QCoro::Task<Response> emulatorClearAccounts(Request request);
    QCoro::Task<Response> emulatorAction(Request request);
    QCoro::Task<Response> emulatorUpsertAccount(Request request);

    // Checks the app proof of a phone start request; an error answer, or nullopt when it holds.
    std::optional<Response> checkAppProof(const QJsonObject &phoneInfo);
    QString startPhoneSession(PhoneSession session);
    // The request's body, and the signed-in caller its "idToken" names with that token's claims,
    // or the error answer.
    struct Caller {
        QJsonObject body;
        QJsonObject claims;
        Account *account = nullptr;
    };
    std::variant<Caller, Response> callerOf(const Request &request);
    // The same for the caller half-way through a second-factor sign-in: the account its
    // "mfaPendingCredential" names (nullptr when it is gone), with that credential's claims.
    std::variant<Caller, Response> pendingCallerOf(const Request &request);
    // Takes the phone session that the body's "phoneVerificationInfo" names when it is one of
    // localId's, of this kind (enrolment or sign-in), not expired and its code matches; else the
    // error answer (an expired session is dropped).
    std::variant<PhoneSession, Response> takePhoneSession(
        const QJsonObject &body, bool enrolment, const QString &localId);
    // Starts a password session of the account (with the phone factor used, when given).
    Tokens startPasswordSession(
        const Account &account, qint64 authTime, const QString &phoneFactorId = {});
    QJsonObject userInfo(const Account &account, bool maskPhone) const;
    QJsonArray mfaInfo(const Account &account) const;
    Response tokenAnswer(const Account &account, const Tokens &tokens, const QString &kind) const;
    void saveAccounts();

    AccountStore &m_accounts;
    TokenService &m_tokens;
    PushRelay &m_push;
    const ServerClock &m_clock;
    IdentityOptions m_options;
    std::map<QString, PhoneSession> m_phoneSessions; // by sessionInfo
    std::map<QString, AppVerification> m_verifications; // by receipt
    std::map<QString, OobCode> m_oobCodes; // by code
};

// The identity service's error answer: 400 with the reason as message ("INVALID_PASSWORD",
// "WEAK_PASSWORD : Password should be at least 6 characters").
Response identityError(const QString &message, int status = 400);

} // namespace kestrane::cloud
