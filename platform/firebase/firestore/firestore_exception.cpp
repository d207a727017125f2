/*
 * Turns a store status code into an error with a coarse status and a readable text. The
 * constructor asks both static tables for these while it builds the base class, before m_code is
 * set, so they must depend on their argument alone.
 */
#include "firebase/firestore/firestore_exception.h"

namespace kestrane::firebase
{

// NotFound with "no clip" gives the status NotFound, the message "no clip" and the text
// "not-found: no clip". The message is used twice, so neither use may move from it.
FirestoreException::FirestoreException(Code code, QString message)
    : RemoteError(statusOfCode(code), message, codeName(code) + QStringLiteral(": ") + message)
    , m_code(code)
{
}

RemoteStatus FirestoreException::statusOfCode(Code code)
{
    switch (code) {
    case Code::Unavailable:
        return RemoteStatus::Network;
    case Code::DeadlineExceeded:
        return RemoteStatus::Timeout;
    case Code::Unauthenticated:
        return RemoteStatus::Unauthenticated;
    case Code::NotFound:
        return RemoteStatus::NotFound;
    // These five share one status; a caller that must tell them apart uses code().
    case Code::PermissionDenied:
    case Code::InvalidArgument:
    case Code::AlreadyExists:
    case Code::FailedPrecondition:
    case Code::OutOfRange:
        return RemoteStatus::Refused;
    // Ok, Aborted, DataLoss and the other unlisted codes land here, as would a newly added one,
    // silently.
    default:
        return RemoteStatus::Other;
    }
}

QString FirestoreException::codeName(Code code)
{
    switch (code) {
    case Code::Ok:
        return QStringLiteral("ok");
    case Code::Cancelled:
        return QStringLiteral("cancelled");
    case Code::Unknown:
        return QStringLiteral("unknown");
    case Code::InvalidArgument:
        return QStringLiteral("invalid-argument");
    case Code::DeadlineExceeded:
        return QStringLiteral("deadline-exceeded");
    case Code::NotFound:
        return QStringLiteral("not-found");
    case Code::AlreadyExists:
        return QStringLiteral("already-exists");
    case Code::PermissionDenied:
        return QStringLiteral("permission-denied");
    case Code::ResourceExhausted:
        return QStringLiteral("resource-exhausted");
    case Code::FailedPrecondition:
        return QStringLiteral("failed-precondition");
    case Code::Aborted:
        return QStringLiteral("aborted");
    case Code::OutOfRange:
        return QStringLiteral("out-of-range");
    case Code::Unimplemented:
        return QStringLiteral("unimplemented");
    case Code::Internal:
        return QStringLiteral("internal");
    case Code::Unavailable:
        return QStringLiteral("unavailable");
    case Code::DataLoss:
        return QStringLiteral("data-loss");
    case Code::Unauthenticated:
        return QStringLiteral("unauthenticated");
    }
    // Reached only by a number cast to Code that matches no enumerator, such as 99.
    return QStringLiteral("unknown");
}

} // namespace kestrane::firebase
