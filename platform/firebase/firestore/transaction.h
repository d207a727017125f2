#pragma once
// Reads and writes that take effect together, only while the documents read stay as they were.
//
//   co_await runTransaction(db.client(), [&](Transaction &t) -> QCoro::Task<void> {
//       const DocumentSnapshot project = co_await t.get(db.document(u"projects/p1"_s));
//       if (!project.data().value(u"owner"_s).isNull())
//           co_return;                      // nothing written
//       t.set(db.document(u"projects/p1"_s), {{u"owner"_s, me}}, SetOption::Merge);
//   });
//
// The writes are sent in one commit. Every document that the body read is written only on
// condition that it is still the version read (or still missing): when another writer changed one
// in between, the commit is refused, nothing is written and the body runs again on fresh reads,
// at most `maxAttempts` times in all; then the last refusal (aborted, failed-precondition, or
// already-exists for a document that was missing) is thrown. Any other error of a read, of the
// body or of the commit ends the transaction at once, with nothing written. Reads come before
// writes: a get() after a write throws.

#include "firebase/firestore/document_reference.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace kestrane::firebase
{

class Transaction;
using TransactionBody = std::function<QCoro::Task<void>(Transaction &)>;

// Runs body on the store of `client` (Firestore::client()) and commits its writes at once, as
// described above.
QCoro::Task<void> runTransaction(
    std::shared_ptr<detail::FirestoreClient> client, TransactionBody body, int maxAttempts = 5);

class Transaction
{
public:
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    QCoro::Task<DocumentSnapshot> get(const DocumentReference &document);
    // As WriteBatch; a value the store cannot hold throws FirestoreException (invalid-argument).
    Transaction &set(const DocumentReference &document, const QVariantMap &data,
        SetOption option = SetOption::Overwrite);
    Transaction &update(const DocumentReference &document, const QVariantMap &fields);
    Transaction &remove(const DocumentReference &document);

    struct Data;

private:
    friend QCoro::Task<void> runTransaction(
        std::shared_ptr<detail::FirestoreClient>, TransactionBody, int);
    explicit Transaction(std::shared_ptr<detail::FirestoreClient> client);
    std::unique_ptr<Data> d;
};

} // namespace kestrane::firebase
