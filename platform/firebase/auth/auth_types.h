#pragma once
// What the authentication client reports: the signed-in user and the ID token's result.

#include "async/clock.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrane::firebase
{

struct User {
    QString uid;
    QString email;
    QString displayName;
    bool emailVerified = false;
    QDateTime creationTime;
    QDateTime lastSignInTime;

    bool operator==(const User &) const = default;
    QString toString() const;
};

// The decoded claims of an ID token (not verified: the server does that).
struct IdTokenResult {
    QString token;
    QJsonObject claims;
    QDateTime authTime; // "auth_time": the sign-in that the session goes back to
    QDateTime issuedAtTime; // "iat"
    QDateTime expirationTime; // "exp"
    QString signInProvider; // "firebase"."sign_in_provider"
    QString signInSecondFactor;

    // nullopt when the token is not a well-formed JSON web token.
    static std::optional<IdTokenResult> decode(const QString &token);
};

} // namespace kestrane::firebase
