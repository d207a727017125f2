// Every client's failure reads as one remote status, whichever client threw it.

#include "firebase/auth/auth_exception.h"
#include "firebase/firestore/firestore_exception.h"
#include "firebase/functions/firebase_functions.h"
#include "firebase/storage/firebase_storage.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kestrane::firebase;

namespace
{

// One row of the table: a failure to throw and the status it must carry. The row holds a function
// rather than an exception object because the clients' exception types differ; each is thrown as
// its own type and caught through the common base, as a caller would do it.
struct Case {
    const char *name;
    std::function<void()> raise;
    RemoteStatus status;
};

using Code = FirestoreException::Code;

// The rows go client by client, and each client reaches its status by another road: authentication
// through its factory functions and the server's message text, the document store through its code
// enumerator, storage through a code with an HTTP status, and functions through the code text
// alone. A new code that should map to a status other than Other deserves a row here. The
// "SOMETHING_NEW" row pins down that an unknown server reason becomes Other instead of being taken
// for a refusal.
const Case kCases[] = {
    { "auth network", [] { throw FirebaseAuthException::networkError(QStringLiteral("refused")); },
        RemoteStatus::Network },
    { "auth signed out", [] { throw FirebaseAuthException::noCurrentUser(); },
        RemoteStatus::Unauthenticated },
    { "auth expired",
        [] { throw FirebaseAuthException::fromServerMessage(QStringLiteral("TOKEN_EXPIRED")); },
        RemoteStatus::Unauthenticated },
    { "auth unknown user",
        [] { throw FirebaseAuthException::fromServerMessage(QStringLiteral("EMAIL_NOT_FOUND")); },
        RemoteStatus::NotFound },
    { "auth wrong password",
        [] { throw FirebaseAuthException::fromServerMessage(QStringLiteral("INVALID_PASSWORD")); },
        RemoteStatus::Refused },
    { "auth unknown reason",
        [] { throw FirebaseAuthException::fromServerMessage(QStringLiteral("SOMETHING_NEW")); },
        RemoteStatus::Other },
    { "store unavailable", [] { throw FirestoreException(Code::Unavailable, QString()); },
        RemoteStatus::Network },
    { "store deadline", [] { throw FirestoreException(Code::DeadlineExceeded, QString()); },
        RemoteStatus::Timeout },
    { "store unauthenticated",
        [] { throw FirestoreException(Code::Unauthenticated, QString()); },
        RemoteStatus::Unauthenticated },
    { "store not found", [] { throw FirestoreException(Code::NotFound, QString()); },
        RemoteStatus::NotFound },
    { "store rules", [] { throw FirestoreException(Code::PermissionDenied, QString()); },
        RemoteStatus::Refused },
    { "store bad argument", [] { throw FirestoreException(Code::InvalidArgument, QString()); },
        RemoteStatus::Refused },
    { "store malformed", [] { throw FirestoreException(Code::DataLoss, QString()); },
        RemoteStatus::Other },
    { "storage no answer",
        [] { throw StorageException(QStringLiteral("retry-limit-exceeded"), QString()); },
        RemoteStatus::Network },
    { "storage timed out",
        [] {
            // The code is the same as in the row before, which reads as Network. Only the explicit
            // fourth argument tells a timeout from a missing answer, so the code text alone is not
            // enough to distinguish them.
            throw StorageException(QStringLiteral("retry-limit-exceeded"), QString(), 0,
                RemoteStatus::Timeout);
        },
        RemoteStatus::Timeout },
    { "storage 401", [] { throw StorageException(QStringLiteral("unauthenticated"), {}, 401); },
        RemoteStatus::Unauthenticated },
    { "storage 404", [] { throw StorageException(QStringLiteral("object-not-found"), {}, 404); },
        RemoteStatus::NotFound },
    { "storage 403", [] { throw StorageException(QStringLiteral("unauthorized"), {}, 403); },
        RemoteStatus::Refused },
    { "storage 500", [] { throw StorageException(QStringLiteral("unknown"), {}, 500); },
        RemoteStatus::Other },
    { "function unreachable", [] { throw FunctionsException(QStringLiteral("unavailable"), {}); },
        RemoteStatus::Network },
    { "function deadline",
        [] { throw FunctionsException(QStringLiteral("deadline-exceeded"), {}); },
        RemoteStatus::Timeout },
    { "function unauthenticated",
        [] { throw FunctionsException(QStringLiteral("unauthenticated"), {}); },
        RemoteStatus::Unauthenticated },
    { "function missing", [] { throw FunctionsException(QStringLiteral("not-found"), {}); },
        RemoteStatus::NotFound },
    { "function refused",
        [] { throw FunctionsException(QStringLiteral("permission-denied"), {}); },
        RemoteStatus::Refused },
    { "function internal", [] { throw FunctionsException(QStringLiteral("internal"), {}); },
        RemoteStatus::Other },
};

} // namespace

// Runs every row through the same catch of the base class. An exception that is not a RemoteError
// is not caught here; it leaves the loop and GoogleTest reports the test as failed.
TEST(RemoteError, EveryClientsFailureCarriesOneRemoteStatus)
{
    for (const Case &c : kCases) {
        // Adds the row's name to a failure message, since all rows share the same source lines.
        SCOPED_TRACE(c.name);
        try {
            c.raise();
            // Reached only when raise returns normally. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "nothing thrown";
        } catch (const RemoteError &e) {
            // Comparing the names instead of the enumerators makes a mismatch print as words, such
            // as "timeout" against "network".
            EXPECT_EQ(remoteStatusName(e.status()), remoteStatusName(c.status));
        }
    }
}

// The shared base must not level out what() between clients: the store writes "code: message" and
// functions write "[code] message", while message() gives the bare text for both.
TEST(RemoteError, KeepsEachClientsOwnTextForm)
{
    const FirestoreException store(FirestoreException::Code::PermissionDenied, QStringLiteral("no"));
    EXPECT_STREQ(store.what(), "permission-denied: no");
    EXPECT_EQ(store.message(), QStringLiteral("no"));
    const FunctionsException function(QStringLiteral("not-found"), QStringLiteral("gone"));
    EXPECT_STREQ(function.what(), "[not-found] gone");
    EXPECT_EQ(function.message(), QStringLiteral("gone"));
}
