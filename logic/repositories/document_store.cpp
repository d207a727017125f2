#include "repositories/document_store.h"

#include "firebase/core/firebase_app.h"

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

} // namespace

firebase::Firestore &defaultFirestore()
{
    auto &slot = defaultSlot();
    if (!slot) {
        static std::once_flag closingWithTheApplication;
        std::call_once(closingWithTheApplication, [] { qAddPostRoutine(&closeDefaultFirestore); });
        firebase::FirestoreOptions options = firebase::FirestoreOptions::fromSettings();
        options.projectId = firebase::FirebaseApp::defaultApp().options().projectId;
        slot.emplace(options, &documentStoreToken);
    }
    return *slot;
}

void closeDefaultFirestore()
{
    defaultSlot().reset();
}

QCoro::Task<QString> documentStoreToken()
{
    if (!tokens())
        co_return QString();
    auto token = tokens()();
    co_return co_await std::move(token);
}

void setDocumentStoreTokens(firebase::TokenProvider provider)
{
    tokens() = std::move(provider);
}

async::Stream<firebase::DocumentSnapshot> documentStream(
    const firebase::DocumentReference &document)
{
    return async::Stream<firebase::DocumentSnapshot>::create(
        [document](async::StreamSink<firebase::DocumentSnapshot> sink) -> std::function<void()> {
            auto registration
                = std::make_shared<firebase::ListenerRegistration>(document.addSnapshotListener(
                    [sink](const firebase::DocumentSnapshot &snapshot) { sink.add(snapshot); },
                    [sink](const firebase::FirestoreException &error) {
                        sink.addError(std::make_exception_ptr(error));
                    }));
            return [registration] { registration->remove(); };
        });
}

async::Stream<firebase::QuerySnapshot> queryStream(const firebase::Query &query)
{
    return async::Stream<firebase::QuerySnapshot>::create(
        [query](async::StreamSink<firebase::QuerySnapshot> sink) -> std::function<void()> {
            auto registration
                = std::make_shared<firebase::ListenerRegistration>(query.addSnapshotListener(
                    [sink](const firebase::QuerySnapshot &snapshot) { sink.add(snapshot); },
                    [sink](const firebase::FirestoreException &error) {
                        sink.addError(std::make_exception_ptr(error));
                    }));
            return [registration] { registration->remove(); };
        });
}

} // namespace kestrane::repositories
