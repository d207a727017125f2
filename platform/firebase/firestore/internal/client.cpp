#include "firebase/firestore/internal/client.h"

#include "firebase/firestore/internal/listener.h"
#include "firebase/firestore/internal/logging.h"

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

bool CallRegistry::track(grpc::ClientContext *context)
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return false;
    m_active.insert(context);
    ++m_inFlight;
    return true;
}

void CallRegistry::untrack(grpc::ClientContext *context)
{
    std::lock_guard lock(m_mutex);
    m_active.erase(context);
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

namespace
{

constexpr int kMaxReceiveMessageSize = 4 * 1024 * 1024;

std::shared_ptr<grpc::Channel> makeChannel(const FirestoreOptions &options)
{
    grpc::ChannelArguments args;
    // Notice a dead connection under a live listener within about a minute and a half.
    args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 60'000);
    args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 20'000);
    args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 30'000);
    // Every answer carries at most one document (1 MiB at most) and a little more: a length
    // beyond this is a stream out of step, and fails the call at once instead of waiting for
    // that many bytes.
    args.SetMaxReceiveMessageSize(kMaxReceiveMessageSize);
    if (!options.emulatorHost.isEmpty()) {
        // The emulator is local: never through an HTTP proxy from the environment.
        args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
        return grpc::CreateCustomChannel(
            options.emulatorHost.toStdString(), grpc::InsecureChannelCredentials(), args);
    }
    QString target = options.host;
    if (!target.contains(QLatin1Char(':')))
        target += QStringLiteral(":443");
    return grpc::CreateCustomChannel(
        target.toStdString(), grpc::SslCredentials(grpc::SslCredentialsOptions()), args);
}

} // namespace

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
    // One-shot calls keep the client alive, so what is left are listen streams that their
    // listeners closed: give the server a moment to end them, then cancel. Waiting for the end
    // lets the channel go here, on this thread, with nothing of ours left on gRPC's threads (a
    // process that exits while they still work aborts in gRPC).
    if (m_watch) {
        m_watch->shutdown();
        m_watch.reset();
    }
    const auto calls = m_env->calls;
    calls->close();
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

void FirestoreClient::prepareContext(
    grpc::ClientContext &context, const QString &token, bool oneShot) const
{
    if (!token.isEmpty())
        context.AddMetadata("authorization", "Bearer " + token.toStdString());
    context.AddMetadata("google-cloud-resource-prefix", m_env->db.database());
    context.AddMetadata("x-goog-request-params", m_routingHeader);
    if (oneShot) {
        context.set_deadline(std::chrono::system_clock::now() + m_options.callTimeout);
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

QCoro::Task<std::optional<v1::Document>> FirestoreClient::getDocument(QString path)
{
    auto self = shared_from_this();
    const QString token = co_await this->token();
    using Call = UnaryCall<v1::GetDocumentRequest, v1::Document>;
    auto call = std::make_shared<Call>();
    call->request.set_name(m_env->db.documentName(path));
    prepareContext(call->context, token, true);
    auto finished = unary(m_env, call, [](auto *async, auto *ctx, auto *req, auto *resp, auto cb) {
        async->GetDocument(ctx, req, resp, std::move(cb));
    });
    co_await finished;
    if (call->status.error_code() == grpc::StatusCode::NOT_FOUND)
        co_return std::nullopt;
    if (!call->status.ok())
        throw toException(call->status);
    co_return std::move(call->response);
}

namespace
{

// Writes that leave the same documents when the server applies them twice: no increments, no
// creation that requires the document to be missing.
bool sameWhenAppliedTwice(const std::vector<v1::Write> &writes)
{
    for (const v1::Write &w : writes) {
        if (w.has_current_document() && w.current_document().has_exists()
            && !w.current_document().exists())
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

QCoro::Task<grpc::Status> FirestoreClient::commitOnce(
    const std::vector<v1::Write> &writes, v1::CommitResponse &response)
{
    auto self = shared_from_this();
    const QString token = co_await this->token();
    using Call = UnaryCall<v1::CommitRequest, v1::CommitResponse>;
    auto call = std::make_shared<Call>();
    call->request.set_database(m_env->db.database());
    for (const auto &w : writes)
        *call->request.add_writes() = w;
    prepareContext(call->context, token, true);
    auto finished = unary(m_env, call, [](auto *async, auto *ctx, auto *req, auto *resp, auto cb) {
        async->Commit(ctx, req, resp, std::move(cb));
    });
    co_await finished;
    response = std::move(call->response);
    co_return call->status;
}

QCoro::Task<v1::CommitResponse> FirestoreClient::commit(std::vector<v1::Write> writes)
{
    auto self = shared_from_this();
    // A server may answer a commit "cancelled" that this client never cancelled: the Firestore
    // emulator tells the listen streams of a change inside the commit, and fails the commit when
    // one of those streams was cancelled a moment before (a client that listens again). Like the
    // official clients, such a commit is made again after a short wait, when doing it twice
    // leaves the same documents.
    constexpr int kAttempts = 4;
    std::chrono::milliseconds wait { 25 };
    const bool repeatable = sameWhenAppliedTwice(writes);
    for (int attempt = 1;; ++attempt) {
        v1::CommitResponse response;
        const grpc::Status status = co_await commitOnce(writes, response);
        if (status.ok())
            co_return response;
        const bool again = status.error_code() == grpc::StatusCode::CANCELLED && repeatable
            && attempt < kAttempts && !m_env->calls->isClosed();
        qCWarning(lcFirestore).noquote()
            << "Commit of" << writes.size()
            << "writes failed:" << QString::fromStdString(status.error_message())
            << (again ? QStringLiteral("- committing again") : QString());
        if (!again)
            throw toException(status);
        Delay pause(*this, wait);
        co_await pause;
        wait *= 2;
    }
}

QCoro::Task<QuerySnapshot> FirestoreClient::runQuery(Query query)
{
    auto self = shared_from_this();
    // Build the request first: an invalid query fails before anything is sent.
    auto call = std::make_shared<QueryCall>();
    call->request.set_parent(queryParent(query, m_env->db));
    *call->request.mutable_structured_query() = encodeQuery(query, m_env->db);
    const QString token = co_await this->token();
    prepareContext(call->context, token, true);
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
    if (!call->status.ok())
        throw toException(call->status);
    QuerySnapshot snapshot;
    snapshot.documents = std::move(call->documents);
    snapshot.readTime = call->readTime;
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
