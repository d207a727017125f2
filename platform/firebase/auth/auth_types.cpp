/*
 * Formats a user for display and unpacks an ID token's payload into claims, times and provider
 * names. Decoding touches neither the header nor the signature, so a result proves nothing about
 * who issued the token.
 */
#include "firebase/auth/auth_types.h"

#include "http/json_object.h"

namespace kestrane::firebase
{

QString User::toString() const
{
    return QStringLiteral("User(uid: %1, email: %2, displayName: %3, emailVerified: %4)")
        .arg(uid, email, displayName,
            emailVerified ? QStringLiteral("true") : QStringLiteral("false"));
}

std::optional<IdTokenResult> IdTokenResult::decode(const QString &token)
{
    const QList<QByteArray> parts = token.toLatin1().split('.');
    if (parts.size() != 3)
        return std::nullopt;
    // Qt's default decoding skips invalid characters instead of failing, so a damaged payload is
    // only caught by the JSON step below.
    const QByteArray payload = QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding);
    std::optional<QJsonObject> claims = http::jsonObjectOf(payload);
    if (!claims)
        return std::nullopt;
    IdTokenResult r;
    r.token = token;
    r.claims = std::move(*claims);
    // Reads from r.claims, so it may run only after the claims are moved in. A missing or
    // non-numeric claim gives a null QDateTime.
    auto time = [&](const char *key) {
        const QJsonValue v = r.claims.value(QLatin1String(key));
        return v.isDouble() ? QDateTime::fromSecsSinceEpoch(v.toInteger(), Qt::UTC) : QDateTime();
    };
    r.authTime = time("auth_time");
    r.issuedAtTime = time("iat");
    r.expirationTime = time("exp");
    const QJsonObject firebase = r.claims.value(QStringLiteral("firebase")).toObject();
    r.signInProvider = firebase.value(QStringLiteral("sign_in_provider")).toString();
    r.signInSecondFactor = firebase.value(QStringLiteral("sign_in_second_factor")).toString();
    return r;
}

} // namespace kestrane::firebase
