/*
 * Creates one client from the options and token provider, then hands that same shared client to
 * the documents, collections and batches made here. Paths are passed on as given, with no check at
 * this level.
 */
#include "firebase/firestore/firestore.h"

#include "firebase/firestore/internal/client.h"

namespace kestrane::firebase
{

Firestore::Firestore(FirestoreOptions options, TokenProvider tokens)
    : d(std::make_shared<detail::FirestoreClient>(std::move(options), std::move(tokens)))
{
}

const FirestoreOptions &Firestore::options() const
{
    return d->options();
}

DocumentReference Firestore::document(const QString &path) const
{
    return DocumentReference(d, path);
}

CollectionReference Firestore::collection(const QString &path) const
{
    return CollectionReference(d, path);
}

WriteBatch Firestore::batch() const
{
    return WriteBatch(d);
}

} // namespace kestrane::firebase
