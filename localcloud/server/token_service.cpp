/*
 * Issues and checks the signed tokens of the identity service and keeps the sessions behind
 * refresh tokens. startSession stores a session under the hash of a new random refresh token;
 * refresh finds it again by hashing what the client sends and builds a new ID token from the
 * session and the current account. ID, custom and purpose tokens are all signed with the same
 * folder secret, so each verifier also compares the audience or the purpose to keep the kinds
 * apart. load has to run before refresh can know sessions from an earlier run.
 */
#include "token_service.h"

#include "crypto.h"

#include <QJsonArray>

namespace kestrane::cloud
{
namespace
{
const QString kSessionsFile = QStringLiteral("auth/sessions.json");
// The audience that marks a custom token. ID tokens carry the project id there instead, so neither
// passes for the other.
const QString kCustomAudience = QStringLiteral(
    "https://identitytoolkit.googleapis.com/google.identity.identitytoolkit.v1.IdentityToolkit");
} // namespace

QJsonObject Session::toJson() const
{
    // The times are written as decimal text, and fromJson expects text: a JSON number there would
    // be read as 0.
    return { { QStringLiteral("localId"), localId },
        { QStringLiteral("authTime"), QString::number(authTime) },
        { QStringLiteral("signInProvider"), signInProvider },
        { QStringLiteral("secondFactor"), secondFactor },
        { QStringLiteral("secondFactorId"), secondFactorId },
        { QStringLiteral("extraClaims"), extraClaims },
        { QStringLiteral("issuedAt"), QString::number(issuedAt) } };
}

Session Session::fromJson(const QJsonObject &o)
{
    // Absent fields fall back to empty text or 0. A session without "issuedAt" thus counts as
    // older than any positive validSince and can't be refreshed.
    Session s;
    s.localId = o.value(QStringLiteral("localId")).toString();
    s.authTime = o.value(QStringLiteral("authTime")).toString().toLongLong();
    s.signInProvider = o.value(QStringLiteral("signInProvider")).toString();
    s.secondFactor = o.value(QStringLiteral("secondFactor")).toString();
    s.secondFactorId = o.value(QStringLiteral("secondFactorId")).toString();
    s.extraClaims = o.value(QStringLiteral("extraClaims")).toObject();
    s.issuedAt = o.value(QStringLiteral("issuedAt")).toString().toLongLong();
    s.revoked = o.value(QStringLiteral("revoked")).toBool();
    return s;
}

TokenService::TokenService(const DataFolder &folder, const ServerClock &clock, QString projectId,
    int idTokenLifetimeSeconds)
    : m_folder(folder)
    , m_clock(clock)
    , m_projectId(std::move(projectId))
    , m_lifetime(idTokenLifetimeSeconds)
{
}

void TokenService::load()
{
    // Emptied before reading, so a folder without a sessions file leaves no sessions rather than
    // the previous ones.
    m_sessions.clear();
    const std::optional<QJsonObject> stored = m_folder.readJson(kSessionsFile);
    if (!stored)
        return;
    const QJsonObject sessions = stored->value(QStringLiteral("sessions")).toObject();
    for (auto it = sessions.begin(); it != sessions.end(); ++it)
        m_sessions.emplace(it.key().toLatin1(), Session::fromJson(it.value().toObject()));
}

void TokenService::save() const
{
    QJsonObject sessions;
    // The file is rewritten from the whole map each time, so an entry removed from memory also
    // disappears from disk.
    for (const auto &[hash, session] : m_sessions)
        sessions.insert(QString::fromLatin1(hash), session.toJson());
    m_folder.writeJson(kSessionsFile, QJsonObject { { QStringLiteral("sessions"), sessions } }, true);
}

QString TokenService::idToken(const Account &account, const Session &session) const
{
    const qint64 now = m_clock.nowSeconds();
    QJsonObject firebase { { QStringLiteral("sign_in_provider"), session.signInProvider } };
    QJsonObject identities;
    // Without an address "identities" is still sent, as an empty object.
    if (!account.email.isEmpty())
        identities.insert(QStringLiteral("email"), QJsonArray { account.email });
    firebase.insert(QStringLiteral("identities"), identities);
    if (!session.secondFactor.isEmpty()) {
        firebase.insert(QStringLiteral("sign_in_second_factor"), session.secondFactor);
        firebase.insert(QStringLiteral("second_factor_identifier"), session.secondFactorId);
    }
    // Order decides who wins, as insert replaces an existing key: account claims first, then
    // session claims, then the service's own. With "role" as "viewer" on the account and "admin"
    // in the session the token says "admin", while a custom "sub" is overwritten by the account's
    // id below.
    QJsonObject claims = account.customClaims;
    for (auto it = session.extraClaims.begin(); it != session.extraClaims.end(); ++it)
        claims.insert(it.key(), it.value());
    claims.insert(
        QStringLiteral("iss"), QStringLiteral("https://securetoken.google.com/") + m_projectId);
    claims.insert(QStringLiteral("aud"), m_projectId);
    // Taken from the session, not from the clock, so it keeps its value through every refresh
    // while "iat" moves on.
    claims.insert(QStringLiteral("auth_time"), session.authTime);
    claims.insert(QStringLiteral("user_id"), account.localId);
    claims.insert(QStringLiteral("sub"), account.localId);
    claims.insert(QStringLiteral("iat"), now);
    // The end is exclusive: issued at 1000 with a lifetime of 3600, the token is accepted at 4599
    // and refused at 4600.
    claims.insert(QStringLiteral("exp"), now + m_lifetime);
    if (!account.email.isEmpty()) {
        claims.insert(QStringLiteral("email"), account.email);
        claims.insert(QStringLiteral("email_verified"), account.emailVerified);
    }
    if (!account.displayName.isEmpty())
        claims.insert(QStringLiteral("name"), account.displayName);
    claims.insert(QStringLiteral("firebase"), firebase);
    return signJwt(claims, m_folder.secret());
}

Tokens TokenService::startSession(const Account &account, Session session)
{
    // Whatever the caller put into these two fields is replaced; the other fields of the session
    // are kept as passed.
    session.localId = account.localId;
    session.issuedAt = m_clock.nowSeconds();
    // 48 random bytes become 64 characters. The plain token exists only in the returned Tokens;
    // the map and the file hold its hash.
    const QString refreshToken = QString::fromLatin1(base64Url(randomBytes(48)));
    m_sessions.insert_or_assign(sha256Hex(refreshToken.toLatin1()), session);
    // Saved before the token is handed out, so a client never holds one that the file does not
    // know.
    save();
    return Tokens { idToken(account, session), refreshToken, m_lifetime };
}

std::variant<std::pair<Tokens, QString>, QString> TokenService::refresh(
    const QString &refreshToken, AccountStore &accounts)
{
    auto it = m_sessions.find(sha256Hex(refreshToken.toLatin1()));
    if (it == m_sessions.end())
        return QStringLiteral("INVALID_REFRESH_TOKEN");
    const Account *account = accounts.byId(it->second.localId);
    if (!account)
        return QStringLiteral("USER_NOT_FOUND");
    if (account->disabled)
        return QStringLiteral("USER_DISABLED");
    // A session issued in the same second as validSince still counts: with validSince 500, one
    // issued at 500 passes and one at 499 does not.
    if (it->second.revoked || it->second.issuedAt < account->validSince)
        return QStringLiteral("TOKEN_EXPIRED");
    // The client gets the same refresh token back, and the session is not changed. The second
    // value is the account's id.
    return std::make_pair(
        Tokens { idToken(*account, it->second), refreshToken, m_lifetime }, account->localId);
}

std::variant<QJsonObject, QString> TokenService::verifyIdToken(
    const QString &token, AccountStore &accounts) const
{
    const std::optional<QJsonObject> claims = verifyJwt(token, m_folder.secret());
    // Signature and audience come first, so nothing in the claims is used before they are known to
    // be ours.
    if (!claims || claims->value(QStringLiteral("aud")).toString() != m_projectId)
        return QStringLiteral("INVALID_ID_TOKEN");
    if (claims->value(QStringLiteral("exp")).toInteger() <= m_clock.nowSeconds())
        return QStringLiteral("TOKEN_EXPIRED");
    const Account *account = accounts.byId(claims->value(QStringLiteral("sub")).toString());
    if (!account)
        return QStringLiteral("USER_NOT_FOUND");
    if (account->disabled)
        return QStringLiteral("USER_DISABLED");
    // ID tokens are not looked up in the sessions; moving the account's validSince forward is what
    // ends them before "exp".
    if (claims->value(QStringLiteral("iat")).toInteger() < account->validSince)
        return QStringLiteral("TOKEN_EXPIRED");
    return *claims;
}

void TokenService::revokeSessions(const QString &localId)
{
    for (auto &[hash, session] : m_sessions) {
        if (session.localId == localId)
            session.revoked = true;
    }
    save();
}

void TokenService::clear()
{
    m_sessions.clear();
    // Saving the empty map keeps the old sessions from returning with the next load.
    save();
}

QString TokenService::customToken(
    const QString &uid, const QJsonObject &claims, int lifetimeSeconds) const
{
    const qint64 now = m_clock.nowSeconds();
    QJsonObject payload { { QStringLiteral("iss"), QStringLiteral("kestrane-cloud") },
        { QStringLiteral("sub"), QStringLiteral("kestrane-cloud") },
        { QStringLiteral("aud"), kCustomAudience }, { QStringLiteral("uid"), uid },
        { QStringLiteral("iat"), now }, { QStringLiteral("exp"), now + lifetimeSeconds } };
    // Nested under their own key, so that they can't collide with "uid", "aud" or "exp". When left
    // out, verifyCustomToken returns an empty object for them.
    if (!claims.isEmpty())
        payload.insert(QStringLiteral("claims"), claims);
    return signJwt(payload, m_folder.secret());
}

std::optional<std::pair<QString, QJsonObject>> TokenService::verifyCustomToken(
    const QString &token) const
{
    const std::optional<QJsonObject> payload = verifyJwt(token, m_folder.secret());
    if (!payload || payload->value(QStringLiteral("aud")).toString() != kCustomAudience)
        return std::nullopt;
    if (payload->value(QStringLiteral("exp")).toInteger() <= m_clock.nowSeconds())
        return std::nullopt;
    const QString uid = payload->value(QStringLiteral("uid")).toString();
    // A token that names no user is refused even when its signature and time are right.
    if (uid.isEmpty())
        return std::nullopt;
    return std::make_pair(uid, payload->value(QStringLiteral("claims")).toObject());
}

QString TokenService::signPurpose(
    const QString &purpose, const QJsonObject &claims, int lifetimeSeconds) const
{
    QJsonObject payload = claims;
    // Set after the caller's claims, so those can't override the purpose or the end of the token.
    payload.insert(QStringLiteral("purpose"), purpose);
    payload.insert(QStringLiteral("exp"), m_clock.nowSeconds() + lifetimeSeconds);
    return signJwt(payload, m_folder.secret());
}

std::optional<QJsonObject> TokenService::verifyPurpose(
    const QString &purpose, const QString &token) const
{
    const std::optional<QJsonObject> payload = verifyJwt(token, m_folder.secret());
    // The purpose must match exactly, so a token signed for one step can't be used in another.
    if (!payload || payload->value(QStringLiteral("purpose")).toString() != purpose)
        return std::nullopt;
    if (payload->value(QStringLiteral("exp")).toInteger() <= m_clock.nowSeconds())
        return std::nullopt;
    return payload;
}

} // namespace kestrane::cloud
