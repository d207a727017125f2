#pragma once
// ID tokens, refresh tokens and custom tokens of the identity service.
//
// ID tokens are HS256 JSON web tokens signed with the data folder's secret, with the claims the
// Firestore emulator's rules and the clients read (iss, aud, sub, user_id, email, auth_time, iat,
// exp, firebase.sign_in_provider, ... and the session's own claims such as "mfa_used").
// Refresh tokens are random; only their SHA-256 is kept, in "auth/sessions.json".

#include "accounts.h"
#include "data_folder.h"
#include "server_clock.h"

#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>
#include <variant>

namespace kestrane::cloud
{

// What a sign-in established; every token refreshed from it carries the same claims.
struct Session {
    QString localId;
    qint64 authTime = 0;
    QString signInProvider; // "password", "custom"
    QString secondFactor; // "phone" after a second-factor sign-in, else empty
    QString secondFactorId; // the enrolment used
    QJsonObject extraClaims; // claims of a custom token
    qint64 issuedAt = 0;
    // Ended by a password change: refreshing answers TOKEN_EXPIRED.
    bool revoked = false;

    QJsonObject toJson() const;
    static Session fromJson(const QJsonObject &object);
};

struct Tokens {
    QString idToken;
    QString refreshToken;
    int expiresIn = 0;
};

class TokenService
{
public:
    TokenService(const DataFolder &folder, const ServerClock &clock, QString projectId,
        int idTokenLifetimeSeconds);

    void load();
    const QString &projectId() const { return m_projectId; }
    int idTokenLifetime() const { return m_lifetime; }

    // A new session with a new refresh token.
    Tokens startSession(const Account &account, Session session);
    // The ID token of a session, issued now.
    QString idToken(const Account &account, const Session &session) const;

    // A fresh ID token for the refresh token, or the service's error code (INVALID_REFRESH_TOKEN,
    // TOKEN_EXPIRED, USER_NOT_FOUND, USER_DISABLED).
    std::variant<std::pair<Tokens, QString>, QString> refresh(
        const QString &refreshToken, AccountStore &accounts);

    // The claims of a valid ID token, or the error code (INVALID_ID_TOKEN, TOKEN_EXPIRED,
    // USER_NOT_FOUND, USER_DISABLED).
    std::variant<QJsonObject, QString> verifyIdToken(
        const QString &idToken, AccountStore &accounts) const;

    // Ends every session of the account (after a password change or a second-factor change).
    void revokeSessions(const QString &localId);
    void clear();

    // Custom tokens: what get_custom_token hands out and accounts:signInWithCustomToken takes.
    QString customToken(
        const QString &uid, const QJsonObject &claims, int lifetimeSeconds = 3600) const;
    // {uid, claims} of a valid custom token; nullopt otherwise.
    std::optional<std::pair<QString, QJsonObject>> verifyCustomToken(const QString &token) const;

    // A short-lived signed token for an intermediate step (the pending second-factor sign-in).
    QString signPurpose(
        const QString &purpose, const QJsonObject &claims, int lifetimeSeconds) const;
    std::optional<QJsonObject> verifyPurpose(const QString &purpose, const QString &token) const;

private:
    void save() const;

    const DataFolder &m_folder;
    const ServerClock &m_clock;
    QString m_projectId;
    int m_lifetime;
    std::map<QByteArray, Session> m_sessions; // by SHA-256 of the refresh token
};

} // namespace kestrane::cloud
