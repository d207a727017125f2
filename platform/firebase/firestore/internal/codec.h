#pragma once
// Conversion between the field-map convention and the protocol's messages.

#include "firebase/firestore/document_reference.h"
#include "firebase/firestore/document_snapshot.h"
#include "firebase/firestore/query.h"
#include "firebase/firestore/value_types.h"

#include "google/firestore/v1/document.pb.h"
#include "google/firestore/v1/firestore.pb.h"
#include "google/firestore/v1/query.pb.h"
#include "google/firestore/v1/write.pb.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <string>

namespace kestrane::firebase::detail
{

namespace v1 = ::google::firestore::v1;

// Names of resources of one database.
class DatabasePath
{
public:
    DatabasePath(const QString &projectId, const QString &databaseId);

    const std::string &database() const { return m_database; } // projects/<p>/databases/<d>
    const std::string &documents() const { return m_documents; } // .../documents
    std::string documentName(const QString &path) const;
    // The parent resource of a collection: the documents root or a document's name.
    std::string collectionParent(const QString &collectionPath) const;
    // The path below the database of a document's name in this database.
    std::optional<QString> relativePath(const std::string &name) const;

private:
    std::string m_database;
    std::string m_documents;
};

// The segments of a path, with surrounding slashes dropped; throws invalid-argument on an
// empty path or segment, and when the number of segments is not odd (collection) or even
// (document).
QString normalizeDocumentPath(const QString &path);
QString normalizeCollectionPath(const QString &path);

// Reading. decodeValue throws DecodeError for a malformed or unknown value.
struct DecodeError {
    QString message;
};
QVariant decodeValue(const v1::Value &value);
QVariantMap decodeFields(const google::protobuf::Map<std::string, v1::Value> &fields);
Timestamp decodeTimestamp(const google::protobuf::Timestamp &t);
// Never throws: a document with a bad value comes back unreadable; a name outside the
// database (or otherwise malformed) too.
DocumentSnapshot decodeDocument(const v1::Document &document, const DatabasePath &db);

// Writing. Throw FirestoreException (invalid-argument) for values the store cannot hold.
void encodeValue(const QVariant &value, v1::Value *out, const DatabasePath &db);
v1::Write encodeSet(
    const DatabasePath &db, const QString &documentPath, const QVariantMap &data, SetOption option);
v1::Write encodeUpdate(
    const DatabasePath &db, const QString &documentPath, const FieldUpdates &fields);
v1::Write encodeDelete(const DatabasePath &db, const QString &documentPath);

// Queries, with the effective order spelt out so that the server's order is the client's.
v1::StructuredQuery encodeQuery(const Query &query, const DatabasePath &db);
std::string queryParent(const Query &query, const DatabasePath &db);

// The client's order of documents under a query's effective order.
std::weak_ordering compareDocuments(
    const DocumentSnapshot &a, const DocumentSnapshot &b, const QList<Query::Order> &order);
std::weak_ordering compareDocumentPaths(const QString &a, const QString &b);

} // namespace kestrane::firebase::detail
