// Commits that the server answers "cancelled" although the client cancelled nothing (the
// emulator does when a listen stream it tells of the change was cancelled a moment before),
// against a Commit server of the test's own on 127.0.0.1: a write that leaves the same document
// when applied twice is committed again after a short wait, a few times at most; an increment or
// a creation that requires the document to be missing is not, and its caller gets the error.
#include "async/testing/case_name.h"
#include "async/testing/run_to_end.h"
#include "firebase/firestore/value_types.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/internal/client.h"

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
        response->mutable_commit_time()->set_seconds(1);
        return grpc::Status::OK;
    }

    // The first commits answered "cancelled".
    std::atomic<int> cancelFirst { 0 };
    std::atomic<int> commits { 0 };

private:
    int m_port = 0;
    std::unique_ptr<grpc::Server> m_server;
};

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
    std::optional<FirestoreException::Code> error;
    try {
        test_support::runToEnd(c.write(*db));
    } catch (const FirestoreException &e) {
        error = e.code();
    }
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

INSTANTIATE_TEST_SUITE_P(Cases, FirestoreCommitRetry,
    ::testing::Values(RetryCase { "ASetOnceCancelled", 1, setDocument, 2, false },
        RetryCase { "AnUpdateThreeTimesCancelled", 3, updateDocument, 4, false },
        RetryCase { "ASetCancelledEveryTimeGivesUpAfterFour", 10, setDocument, 4, true },
        RetryCase { "AnIncrementIsNotMadeTwice", 1, incrementDocument, 1, true },
        RetryCase { "ASetNeverCancelledIsCommittedOnce", 0, setDocument, 1, false }),
    test_support::CaseName());

} // namespace
} // namespace kestrane::firebase
