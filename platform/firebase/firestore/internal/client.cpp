#include "firebase/firestore/internal/client.h"

#include "firebase/firestore/internal/channel.h"
#include "firebase/firestore/internal/listener.h"
#include "firebase/firestore/internal/logging.h"

#include "async/clock.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace kestrane::firebase::detail
{

bool Mailbox::post(std::function<void()> task)
{
    std::lock_guard lock(m_mutex);
    if (!m_target)
        return false;
    QMetaObject::invokeMethod(m_target, std::move(task), Qt::QueuedConnection);
    return true;
}

void Mailbox::close()
{
    std::lock_guard lock(m_mutex);
    m_target = nullptr;
}

CallEnvironment::CallEnvironment(
    std::shared_ptr<grpc::Channel> channel_, std::shared_ptr<Mailbox> mailbox_, DatabasePath db_)
    : channel(std::move(channel_))
    , stub(v1::Firestore::NewStub(channel))
    , generic(std::make_unique<grpc::GenericStub>(channel))
    , mailbox(std::move(mailbox_))
    , db(std::move(db_))
{
}

bool CallRegistry::track(grpc::ClientContext *context, Kind kind)
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return false;
    m_active.insert(context);
    if (kind == Kind::Stream)
        m_streams.insert(context);
    ++m_inFlight;
    return true;
}

void CallRegistry::untrack(grpc::ClientContext *context)
{
    std::lock_guard lock(m_mutex);
    m_active.erase(context);
    m_streams.erase(context);
}

void CallRegistry::finished()
{
    std::lock_guard lock(m_mutex);
    if (--m_inFlight == 0)
        m_idle.notify_all();
}

void CallRegistry::close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
}

bool CallRegistry::isClosed()
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

void CallRegistry::cancelStreams()
{
    std::lock_guard lock(m_mutex);
    for (auto *context : m_streams)
        context->TryCancel();
}

void CallRegistry::cancelAll()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    for (auto *context : m_active)
        context->TryCancel();
}

bool CallRegistry::waitIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, timeout, [this] { return m_inFlight == 0; });
}

FirestoreException::Code toCode(grpc::StatusCode code)
{
    const int c = static_cast<int>(code);
    if (c < 0 || c > static_cast<int>(FirestoreException::Code::Unauthenticated))
        return FirestoreException::Code::Unknown;
    return static_cast<FirestoreException::Code>(c);
}

FirestoreException toException(const grpc::Status &status)
{
    QString message = QString::fromStdString(status.error_message());
    if (message.isEmpty())
        message = FirestoreException::codeName(toCode(status.error_code()));
    return FirestoreException(toCode(status.error_code()), message);
}

FirestoreClient::FirestoreClient(FirestoreOptions options, TokenProvider tokens)
    : m_options(std::move(options))
    , m_tokens(std::move(tokens))
    , m_dispatcher(new QObject)
{
    grpc_init();
    m_dispatcher->setObjectName(QStringLiteral("FirestoreDispatcher"));
    m_mailbox = std::make_shared<Mailbox>(m_dispatcher);
    DatabasePath db(m_options.projectId, m_options.databaseId);
    m_routingHeader = "database="
        + QUrl::toPercentEncoding(QString::fromStdString(db.database())).toStdString();
    m_env = std::make_shared<CallEnvironment>(makeChannel(m_options), m_mailbox, std::move(db));
    qCInfo(lcFirestore).noquote() << "Firestore client for"
                                  << QString::fromStdString(m_env->db.database()) << "at"
                                  << (m_options.emulatorHost.isEmpty() ? m_options.host
                                                                       : m_options.emulatorHost);
}

FirestoreClient::~FirestoreClient()
{
    m_mailbox->close();
    // What is left are listen streams and the writes that were not awaited. Waiting for their
    // end lets the channel go here, on this thread, with nothing of ours left on gRPC's threads
    // (a process that exits while they still work aborts in gRPC).
    if (m_watch) {
        m_watch->shutdown();
        m_watch.reset();
    }
    const auto calls = m_env->calls;
    calls->close();
    // Nobody reads the streams' answers any more: they end at once, without waiting for a server
    // that may be slow to answer or not answer at all. A write under way gets a moment to
    // arrive.
    calls->cancelStreams();
    if (!calls->waitIdle(std::chrono::seconds(2))) {
        calls->cancelAll();
        if (!calls->waitIdle(std::chrono::seconds(10)))
            qCWarning(lcFirestore) << "Calls still in flight while the client closes";
    }
    m_env.reset();
    // Our reference on the gRPC library: the last one shuts it down before returning.
    grpc_shutdown_blocking();
    // Possibly inside one of the dispatcher's own events: let the loop delete it.
    m_dispatcher->deleteLater();
}

QCoro::Task<QString> FirestoreClient::token()
{
    return currentToken(m_tokens);
}

void FirestoreClient::prepareContext(grpc::ClientContext &context, const QString &token,
    std::optional<std::chrono::milliseconds> timeLeft) const
{
    if (!token.isEmpty())
        context.AddMetadata("authorization", "Bearer " + token.toStdString());
    context.AddMetadata("google-cloud-resource-prefix", m_env->db.database());
    context.AddMetadata("x-goog-request-params", m_routingHeader);
    if (timeLeft) {
        context.set_deadline(std::chrono::system_clock::now() + *timeLeft);
    } else {
        // A live listener waits for the connection instead of failing while offline.
        context.set_wait_for_ready(true);
    }
}

WatchStream &FirestoreClient::watch()
{
    if (!m_watch)
        m_watch = std::make_shared<WatchStream>(*this);
    return *m_watch;
}

void FirestoreClient::schedule(std::chrono::milliseconds delay, std::function<void()> task) const
{
    if (m_options.scheduler) {
        m_options.scheduler(delay, std::move(task));
        return;
    }
    QTimer::singleShot(delay, m_dispatcher, std::move(task));
}

namespace
{

template <typename Request, typename Response> struct UnaryCall {
    grpc::ClientContext context;
    Request request;
    Response response;
    grpc::Status status;
};

// What gRPC's callback of a unary call holds: released as a whole, then reported finished.
template <typename Call> struct Flight {
    std::shared_ptr<CallEnvironment> env;
    std::shared_ptr<Call> call;
    std::function<void()> done;
    std::shared_ptr<CallRegistry> calls;
    Flight(std::shared_ptr<CallEnvironment> e, std::shared_ptr<Call> c, std::function<void()> d)
        : env(std::move(e))
        , call(std::move(c))
        , done(std::move(d))
        , calls(env->calls)
    {
    }
    ~Flight()
    {
        env.reset();
        call.reset();
        done = nullptr;
        calls->finished();
    }
};

// Starts a unary call through `invoke(async, context, request, response, callback)`.
template <typename Call, typename Invoke>
CallAwaiter unary(
    const std::shared_ptr<CallEnvironment> &env, std::shared_ptr<Call> call, Invoke invoke)
{
    return CallAwaiter(env->mailbox, [env, call, invoke](std::function<void()> done) {
        if (!env->calls->track(&call->context)) {
            call->status = grpc::Status(grpc::StatusCode::CANCELLED, "the client was closed");
            done();
            return;
        }
        auto flight = std::make_shared<Flight<Call>>(env, call, std::move(done));
        invoke(env->stub->async(), &call->context, &call->request, &call->response,
            [flight](grpc::Status status) {
                flight->env->calls->untrack(&flight->call->context);
                flight->call->status = std::move(status);
                flight->done();
            });
    });
}

// Reads every document a query returns, decoding them on gRPC's thread.
struct QueryCall {
    grpc::ClientContext context;
    v1::RunQueryRequest request;
    v1::RunQueryResponse response;
    QList<DocumentSnapshot> documents;
    Timestamp readTime;
    grpc::Status status;
};

class RunQueryReactor final : public grpc::ClientReadReactor<v1::RunQueryResponse>
{
public:
    RunQueryReactor(std::shared_ptr<CallEnvironment> env, std::shared_ptr<QueryCall> call,
        std::function<void()> done)
        : m_env(std::move(env))
        , m_call(std::move(call))
        , m_done(std::move(done))
    {
    }
    void start()
    {
        m_env->stub->async()->RunQuery(&m_call->context, &m_call->request, this);
        StartRead(&m_call->response);
        StartCall();
    }
    void OnReadDone(bool ok) override
    {
        if (!ok)
            return;
        auto &r = m_call->response;
        if (r.has_document())
            m_call->documents.append(decodeDocument(r.document(), m_env->db));
        if (r.has_read_time())
            m_call->readTime = decodeTimestamp(r.read_time());
        r.Clear();
        StartRead(&r);
    }
    void OnDone(const grpc::Status &status) override
    {
        m_env->calls->untrack(&m_call->context);
        m_call->status = status;
        m_done();
        const auto calls = m_env->calls;
        delete this;
        calls->finished();
    }

private:
    std::shared_ptr<CallEnvironment> m_env;
    std::shared_ptr<QueryCall> m_call;
    std::function<void()> m_done;
};

} // namespace

std::chrono::milliseconds withJitter(std::chrono::milliseconds delay, double jitter)
{
    if (jitter <= 0)
        return delay;
    const double spread = (QRandomGenerator::global()->generateDouble() * 2 - 1) * jitter;
    return std::chrono::milliseconds(
        static_cast<qint64>(static_cast<double>(delay.count()) * (1 + spread)));
}

namespace
{

// How a one-shot call that failed may be made again.
enum class Retry {
    No,
    Connection, // its connection failed: after the call back-off, within the call's time
    ServerCancelled, // the server cancelled it: a few times, after short waits
};

// Whether the failure proves that the request never left this client: no connection could be
// made for it. (A call that a closing connection refused before the server took it, after a
// GOAWAY, gRPC itself starts again on a new connection.)
bool neverSent(const grpc::Status &status)
{
    if (status.error_code() != grpc::StatusCode::UNAVAILABLE)
        return false;
    const std::string &message = status.error_message();
    return message.starts_with("failed to connect to all addresses")
        || message.starts_with("DNS resolution failed");
}

// Writes that leave the same documents when the server applies them twice: no increments, no
// creation that requires the document to be missing, no condition on the version of a document
// (a write made twice would be refused the second time, as if someone else had come between).
bool sameWhenAppliedTwice(const std::vector<v1::Write> &writes)
{
    for (const v1::Write &w : writes) {
        if (w.has_current_document()
            && (w.current_document().has_update_time()
                || (w.current_document().has_exists() && !w.current_document().exists())))
            return false;
        const auto transforms = [](const auto &list) {
            return std::any_of(list.begin(), list.end(),
                [](const v1::DocumentTransform::FieldTransform &t) { return t.has_increment(); });
        };
        if (transforms(w.update_transforms())
            || (w.has_transform() && transforms(w.transform().field_transforms())))
            return false;
    }
    return true;
}

// How a commit of writes that failed with that status may be made again.
Retry commitRetry(const grpc::Status &status, bool repeatable)
{
    switch (status.error_code()) {
    case grpc::StatusCode::CANCELLED:
        // A server may answer a commit "cancelled" that this client never cancelled: the
        // Firestore emulator tells the listen streams of a change inside the commit, and fails
        // the commit when one of those streams was cancelled a moment before (a client that
        // listens again). Whether the writes were made is not known.
        return repeatable ? Retry::ServerCancelled : Retry::No;
    case grpc::StatusCode::UNAVAILABLE:
        // The connection closed under the commit (a GOAWAY, a reset) or none could be made.
        // Unless no connection was made, the server may have made the writes: they are made
        // again only when that leaves the same documents.
        return repeatable || neverSent(status) ? Retry::Connection : Retry::No;
    default:
        return Retry::No;
    }
}

// A read may be made again whenever its connection failed.
Retry readRetry(const grpc::Status &status)
{
    return status.error_code() == grpc::StatusCode::UNAVAILABLE ? Retry::Connection : Retry::No;
}

// Resumes the awaiting coroutine after a delay, on the client's scheduler.
class Delay
{
public:
    Delay(const FirestoreClient &client, std::chrono::milliseconds delay)
        : m_client(client)
        , m_delay(delay)
    {
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_client.schedule(m_delay, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept { }

private:
    const FirestoreClient &m_client;
    std::chrono::milliseconds m_delay;
};

} // namespace

// The attempts of one one-shot call: its time (the options' callTimeout from the first attempt)
// and the waits between attempts.
class FirestoreClient::Attempts
{
public:
    explicit Attempts(FirestoreClient &client)
        : m_client(client)
        , m_start(async::defaultClock().monotonicNow())
        , m_connectionWait(client.m_options.callRetry.initialDelay)
    {
        m_steady.start();
    }

    // What the next attempt has left (a little at least, so that it fails in time by itself).
    std::chrono::milliseconds timeLeft() const
    {
        return std::max(m_client.m_options.callTimeout - elapsed(), std::chrono::milliseconds(1));
    }

    // After a failed attempt: waits and answers true when the call is to be made again.
    QCoro::Task<bool> again(const grpc::Status &status, Retry how, QString what)
    {
        constexpr int kCancelledAttempts = 4;
        const auto &policy = m_client.m_options.callRetry;
        std::chrono::milliseconds wait { 0 };
        bool again = false;
        if (m_client.m_env->calls->isClosed())
            how = Retry::No;
        if (how == Retry::ServerCancelled && ++m_cancelled < kCancelledAttempts) {
            wait = m_cancelledWait;
            m_cancelledWait *= 2;
            again = true;
        } else if (how == Retry::Connection) {
            wait = withJitter(m_connectionWait, policy.jitter);
            again = elapsed() + wait < m_client.m_options.callTimeout;
            m_connectionWait
                = std::min(std::chrono::milliseconds(static_cast<qint64>(
                               static_cast<double>(m_connectionWait.count()) * policy.factor)),
                    policy.maxDelay);
        }
        // A document that is not there is an answer, not a failure.
        if (!again && status.error_code() == grpc::StatusCode::NOT_FOUND)
            co_return false;
        qCWarning(lcFirestore).noquote()
            << what << "failed:" << static_cast<int>(status.error_code())
            << QString::fromStdString(status.error_message())
            << (again ? QStringLiteral("- trying again in %1 ms").arg(wait.count()) : QString());
        if (!again)
            co_return false;
        Delay pause(m_client, wait);
        co_await pause;
        co_return !m_client.m_env->calls->isClosed();
    }

private:
    // On the default clock, which tests move, and on the steady one, which moves by itself (a
    // test that moves the default clock but not the client's timers still ends).
    std::chrono::milliseconds elapsed() const
    {
        const auto onClock = std::chrono::duration_cast<std::chrono::milliseconds>(
            async::defaultClock().monotonicNow() - m_start);
        return std::max(onClock, std::chrono::milliseconds(m_steady.elapsed()));
    }

    FirestoreClient &m_client;
    const async::MonotonicTime m_start;
    QElapsedTimer m_steady;
    std::chrono::milliseconds m_connectionWait;
    std::chrono::milliseconds m_cancelledWait { 25 };
    int m_cancelled = 0;
};

namespace
{

// One attempt of a unary call through `invoke(async, context, request, response, callback)`:
// the answer goes into `response`.
template <typename Request, typename Response, typename Invoke>
QCoro::Task<grpc::Status> unaryOnce(FirestoreClient &client, const Request &request,
    Response &response, std::chrono::milliseconds timeLeft, Invoke invoke)
{
    const QString token = co_await client.token();
    auto call = std::make_shared<UnaryCall<Request, Response>>();
    call->request = request;
    client.prepareContext(call->context, token, timeLeft);
    auto finished = unary(client.environment(), call, invoke);
    co_await finished;
    response = std::move(call->response);
    co_return call->status;
}

} // namespace

template <typename Request, typename Response, typename Invoke, typename HowToRetry>
QCoro::Task<grpc::Status> FirestoreClient::callWithRetries(
    Request request, Response &response, Invoke invoke, HowToRetry retry, QString what)
{
    Attempts attempts(*this);
    for (;;) {
        response.Clear();
        auto attempt = unaryOnce(*this, request, response, attempts.timeLeft(), invoke);
        const grpc::Status status = co_await std::move(attempt);
        if (status.ok() || !co_await attempts.again(status, retry(status), what))
            co_return status;
    }
}

QCoro::Task<std::optional<v1::Document>> FirestoreClient::getDocument(QString path)
{
    auto self = shared_from_this();
    v1::GetDocumentRequest request;
    request.set_name(m_env->db.documentName(path));
    v1::Document document;
    auto calling = callWithRetries(
        std::move(request), document,
        [](auto *async, auto *ctx, auto *req, auto *resp, auto cb) {
            async->GetDocument(ctx, req, resp, std::move(cb));
        },
        readRetry, QStringLiteral("Reading ") + path);
    const grpc::Status status = co_await std::move(calling);
    if (status.error_code() == grpc::StatusCode::NOT_FOUND)
        co_return std::nullopt;
    if (!status.ok())
        throw toException(status);
    co_return document;
}

QCoro::Task<v1::CommitResponse> FirestoreClient::commit(std::vector<v1::Write> writes)
{
    auto self = shared_from_this();
    // Like the official clients, a commit whose outcome is not known is made again only when
    // doing it twice leaves the same documents.
    const bool repeatable = sameWhenAppliedTwice(writes);
    v1::CommitRequest request;
    request.set_database(m_env->db.database());
    for (const auto &w : writes)
        *request.add_writes() = w;
    v1::CommitResponse response;
    auto calling = callWithRetries(
        std::move(request), response,
        [](auto *async, auto *ctx, auto *req, auto *resp, auto cb) {
            async->Commit(ctx, req, resp, std::move(cb));
        },
        [repeatable](const grpc::Status &status) { return commitRetry(status, repeatable); },
        QStringLiteral("Commit of %1 writes").arg(writes.size()));
    const grpc::Status status = co_await std::move(calling);
    if (!status.ok())
        throw toException(status);
    co_return response;
}

QCoro::Task<grpc::Status> FirestoreClient::queryOnce(
    const Query &query, QuerySnapshot &snapshot, std::chrono::milliseconds timeLeft)
{
    auto call = std::make_shared<QueryCall>();
    call->request.set_parent(queryParent(query, m_env->db));
    *call->request.mutable_structured_query() = encodeQuery(query, m_env->db);
    const QString token = co_await this->token();
    prepareContext(call->context, token, timeLeft);
    auto env = m_env;
    CallAwaiter finished(env->mailbox, [env, call](std::function<void()> done) {
        if (!env->calls->track(&call->context)) {
            call->status = grpc::Status(grpc::StatusCode::CANCELLED, "the client was closed");
            done();
            return;
        }
        (new RunQueryReactor(env, call, std::move(done)))->start();
    });
    co_await finished;
    snapshot.documents = std::move(call->documents);
    snapshot.readTime = call->readTime;
    co_return call->status;
}

QCoro::Task<QuerySnapshot> FirestoreClient::runQuery(Query query)
{
    auto self = shared_from_this();
    // Encoded first: an invalid query fails before anything is sent.
    queryParent(query, m_env->db);
    encodeQuery(query, m_env->db);
    Attempts attempts(*this);
    QuerySnapshot snapshot;
    for (;;) {
        snapshot = QuerySnapshot();
        const grpc::Status status = co_await queryOnce(query, snapshot, attempts.timeLeft());
        if (status.ok())
            break;
        if (!co_await attempts.again(status, readRetry(status), QStringLiteral("A query")))
            throw toException(status);
    }
    snapshot.changes.reserve(snapshot.documents.size());
    for (qsizetype i = 0; i < snapshot.documents.size(); ++i) {
        if (!snapshot.documents.at(i).isReadable())
            qCWarning(lcFirestore).noquote()
                << "Unreadable document" << snapshot.documents.at(i).path() << ":"
                << snapshot.documents.at(i).error();
        snapshot.changes.append(DocumentChange {
            DocumentChange::Type::Added, snapshot.documents.at(i), -1, static_cast<int>(i) });
    }
    co_return snapshot;
}

} // namespace kestrane::firebase::detail
