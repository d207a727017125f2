#include "firebase/firestore/internal/listener.h"

#include "firebase/firestore/internal/logging.h"

#include <QRandomGenerator>

#include <algorithm>

namespace kestrane::firebase::detail
{

namespace
{

constexpr int kTargetId = 1;

// Errors after which listening again cannot help; the others (unavailable, internal, deadline,
// resource exhausted, unknown, unauthenticated with a token that may be refreshed, cancelled
// by the network) are retried.
bool isPermanent(grpc::StatusCode code)
{
    switch (code) {
    case grpc::StatusCode::INVALID_ARGUMENT:
    case grpc::StatusCode::NOT_FOUND:
    case grpc::StatusCode::ALREADY_EXISTS:
    case grpc::StatusCode::PERMISSION_DENIED:
    case grpc::StatusCode::FAILED_PRECONDITION:
    case grpc::StatusCode::ABORTED:
    case grpc::StatusCode::OUT_OF_RANGE:
    case grpc::StatusCode::UNIMPLEMENTED:
    case grpc::StatusCode::DATA_LOSS:
        return true;
    default:
        return false;
    }
}

class ListenReactor final : public grpc::ClientBidiReactor<v1::ListenRequest, v1::ListenResponse>
{
public:
    ListenReactor(std::shared_ptr<CallEnvironment> env, std::shared_ptr<ListenStream> stream,
        v1::ListenRequest request)
        : m_env(std::move(env))
        , m_stream(std::move(stream))
        , m_request(std::move(request))
    {
    }
    grpc::ClientContext &context() { return m_context; }

    void start()
    {
        if (!m_env->calls->track(&m_context)) {
            m_stream->finish(grpc::Status(grpc::StatusCode::CANCELLED, "the client was closed"));
            delete this;
            return;
        }
        m_stream->attach(&m_context);
        m_env->stub->async()->Listen(&m_context, this);
        StartWrite(&m_request);
        StartRead(&m_response);
        StartCall();
    }
    void OnWriteDone(bool) override { }
    void OnReadDone(bool ok) override
    {
        if (!ok)
            return;
        std::vector<WatchEvent> events;
        appendEvents(m_response, m_env->db, events);
        m_response.Clear();
        if (!events.empty())
            m_stream->push(std::move(events));
        // Last: once the next read is started, OnDone (and deletion) may follow at any time.
        StartRead(&m_response);
    }
    void OnDone(const grpc::Status &status) override
    {
        m_env->calls->untrack(&m_context);
        m_stream->detach();
        m_stream->finish(status);
        const auto calls = m_env->calls;
        delete this;
        calls->finished();
    }

private:
    std::shared_ptr<CallEnvironment> m_env;
    std::shared_ptr<ListenStream> m_stream;
    grpc::ClientContext m_context;
    v1::ListenRequest m_request;
    v1::ListenResponse m_response;
};

} // namespace

void ListenStream::push(std::vector<WatchEvent> events)
{
    std::lock_guard lock(m_mutex);
    if (m_queue.empty()) {
        m_queue = std::move(events);
    } else {
        m_queue.insert(m_queue.end(), std::make_move_iterator(events.begin()),
            std::make_move_iterator(events.end()));
    }
    schedule();
}

void ListenStream::finish(const grpc::Status &status)
{
    std::lock_guard lock(m_mutex);
    m_status = status;
    schedule();
}

void ListenStream::schedule()
{
    if (m_drainPosted)
        return;
    m_drainPosted = true;
    m_mailbox->post([self = shared_from_this()] { self->drain(); });
}

void ListenStream::attach(grpc::ClientContext *context)
{
    std::lock_guard lock(m_mutex);
    m_context = context;
    if (m_cancelled)
        context->TryCancel();
}

void ListenStream::detach()
{
    std::lock_guard lock(m_mutex);
    m_context = nullptr;
}

void ListenStream::cancel()
{
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_context)
        m_context->TryCancel();
}

void ListenStream::drain()
{
    std::vector<WatchEvent> events;
    std::optional<grpc::Status> status;
    {
        std::lock_guard lock(m_mutex);
        events.swap(m_queue);
        status = m_status;
        m_drainPosted = false;
        if (m_cancelled)
            return;
    }
    if (auto owner = m_owner.lock())
        owner->handle(this, std::move(events), std::move(status));
}

Listener::Listener(std::shared_ptr<FirestoreClient> client)
    : m_client(std::move(client))
    , m_target(kTargetId)
    , m_nextDelay(m_client->options().listenRetry.initialDelay)
{
}

Listener::~Listener()
{
    closeStream();
}

std::shared_ptr<Listener> Listener::forDocument(std::shared_ptr<FirestoreClient> client,
    QString path, DocumentListener onNext, ErrorListener onError)
{
    std::shared_ptr<Listener> l(new Listener(std::move(client)));
    l->m_documentPath = std::move(path);
    l->m_onDocument = std::move(onNext);
    l->m_onError = std::move(onError);
    return l;
}

std::shared_ptr<Listener> Listener::forQuery(std::shared_ptr<FirestoreClient> client, Query query,
    QueryListener onNext, ErrorListener onError)
{
    std::shared_ptr<Listener> l(new Listener(std::move(client)));
    l->m_isQuery = true;
    l->m_view.emplace(query.effectiveOrder());
    l->m_query = std::move(query);
    l->m_onQuery = std::move(onNext);
    l->m_onError = std::move(onError);
    return l;
}

void Listener::start()
{
    if (m_active)
        return;
    m_active = true;
    open();
}

void Listener::stop()
{
    if (!m_active)
        return;
    m_active = false;
    closeStream();
    // Release what the callbacks hold; a callback that is running keeps its own copy.
    m_onDocument = {};
    m_onQuery = {};
    m_onError = {};
}

void Listener::closeStream()
{
    if (m_stream) {
        m_stream->cancel();
        m_stream.reset();
    }
}

QCoro::Task<void> Listener::open()
{
    auto self = shared_from_this();
    if (m_opening || m_stream)
        co_return;
    m_opening = true;
    QString token;
    bool tokenFailed = false;
    try {
        token = co_await m_client->token();
    } catch (const std::exception &e) {
        qCWarning(lcFirestore) << "No token for a listener:" << e.what();
        tokenFailed = true;
    }
    m_opening = false;
    if (!m_active)
        co_return;
    if (tokenFailed) {
        reconnectLater();
        co_return;
    }

    const auto &db = m_client->db();
    v1::ListenRequest request;
    request.set_database(db.database());
    auto *target = request.mutable_add_target();
    target->set_target_id(kTargetId);
    if (m_isQuery) {
        auto *q = target->mutable_query();
        q->set_parent(queryParent(m_query, db));
        try {
            *q->mutable_structured_query() = encodeQuery(m_query, db);
        } catch (const FirestoreException &e) {
            fail(e);
            co_return;
        }
    } else {
        target->mutable_documents()->add_documents(db.documentName(m_documentPath));
    }
    const bool resumed = !m_target.resumeToken().empty();
    if (resumed)
        target->set_resume_token(m_target.resumeToken());
    m_target.streamStarted(resumed);
    ++m_stats.streamsOpened;
    if (resumed)
        ++m_stats.resumedWithToken;

    m_stream = std::make_shared<ListenStream>(weak_from_this(), m_client->environment()->mailbox);
    auto *reactor = new ListenReactor(m_client->environment(), m_stream, std::move(request));
    m_client->prepareContext(reactor->context(), token, false);
    reactor->start();
}

void Listener::handle(
    ListenStream *stream, std::vector<WatchEvent> events, std::optional<grpc::Status> status)
{
    auto self = shared_from_this(); // a callback may drop the last registration
    for (const auto &e : events) {
        if (!m_active || stream != m_stream.get())
            return;
        if (e.type == WatchEvent::Type::DocumentUpsert || e.type == WatchEvent::Type::DocumentGone)
            ++m_stats.documentEvents;
        if (e.type == WatchEvent::Type::DocumentUpsert && !e.document.isReadable())
            qCWarning(lcFirestore).noquote()
                << "Unreadable document" << e.document.path() << ":" << e.document.error();
        switch (m_target.apply(e)) {
        case WatchTarget::Outcome::None:
            break;
        case WatchTarget::Outcome::Consistent:
            consistentPoint(e.readTime);
            break;
        case WatchTarget::Outcome::Removed:
            fail(m_target.error());
            return;
        case WatchTarget::Outcome::Mismatch:
            qCInfo(lcFirestore) << "Existence filter mismatch: listening again from scratch";
            m_target.forgetResumeToken();
            restartNow();
            return;
        }
    }
    if (status && m_active && stream == m_stream.get())
        streamEnded(*status);
}

void Listener::consistentPoint(const std::optional<Timestamp> &readTime)
{
    const bool first = !m_target.hasConsistentState();
    auto deltas = m_target.commit();
    m_nextDelay = m_client->options().listenRetry.initialDelay; // the stream works
    if (m_isQuery) {
        QuerySnapshot snapshot = m_view->apply(std::move(deltas), readTime.value_or(Timestamp {}));
        if (!first && snapshot.changes.isEmpty())
            return;
        ++m_stats.snapshots;
        auto callback = m_onQuery;
        if (callback)
            callback(snapshot);
        return;
    }
    const auto it = m_target.documents().constFind(m_documentPath);
    DocumentSnapshot doc
        = it != m_target.documents().constEnd() ? *it : DocumentSnapshot::missing(m_documentPath);
    if (!first && m_lastDocument && m_lastDocument->sameVersion(doc))
        return;
    m_lastDocument = doc;
    ++m_stats.snapshots;
    auto callback = m_onDocument;
    if (callback)
        callback(doc);
}

void Listener::streamEnded(const grpc::Status &status)
{
    m_stream.reset();
    if (isPermanent(status.error_code())) {
        fail(toException(status));
        return;
    }
    ++m_stats.brokenStreams;
    qCInfo(lcFirestore).noquote() << "Listen stream ended ("
                                  << static_cast<int>(status.error_code())
                                  << QString::fromStdString(status.error_message())
                                  << "); listening again";
    reconnectLater();
}

void Listener::reconnectLater()
{
    const auto &policy = m_client->options().listenRetry;
    auto delay = m_nextDelay;
    if (policy.jitter > 0) {
        const double spread
            = (QRandomGenerator::global()->generateDouble() * 2 - 1) * policy.jitter;
        delay = std::chrono::milliseconds(
            static_cast<qint64>(static_cast<double>(delay.count()) * (1 + spread)));
    }
    m_stats.backoffDelays.push_back(delay);
    const auto next = std::chrono::milliseconds(
        static_cast<qint64>(static_cast<double>(m_nextDelay.count()) * policy.factor));
    m_nextDelay = std::min(std::max(next, policy.initialDelay), policy.maxDelay);
    std::weak_ptr<Listener> weak = weak_from_this();
    m_client->schedule(delay, [weak] {
        if (auto l = weak.lock(); l && l->m_active)
            l->open();
    });
}

void Listener::restartNow()
{
    closeStream();
    open();
}

void Listener::fail(const FirestoreException &error)
{
    qCWarning(lcFirestore) << "Listener ended:" << error.what();
    auto callback = m_onError;
    stop();
    if (callback)
        callback(error);
}

} // namespace kestrane::firebase::detail
