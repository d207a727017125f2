/*
 * Collects a transaction's writes in memory and commits them together under the versions it read.
 * runTransaction hands the body a new Transaction for each attempt; get records a version per
 * path, while set, update and remove append encoded writes without sending them. When the body is
 * done, the two are joined by path: a write to a document that was read takes that version as its
 * condition, so reads reach the commit only through writes of the same path. A refused commit
 * starts the next attempt from empty state.
 */
#include "firebase/firestore/transaction.h"

#include "firebase/firestore/firestore_exception.h"
#include "firebase/firestore/internal/client.h"
#include "firebase/firestore/internal/codec.h"

#include <map>
#include <optional>
#include <vector>

namespace kestrane::firebase
{

struct Transaction::Data {
    std::shared_ptr<detail::FirestoreClient> client;
    // The version of each document read: its update time, none when it was missing.
    std::map<QString, std::optional<Timestamp>> reads;
    // In call order, each with its path so that runTransaction can find the matching read.
    std::vector<std::pair<QString, detail::v1::Write>> writes;
};

Transaction::Transaction(std::shared_ptr<detail::FirestoreClient> client)
    : d(std::make_unique<Data>())
{
    d->client = std::move(client);
}

// Defaulted here because unique_ptr needs the complete Data to destroy it.
Transaction::~Transaction() = default;

QCoro::Task<DocumentSnapshot> Transaction::get(const DocumentReference &document)
{
    if (!d->writes.empty())
        throw FirestoreException(FirestoreException::Code::InvalidArgument,
            QStringLiteral("A transaction reads all its documents before it writes"));
    const DocumentSnapshot snapshot = co_await document.get();
    // An entry holding nullopt means read and missing; no entry means not read, and then the write
    // keeps the condition it was encoded with.
    d->reads[snapshot.path()]
        = snapshot.exists() ? std::optional<Timestamp>(snapshot.updateTime()) : std::nullopt;
    co_return snapshot;
}

Transaction &Transaction::set(
    const DocumentReference &document, const QVariantMap &data, SetOption option)
{
    d->writes.emplace_back(
        document.path(), detail::encodeSet(d->client->db(), document.path(), data, option));
    return *this;
}

Transaction &Transaction::update(const DocumentReference &document, const QVariantMap &fields)
{
    FieldUpdates updates;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        updates.append({ FieldPath::fromDotted(it.key()), it.value() });
    d->writes.emplace_back(
        document.path(), detail::encodeUpdate(d->client->db(), document.path(), updates));
    return *this;
}

Transaction &Transaction::remove(const DocumentReference &document)
{
    d->writes.emplace_back(document.path(), detail::encodeDelete(d->client->db(), document.path()));
    return *this;
}

namespace
{

// A document read changed under the transaction: a newer version (failed-precondition), or one
// that appeared where none was (already-exists).
bool isRefusal(const FirestoreException &e)
{
    return e.code() == FirestoreException::Code::Aborted
        || e.code() == FirestoreException::Code::FailedPrecondition
        || e.code() == FirestoreException::Code::AlreadyExists;
}

} // namespace

QCoro::Task<void> runTransaction(
    std::shared_ptr<detail::FirestoreClient> client, TransactionBody body, int maxAttempts)
{
    if (!client)
        throw FirestoreException(FirestoreException::Code::FailedPrecondition,
            QStringLiteral("The transaction belongs to no client"));
    // With maxAttempts 3, refusals of attempts 1 and 2 loop again and the third is rethrown. The
    // limit is tested only after a refusal, so the body runs once even for 0.
    for (int attempt = 1;; ++attempt) {
        Transaction transaction(client);
        co_await body(transaction);
        Transaction::Data &data = *transaction.d;
        if (data.writes.empty())
            co_return;
        std::vector<detail::v1::Write> writes;
        writes.reserve(data.writes.size());
        for (auto &[path, write] : data.writes) {
            const auto read = data.reads.find(path);
            // A write of an update or a delete carries its own condition; the version read is
            // the stricter one.
            if (read != data.reads.end()) {
                // In Firestore's Precondition the update time and the exists flag are alternatives
                // of one oneof, so setting either here replaces the condition the write was
                // encoded with.
                auto *condition = write.mutable_current_document();
                if (read->second) {
                    condition->mutable_update_time()->set_seconds(read->second->seconds);
                    condition->mutable_update_time()->set_nanos(read->second->nanos);
                } else {
                    condition->set_exists(false);
                }
            }
            writes.push_back(std::move(write));
        }
        // Only the commit is inside the try: an exception from the body is not retried, even one
        // with a refusal code.
        try {
            co_await client->commit(std::move(writes));
            co_return;
        } catch (const FirestoreException &e) {
            if (!isRefusal(e) || attempt >= maxAttempts)
                throw;
        }
    }
}

} // namespace kestrane::firebase
