// Commits that the server answers "cancelled" although the client cancelled nothing (the
// emulator does when a listen stream it tells of the change was cancelled a moment before),
// against a Commit server of the test's own on 127.0.0.1: a write that leaves the same document
// when applied twice is committed again after a short wait, a few times at most; an increment or
// a creation that requires the document to be missing is not, and its caller gets the error.
// Calls whose connection failed ("unavailable"): a read, and a write that leaves the same
// document when made twice, are made again after the back-off for as long as the call's time
// lasts; a write that must not be made twice only when no connection could be made for it.
#include "async/clock.h"
#include "async/testing/case_name.h"
#include "async/testing/run_to_end.h"
#include "firebase/firestore/conditional_update.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/internal/client.h"
#include "firebase/firestore/value_types.h"

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace kestrane::firebase
{
namespace
{

using namespace std::chrono_literals;
namespace v1 = detail::v1;

class CommitServer : public v1::Firestore::Service
{
public:
    CommitServer()
    {
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &m_port);
        builder.RegisterService(this);
        m_server = builder.BuildAndStart();
    }
    ~CommitServer() override
    {
        m_server->Shutdown(std::chrono::system_clock::now() + 5s);
        m_server->Wait();
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    grpc::Status Commit(
        grpc::ServerContext *, const v1::CommitRequest *, v1::CommitResponse *response) override
    {
        if (++commits <= cancelFirst)
            return grpc::Status(grpc::StatusCode::CANCELLED, "call already cancelled");
        if (commits <= cancelFirst + failFirst)
            return failure;
        response->mutable_commit_time()->set_seconds(1);
        return grpc::Status::OK;
    }
    grpc::Status GetDocument(
        grpc::ServerContext *, const v1::GetDocumentRequest *request, v1::Document *d) override
    {
        if (++reads <= failFirst)
            return failure;
        d->set_name(request->name());
        return grpc::Status::OK;
    }

    // The first commits answered "cancelled".
    std::atomic<int> cancelFirst { 0 };
    std::atomic<int> commits { 0 };
    // The first calls (after those cancelled) answered with this failure.
    std::atomic<int> failFirst { 0 };
    grpc::Status failure;
    std::atomic<int> reads { 0 };

private:
    int m_port = 0;
    std::unique_ptr<grpc::Server> m_server;
};

// The code of the error the task ends with; none when it succeeds.
std::optional<FirestoreException::Code> errorOf(QCoro::Task<void> task)
{
    try {
        test_support::runToEnd(std::move(task));
    } catch (const FirestoreException &e) {
        return e.code();
    }
    return std::nullopt;
}

struct RetryCase {
    const char *name;
    int cancelled; // answers "cancelled" before the first success
    std::function<QCoro::Task<void>(Firestore &)> write;
    int commits; // commits the server sees
    bool fails;
};

class FirestoreCommitRetry : public ::testing::TestWithParam<RetryCase>
{
protected:
    void SetUp() override
    {
        FirestoreOptions options;
        options.projectId = QStringLiteral("demo-commit");
        options.emulatorHost = server.address();
        // The waits between attempts pass at once (and are recorded).
        options.scheduler = [this](std::chrono::milliseconds delay, std::function<void()> task) {
            waits.push_back(delay);
            task();
        };
        db.emplace(options);
    }

    CommitServer server;
    std::optional<Firestore> db;
    std::vector<std::chrono::milliseconds> waits;
};

TEST_P(FirestoreCommitRetry, ARepeatableWriteIsCommittedAgainAfterACancelledAnswer)
{
    const RetryCase &c = GetParam();
    server.cancelFirst = c.cancelled;
    const std::optional<FirestoreException::Code> error = errorOf(c.write(*db));
    EXPECT_EQ(server.commits, c.commits);
    if (c.fails) {
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, FirestoreException::Code::Cancelled);
    } else {
        EXPECT_FALSE(error);
    }
    // Each wait twice the one before.
    for (size_t i = 1; i < waits.size(); ++i)
        EXPECT_EQ(waits[i], waits[i - 1] * 2);
}

// (Each map is made before the co_await: GCC 12 cannot make one inside it.)
QCoro::Task<void> setDocument(Firestore &db)
{
    const QVariantMap fields { { QStringLiteral("v"), 1 } };
    auto write = db.document(QStringLiteral("c/a")).set(fields);
    co_await std::move(write);
}
QCoro::Task<void> updateDocument(Firestore &db)
{
    const QVariantMap fields { { QStringLiteral("v"), 2 } };
    auto write = db.document(QStringLiteral("c/a")).update(fields);
    co_await std::move(write);
}
QCoro::Task<void> incrementDocument(Firestore &db)
{
    const QVariantMap fields { { QStringLiteral("n"), FieldValue::increment(1) } };
    auto write = db.document(QStringLiteral("c/a")).set(fields, SetOption::Merge);
    co_await std::move(write);
}

QCoro::Task<void> updateReadVersion(Firestore &db)
{
    const QVariantMap fields { { QStringLiteral("v"), 3 } };
    auto write = updateUnchangedSince(db, QStringLiteral("c/a"), fields, Timestamp { 5, 0 });
    co_await std::move(write);
}
QCoro::Task<void> readDocument(Firestore &db)
{
    auto read = db.document(QStringLiteral("c/a")).get();
    co_await std::move(read);
}

INSTANTIATE_TEST_SUITE_P(Cases, FirestoreCommitRetry,
    ::testing::Values(RetryCase { "ASetOnceCancelled", 1, setDocument, 2, false },
        RetryCase { "AnUpdateThreeTimesCancelled", 3, updateDocument, 4, false },
        RetryCase { "ASetCancelledEveryTimeGivesUpAfterFour", 10, setDocument, 4, true },
        RetryCase { "AnIncrementIsNotMadeTwice", 1, incrementDocument, 1, true },
        RetryCase { "ASetNeverCancelledIsCommittedOnce", 0, setDocument, 1, false },
        RetryCase { "AnUpdateOfTheVersionReadIsNotMadeTwice", 1, updateReadVersion, 1, true }),
    test_support::CaseName());

// What the connection failures look like to the client.
const grpc::Status kClosed(grpc::StatusCode::UNAVAILABLE, "Socket closed");
const grpc::Status kNoConnection(grpc::StatusCode::UNAVAILABLE,
    "failed to connect to all addresses; last error: UNKNOWN: ipv4:127.0.0.1:9: Failed to "
    "connect to remote host: Connection refused");
const grpc::Status kRefused(grpc::StatusCode::PERMISSION_DENIED, "no");

struct FailureCase {
    const char *name;
    const grpc::Status *failure;
    int failures; // answers with it before the first success
    std::function<QCoro::Task<void>(Firestore &)> call;
    int calls; // calls the server sees
    std::optional<FirestoreException::Code> error;
};

// The waits between attempts pass on a fake clock, which the call's time is measured on too.
class FirestoreCallRetry : public ::testing::TestWithParam<FailureCase>
{
protected:
    static constexpr auto kCallTimeout = 10s;
    void SetUp() override
    {
        FirestoreOptions options;
        options.projectId = QStringLiteral("demo-calls");
        options.emulatorHost = server.address();
        options.callTimeout = kCallTimeout;
        options.callRetry.jitter = 0;
        options.scheduler = [this](std::chrono::milliseconds delay, std::function<void()> task) {
            waits.push_back(delay);
            clock.advance(delay);
            task();
        };
        policy = options.callRetry;
        db.emplace(options);
    }

    CommitServer server;
    async::FakeClock clock;
    async::ScopedDefaultClock useClock { clock };
    CallRetryPolicy policy;
    std::optional<Firestore> db;
    std::vector<std::chrono::milliseconds> waits;
};

TEST_P(FirestoreCallRetry, ACallWhoseConnectionFailedIsMadeAgainWhenThatIsSafe)
{
    const FailureCase &c = GetParam();
    server.failFirst = c.failures;
    server.failure = *c.failure;
    const std::optional<FirestoreException::Code> error = errorOf(c.call(*db));
    EXPECT_EQ(server.commits + server.reads, c.calls);
    EXPECT_EQ(error, c.error);
    // The back-off: each wait factor times the one before, up to the cap; all of them within
    // the call's time.
    ASSERT_EQ(waits.size(), static_cast<size_t>(c.calls - 1));
    std::chrono::milliseconds expected = policy.initialDelay, total { 0 };
    for (const auto wait : waits) {
        EXPECT_EQ(wait, expected);
        total += wait;
        expected = std::min(policy.maxDelay,
            std::chrono::milliseconds(
                static_cast<qint64>(static_cast<double>(expected.count()) * policy.factor)));
    }
    EXPECT_LT(total, kCallTimeout);
    // Given up only when the next wait would pass the call's time.
    if (error == FirestoreException::Code::Unavailable && c.failures > c.calls) {
        EXPECT_GE(total + expected, kCallTimeout);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FirestoreCallRetry,
    ::testing::Values(
        FailureCase { "ASetWhoseConnectionClosed", &kClosed, 2, setDocument, 3, std::nullopt },
        FailureCase { "AnIncrementWhoseConnectionClosedIsNotMadeTwice", &kClosed, 1,
            incrementDocument, 1, FirestoreException::Code::Unavailable },
        FailureCase { "AnIncrementThatFoundNoConnection", &kNoConnection, 2, incrementDocument, 3,
            std::nullopt },
        FailureCase { "AnUpdateOfTheVersionReadWhoseConnectionClosedIsNotMadeTwice", &kClosed, 1,
            updateReadVersion, 1, FirestoreException::Code::Unavailable },
        FailureCase { "AReadWhoseConnectionClosed", &kClosed, 3, readDocument, 4, std::nullopt },
        FailureCase { "ASetThatNeverGetsThroughGivesUpWhenItsTimeIsUp", &kClosed, 100, setDocument,
            8, FirestoreException::Code::Unavailable },
        FailureCase { "ARefusedSetIsNotMadeAgain", &kRefused, 1, setDocument, 1,
            FirestoreException::Code::PermissionDenied }),
    test_support::CaseName());

} // namespace
} // namespace kestrane::firebase
