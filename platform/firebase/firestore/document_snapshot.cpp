/*
 * Builds the three kinds of snapshot and guards access to their fields. Each factory fills a new
 * Data block before handing it to a snapshot, which then holds it as const, so copies can share it
 * without seeing it change.
 */
#include "firebase/firestore/document_snapshot.h"

#include "firebase/firestore/firestore_exception.h"

namespace kestrane::firebase
{

// Read by default-constructed snapshots, which have no block: they report an empty path and no
// existence.
const DocumentSnapshot::Data &DocumentSnapshot::empty()
{
    static const Data none;
    return none;
}

DocumentSnapshot DocumentSnapshot::missing(QString path)
{
    auto *d = new Data;
    d->path = std::move(path);
    DocumentSnapshot s;
    s.m_d = d;
    return s;
}

DocumentSnapshot DocumentSnapshot::existing(
    QString path, QVariantMap data, Timestamp createTime, Timestamp updateTime)
{
    auto *d = new Data;
    d->path = std::move(path);
    d->exists = true;
    d->data = std::move(data);
    d->createTime = createTime;
    d->updateTime = updateTime;
    DocumentSnapshot s;
    s.m_d = d;
    return s;
}

DocumentSnapshot DocumentSnapshot::unreadable(
    QString path, QString error, Timestamp createTime, Timestamp updateTime)
{
    auto *d = new Data;
    d->path = std::move(path);
    d->exists = true;
    // isReadable() and data() judge by the error text alone, so an empty one must be replaced.
    d->error = error.isEmpty() ? QStringLiteral("unreadable document") : std::move(error);
    d->createTime = createTime;
    d->updateTime = updateTime;
    DocumentSnapshot s;
    s.m_d = d;
    return s;
}

QString DocumentSnapshot::id() const
{
    return d().path.section(QLatin1Char('/'), -1);
}

const QVariantMap &DocumentSnapshot::data() const
{
    const Data &data = d();
    // An unreadable document's map is empty; returning it would pass for a document without
    // fields.
    if (!data.error.isEmpty())
        throw FirestoreException(FirestoreException::Code::DataLoss,
            QStringLiteral("Document %1 cannot be read: %2").arg(data.path, data.error));
    return data.data;
}

} // namespace kestrane::firebase
