#pragma once
// The authentication client's failures: a code ("wrong-password", "user-not-found", ...) and a
// message, as the platform SDKs give them.

#include <QString>

#include <stdexcept>

namespace kestrane::firebase
{

class FirebaseAuthException : public std::runtime_error
{
public:
    FirebaseAuthException(QString code, QString message);

    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }

    // The exception for an Identity Toolkit error message ("INVALID_PASSWORD",
    // "WEAK_PASSWORD : Password should be at least 6 characters", ...).
    static FirebaseAuthException fromServerMessage(const QString &serverMessage);
    static FirebaseAuthException networkError(const QString &detail);
    static FirebaseAuthException noCurrentUser();

private:
    QString m_code;
    QString m_message;
};

} // namespace kestrane::firebase
