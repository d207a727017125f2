/*
 * Collects document writes and sends them together in one commit. Each adding method checks that
 * the batch is open, encodes its write at once against the client's database and appends it, so
 * writes keep the order of the calls. Committing hands the whole list to the client and closes the
 * batch for good, even if sending fails.
 */
#include "firebase/firestore/write_batch.h"

#include "firebase/firestore/firestore_exception.h"
#include "firebase/firestore/internal/client.h"
#include "firebase/firestore/internal/codec.h"

#include <vector>

namespace kestrane::firebase
{

struct WriteBatch::Data {
    std::vector<detail::v1::Write> writes;
    bool committed = false;
};

WriteBatch::WriteBatch(std::shared_ptr<detail::FirestoreClient> client)
    : m_client(std::move(client))
    , d(std::make_unique<Data>())
{
}

// Defaulted here, where Data is complete, because destroying the owned Data needs its full type.
WriteBatch::~WriteBatch() = default;
WriteBatch::WriteBatch(WriteBatch &&) noexcept = default;
WriteBatch &WriteBatch::operator=(WriteBatch &&) noexcept = default;

namespace
{

// Callers pass d && d->committed because a moved-from batch has neither client nor data; the
// client check then throws before they dereference d.
void requireOpen(const std::shared_ptr<detail::FirestoreClient> &client, bool committed)
{
    if (!client)
        throw FirestoreException(FirestoreException::Code::FailedPrecondition,
            QStringLiteral("The batch belongs to no client"));
    if (committed)
        throw FirestoreException(FirestoreException::Code::FailedPrecondition,
            QStringLiteral("The batch was committed already"));
}

} // namespace

WriteBatch &WriteBatch::set(
    const DocumentReference &document, const QVariantMap &data, SetOption option)
{
    requireOpen(m_client, d && d->committed);
    d->writes.push_back(detail::encodeSet(m_client->db(), document.path(), data, option));
    return *this;
}

WriteBatch &WriteBatch::update(const DocumentReference &document, const QVariantMap &fields)
{
    // Keys are dotted paths, so "a.b" addresses b inside a. A malformed key throws before anything
    // is appended.
    FieldUpdates updates;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        updates.append({ FieldPath::fromDotted(it.key()), it.value() });
    return update(document, updates);
}

WriteBatch &WriteBatch::update(const DocumentReference &document, const FieldUpdates &fields)
{
    requireOpen(m_client, d && d->committed);
    d->writes.push_back(detail::encodeUpdate(m_client->db(), document.path(), fields));
    return *this;
}

WriteBatch &WriteBatch::remove(const DocumentReference &document)
{
    requireOpen(m_client, d && d->committed);
    d->writes.push_back(detail::encodeDelete(m_client->db(), document.path()));
    return *this;
}

int WriteBatch::size() const
{
    return d ? static_cast<int>(d->writes.size()) : 0;
}

QCoro::Task<void> WriteBatch::commit()
{
    requireOpen(m_client, d && d->committed);
    if (d->writes.size() > static_cast<size_t>(kMaxWrites))
        throw FirestoreException(FirestoreException::Code::InvalidArgument,
            QStringLiteral("A batch holds at most %1 writes; this one holds %2: nothing was sent")
                .arg(kMaxWrites)
                .arg(d->writes.size()));
    d->committed = true;
    // The coroutine keeps its own client pointer and writes, so it no longer touches the batch
    // once it suspends.
    auto client = m_client;
    auto writes = std::move(d->writes);
    d->writes.clear();
    co_await client->commit(std::move(writes));
}

} // namespace kestrane::firebase
