// The listeners' stream against a Listen server of the test's own on 127.0.0.1 that answers as
// the real one does, except where a case tells it to misbehave on its first stream: an answer
// that is no message at all, a target change for a target never asked for, a target left
// unanswered, a stream that goes quiet halfway. Each
// time the stream must be ended and opened again, every target resuming from its last consistent
// state, and the listener added at the fault must hear its answer. The back-off between streams,
// with the program's own policy: a stream that broke after it had answered is opened again after
// a short wait, however many break in a row; only streams that fail to open make the wait grow.
// The client's timers run on a fake clock.
#include "async/clock.h"
#include "async/testing/case_name.h"
#include "async/testing/run_to_end.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/internal/listener.h"
#include "firebase/firestore/testing/snapshot_recorder.h"

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <mutex>

namespace kestrane::firebase
{
namespace
{

using namespace std::chrono_literals;
namespace v1 = detail::v1;
using test_support::processEventsUntil;

// What the server does with one target it is asked for.
enum class Answer {
    Full, // ADD, CURRENT with a resume token, then a consistent point
    BytesFirst, // bytes that are no ListenResponse, then the full answer
    UnknownTargetFirst, // CURRENT for a target never asked for, then the full answer
    Nothing, // no answer at all
    AddOnly, // ADD, then nothing
    AddThenRestLater, // ADD now, the rest when the test calls release()
    FullThenResetFirst, // the full answer, then a RESET of the stream's first target and nothing
};

struct SentTarget {
    int stream = 0;
    int targetId = 0;
    std::string document;
    std::string resumeToken;
};

class ListenServer : public v1::Firestore::WithRawCallbackMethod_Listen<v1::Firestore::Service>
{
public:
    ListenServer()
    {
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &m_port);
        builder.RegisterService(this);
        m_server = builder.BuildAndStart();
    }
    ~ListenServer() override
    {
        m_server->Shutdown(std::chrono::system_clock::now() + 5s);
        m_server->Wait();
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // How the second target asked for on the first stream is answered (the others: Full).
    void setSecondTargetAnswer(Answer a)
    {
        std::lock_guard lock(m_mutex);
        m_secondAnswer = a;
    }
    void release();
    // Each full answer carries this many versions of the target's document, one after the other
    // (the value "n" from 1 up), before the target is current.
    void setVersions(int versions)
    {
        std::lock_guard lock(m_mutex);
        m_versions = versions;
    }
    // The given answer (counted from 1) on the given stream (counted from 0) is bytes that are
    // no message.
    void breakAnswer(int stream, int answer)
    {
        std::lock_guard lock(m_mutex);
        m_brokenAnswers[stream] = answer;
    }
    // Streams first to last (counted from 0) end "unavailable" before they answer anything.
    void refuseStreams(int first, int last)
    {
        std::lock_guard lock(m_mutex);
        m_refusedFirst = first;
        m_refusedLast = last;
    }
    bool refuses(int stream)
    {
        std::lock_guard lock(m_mutex);
        return stream >= m_refusedFirst && stream <= m_refusedLast;
    }

    std::vector<SentTarget> targets()
    {
        std::lock_guard lock(m_mutex);
        return m_targets;
    }
    int streams()
    {
        std::lock_guard lock(m_mutex);
        return m_streams;
    }
    // Answers (parseable ones) on their way so far, on every stream.
    int answersWritten()
    {
        std::lock_guard lock(m_mutex);
        return m_answersWritten;
    }

    grpc::ServerBidiReactor<grpc::ByteBuffer, grpc::ByteBuffer> *Listen(
        grpc::CallbackServerContext *) override;

private:
    class Stream;
    friend class Stream;

    std::unique_ptr<grpc::Server> m_server;
    int m_port = 0;
    std::mutex m_mutex;
    Answer m_secondAnswer = Answer::Full;
    std::vector<SentTarget> m_targets;
    int m_streams = 0;
    int m_answersWritten = 0;
    qint64 m_readTime = 100;
    Stream *m_held = nullptr; // a stream with the rest of an answer to write
    int m_heldTarget = 0;
    std::map<int, int> m_brokenAnswers; // by stream
    int m_refusedFirst = -1;
    int m_refusedLast = -1;
    int m_versions = 0;
};

class ListenServer::Stream final
    : public grpc::ServerBidiReactor<grpc::ByteBuffer, grpc::ByteBuffer>
{
public:
    Stream(ListenServer *server, int index)
        : m_server(server)
        , m_index(index)
    {
        StartRead(&m_in);
    }

    void OnReadDone(bool ok) override
    {
        if (ok && m_server->refuses(m_index)) {
            std::lock_guard lock(m_mutex);
            m_readsDone = true;
            m_finished = true;
            Finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "not now"));
            return;
        }
        if (!ok) {
            std::lock_guard lock(m_mutex);
            m_readsDone = true;
            maybeFinishLocked();
            return;
        }
        v1::ListenRequest request;
        const bool parsed
            = grpc::SerializationTraits<v1::ListenRequest>::Deserialize(&m_in, &request).ok();
        if (parsed && request.has_add_target())
            answer(request.add_target());
        StartRead(&m_in);
    }
    void OnWriteDone(bool ok) override
    {
        std::lock_guard lock(m_mutex);
        m_writing = false;
        if (!ok)
            m_out.clear();
        writeNextLocked();
    }
    void OnCancel() override
    {
        std::lock_guard lock(m_mutex);
        m_readsDone = true;
        m_out.clear();
        maybeFinishLocked();
    }
    void OnDone() override
    {
        {
            std::lock_guard lock(m_server->m_mutex);
            if (m_server->m_held == this)
                m_server->m_held = nullptr;
        }
        delete this;
    }

    // The part of an answer after ADD.
    void writeRest(int targetId)
    {
        v1::ListenResponse current;
        current.mutable_target_change()->set_target_change_type(v1::TargetChange::CURRENT);
        current.mutable_target_change()->add_target_ids(targetId);
        current.mutable_target_change()->set_resume_token("token-" + std::to_string(targetId));
        send(current);
        v1::ListenResponse consistent;
        consistent.mutable_target_change()->set_target_change_type(v1::TargetChange::NO_CHANGE);
        {
            std::lock_guard lock(m_server->m_mutex);
            consistent.mutable_target_change()->mutable_read_time()->set_seconds(
                ++m_server->m_readTime);
        }
        send(consistent);
    }

private:
    void answer(const v1::Target &target)
    {
        Answer how = Answer::Full;
        int firstTarget = 0;
        {
            std::lock_guard lock(m_server->m_mutex);
            ++m_added;
            if (m_index == 0 && m_added == 2)
                how = m_server->m_secondAnswer;
            if (how == Answer::AddThenRestLater) {
                m_server->m_held = this;
                m_server->m_heldTarget = target.target_id();
            }
            if (m_added == 1)
                m_firstTarget = target.target_id();
            firstTarget = m_firstTarget;
        }
        // Noted once its answer is on its way: a test that sees the target sees the answer's
        // size in answersWritten() too.
        struct Note {
            ListenServer *server;
            SentTarget sent;
            ~Note()
            {
                std::lock_guard lock(server->m_mutex);
                server->m_targets.push_back(sent);
            }
        } note { m_server,
            { m_index, target.target_id(),
                target.documents().documents_size() ? target.documents().documents(0) : "",
                target.resume_token() } };
        const int id = target.target_id();
        if (how == Answer::Nothing)
            return;
        if (how == Answer::BytesFirst)
            sendRaw(unreadable(), false);
        if (how == Answer::UnknownTargetFirst) {
            v1::ListenResponse stray;
            stray.mutable_target_change()->set_target_change_type(v1::TargetChange::CURRENT);
            stray.mutable_target_change()->add_target_ids(999);
            send(stray);
        }
        v1::ListenResponse added;
        added.mutable_target_change()->set_target_change_type(v1::TargetChange::ADD);
        added.mutable_target_change()->add_target_ids(id);
        send(added);
        if (how == Answer::AddOnly || how == Answer::AddThenRestLater)
            return;
        int versions = 0;
        {
            std::lock_guard lock(m_server->m_mutex);
            versions = m_server->m_versions;
        }
        for (int n = 1; n <= versions && target.documents().documents_size() > 0; ++n) {
            v1::ListenResponse change;
            auto *doc = change.mutable_document_change()->mutable_document();
            doc->set_name(target.documents().documents(0));
            (*doc->mutable_fields())["n"].set_integer_value(n);
            doc->mutable_create_time()->set_seconds(1);
            doc->mutable_update_time()->set_seconds(n);
            change.mutable_document_change()->add_target_ids(id);
            send(change);
        }
        writeRest(id);
        if (how == Answer::FullThenResetFirst) {
            v1::ListenResponse reset;
            reset.mutable_target_change()->set_target_change_type(v1::TargetChange::RESET);
            reset.mutable_target_change()->add_target_ids(firstTarget);
            send(reset);
        }
    }

    static grpc::ByteBuffer unreadable()
    {
        // A length-delimited field 2 (target_change) of 16 bytes, of which one follows.
        static const char bytes[] = { 0x12, 0x10, 0x01 };
        grpc::Slice slice(bytes, sizeof bytes);
        return grpc::ByteBuffer(&slice, 1);
    }
    void send(const v1::ListenResponse &response)
    {
        grpc::ByteBuffer buffer;
        bool own = false;
        grpc::SerializationTraits<v1::ListenResponse>::Serialize(response, &buffer, &own);
        sendRaw(std::move(buffer), true);
    }
    void sendRaw(grpc::ByteBuffer buffer, bool answer)
    {
        if (answer) {
            std::lock_guard lock(m_server->m_mutex);
            const auto broken = m_server->m_brokenAnswers.find(m_index);
            ++m_answers;
            if (broken != m_server->m_brokenAnswers.end() && broken->second == m_answers) {
                buffer = unreadable();
                answer = false;
            } else {
                ++m_server->m_answersWritten;
            }
        }
        std::lock_guard lock(m_mutex);
        if (m_finished)
            return;
        m_out.push_back({ std::move(buffer), answer });
        writeNextLocked();
    }
    void writeNextLocked()
    {
        if (m_writing || m_finished)
            return;
        if (m_out.empty()) {
            maybeFinishLocked();
            return;
        }
        m_current = std::move(m_out.front());
        m_out.pop_front();
        m_writing = true;
        StartWrite(&m_current.first);
    }
    void maybeFinishLocked()
    {
        if (m_readsDone && !m_writing && !m_finished) {
            m_finished = true;
            Finish(grpc::Status::OK);
        }
    }

    ListenServer *m_server;
    const int m_index;
    grpc::ByteBuffer m_in;
    int m_added = 0;
    int m_firstTarget = 0;
    int m_answers = 0; // (under the server's mutex)
    std::mutex m_mutex;
    std::deque<std::pair<grpc::ByteBuffer, bool>> m_out;
    std::pair<grpc::ByteBuffer, bool> m_current;
    bool m_writing = false;
    bool m_readsDone = false;
    bool m_finished = false;
};

grpc::ServerBidiReactor<grpc::ByteBuffer, grpc::ByteBuffer> *ListenServer::Listen(
    grpc::CallbackServerContext *)
{
    std::lock_guard lock(m_mutex);
    return new Stream(this, m_streams++);
}

void ListenServer::release()
{
    Stream *held = nullptr;
    int id = 0;
    {
        std::lock_guard lock(m_mutex);
        held = std::exchange(m_held, nullptr);
        id = m_heldTarget;
    }
    if (held)
        held->writeRest(id);
}

using Recorder = test_support::SnapshotRecorder<DocumentSnapshot>;

constexpr auto kGuard = 5s; // both bounds of the guard, in fake time
constexpr auto kBackOff = 10ms;

class FirestoreListenStream : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FirestoreOptions options;
        options.projectId = QStringLiteral("demo-listen");
        options.emulatorHost = server.address();
        options.listenRetry = retry;
        options.listenGuard.answerTimeout = kGuard;
        options.listenGuard.silenceTimeout = kGuard;
        options.scheduler = [this](std::chrono::milliseconds delay, std::function<void()> task) {
            timers.push_back(clock.singleShot(delay, std::move(task)));
        };
        db.emplace(options);
    }
    void TearDown() override
    {
        first = {};
        second = {};
        db.reset();
    }

    const detail::WatchStream::Stats &stats() const { return db->client()->watch().stats(); }
    // Until the client has taken in every answer the server wrote.
    bool settle()
    {
        return processEventsUntil([&] { return stats().eventsHandled == server.answersWritten(); });
    }
    void listenToFirst()
    {
        first = db->document(QStringLiteral("c/first")).addSnapshotListener(a.next(), a.failed());
        ASSERT_TRUE(processEventsUntil([&] { return !a.snapshots.empty(); }));
    }
    void listenToSecond()
    {
        second = db->document(QStringLiteral("c/second")).addSnapshotListener(b.next(), b.failed());
    }
    // After a restart: the back-off passes, and both listeners are heard on a second stream,
    // each resuming from the token of its last consistent state (none for a listener that had
    // none).
    void expectResumedOnASecondStream()
    {
        const bool secondHadAState = !b.snapshots.empty();
        const int handled = stats().eventsHandled;
        clock.advance(kBackOff);
        // ADD, CURRENT and a consistent point for each of the two.
        ASSERT_TRUE(processEventsUntil([&] { return stats().eventsHandled >= handled + 6; }));
        EXPECT_EQ(server.streams(), 2);
        std::map<std::string, std::string> tokens; // the last consistent state's, by document
        for (const auto &t : server.targets()) {
            if (t.stream == 0)
                tokens[t.document] = "token-" + std::to_string(t.targetId);
        }
        int resumed = 0;
        for (const auto &t : server.targets()) {
            if (t.stream != 1)
                continue;
            ++resumed;
            if (t.document.ends_with("/c/second") && !secondHadAState)
                EXPECT_EQ(t.resumeToken, "") << "the second target never had a consistent state";
            else
                EXPECT_EQ(t.resumeToken, tokens[t.document]) << t.document;
        }
        EXPECT_EQ(resumed, 2);
        EXPECT_EQ(stats().streamsOpened, 2);
        EXPECT_EQ(stats().brokenStreams, 1);
    }
    void expectOneSnapshotEach()
    {
        ASSERT_EQ(a.snapshots.size(), 1u);
        ASSERT_EQ(b.snapshots.size(), 1u);
        EXPECT_FALSE(a.snapshots[0].exists());
        EXPECT_EQ(b.snapshots[0].path(), QStringLiteral("c/second"));
        EXPECT_FALSE(a.error);
        EXPECT_FALSE(b.error);
    }

    ListenRetryPolicy retry { kBackOff, kBackOff, 1.5, 100ms, 0 };
    ListenServer server;
    async::FakeClock clock;
    std::vector<async::TimerHandle> timers;
    std::optional<Firestore> db;
    Recorder a, b;
    ListenerRegistration first, second;
};

// Thousands of answers in a row, decoded beside the stream: they are taken in the order they
// came, so the one snapshot shows the last version, and only after all of them.
TEST_F(FirestoreListenStream, AnswersAreTakenInTheOrderTheyCame)
{
    constexpr int kVersions = 3000;
    server.setVersions(kVersions);
    listenToFirst();
    ASSERT_TRUE(settle());
    ASSERT_EQ(a.snapshots.size(), 1u);
    ASSERT_TRUE(a.snapshots[0].exists());
    EXPECT_EQ(a.snapshots[0].data().value(QStringLiteral("n")).toLongLong(), kVersions);
    EXPECT_EQ(db->client()->watch().stats().eventsHandled, kVersions + 3);
}

struct FaultCase {
    const char *name;
    Answer answer;
};

class FirestoreListenFault : public FirestoreListenStream,
                             public ::testing::WithParamInterface<FaultCase>
{
};

// Faults that end the stream at once, without the guard (fake time stands still).
TEST_P(FirestoreListenFault, EndsTheStreamAndTheNextAnswersEveryTarget)
{
    server.setSecondTargetAnswer(GetParam().answer);
    listenToFirst();
    listenToSecond();
    ASSERT_TRUE(processEventsUntil([&] { return stats().brokenStreams == 1; }));
    EXPECT_EQ(stats().stuckStreams, 0);
    EXPECT_TRUE(b.snapshots.empty());
    expectResumedOnASecondStream();
    expectOneSnapshotEach();
}

INSTANTIATE_TEST_SUITE_P(Cases, FirestoreListenFault,
    ::testing::Values(FaultCase { "AnAnswerThatIsNoMessage", Answer::BytesFirst },
        FaultCase { "ATargetChangeForATargetNeverAskedFor", Answer::UnknownTargetFirst }),
    test_support::CaseName());

struct GuardCase {
    const char *name;
    Answer answer;
    int boundsUntilRestart; // 0: the stream is never restarted
    int releaseAfterBounds; // when the held rest of the answer comes (AddThenRestLater)
};

class FirestoreListenGuard : public FirestoreListenStream,
                             public ::testing::WithParamInterface<GuardCase>
{
};

TEST_P(FirestoreListenGuard, AStreamThatKeepsATargetWaitingIsOpenedAgain)
{
    const GuardCase &c = GetParam();
    server.setSecondTargetAnswer(c.answer);
    listenToFirst();
    listenToSecond();
    ASSERT_TRUE(processEventsUntil([&] { return server.targets().size() == 2; }));
    ASSERT_TRUE(settle());
    const int steps = c.boundsUntilRestart > 0 ? c.boundsUntilRestart : 3;
    for (int step = 1; step <= steps; ++step) {
        EXPECT_EQ(stats().stuckStreams, 0) << "before bound " << step;
        clock.advance(kGuard);
        if (step == c.releaseAfterBounds) {
            server.release();
            ASSERT_TRUE(processEventsUntil([&] { return !b.snapshots.empty(); }));
            ASSERT_TRUE(settle());
        }
    }
    if (c.boundsUntilRestart == 0) {
        EXPECT_EQ(stats().stuckStreams, 0);
        EXPECT_EQ(stats().streamsOpened, 1);
        EXPECT_EQ(server.streams(), 1);
    } else {
        EXPECT_EQ(stats().stuckStreams, 1);
        expectResumedOnASecondStream();
    }
    expectOneSnapshotEach();
}

INSTANTIATE_TEST_SUITE_P(Cases, FirestoreListenGuard,
    ::testing::Values(GuardCase { "NoAnswer", Answer::Nothing, 1, 0 },
        GuardCase { "AddThenNothing", Answer::AddOnly, 2, 0 },
        GuardCase { "TheRestWithinTheBound", Answer::AddThenRestLater, 0, 1 },
        GuardCase { "AResetThenSilence", Answer::FullThenResetFirst, 2, 0 }),
    test_support::CaseName());

// The program's own back-off (without its jitter).
class FirestoreListenBackOff : public FirestoreListenStream
{
protected:
    FirestoreListenBackOff() { retry = ListenRetryPolicy { .jitter = 0 }; }

    // Lets each wait pass once the stream before it broke: the i-th break after waits[i].
    void passWaits(const std::vector<std::chrono::milliseconds> &waits)
    {
        for (size_t i = 0; i < waits.size(); ++i) {
            const int breaks = static_cast<int>(i) + 1;
            ASSERT_TRUE(processEventsUntil([&] { return stats().brokenStreams == breaks; }))
                << "break " << breaks << " did not come; the waits so far: "
                << ::testing::PrintToString(stats().backoffDelays);
            clock.advance(waits[i]);
        }
    }
    // The first listener's target on a stream: the token it was given there, and the one it
    // resumed from ("-" when the stream never heard of it).
    std::string tokenOn(int stream)
    {
        for (const auto &t : server.targets()) {
            if (t.stream == stream && t.document.ends_with("/c/first"))
                return "token-" + std::to_string(t.targetId);
        }
        return "-";
    }
    std::string resumedOn(int stream)
    {
        for (const auto &t : server.targets()) {
            if (t.stream == stream && t.document.ends_with("/c/first"))
                return t.resumeToken;
        }
        return "-";
    }
};

TEST_F(FirestoreListenBackOff, ABurstOfStreamsThatBreakAfterAnAnswerCostsAShortWaitEach)
{
    constexpr int kBreaks = 10;
    // The first stream breaks at the second target's addition, each of the next ones right
    // after its first answer (before any target is consistent again).
    server.breakAnswer(0, 4);
    for (int s = 1; s < kBreaks; ++s)
        server.breakAnswer(s, 2);
    listenToFirst();
    listenToSecond();
    passWaits(std::vector(kBreaks, retry.firstDelay));
    ASSERT_TRUE(processEventsUntil([&] { return !b.snapshots.empty(); }));
    EXPECT_EQ(stats().backoffDelays, std::vector(kBreaks, retry.firstDelay));
    EXPECT_EQ(stats().streamsOpened, kBreaks + 1);
    EXPECT_EQ(server.streams(), kBreaks + 1);
    // None of the later streams brought the first target to a consistent state again.
    for (int stream = 1; stream <= kBreaks; ++stream)
        EXPECT_EQ(resumedOn(stream), tokenOn(0)) << "stream " << stream;
    expectOneSnapshotEach();
}

TEST_F(FirestoreListenBackOff, StreamsThatFailToOpenWaitLongerEachTimeUpToTheCap)
{
    // The working stream breaks; the next thirteen end before they answer; the one after them
    // answers, then breaks; the last one works.
    constexpr int kRefused = 13;
    server.breakAnswer(0, 4);
    server.refuseStreams(1, kRefused);
    server.breakAnswer(kRefused + 1, 4);
    std::vector<std::chrono::milliseconds> waits { retry.firstDelay, retry.initialDelay };
    while (waits.size() < kRefused + 1)
        waits.push_back(std::min(retry.maxDelay,
            std::chrono::milliseconds(
                static_cast<qint64>(static_cast<double>(waits.back().count()) * retry.factor))));
    waits.push_back(retry.firstDelay);
    ASSERT_EQ(waits.end()[-2], retry.maxDelay);
    ASSERT_EQ(waits.end()[-3], retry.maxDelay);

    listenToFirst();
    listenToSecond();
    passWaits(waits);
    ASSERT_TRUE(processEventsUntil([&] { return !b.snapshots.empty(); }));
    EXPECT_EQ(stats().backoffDelays, waits);
    EXPECT_EQ(server.streams(), kRefused + 3);
    EXPECT_EQ(resumedOn(kRefused + 1), tokenOn(0));
    EXPECT_EQ(resumedOn(kRefused + 2), tokenOn(kRefused + 1));
    expectOneSnapshotEach();
}

} // namespace
} // namespace kestrane::firebase
