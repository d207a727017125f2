#include "repositories/document_store.h"

#include <mutex>

namespace kestrane::repositories
{
namespace
{

firebase::TokenProvider &tokens()
{
    static firebase::TokenProvider provider;
    return provider;
}

} // namespace

firebase::Firestore &defaultFirestore()
{
    static firebase::Firestore store(
        firebase::FirestoreOptions::fromSettings(), &documentStoreToken);
    return store;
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
