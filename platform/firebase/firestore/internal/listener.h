#pragma once
// A live listener: one Listen stream with one target, reopened with back-off when it breaks.

#include "firebase/firestore/document_snapshot.h"
#include "firebase/firestore/firestore_exception.h"
#include "firebase/firestore/internal/client.h"
#include "firebase/firestore/internal/watch.h"
#include "firebase/firestore/listener_registration.h"
#include "firebase/firestore/query.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace kestrane::firebase::detail
{

class Listener;

// The part of one stream that gRPC's threads share with the listener: a queue of decoded
// events (and finally the stream's status) drained on the owner's loop.
class ListenStream : public std::enable_shared_from_this<ListenStream>
{
public:
    ListenStream(std::weak_ptr<Listener> owner, std::shared_ptr<Mailbox> mailbox)
        : m_owner(std::move(owner))
        , m_mailbox(std::move(mailbox))
    {
    }

    // gRPC's threads.
    void push(std::vector<WatchEvent> events);
    void finish(const grpc::Status &status);
    void attach(grpc::ClientContext *context);
    void detach();

    // The owner's thread.
    void cancel();

private:
    void schedule(); // with m_mutex held
    void drain();

    std::weak_ptr<Listener> m_owner;
    std::shared_ptr<Mailbox> m_mailbox;
    std::mutex m_mutex;
    std::vector<WatchEvent> m_queue;
    std::optional<grpc::Status> m_status;
    bool m_drainPosted = false;
    grpc::ClientContext *m_context = nullptr;
    bool m_cancelled = false;
};

class Listener : public std::enable_shared_from_this<Listener>
{
public:
    struct Stats {
        int streamsOpened = 0; // connections made (the first one included)
        int resumedWithToken = 0; // of them, opened with a resume token
        int brokenStreams = 0; // streams that ended with a transient error
        int documentEvents = 0; // document messages received
        int snapshots = 0; // snapshots delivered
        std::vector<std::chrono::milliseconds> backoffDelays; // waits asked for, in order
    };

    static std::shared_ptr<Listener> forDocument(std::shared_ptr<FirestoreClient> client,
        QString path, DocumentListener onNext, ErrorListener onError);
    static std::shared_ptr<Listener> forQuery(std::shared_ptr<FirestoreClient> client, Query query,
        QueryListener onNext, ErrorListener onError);
    ~Listener();

    void start();
    void stop();
    bool isActive() const { return m_active; }
    const Stats &stats() const { return m_stats; }

    // The stream delivered events / ended (owner's thread).
    void handle(
        ListenStream *stream, std::vector<WatchEvent> events, std::optional<grpc::Status> status);

private:
    Listener(std::shared_ptr<FirestoreClient> client);
    QCoro::Task<void> open();
    void consistentPoint(const std::optional<Timestamp> &readTime);
    void streamEnded(const grpc::Status &status);
    void reconnectLater();
    void restartNow();
    void fail(const FirestoreException &error);
    void closeStream();

    std::shared_ptr<FirestoreClient> m_client;
    bool m_isQuery = false;
    QString m_documentPath;
    Query m_query;
    DocumentListener m_onDocument;
    QueryListener m_onQuery;
    ErrorListener m_onError;

    bool m_active = false;
    bool m_opening = false;
    std::shared_ptr<ListenStream> m_stream;
    WatchTarget m_target;
    std::optional<QueryView> m_view;
    std::optional<DocumentSnapshot> m_lastDocument;
    std::chrono::milliseconds m_nextDelay { 0 };
    Stats m_stats;
};

} // namespace kestrane::firebase::detail
