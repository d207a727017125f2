#pragma once
// The connection behind Firestore handles: the gRPC channel, the calls in flight and the way
// their results come back to the owner's event loop.
//
// Threads: gRPC runs its callbacks on its own threads. Those touch only what a call owns (its
// context, messages and results, all held in shared call objects) and then post a task through
// the Mailbox to a QObject that lives on the owner's thread; everything else (listeners,
// coroutines, the caller's objects) is touched on that thread only.

#include "firebase/firestore/document_snapshot.h"
#include "firebase/firestore/firestore_exception.h"
#include "firebase/firestore/firestore_options.h"
#include "firebase/firestore/internal/codec.h"
#include "firebase/firestore/query.h"

#include "google/firestore/v1/firestore.grpc.pb.h"

#include <QObject>
#include <QPointer>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <qcoro/qcorotask.h>

#include <condition_variable>
#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace kestrane::firebase::detail
{

class WatchStream;

// Posts tasks from any thread to a QObject on its owner's thread, until closed.
class Mailbox
{
public:
    explicit Mailbox(QObject *target)
        : m_target(target)
    {
    }
    // False (and the task is dropped on the calling thread) once closed.
    bool post(std::function<void()> task);
    void close();

private:
    std::mutex m_mutex;
    QObject *m_target;
};

// The calls in flight: their contexts, to cancel them when the client closes, and their count,
// so that the client can wait until gRPC's threads hold none of its objects any more.
class CallRegistry
{
public:
    // A one-shot call, or a stream whose answers only its listeners read.
    enum class Kind { OneShot, Stream };
    // A call begins; false once the client closes (the call must not start).
    bool track(grpc::ClientContext *context, Kind kind = Kind::OneShot);
    // Its context is done with (gRPC reported the end); no cancelling after this.
    void untrack(grpc::ClientContext *context);
    // Everything the call held is released; the last thing a gRPC thread does for it.
    void finished();
    // No call starts any more.
    void close();
    bool isClosed();
    // Cancels the streams, or every call.
    void cancelStreams();
    void cancelAll();
    // Until every call finished or the time passed.
    bool waitIdle(std::chrono::milliseconds timeout);

private:
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::set<grpc::ClientContext *> m_active;
    std::set<grpc::ClientContext *> m_streams;
    int m_inFlight = 0;
    bool m_closed = false;
};

// What calls in flight share with gRPC's threads.
struct CallEnvironment {
    CallEnvironment(
        std::shared_ptr<grpc::Channel> channel, std::shared_ptr<Mailbox> mailbox, DatabasePath db);

    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<v1::Firestore::Stub> stub;
    // For calls whose answers the client reads as bytes and parses itself (the Listen stream).
    std::unique_ptr<grpc::GenericStub> generic;
    std::shared_ptr<Mailbox> mailbox;
    const DatabasePath db;
    const std::shared_ptr<CallRegistry> calls = std::make_shared<CallRegistry>();
};

// Suspends a coroutine until a gRPC call signals completion, then resumes it on the owner's
// event loop. `start` receives the completion function, to be called once from any thread.
//
// Build it as a named variable and co_await that: GCC 12 destroys twice a lambda (or other
// aggregate) that captures coroutine locals when it is made inside the co_await expression.
class CallAwaiter
{
public:
    using Start = std::function<void(std::function<void()> done)>;
    CallAwaiter(std::shared_ptr<Mailbox> mailbox, Start start)
        : m_mailbox(std::move(mailbox))
        , m_start(std::move(start))
    {
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_start([mailbox = m_mailbox, handle] { mailbox->post([handle] { handle.resume(); }); });
    }
    void await_resume() const noexcept { }

private:
    std::shared_ptr<Mailbox> m_mailbox;
    Start m_start;
};

FirestoreException toException(const grpc::Status &status);
FirestoreException::Code toCode(grpc::StatusCode code);

// A wait spread by up to +-jitter (a fraction of it), so that clients that failed together do
// not come back together.
std::chrono::milliseconds withJitter(std::chrono::milliseconds delay, double jitter);

class FirestoreClient : public std::enable_shared_from_this<FirestoreClient>
{
public:
    FirestoreClient(FirestoreOptions options, TokenProvider tokens);
    ~FirestoreClient();
    FirestoreClient(const FirestoreClient &) = delete;
    FirestoreClient &operator=(const FirestoreClient &) = delete;

    const FirestoreOptions &options() const { return m_options; }
    const DatabasePath &db() const { return m_env->db; }
    const std::shared_ptr<CallEnvironment> &environment() const { return m_env; }
    QObject *dispatcher() const { return m_dispatcher; }

    // None for a document that does not exist.
    QCoro::Task<std::optional<v1::Document>> getDocument(QString path);
    QCoro::Task<v1::CommitResponse> commit(std::vector<v1::Write> writes);
    QCoro::Task<QuerySnapshot> runQuery(Query query);

    // The current token ("" for none); throws what the provider throws.
    QCoro::Task<QString> token();
    // Authorization and routing headers; for a one-shot call the time it has left (none: a
    // stream, which waits for a connection).
    void prepareContext(grpc::ClientContext &context, const QString &token,
        std::optional<std::chrono::milliseconds> timeLeft) const;
    // The one Listen stream that carries the listeners (made on first use).
    WatchStream &watch();
    // Runs task after delay on the owner's loop (the options' scheduler, else a timer).
    void schedule(std::chrono::milliseconds delay, std::function<void()> task) const;

private:
    class Attempts;
    // Makes a unary call through `invoke(async, context, request, response, callback)` until it
    // succeeds, retry(status) tells not to make it again, or its time is up; the last status.
    template <typename Request, typename Response, typename Invoke, typename HowToRetry>
    QCoro::Task<grpc::Status> callWithRetries(
        Request request, Response &response, Invoke invoke, HowToRetry retry, QString what);
    QCoro::Task<grpc::Status> queryOnce(
        const Query &query, QuerySnapshot &snapshot, std::chrono::milliseconds timeLeft);
    FirestoreOptions m_options;
    TokenProvider m_tokens;
    QObject *m_dispatcher;
    std::shared_ptr<Mailbox> m_mailbox;
    std::shared_ptr<CallEnvironment> m_env;
    std::string m_routingHeader;
    std::shared_ptr<WatchStream> m_watch;
};

} // namespace kestrane::firebase::detail
