/*
 * Builds a single update write from a map of dotted field paths, attaches the caller's timestamp
 * as its precondition and commits it alone through the store's client. It runs as a coroutine, so
 * a missing client, like a refused commit, reaches the caller when the task is awaited.
 */
#include "firebase/firestore/conditional_update.h"

#include "firebase/firestore/field_path.h"
#include "firebase/firestore/firestore_exception.h"
#include "firebase/firestore/internal/client.h"
#include "firebase/firestore/internal/codec.h"

#include <vector>

namespace kestrane::firebase
{

QCoro::Task<void> updateUnchangedSince(
    const Firestore &db, QString path, QVariantMap fields, Timestamp lastUpdate)
{
    std::shared_ptr<detail::FirestoreClient> client = db.client();
    if (!client)
        throw FirestoreException(FirestoreException::Code::FailedPrecondition,
            QStringLiteral("The store has no client"));
    FieldUpdates updates;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        updates.append({ FieldPath::fromDotted(it.key()), it.value() });
    detail::v1::Write write
        = detail::encodeUpdate(client->db(), detail::normalizeDocumentPath(path), updates);
    // Seconds and nanos are both copied, since two versions may differ only in the fraction of a
    // second.
    auto *since = write.mutable_current_document()->mutable_update_time();
    since->set_seconds(lastUpdate.seconds);
    since->set_nanos(lastUpdate.nanos);
    std::vector<detail::v1::Write> writes;
    writes.push_back(std::move(write));
    co_await client->commit(std::move(writes));
}

} // namespace kestrane::firebase
