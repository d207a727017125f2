#pragma once
// The document store client: Cloud Firestore v1 over gRPC.
//
//   Firestore db(FirestoreOptions::fromSettings(), tokenProvider);
//   co_await db.document(u"users/"_s + uid).set(map, SetOption::Merge);
//   auto reg = db.collection(u"projects"_s).where(u"users"_s, Query::Operator::ArrayContains, uid)
//                  .addSnapshotListener([](const QuerySnapshot &s) { ... });
//
// Make the client on the thread whose event loop is to receive the results (the main thread):
// every result and every callback comes on that loop. Copies share one connection. One-shot
// operations are QCoro tasks that throw FirestoreException.

#include "firebase/firestore/document_reference.h"
#include "firebase/firestore/document_snapshot.h"
#include "firebase/firestore/field_path.h"
#include "firebase/firestore/firestore_exception.h"
#include "firebase/firestore/firestore_options.h"
#include "firebase/firestore/listener_registration.h"
#include "firebase/firestore/query.h"
#include "firebase/firestore/value.h"
#include "firebase/firestore/value_types.h"
#include "firebase/firestore/write_batch.h"

#include <memory>

namespace kestrane::firebase
{

class Firestore
{
public:
    // Connects to options.emulatorHost without TLS when it is set, else to options.host with TLS.
    // The token provider is asked before each call; none means unauthenticated calls.
    explicit Firestore(FirestoreOptions options, TokenProvider tokens = {});

    const FirestoreOptions &options() const;
    DocumentReference document(const QString &path) const;
    CollectionReference collection(const QString &path) const;
    WriteBatch batch() const;

    const std::shared_ptr<detail::FirestoreClient> &client() const { return d; }

private:
    std::shared_ptr<detail::FirestoreClient> d;
};

} // namespace kestrane::firebase
