#pragma once
// The application's document store client and the live streams the repositories make of its
// listeners.

#include "async/clock.h"
#include "async/stream.h"
#include "firebase/firestore/firestore.h"

#include <memory>
#include <optional>

namespace kestrane::repositories
{

// The document store of the default cloud app, made on first use from the settings
// (FirestoreOptions::fromSettings) and kept until closeDefaultFirestore(). Its calls carry the ID
// token that the provider given to setDocumentStoreTokens hands out (none until one is given).
firebase::Firestore &defaultFirestore();
// Lets the default document store go: its connection closes when the last copy of it (those the
// repositories hold) is gone; a later defaultFirestore() makes a new one. The composition root
// calls it when it ends; at the latest it runs when the application object is destroyed, so the
// client never outlives the event loop it delivers on.
void closeDefaultFirestore();
// The signed-in user's ID token for every call of defaultFirestore(); set by the authentication.
void setDocumentStoreTokens(firebase::TokenProvider tokens);
// The current ID token of that provider (empty without one); server function calls carry it too.
QCoro::Task<QString> documentStoreToken();

// A document followed live: the listener is added when the stream is subscribed and removed when
// the subscription is cancelled. Errors of the listener become error events
// (firebase::FirestoreException).
async::Stream<firebase::DocumentSnapshot> documentStream(
    const firebase::DocumentReference &document);
// The same for a query.
async::Stream<firebase::QuerySnapshot> queryStream(const firebase::Query &query);

// The fields of a document that a record is read from, with the document's id under "id"; a
// missing document is a utils::RecordReadError of that record (key "id").
QVariantMap existingFields(const firebase::DocumentSnapshot &snapshot, const QString &record);

// A throttle whose windows count the value that opened them: the first value while no window is
// open is delivered at once and opens a window; when the window ends, the latest value that came
// since it opened (the opener included) is delivered and the window closes. So a lone value comes
// twice, a burst yields at most two values per window, and the latest value always comes last.
// Errors pass at once; on done a pending value is dropped. The clock is the one given, else the
// default clock at subscription.
template <typename T>
async::Stream<T> throttleWindows(
    async::Stream<T> source, async::Duration window, async::Clock *clock = nullptr)
{
    return async::Stream<T>::create(
        [source, window, clock](async::StreamSink<T> sink) -> std::function<void()> {
            struct State {
                std::optional<T> latest;
                bool open = false;
                async::TimerHandle timer;
                async::Subscription upstream;
            };
            auto state = std::make_shared<State>();
            async::Clock *timers = clock ? clock : &async::defaultClock();
            std::weak_ptr<State> weak = state;
            state->upstream = source.subscribe(
                async::Observer<T> { [weak, sink, window, timers](const T &value) {
                                        auto s = weak.lock();
                                        if (!s)
                                            return;
                                        s->latest = value;
                                        if (s->open)
                                            return;
                                        s->open = true;
                                        s->timer = timers->singleShot(window, [weak, sink] {
                                            auto s = weak.lock();
                                            if (!s)
                                                return;
                                            s->open = false;
                                            std::optional<T> last = std::move(s->latest);
                                            s->latest.reset();
                                            if (last)
                                                sink.add(*last);
                                        });
                                        sink.add(value);
                                    },
                    [sink](std::exception_ptr error) { sink.addError(std::move(error)); },
                    [weak, sink] {
                        if (auto s = weak.lock())
                            s->timer.cancel();
                        sink.close();
                    } });
            return [state] {
                state->timer.cancel();
                state->upstream.cancel();
            };
        });
}

} // namespace kestrane::repositories
