/*
 * Holds one document store client and one token provider for the whole process, and wraps snapshot
 * listeners as streams. The client sits in an optional slot that is filled on first use and
 * emptied on close, so it can be built again. It is given the function documentStoreToken instead
 * of a token: each call of that function reads the provider as it stands then, so a provider set
 * after the client was made still counts.
 */
#include "repositories/document_store.h"

#include "firebase/core/firebase_app.h"
#include "utils/record_reader.h"
#include "utils/snapshot_parsing.h"

#include <QCoreApplication>

#include <mutex>
#include <optional>

namespace kestrane::repositories
{
namespace
{

firebase::TokenProvider &tokens()
{
    static firebase::TokenProvider provider;
    return provider;
}

std::optional<firebase::Firestore> &defaultSlot()
{
    static std::optional<firebase::Firestore> store;
    return store;
}

// The snapshots of a document or a query (source) as a stream: the listener is added on
// subscription and removed on cancel.
template <typename Snapshot, typename Source>
async::Stream<Snapshot> listenerStream(const Source &source)
{
    return async::Stream<Snapshot>::create(
        [source](async::StreamSink<Snapshot> sink) -> std::function<void()> {
            // Shared because std::function needs a copyable closure; its copies refer to the one
            // registration that cancelling removes.
            auto registration = std::make_shared<firebase::ListenerRegistration>(
                source.addSnapshotListener([sink](const Snapshot &snapshot) { sink.add(snapshot); },
                    [sink](const firebase::FirestoreException &error) {
                        sink.addError(std::make_exception_ptr(error));
                    }));
            return [registration] { registration->remove(); };
        });
}

} // namespace

firebase::Firestore &defaultFirestore()
{
    auto &slot = defaultSlot();
    if (!slot) {
        static std::once_flag closingWithTheApplication;
        // Registered once per process: the store can be closed and made again, and qAddPostRoutine
        // would add the routine anew each time.
        std::call_once(closingWithTheApplication, [] { qAddPostRoutine(&closeDefaultFirestore); });
        firebase::FirestoreOptions options = firebase::FirestoreOptions::fromSettings();
        // Replaces whatever project id the settings gave, so the store uses the project of the
        // default app.
        options.projectId = firebase::FirebaseApp::defaultApp().options().projectId;
        slot.emplace(options, &documentStoreToken);
    }
    return *slot;
}

void closeDefaultFirestore()
{
    // Does nothing on an empty slot, so it may run again at exit after an explicit close.
    defaultSlot().reset();
}

QCoro::Task<QString> documentStoreToken()
{
    return firebase::currentToken(tokens());
}

void setDocumentStoreTokens(firebase::TokenProvider provider)
{
    tokens() = std::move(provider);
}

async::Stream<firebase::DocumentSnapshot> documentStream(
    const firebase::DocumentReference &document)
{
    return listenerStream<firebase::DocumentSnapshot>(document);
}

async::Stream<firebase::QuerySnapshot> queryStream(const firebase::Query &query)
{
    return listenerStream<firebase::QuerySnapshot>(query);
}

QVariantMap existingFields(const firebase::DocumentSnapshot &snapshot, const QString &record)
{
    if (!snapshot.exists())
        throw utils::RecordReadError(record, QStringLiteral("id"),
            QStringLiteral("the document ") + snapshot.path() + QStringLiteral(" does not exist"));
    return utils::SnapshotParsing::withId(snapshot.data(), snapshot.id());
}

} // namespace kestrane::repositories
