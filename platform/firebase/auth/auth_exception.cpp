/*
 * Builds the authentication exceptions, each with a short code, a message and a RemoteStatus
 * derived from the code. Server replies enter through fromServerMessage, which translates the
 * server's reason into a code and a readable text, while networkError and noCurrentUser cover
 * failures that need no server reply. All of them end in the constructor, which asks statusOfCode
 * for the status, so callers can react to the broad status or to the exact code.
 */
#include "firebase/auth/auth_exception.h"

#include <QHash>

namespace kestrane::firebase
{

// The base class is initialised before m_code, so code is still intact when the status and the
// bracketed text, such as "[no-current-user] No user is signed in.", are made from it. Only then
// is it moved.
FirebaseAuthException::FirebaseAuthException(QString code, QString message)
    : RemoteError(statusOfCode(code), message, QStringLiteral("[") + code + QStringLiteral("] ") + message)
    , m_code(std::move(code))
{
}

RemoteStatus FirebaseAuthException::statusOfCode(const QString &code)
{
    // Lists only the codes whose status is not Refused. "unknown" needs its entry, since an
    // unlisted code would count as a refusal.
    static const QHash<QString, RemoteStatus> table {
        { QStringLiteral("network-request-failed"), RemoteStatus::Network },
        { QStringLiteral("no-current-user"), RemoteStatus::Unauthenticated },
        { QStringLiteral("user-token-expired"), RemoteStatus::Unauthenticated },
        { QStringLiteral("invalid-user-token"), RemoteStatus::Unauthenticated },
        { QStringLiteral("requires-recent-login"), RemoteStatus::Unauthenticated },
        { QStringLiteral("user-not-found"), RemoteStatus::NotFound },
        { QStringLiteral("unknown"), RemoteStatus::Other },
    };
    // Codes such as "wrong-password" or "too-many-requests" are not in the table and end here as
    // Refused.
    return table.value(code, RemoteStatus::Refused);
}

FirebaseAuthException FirebaseAuthException::fromServerMessage(const QString &serverMessage)
{
    struct Entry {
        const char *code;
        const char *message;
    };
    // Keyed by the server's reason; several reasons may share a code, as the two for an invalid
    // token do. The codes must be spelled as in statusOfCode, because a mismatch there silently
    // turns into Refused.
    static const QHash<QString, Entry> table {
        { QStringLiteral("EMAIL_NOT_FOUND"),
            { "user-not-found",
                "There is no user record corresponding to this identifier. The user may have been "
                "deleted." } },
        { QStringLiteral("USER_NOT_FOUND"),
            { "user-not-found",
                "There is no user record corresponding to this identifier. The user may have been "
                "deleted." } },
        { QStringLiteral("INVALID_PASSWORD"),
            { "wrong-password", "The password is invalid or the user does not have a password." } },
        { QStringLiteral("INVALID_LOGIN_CREDENTIALS"),
            { "invalid-credential",
                "The supplied auth credential is incorrect, malformed or has expired." } },
        { QStringLiteral("USER_DISABLED"),
            { "user-disabled", "The user account has been disabled by an administrator." } },
        { QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"),
            { "too-many-requests",
                "We have blocked all requests from this device due to unusual activity. Try again "
                "later." } },
        { QStringLiteral("EMAIL_EXISTS"),
            { "email-already-in-use", "The email address is already in use by another account." } },
        { QStringLiteral("INVALID_EMAIL"),
            { "invalid-email", "The email address is badly formatted." } },
        { QStringLiteral("MISSING_EMAIL"),
            { "missing-email", "An email address must be provided." } },
        { QStringLiteral("MISSING_PASSWORD"),
            { "missing-password", "A non-empty password must be provided." } },
        { QStringLiteral("WEAK_PASSWORD"),
            { "weak-password", "The password must be 6 characters long or more." } },
        { QStringLiteral("TOKEN_EXPIRED"),
            { "user-token-expired",
                "The user's credential is no longer valid. The user must sign in again." } },
        { QStringLiteral("INVALID_ID_TOKEN"),
            { "invalid-user-token",
                "This user's credential isn't valid for this project. This can happen if the "
                "user's token has been tampered with, or if the user isn't for the project "
                "associated with this API key." } },
        { QStringLiteral("INVALID_REFRESH_TOKEN"),
            { "invalid-user-token",
                "This user's credential isn't valid for this project. This can happen if the "
                "user's token has been tampered with, or if the user isn't for the project "
                "associated with this API key." } },
        { QStringLiteral("CREDENTIAL_TOO_OLD_LOGIN_AGAIN"),
            { "requires-recent-login",
                "This operation is sensitive and requires recent authentication. Log in again "
                "before retrying this request." } },
        { QStringLiteral("INVALID_CUSTOM_TOKEN"),
            { "invalid-custom-token",
                "The custom token format is incorrect. Please check the documentation." } },
        { QStringLiteral("OPERATION_NOT_ALLOWED"),
            { "operation-not-allowed",
                "The given sign-in provider is disabled for this Firebase project." } },
        { QStringLiteral("INVALID_OOB_CODE"),
            { "invalid-action-code",
                "The action code is invalid. This can happen if the code is malformed, expired, or "
                "has already been used." } },
    };
    // "REASON : detail" carries a detail worth showing.
    const qsizetype separator = serverMessage.indexOf(QStringLiteral(" : "));
    // "WEAK_PASSWORD : Too short" gives the reason "WEAK_PASSWORD" and the detail "Too short".
    // Without a separator the whole text is the reason.
    const QString reason
        = (separator >= 0 ? serverMessage.left(separator) : serverMessage).trimmed();
    // The 3 is the length of the separator " : ".
    const QString detail = separator >= 0 ? serverMessage.mid(separator + 3).trimmed() : QString();
    const auto it = table.constFind(reason);
    // An unlisted reason keeps the server's whole message, detail included, and gets the status
    // Other.
    if (it == table.constEnd())
        return FirebaseAuthException(QStringLiteral("unknown"), serverMessage);
    // A detail from the server replaces the table's text; an empty one, as in "WEAK_PASSWORD : ",
    // falls back to it.
    return FirebaseAuthException(QString::fromLatin1(it->code),
        detail.isEmpty() ? QString::fromLatin1(it->message) : detail);
}

FirebaseAuthException FirebaseAuthException::networkError(const QString &detail)
{
    // This code maps to RemoteStatus::Network. The fixed text ends in a space, so the detail
    // follows directly.
    return FirebaseAuthException(QStringLiteral("network-request-failed"),
        QStringLiteral("A network error (such as timeout, interrupted connection or unreachable "
                       "host) has occurred. ")
            + detail);
}

FirebaseAuthException FirebaseAuthException::noCurrentUser()
{
    // This code maps to RemoteStatus::Unauthenticated, the same status as an expired or invalid
    // token.
    return FirebaseAuthException(
        QStringLiteral("no-current-user"), QStringLiteral("No user is signed in."));
}

} // namespace kestrane::firebase
