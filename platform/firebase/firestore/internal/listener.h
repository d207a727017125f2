#pragma once
// Live listeners. All listeners of one client share one Listen stream, each as a target of its
// own (as the official clients do): adding and removing a listener adds and removes a target on
// the open stream. When the stream breaks it is opened again after a back-off, every target
// resuming from the token of its last consistent state.

#include "firebase/firestore/document_snapshot.h"
#include "firebase/firestore/firestore_exception.h"
#include "firebase/firestore/internal/client.h"
#include "firebase/firestore/internal/watch.h"
#include "firebase/firestore/listener_registration.h"
#include "firebase/firestore/query.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace kestrane::firebase::detail
{

class WatchStream;

// What the owner's thread may ask of a stream (implemented on gRPC's side).
class StreamControl
{
public:
    // Sends a request after those before it.
    virtual void write(v1::ListenRequest request) = 0;
    // Half-closes the stream once the requests are out: the server then ends it.
    virtual void requestClose() = 0;
    // Cancels at once.
    virtual void abort() = 0;

protected:
    ~StreamControl() = default;
};

// The part of one stream that gRPC's threads share with the owner. The answers come in as bytes
// and are read and decoded on a decoder thread, one answer after the other in the order they came
// (one decoder per stream at a time), while gRPC goes on reading: the decoded events (and finally
// the stream's status, after every answer before it) queue up to be drained on the owner's loop.
class ListenStream : public std::enable_shared_from_this<ListenStream>
{
public:
    ListenStream(
        std::weak_ptr<WatchStream> owner, std::shared_ptr<Mailbox> mailbox, DatabasePath db)
        : m_owner(std::move(owner))
        , m_mailbox(std::move(mailbox))
        , m_db(std::move(db))
    {
    }

    // gRPC's threads. receive() takes one answer as it came; finish() the call's end.
    void receive(grpc::ByteBuffer answer);
    void finish(const grpc::Status &status);
    void attach(StreamControl *control);
    void detach();

    // The owner's thread.
    void write(v1::ListenRequest request);
    // No more events are delivered; the stream is half-closed, or cancelled.
    void close();
    void abort();
    // The number of answers received so far (decoded and delivered or not).
    std::uint64_t received();

private:
    // A decoder thread: reads and decodes the answers received until none is left.
    void decodeAnswers();
    // The events of answers decoded; with the mutex held.
    void pushLocked(std::vector<WatchEvent> &events, bool boundary);
    void schedule(); // with m_mutex held
    void drain();

    std::weak_ptr<WatchStream> m_owner;
    std::shared_ptr<Mailbox> m_mailbox;
    const DatabasePath m_db;
    std::mutex m_mutex;
    std::deque<grpc::ByteBuffer> m_answers; // received, not decoded yet
    bool m_decoding = false; // a decoder works on this stream's answers
    bool m_unreadable = false; // an answer could not be read: what follows is dropped
    std::vector<WatchEvent> m_queue;
    std::uint64_t m_received = 0;
    std::optional<grpc::Status> m_ended; // the call's end, held until the answers are decoded
    std::optional<grpc::Status> m_status;
    bool m_drainPosted = false;
    StreamControl *m_control = nullptr;
    bool m_closed = false;
    bool m_aborted = false;
};

// One listener: its target (a query or a document), the state the stream described to it, and
// its callbacks. Lives on the owner's thread.
class Listener : public std::enable_shared_from_this<Listener>
{
public:
    struct Stats {
        int targetsAdded = 0; // times its target was sent (the first one included)
        int resumedWithToken = 0; // of them, with a resume token
        int documentEvents = 0; // document messages received
        int snapshots = 0; // snapshots delivered
        int cutShortResets = 0; // resets that dropped the pieces of one before them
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

    // For the stream.
    int targetId() const { return m_target.targetId(); }
    void setTargetId(int id) { m_target.setTargetId(id); }
    // Throws for a query that cannot be sent.
    void check() const;
    // The target to send, under a new id; throws for a query that cannot be sent.
    v1::Target describe(int targetId, bool resume);
    WatchTarget::Outcome apply(const WatchEvent &event);
    bool waiting() const { return m_target.waiting(); }
    // The number of events naming this target so far.
    int heard() const { return m_heard; }
    void consistentPoint(const std::optional<Timestamp> &readTime);
    void fail(const FirestoreException &error);
    FirestoreException removalError() const { return m_target.error(); }

private:
    explicit Listener(std::shared_ptr<FirestoreClient> client);

    std::shared_ptr<FirestoreClient> m_client;
    bool m_isQuery = false;
    QString m_documentPath;
    Query m_query;
    DocumentListener m_onDocument;
    QueryListener m_onQuery;
    ErrorListener m_onError;

    bool m_active = false;
    WatchTarget m_target;
    std::optional<QueryView> m_view;
    std::optional<DocumentSnapshot> m_lastDocument;
    int m_heard = 0;
    Stats m_stats;
};

// The client's Listen stream and the targets on it. Lives on the owner's thread.
class WatchStream : public std::enable_shared_from_this<WatchStream>
{
public:
    struct Stats {
        int streamsOpened = 0;
        int brokenStreams = 0; // ended with an error and opened again
        int stuckStreams = 0; // of them, cancelled because they kept a target waiting
        int eventsHandled = 0; // answers of the streams taken in (one event each)
        std::vector<std::chrono::milliseconds> backoffDelays; // waits asked for, in order
    };

    explicit WatchStream(FirestoreClient &client);
    ~WatchStream();

    void add(const std::shared_ptr<Listener> &listener);
    void remove(Listener *listener);
    // Half-closes the stream (the client closes).
    void shutdown();
    const Stats &stats() const { return m_stats; }

    // The stream delivered events / ended.
    void handle(
        ListenStream *stream, std::vector<WatchEvent> events, std::optional<grpc::Status> status);

private:
    // Opens the stream, or sends the targets not sent yet, with the current token.
    QCoro::Task<void> sync();
    void openStream(const QString &token);
    bool sendTarget(const std::shared_ptr<Listener> &listener, bool resume);
    // The request that adds the listener's target under the next id, under which the listener
    // is now kept; none when it cannot describe its target (it has failed with the reason).
    std::optional<v1::ListenRequest> targetRequest(
        const std::shared_ptr<Listener> &listener, bool resume);
    void relisten(const std::shared_ptr<Listener> &listener);
    void streamEnded(const grpc::Status &status);
    // Cancels the stream (it is broken in a way gRPC does not see) and opens it again later.
    void restartStream(const QString &why);
    // Whether this stream asked for the target.
    bool askedFor(int targetId) const
    {
        return targetId >= m_streamFirstId && targetId < m_nextTargetId;
    }
    // The liveness guard: checks of a target sent and of the stream's silence.
    void guardTarget(const std::shared_ptr<Listener> &listener);
    void guardSilence(std::uint64_t receivedBefore);
    bool anyWaiting() const;
    // Opens the stream again after the back-off; answered: the stream that ended had answered.
    void reconnectLater(bool answered);
    void closeWhenIdle();
    void closeStream();
    std::shared_ptr<Listener> target(int id) const;

    FirestoreClient &m_client;
    std::map<int, std::weak_ptr<Listener>> m_targets;
    std::set<int> m_unsent; // targets waiting for sync(), under ids below zero
    int m_nextUnsentId = -1;
    // Ids go up by one with each target sent; the stream asked for those from m_streamFirstId
    // up to (without) m_nextTargetId.
    int m_nextTargetId = 2;
    int m_streamFirstId = 2;
    std::shared_ptr<ListenStream> m_stream;
    QString m_streamToken;
    bool m_syncing = false;
    bool m_syncAgain = false;
    int m_idleGeneration = 0;
    std::chrono::milliseconds m_nextDelay; // the back-off's next wait, before the jitter
    Stats m_stats;
};

} // namespace kestrane::firebase::detail
