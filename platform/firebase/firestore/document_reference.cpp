/*
 * Carries out the reads, writes and navigation of document and collection references. A reference
 * is a client and a normalized path, so moving to a parent or child builds a new reference and
 * sends nothing. Each write checks the client, encodes one write and passes it to commitOne, while
 * a read asks the client directly and decodes the reply. Listeners are started here and handed to
 * the registration that is returned.
 */
#include "firebase/firestore/document_reference.h"

#include "firebase/firestore/firestore_exception.h"
#include "firebase/firestore/internal/client.h"
#include "firebase/firestore/internal/codec.h"
#include "firebase/firestore/internal/listener.h"

#include <QRandomGenerator>

namespace kestrane::firebase
{

namespace
{

// A default-constructed reference has a null client; this reports its use as failed-precondition
// before the pointer is dereferenced.
void requireClient(const std::shared_ptr<detail::FirestoreClient> &client)
{
    if (!client)
        throw FirestoreException(FirestoreException::Code::FailedPrecondition,
            QStringLiteral("The reference belongs to no client"));
}

// Keys are parsed as dotted paths, so "permissions.admin" names one nested entry. A key that
// itself contains a dot has to go through the FieldUpdates overload.
FieldUpdates toFieldUpdates(const QVariantMap &fields)
{
    FieldUpdates updates;
    updates.reserve(fields.size());
    for (auto it = fields.begin(); it != fields.end(); ++it)
        updates.append({ FieldPath::fromDotted(it.key()), it.value() });
    return updates;
}

// The client is taken by value, so the coroutine frame keeps it alive until the commit has
// finished.
QCoro::Task<void> commitOne(
    std::shared_ptr<detail::FirestoreClient> client, detail::v1::Write write)
{
    std::vector<detail::v1::Write> writes;
    writes.push_back(std::move(write));
    co_await client->commit(std::move(writes));
}

} // namespace

QString generateDocumentId()
{
    static constexpr char kAlphabet[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // 256 % 62 is 8, so kLimit is 248, four full rounds of the alphabet. Without the limit, the
    // bytes 248 to 255 would give "A" to "H" a fifth chance each.
    constexpr quint32 kSize = sizeof(kAlphabet) - 1; // 62
    // Rejection sampling keeps every character equally likely.
    constexpr quint32 kLimit = 256 - (256 % kSize);
    QString id;
    id.reserve(20);
    auto *random = QRandomGenerator::system();
    while (id.size() < 20) {
        const quint32 r = random->generate() & 0xff;
        if (r < kLimit)
            id += QLatin1Char(kAlphabet[r % kSize]);
    }
    return id;
}

DocumentReference::DocumentReference(std::shared_ptr<detail::FirestoreClient> client, QString path)
    : m_client(std::move(client))
    , m_path(detail::normalizeDocumentPath(path))
{
}

QString DocumentReference::id() const
{
    return m_path.section(QLatin1Char('/'), -1);
}

// Drops the last segment: the parent of "users/u1" is "users".
CollectionReference DocumentReference::parent() const
{
    return CollectionReference(m_client, m_path.section(QLatin1Char('/'), 0, -2));
}

CollectionReference DocumentReference::collection(const QString &relativePath) const
{
    return CollectionReference(m_client, m_path + QLatin1Char('/') + relativePath);
}

QCoro::Task<DocumentSnapshot> DocumentReference::get() const
{
    requireClient(m_client);
    // The task may outlive this reference, as when get() is called on a temporary, so everything
    // used after the co_await is copied into the coroutine frame first.
    auto client = m_client;
    const QString path = m_path;
    const auto document = co_await client->getDocument(path);
    if (!document)
        co_return DocumentSnapshot::missing(path);
    DocumentSnapshot snapshot = detail::decodeDocument(*document, client->db());
    co_return snapshot;
}

QCoro::Task<void> DocumentReference::set(const QVariantMap &data, SetOption option) const
{
    requireClient(m_client);
    auto client = m_client;
    // A QCoro task starts running at once, so m_path and data are read before the first
    // suspension. Callers may therefore pass a temporary map and return the task; encoding after a
    // co_await would read a dead map.
    auto write = detail::encodeSet(client->db(), m_path, data, option);
    co_await commitOne(std::move(client), std::move(write));
}

QCoro::Task<void> DocumentReference::update(const QVariantMap &fields) const
{
    co_await update(toFieldUpdates(fields));
}

QCoro::Task<void> DocumentReference::update(const FieldUpdates &fields) const
{
    requireClient(m_client);
    auto client = m_client;
    auto write = detail::encodeUpdate(client->db(), m_path, fields);
    co_await commitOne(std::move(client), std::move(write));
}

QCoro::Task<void> DocumentReference::remove() const
{
    requireClient(m_client);
    auto client = m_client;
    auto write = detail::encodeDelete(client->db(), m_path);
    co_await commitOne(std::move(client), std::move(write));
}

ListenerRegistration DocumentReference::addSnapshotListener(
    DocumentListener onNext, ErrorListener onError) const
{
    requireClient(m_client);
    auto listener
        = detail::Listener::forDocument(m_client, m_path, std::move(onNext), std::move(onError));
    listener->start();
    return ListenerRegistration(std::move(listener));
}

CollectionReference::CollectionReference(
    std::shared_ptr<detail::FirestoreClient> client, QString path)
    : Query(std::move(client), detail::normalizeCollectionPath(path))
{
}

QString CollectionReference::id() const
{
    return m_collectionPath.section(QLatin1Char('/'), -1);
}

DocumentReference CollectionReference::document(const QString &relativePath) const
{
    return DocumentReference(m_client, m_collectionPath + QLatin1Char('/') + relativePath);
}

DocumentReference CollectionReference::document() const
{
    return document(generateDocumentId());
}

QCoro::Task<DocumentReference> CollectionReference::add(const QVariantMap &data) const
{
    // The id is generated locally, so the reference is known before the write. If set() fails, its
    // exception passes through and the caller gets no reference.
    const DocumentReference ref = document();
    co_await ref.set(data);
    co_return ref;
}

} // namespace kestrane::firebase
