#pragma once
// Documents and collections, addressed by their path below the database.

#include "firebase/firestore/document_snapshot.h"
#include "firebase/firestore/field_path.h"
#include "firebase/firestore/listener_registration.h"
#include "firebase/firestore/query.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <memory>

namespace kestrane::firebase
{

class CollectionReference;

enum class SetOption {
    Overwrite, // the document becomes the given map
    // The given keys replace their values, nested maps are merged key by key, all other fields
    // stay; a missing document is created. FieldValue::deleteField() removes a field.
    Merge,
};

using FieldUpdates = QList<QPair<FieldPath, QVariant>>;

class DocumentReference
{
public:
    DocumentReference() = default;

    const QString &path() const { return m_path; } // "projects/p1/clips/c1"
    QString id() const;
    CollectionReference parent() const;
    // A collection below this document; the relative path may have several segments.
    CollectionReference collection(const QString &relativePath) const;

    // Reads the document; a missing document is a snapshot whose exists() is false.
    QCoro::Task<DocumentSnapshot> get() const;
    QCoro::Task<void> set(const QVariantMap &data, SetOption option = SetOption::Overwrite) const;
    // Replaces the fields at the given dotted field paths ("permissions.admin"); the document
    // must exist (not-found otherwise). A map value replaces the whole map at its path.
    QCoro::Task<void> update(const QVariantMap &fields) const;
    QCoro::Task<void> update(const FieldUpdates &fields) const;
    // Deletes the document (nothing happens when it does not exist); its collections stay.
    QCoro::Task<void> remove() const;

    // Follows the document: first its state, then one snapshot per change (a snapshot whose
    // exists() is false when it is missing or deleted).
    ListenerRegistration addSnapshotListener(
        DocumentListener onNext, ErrorListener onError = {}) const;

    bool operator==(const DocumentReference &o) const { return m_path == o.m_path; }

private:
    friend class CollectionReference;
    friend class Firestore;
    friend class WriteBatch;
    DocumentReference(std::shared_ptr<detail::FirestoreClient> client, QString path);

    std::shared_ptr<detail::FirestoreClient> m_client;
    QString m_path;
};

class CollectionReference : public Query
{
public:
    CollectionReference() = default;

    const QString &path() const { return m_collectionPath; }
    QString id() const;
    // A document of this collection; the relative path may have several segments.
    DocumentReference document(const QString &relativePath) const;
    // A new document with a generated id of 20 letters and digits (nothing is written).
    DocumentReference document() const;
    // Writes data as a new document with a generated id.
    QCoro::Task<DocumentReference> add(const QVariantMap &data) const;

private:
    friend class DocumentReference;
    friend class Firestore;
    CollectionReference(std::shared_ptr<detail::FirestoreClient> client, QString path);
};

// 20 characters from [A-Za-z0-9], from the system's secure random source.
QString generateDocumentId();

} // namespace kestrane::firebase
