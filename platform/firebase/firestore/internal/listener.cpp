#include "firebase/firestore/internal/listener.h"

#include "firebase/firestore/internal/logging.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace kestrane::firebase::detail
{

namespace
{

// A stream without targets stays open this long, so that a listener that follows soon (a
// screen that closes and opens again) finds it open.
constexpr std::chrono::milliseconds kIdleClose { 60'000 };
// A server that does not end a half-closed stream gets it cancelled after this.
constexpr std::chrono::milliseconds kCloseGrace { 10'000 };

// The Listen call. Its answers are read as bytes and handed to the stream, which parses them on
// a decoder thread: gRPC, when it cannot parse an answer into the message type, reports a failed
// read and leaves the call open, so that nothing would end the call nor say why. A parse failure
// there cancels the call, and its status follows as after any broken stream. The next read
// starts as soon as an answer is handed over, so that receiving and decoding overlap.
class ListenReactor final : public grpc::ClientBidiReactor<grpc::ByteBuffer, grpc::ByteBuffer>,
                            public StreamControl
{
public:
    ListenReactor(std::shared_ptr<CallEnvironment> env, std::shared_ptr<ListenStream> stream,
        std::vector<v1::ListenRequest> requests)
        : m_env(std::move(env))
        , m_stream(std::move(stream))
        , m_queue(
              std::make_move_iterator(requests.begin()), std::make_move_iterator(requests.end()))
    {
    }
    grpc::ClientContext &context() { return m_context; }

    void start()
    {
        if (!m_env->calls->track(&m_context, CallRegistry::Kind::Stream)) {
            m_stream->finish(grpc::Status(grpc::StatusCode::CANCELLED, "the client was closed"));
            delete this;
            return;
        }
        static const std::string method
            = std::string("/") + v1::Firestore::service_full_name() + "/Listen";
        m_env->generic->PrepareBidiStreamingCall(&m_context, method, {}, this);
        // Requests are written from the owner's thread too: the hold keeps the call alive for
        // that until the stream is half-closed or ended by itself.
        AddHold();
        m_stream->attach(this);
        {
            std::lock_guard lock(m_mutex);
            startNextWriteLocked();
        }
        StartRead(&m_received);
        StartCall();
    }

    void write(v1::ListenRequest request) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_holding || m_closeRequested)
            return;
        m_queue.push_back(std::move(request));
        if (!m_writing)
            startNextWriteLocked();
    }
    void requestClose() override
    {
        std::lock_guard lock(m_mutex);
        m_closeRequested = true;
        if (!m_writing)
            startNextWriteLocked();
    }
    void abort() override { m_context.TryCancel(); }

    void OnWriteDone(bool ok) override
    {
        std::lock_guard lock(m_mutex);
        m_writing = false;
        if (!ok) {
            // The stream is broken; its end follows.
            m_queue.clear();
            releaseHoldLocked();
            return;
        }
        startNextWriteLocked();
    }
    void OnReadDone(bool ok) override
    {
        if (!ok) {
            // Nothing more comes: the call ended or failed, and its status follows in OnDone.
            std::lock_guard lock(m_mutex);
            releaseHoldLocked();
            return;
        }
        grpc::ByteBuffer answer;
        answer.Swap(&m_received);
        m_stream->receive(std::move(answer));
        // Last: once the next read is started, OnDone (and deletion) may follow at any time.
        StartRead(&m_received);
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
    // With m_mutex held. Only while the hold is in place is the call sure to be alive.
    void startNextWriteLocked()
    {
        if (!m_holding || m_writing)
            return;
        if (!m_queue.empty()) {
            const v1::ListenRequest request = std::move(m_queue.front());
            m_queue.pop_front();
            bool ownBuffer = false;
            m_current.Clear();
            if (!grpc::SerializationTraits<v1::ListenRequest>::Serialize(
                    request, &m_current, &ownBuffer)
                     .ok()) {
                // Cannot happen for a message built here; never leave the stream half-written.
                qCWarning(lcFirestore) << "A Listen request could not be encoded";
                m_queue.clear();
                m_context.TryCancel();
                releaseHoldLocked();
                return;
            }
            m_writing = true;
            StartWrite(&m_current);
            return;
        }
        if (m_closeRequested) {
            StartWritesDone();
            releaseHoldLocked();
        }
    }
    void releaseHoldLocked()
    {
        if (!m_holding)
            return;
        m_holding = false;
        RemoveHold();
    }

    std::shared_ptr<CallEnvironment> m_env;
    std::shared_ptr<ListenStream> m_stream;
    grpc::ClientContext m_context;
    grpc::ByteBuffer m_received;
    std::mutex m_mutex;
    std::deque<v1::ListenRequest> m_queue;
    grpc::ByteBuffer m_current;
    bool m_holding = true;
    bool m_writing = false;
    bool m_closeRequested = false;
};

} // namespace

// ---- ListenStream ----------------------------------------------------------------------------

namespace
{

// Documents alone never make a snapshot; only a target change (a consistent point) does. So
// documents wait for the next target change, or until a batch of them is full: a large result
// wakes the owner's loop a few dozen times instead of once per document, and no snapshot comes
// later for it.
constexpr size_t kEventBatch = 512;

bool isBoundary(const WatchEvent &e)
{
    return e.type != WatchEvent::Type::DocumentUpsert && e.type != WatchEvent::Type::DocumentGone;
}

// The threads that decode the answers of the Listen streams: one stream's answers on one thread
// at a time, in order. Never destroyed: a decoder may still run while the process ends.
QThreadPool &decoders()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        return p;
    }();
    return *pool;
}

} // namespace

void ListenStream::receive(grpc::ByteBuffer answer)
{
    std::lock_guard lock(m_mutex);
    ++m_received;
    if (m_closed || m_unreadable)
        return;
    m_answers.push_back(std::move(answer));
    if (m_decoding)
        return;
    m_decoding = true;
    decoders().start([self = shared_from_this()] { self->decodeAnswers(); });
}

void ListenStream::decodeAnswers()
{
    v1::ListenResponse response;
    std::vector<WatchEvent> events;
    for (;;) {
        std::deque<grpc::ByteBuffer> answers;
        {
            std::lock_guard lock(m_mutex);
            if (m_answers.empty() || m_closed || m_unreadable) {
                m_answers.clear();
                m_decoding = false;
                // The end of the call follows every answer before it.
                if (m_ended) {
                    m_status = m_ended;
                    schedule();
                }
                return;
            }
            answers.swap(m_answers);
        }
        bool boundary = false;
        bool unreadable = false;
        for (grpc::ByteBuffer &answer : answers) {
            const size_t size = answer.Length();
            if (!grpc::SerializationTraits<v1::ListenResponse>::Deserialize(&answer, &response)
                     .ok()) {
                // The stream is out of step (or speaks another protocol): what follows cannot
                // be trusted either. End the call; the owner listens again from the last
                // consistent state.
                qCWarning(lcFirestore).noquote()
                    << "A Listen answer of" << size
                    << "bytes could not be read: ending the stream to listen again";
                unreadable = true;
                break;
            }
            const size_t before = events.size();
            appendEvents(response, m_db, events);
            response.Clear();
            boundary = boundary
                || std::any_of(events.begin() + qsizetype(before), events.end(), &isBoundary);
            if (boundary || events.size() >= kEventBatch) {
                std::lock_guard lock(m_mutex);
                pushLocked(events, boundary);
                boundary = false;
            }
        }
        std::lock_guard lock(m_mutex);
        pushLocked(events, boundary);
        if (unreadable) {
            m_unreadable = true;
            if (m_control)
                m_control->abort();
        }
    }
}

void ListenStream::pushLocked(std::vector<WatchEvent> &events, bool boundary)
{
    if (events.empty() || m_closed) {
        events.clear();
        return;
    }
    if (m_queue.empty()) {
        m_queue = std::move(events);
    } else {
        m_queue.insert(m_queue.end(), std::make_move_iterator(events.begin()),
            std::make_move_iterator(events.end()));
    }
    events.clear();
    if (boundary || m_queue.size() >= kEventBatch)
        schedule();
}

std::uint64_t ListenStream::received()
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

void ListenStream::finish(const grpc::Status &status)
{
    std::lock_guard lock(m_mutex);
    m_ended = status;
    if (m_decoding)
        return; // the decoder delivers it after the answers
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

void ListenStream::attach(StreamControl *control)
{
    std::lock_guard lock(m_mutex);
    m_control = control;
    if (m_aborted)
        control->abort();
    else if (m_closed)
        control->requestClose();
}

void ListenStream::detach()
{
    std::lock_guard lock(m_mutex);
    m_control = nullptr;
}

void ListenStream::write(v1::ListenRequest request)
{
    std::lock_guard lock(m_mutex);
    if (m_control && !m_closed)
        m_control->write(std::move(request));
}

void ListenStream::close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    if (m_control)
        m_control->requestClose();
}

void ListenStream::abort()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_aborted = true;
    if (m_control)
        m_control->abort();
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
        if (m_closed)
            return;
    }
    if (auto owner = m_owner.lock())
        owner->handle(this, std::move(events), std::move(status));
}

// ---- Listener --------------------------------------------------------------------------------

Listener::Listener(std::shared_ptr<FirestoreClient> client)
    : m_client(std::move(client))
    , m_target(0)
{
}

Listener::~Listener() = default;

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
    m_client->watch().add(shared_from_this());
}

void Listener::stop()
{
    if (!m_active)
        return;
    m_active = false;
    m_client->watch().remove(this);
    // Release what the callbacks hold; a callback that is running keeps its own copy.
    m_onDocument = {};
    m_onQuery = {};
    m_onError = {};
}

void Listener::check() const
{
    if (m_isQuery)
        encodeQuery(m_query, m_client->db());
}

v1::Target Listener::describe(int targetId, bool resume)
{
    const auto &db = m_client->db();
    v1::Target target;
    target.set_target_id(targetId);
    if (m_isQuery) {
        auto *q = target.mutable_query();
        q->set_parent(queryParent(m_query, db));
        *q->mutable_structured_query() = encodeQuery(m_query, db);
    } else {
        target.mutable_documents()->add_documents(db.documentName(m_documentPath));
    }
    if (!resume)
        m_target.forgetResumeToken();
    const bool resumed = !m_target.resumeToken().empty();
    if (resumed)
        target.set_resume_token(m_target.resumeToken());
    m_target.setTargetId(targetId);
    m_target.streamStarted(resumed);
    ++m_stats.targetsAdded;
    if (resumed)
        ++m_stats.resumedWithToken;
    return target;
}

WatchTarget::Outcome Listener::apply(const WatchEvent &e)
{
    if (e.type != WatchEvent::Type::TargetChange || !e.targetIds.empty())
        ++m_heard;
    if (e.type == WatchEvent::Type::DocumentUpsert || e.type == WatchEvent::Type::DocumentGone)
        ++m_stats.documentEvents;
    if (e.type == WatchEvent::Type::DocumentUpsert && !e.document.isReadable())
        qCWarning(lcFirestore).noquote()
            << "Unreadable document" << e.document.path() << ":" << e.document.error();
    const WatchTarget::Outcome outcome = m_target.apply(e);
    m_stats.cutShortResets = m_target.cutShortResets();
    return outcome;
}

void Listener::consistentPoint(const std::optional<Timestamp> &readTime)
{
    auto self = shared_from_this(); // a callback may drop the last registration
    const bool first = !m_target.hasConsistentState();
    auto deltas = m_target.commit();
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

void Listener::fail(const FirestoreException &error)
{
    auto self = shared_from_this();
    qCWarning(lcFirestore) << "Listener ended:" << error.what();
    auto callback = m_onError;
    stop();
    if (callback)
        callback(error);
}

// ---- WatchStream -----------------------------------------------------------------------------

WatchStream::WatchStream(FirestoreClient &client)
    : m_client(client)
    , m_nextDelay(client.options().listenRetry.firstDelay)
{
}

WatchStream::~WatchStream()
{
    shutdown();
}

std::shared_ptr<Listener> WatchStream::target(int id) const
{
    const auto it = m_targets.find(id);
    return it == m_targets.end() ? nullptr : it->second.lock();
}

void WatchStream::add(const std::shared_ptr<Listener> &listener)
{
    ++m_idleGeneration; // a pending idle close no longer applies
    // A query that cannot be sent fails at once.
    try {
        listener->check();
    } catch (const FirestoreException &e) {
        listener->fail(e);
        return;
    }
    // Sent by sync() under an id of the stream; until then under one no stream uses.
    const int id = m_nextUnsentId--;
    listener->setTargetId(id);
    m_targets[id] = listener;
    m_unsent.insert(id);
    sync();
}

std::optional<v1::ListenRequest> WatchStream::targetRequest(
    const std::shared_ptr<Listener> &listener, bool resume)
{
    const int id = m_nextTargetId;
    v1::ListenRequest request;
    request.set_database(m_client.db().database());
    try {
        *request.mutable_add_target() = listener->describe(id, resume);
    } catch (const FirestoreException &e) {
        listener->fail(e);
        return std::nullopt;
    }
    ++m_nextTargetId;
    m_targets[id] = listener;
    return request;
}

bool WatchStream::sendTarget(const std::shared_ptr<Listener> &listener, bool resume)
{
    std::optional<v1::ListenRequest> request = targetRequest(listener, resume);
    if (!request)
        return false;
    m_stream->write(std::move(*request));
    guardTarget(listener);
    return true;
}

void WatchStream::remove(Listener *listener)
{
    const int id = listener->targetId();
    qCDebug(lcFirestore) << "removing target" << id;
    const auto it = m_targets.find(id);
    if (it == m_targets.end() || it->second.lock().get() != listener)
        return;
    m_targets.erase(it);
    const bool sent = m_unsent.erase(id) == 0;
    if (m_stream && sent) {
        v1::ListenRequest request;
        request.set_database(m_client.db().database());
        request.set_remove_target(id);
        m_stream->write(std::move(request));
    }
    if (m_targets.empty())
        closeWhenIdle();
}

void WatchStream::closeWhenIdle()
{
    const int generation = ++m_idleGeneration;
    std::weak_ptr<WatchStream> weak = weak_from_this();
    m_client.schedule(kIdleClose, [weak, generation] {
        if (auto s = weak.lock(); s && s->m_idleGeneration == generation && s->m_targets.empty())
            s->closeStream();
    });
}

void WatchStream::closeStream()
{
    if (!m_stream)
        return;
    auto stream = std::move(m_stream);
    stream->close();
    m_client.schedule(kCloseGrace, [stream] { stream->abort(); });
}

void WatchStream::shutdown()
{
    if (m_stream) {
        m_stream->close();
        m_stream.reset();
    }
}

QCoro::Task<void> WatchStream::sync()
{
    auto self = shared_from_this();
    if (m_syncing) {
        m_syncAgain = true;
        co_return;
    }
    m_syncing = true;
    do {
        m_syncAgain = false;
        // The token of the signed-in user now: a stream opened with another one (before a
        // sign-in, a sign-out or a refresh) is replaced, so that new targets are not refused.
        QString token;
        try {
            token = co_await m_client.token();
        } catch (const std::exception &e) {
            qCWarning(lcFirestore) << "No token for the listeners:" << e.what();
            m_syncing = false;
            if (!m_stream && !m_targets.empty())
                reconnectLater(false);
            co_return;
        }
        if (m_targets.empty())
            break;
        if (m_stream && token != m_streamToken) {
            qCInfo(lcFirestore) << "The ID token changed: listening again with the new one";
            closeStream();
        }
        if (!m_stream) {
            openStream(token);
            continue;
        }
        const std::set<int> unsent = std::exchange(m_unsent, {});
        for (const int id : unsent) {
            auto listener = target(id);
            if (!listener || !listener->isActive())
                continue;
            m_targets.erase(id);
            sendTarget(listener, true);
        }
    } while (m_syncAgain);
    m_syncing = false;
}

void WatchStream::openStream(const QString &token)
{
    // Every target again, under new ids, each resuming from its last consistent state.
    std::vector<v1::ListenRequest> requests;
    auto targets = std::move(m_targets);
    m_targets.clear();
    m_unsent.clear();
    m_streamFirstId = m_nextTargetId;
    for (auto &[oldId, weak] : targets) {
        auto listener = weak.lock();
        if (!listener || !listener->isActive())
            continue;
        if (std::optional<v1::ListenRequest> request = targetRequest(listener, true))
            requests.push_back(std::move(*request));
    }
    if (m_targets.empty())
        return;
    ++m_stats.streamsOpened;
    m_streamToken = token;
    m_stream = std::make_shared<ListenStream>(
        weak_from_this(), m_client.environment()->mailbox, m_client.db());
    auto *reactor = new ListenReactor(m_client.environment(), m_stream, std::move(requests));
    m_client.prepareContext(reactor->context(), token, std::nullopt);
    reactor->start();
    if (!m_stream)
        return; // ended at once (the client closes)
    for (const auto &[id, weak] : m_targets) {
        if (auto l = weak.lock())
            guardTarget(l);
    }
    guardSilence(0);
}

bool WatchStream::anyWaiting() const
{
    return std::any_of(m_targets.begin(), m_targets.end(), [](const auto &entry) {
        const auto l = entry.second.lock();
        return l && l->isActive() && l->waiting();
    });
}

void WatchStream::guardTarget(const std::shared_ptr<Listener> &listener)
{
    const auto bound = m_client.options().listenGuard.answerTimeout;
    if (bound.count() <= 0 || !m_stream)
        return;
    std::weak_ptr<WatchStream> weak = weak_from_this();
    std::weak_ptr<ListenStream> stream = m_stream;
    const int id = listener->targetId();
    const int heard = listener->heard();
    m_client.schedule(bound, [weak, stream, id, heard, bound] {
        auto s = weak.lock();
        if (!s || !s->m_stream || s->m_stream != stream.lock())
            return;
        auto l = s->target(id);
        if (!l || !l->isActive() || !l->waiting())
            return;
        if (l->heard() != heard) {
            s->guardTarget(l); // answering, in pieces
            return;
        }
        ++s->m_stats.stuckStreams;
        s->restartStream(
            QStringLiteral("Target %1 has waited %2 ms for an answer").arg(id).arg(bound.count()));
    });
}

void WatchStream::guardSilence(std::uint64_t receivedBefore)
{
    const auto bound = m_client.options().listenGuard.silenceTimeout;
    if (bound.count() <= 0 || !m_stream)
        return;
    std::weak_ptr<WatchStream> weak = weak_from_this();
    std::weak_ptr<ListenStream> stream = m_stream;
    m_client.schedule(bound, [weak, stream, receivedBefore, bound] {
        auto s = weak.lock();
        if (!s || !s->m_stream || s->m_stream != stream.lock())
            return;
        const std::uint64_t received = s->m_stream->received();
        if (received != receivedBefore || !s->anyWaiting()) {
            s->guardSilence(received);
            return;
        }
        ++s->m_stats.stuckStreams;
        s->restartStream(
            QStringLiteral("Nothing came on the Listen stream for %1 ms while a target waited")
                .arg(bound.count()));
    });
}

void WatchStream::restartStream(const QString &why)
{
    if (!m_stream)
        return;
    qCWarning(lcFirestore).noquote() << why << "- listening again on a new stream";
    // Cancelled: nothing more of this stream is delivered, its end included.
    auto stream = std::move(m_stream);
    stream->abort();
    ++m_stats.brokenStreams;
    reconnectLater(stream->received() > 0);
}

void WatchStream::relisten(const std::shared_ptr<Listener> &listener)
{
    const int oldId = listener->targetId();
    m_targets.erase(oldId);
    v1::ListenRequest removal;
    removal.set_database(m_client.db().database());
    removal.set_remove_target(oldId);
    m_stream->write(std::move(removal));
    sendTarget(listener, false);
}

void WatchStream::handle(
    ListenStream *stream, std::vector<WatchEvent> events, std::optional<grpc::Status> status)
{
    auto self = shared_from_this();
    for (const auto &e : events) {
        if (stream != m_stream.get())
            return;
        ++m_stats.eventsHandled;
        if (e.type == WatchEvent::Type::TargetChange) {
            qCDebug(lcFirestore) << "target change" << e.change << "targets"
                                 << QList<int>(e.targetIds.begin(), e.targetIds.end()) << "cause"
                                 << e.causeCode;
            // A server that speaks of a target it was never asked for is out of step with this
            // stream: nothing it says can be placed.
            const auto unknown = std::find_if(
                e.targetIds.begin(), e.targetIds.end(), [this](int id) { return !askedFor(id); });
            if (unknown != e.targetIds.end()) {
                restartStream(QStringLiteral("The Listen stream named target %1, which it was "
                                             "never asked for")
                                  .arg(*unknown));
                return;
            }
        }
        const bool global = e.type == WatchEvent::Type::TargetChange && e.targetIds.empty();
        std::vector<std::shared_ptr<Listener>> concerned;
        if (global) {
            for (const auto &[id, weak] : m_targets) {
                if (auto l = weak.lock())
                    concerned.push_back(std::move(l));
            }
        } else {
            for (const auto *ids : { &e.targetIds, &e.removedTargetIds }) {
                for (const int id : *ids) {
                    if (auto l = target(id);
                        l && std::find(concerned.begin(), concerned.end(), l) == concerned.end())
                        concerned.push_back(std::move(l));
                }
            }
            // A deletion that names no target concerns every target that holds the document.
            if (e.type == WatchEvent::Type::DocumentGone && e.removedTargetIds.empty()) {
                for (const auto &[id, weak] : m_targets) {
                    if (auto l = weak.lock())
                        concerned.push_back(std::move(l));
                }
            }
        }
        for (const auto &l : concerned) {
            if (!l->isActive() || stream != m_stream.get())
                continue;
            switch (l->apply(e)) {
            case WatchTarget::Outcome::None:
                break;
            case WatchTarget::Outcome::Consistent:
                l->consistentPoint(e.readTime);
                break;
            case WatchTarget::Outcome::Removed:
                // Refused or invalid: the server ended this target.
                m_targets.erase(l->targetId());
                l->fail(l->removalError());
                if (m_targets.empty())
                    closeWhenIdle();
                break;
            case WatchTarget::Outcome::Mismatch:
                qCInfo(lcFirestore) << "Existence filter mismatch: listening again from scratch";
                relisten(l);
                break;
            }
        }
    }
    if (status && stream == m_stream.get())
        streamEnded(*status);
}

void WatchStream::streamEnded(const grpc::Status &status)
{
    const bool answered = m_stream->received() > 0;
    m_stream.reset();
    if (m_targets.empty())
        return;
    // Refusals and invalid queries end their own target (a removal with a cause); the stream
    // itself ending is a fault of the connection, the server or the token: listen again.
    ++m_stats.brokenStreams;
    qCInfo(lcFirestore).noquote() << "Listen stream ended ("
                                  << static_cast<int>(status.error_code())
                                  << QString::fromStdString(status.error_message())
                                  << "); listening again";
    reconnectLater(answered);
}

void WatchStream::reconnectLater(bool answered)
{
    // As the official clients do: a stream that answered worked, and the next one follows
    // shortly; only streams that fail to open one after another wait longer and longer. So a
    // burst of broken streams costs a short wait each, and a server that cannot be reached is
    // not asked again and again.
    const auto &policy = m_client.options().listenRetry;
    if (answered)
        m_nextDelay = policy.firstDelay;
    const auto delay = withJitter(m_nextDelay, policy.jitter);
    m_stats.backoffDelays.push_back(delay);
    m_nextDelay = m_nextDelay < policy.initialDelay
        ? policy.initialDelay
        : std::min(std::chrono::milliseconds(static_cast<qint64>(
                       static_cast<double>(m_nextDelay.count()) * policy.factor)),
            policy.maxDelay);
    std::weak_ptr<WatchStream> weak = weak_from_this();
    m_client.schedule(delay, [weak] {
        if (auto s = weak.lock(); s && !s->m_targets.empty() && !s->m_stream)
            s->sync();
    });
}

} // namespace kestrane::firebase::detail
