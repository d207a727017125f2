#pragma once
// The authentication client's failures: a code ("wrong-password", "user-not-found", ...) and a
// message, as the platform SDKs give them.

#include "firebase/core/remote_error.h"

#include <QString>

namespace kestrane::firebase
{

class FirebaseAuthException : public RemoteError
{
public:
    FirebaseAuthException(QString code, QString message);

    const QString &code() const { return m_code; }

    // "network-request-failed" is Network; "no-current-user", "user-token-expired",
    // "invalid-user-token" and "requires-recent-login" Unauthenticated; "user-not-found"
    // NotFound; "unknown" Other; every other code a refusal.
    static RemoteStatus statusOfCode(const QString &code);

    // The exception for an Identity Toolkit error message ("INVALID_PASSWORD",
    // "WEAK_PASSWORD : Password should be at least 6 characters", ...).
    static FirebaseAuthException fromServerMessage(const QString &serverMessage);
    static FirebaseAuthException networkError(const QString &detail);
    static FirebaseAuthException noCurrentUser();

private:
    QString m_code;
};

} // namespace kestrane::firebase
