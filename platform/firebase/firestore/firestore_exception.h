#pragma once
// The one error type of the document store client: a status code and the server's message.

#include "firebase/core/remote_error.h"

#include <QString>

namespace kestrane::firebase
{

class FirestoreException : public RemoteError
{
public:
    // The codes of the store's status model (the gRPC codes), so that callers can tell a refusal
    // from a missing document or an unreachable host.
    enum class Code {
        Ok = 0,
        Cancelled = 1,
        Unknown = 2,
        InvalidArgument = 3,
        DeadlineExceeded = 4,
        NotFound = 5,
        AlreadyExists = 6,
        PermissionDenied = 7,
        ResourceExhausted = 8,
        FailedPrecondition = 9,
        Aborted = 10,
        OutOfRange = 11,
        Unimplemented = 12,
        Internal = 13,
        Unavailable = 14, // the host cannot be reached, or the connection broke
        DataLoss = 15, // a document that could not be read (a malformed or unknown value)
        Unauthenticated = 16,
    };

    FirestoreException(Code code, QString message);

    Code code() const noexcept { return m_code; }
    // what(): "permission-denied: <message>"

    // Unavailable is Network, DeadlineExceeded Timeout, Unauthenticated, NotFound;
    // PermissionDenied, InvalidArgument, AlreadyExists, FailedPrecondition and OutOfRange
    // Refused; the rest Other.
    static RemoteStatus statusOfCode(Code code);

    // The lower-case name of a code: "permission-denied", "not-found", "unavailable", ...
    static QString codeName(Code code);

private:
    Code m_code;
};

} // namespace kestrane::firebase
