#pragma once
// What reads and live listeners deliver: documents, query results and their changes.

#include "firebase/firestore/value_types.h"

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSharedData>
#include <QString>
#include <QVariantMap>

namespace kestrane::firebase
{

class DocumentSnapshot
{
public:
    DocumentSnapshot() = default;
    // A document that does not exist.
    static DocumentSnapshot missing(QString path);
    // A document as stored.
    static DocumentSnapshot existing(
        QString path, QVariantMap data, Timestamp createTime, Timestamp updateTime);
    // A stored document that could not be read (a malformed or unknown value): it exists, but
    // data() throws FirestoreException (data-loss) naming the document and the fault.
    static DocumentSnapshot unreadable(
        QString path, QString error, Timestamp createTime, Timestamp updateTime);

    // The path below the database ("projects/p1/clips/c1"), and its last segment.
    const QString &path() const { return d().path; }
    QString id() const;
    bool exists() const { return d().exists; }
    // The field map (empty when the document does not exist). Throws for an unreadable document.
    const QVariantMap &data() const;
    bool isReadable() const { return d().error.isEmpty(); }
    const QString &error() const { return d().error; }
    Timestamp createTime() const { return d().createTime; }
    Timestamp updateTime() const { return d().updateTime; }

    // Same document in the same version (path, existence, update time).
    bool sameVersion(const DocumentSnapshot &other) const
    {
        const Data &a = d();
        const Data &b = other.d();
        return &a == &b
            || (a.path == b.path && a.exists == b.exists && a.updateTime == b.updateTime
                && a.error == b.error);
    }

private:
    // One block that copies share: a large result is copied from the stream's state into the
    // snapshot, its changes and the query's list, one count per document and copy.
    struct Data : QSharedData {
        QString path;
        bool exists = false;
        QVariantMap data;
        QString error;
        Timestamp createTime;
        Timestamp updateTime;
    };
    const Data &d() const { return m_d ? *m_d : empty(); }
    static const Data &empty();

    QExplicitlySharedDataPointer<const Data> m_d;
};

// A snapshot lists its removals first, then its additions, then its modifications, each group in
// the query's order (removals by where the documents stood).
struct DocumentChange {
    enum class Type { Added, Modified, Removed };
    Type type = Type::Added;
    DocumentSnapshot document; // the new version; the last one seen for a removal
    // Positions as the changes are applied one after the other, in list order: a removal takes
    // the document from oldIndex, an addition puts it at newIndex, a modification moves it from
    // oldIndex to newIndex. -1 where it does not apply.
    int oldIndex = -1;
    int newIndex = -1;
};

struct QuerySnapshot {
    QList<DocumentSnapshot> documents; // in the query's order
    QList<DocumentChange> changes; // since the previous snapshot; all Added in the first one
    Timestamp readTime;

    qsizetype size() const { return documents.size(); }
    bool isEmpty() const { return documents.isEmpty(); }
};

} // namespace kestrane::firebase
