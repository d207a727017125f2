/*
 * Repeats a document write in a loop that is left only by co_return or by an exception: nullopt
 * after an acknowledged write, the message of a FirestoreException otherwise. Other exceptions
 * reach the awaiting caller.
 */
#include "firebase/firestore/testing/cancelled_write_retry.h"

#include "firebase/firestore/firestore_exception.h"

namespace kestrane::test_support
{

QCoro::Task<std::optional<QString>> setRetryingCancelled(
    firebase::DocumentReference doc, std::function<QVariantMap(int attempt)> dataFor)
{
    using firebase::FirestoreException;
    for (int attempt = 0;; ++attempt) {
        try {
            // Asked for again on each try, so the data can differ by attempt.
            const QVariantMap data = dataFor(attempt);
            auto written = doc.set(data);
            co_await std::move(written);
            co_return std::nullopt;
        } catch (const FirestoreException &e) {
            if (e.code() != FirestoreException::Code::Cancelled || attempt == 9)
                co_return e.message();
        }
    }
}

} // namespace kestrane::test_support
