/*
 * Runs the functions client against an HTTP server inside the test process and checks the request,
 * result decoding, error mapping, time limit and production address. The fixture owns the server,
 * a fake clock and the app, and options() ties a client to them. The server records what it
 * receives, then answers from a queue or keeps the responder in held, so that a test can move the
 * clock before answering. Server and client share one event loop, so a test has to process events
 * for either side to progress.
 */
#include "async/testing/run_to_end.h"
#include "firebase/core/testing/task_failure.h"
#include "firebase/functions/firebase_functions.h"

#include <QHttpServer>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>

using namespace kestrane;
using namespace kestrane::firebase;
using namespace std::chrono_literals;

namespace
{

// Answers each call with the next canned answer, or holds it when there is none.
struct FakeFunctionServer {
    FakeFunctionServer()
    {
        // No routes are registered, so this handler receives the requests for all paths.
        server.setMissingHandler(
            [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                // Recording comes before the choice of answer, so held requests are recorded as
                // well, and the same index in the three lists means the same request.
                paths.push_back(request.url().path());
                bodies.push_back(QJsonDocument::fromJson(request.body()).object());
                authorizations.push_back(request.value(QByteArrayLiteral("authorization")));
                if (answers.empty()) {
                    // Moving the responder out keeps the request open after the handler returns.
                    // There is room for one: a further request without an answer would replace it.
                    held.emplace(std::move(responder));
                    return;
                }
                // Copied out before the erase, which would leave a reference to the front element
                // dangling. Answers are used in the order they were added.
                auto [status, body] = answers.front();
                answers.erase(answers.begin());
                responder.write(body, QByteArrayLiteral("application/json"),
                    static_cast<QHttpServerResponder::StatusCode>(status));
            });
        // Port 0 lets the system pick a free port, so parallel test runs do not collide; options()
        // puts the chosen one in the address.
        port = server.listen(QHostAddress::LocalHost, 0);
    }
    QHttpServer server;
    quint16 port = 0;
    std::vector<std::pair<int, QByteArray>> answers;
    std::vector<QString> paths;
    std::vector<QJsonObject> bodies;
    std::vector<QByteArray> authorizations;
    std::optional<QHttpServerResponder> held;
};

class FunctionsTest : public ::testing::Test
{
protected:
    // The default token is empty, which stands for a signed-out caller. The region is left at the
    // default of FunctionsOptions.
    FunctionsOptions options(QString token = {})
    {
        FunctionsOptions o;
        o.projectId = u"proj"_qs;
        o.emulatorHost = QStringLiteral("127.0.0.1:%1").arg(fake.port);
        o.clock = &clock;
        // The token is captured by value because the provider is called after options() has
        // returned.
        o.tokenProvider = [token]() -> QCoro::Task<QString> { co_return token; };
        return o;
    }
    FakeFunctionServer fake;
    async::FakeClock clock;
    FirebaseApp app { FirebaseOptions {} };
};

} // namespace

TEST_F(FunctionsTest, SendsTheCallableRequestAndReadsTheResult)
{
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; decoding through
    // a double would give 9007199254740992 and fail the check below.
    fake.answers.push_back({ 200,
        R"({"result": {"n": {"@type": "type.googleapis.com/google.protobuf.Int64Value", "value": "9007199254740993"}, "list": [1, "a"]}})" });
    FirebaseFunctions functions(app, options(u"id-token"_qs));
    const QJsonValue result
        = test_support::runToEnd(functions.httpsCallable(u"leave_project"_qs)
                                     .call(QJsonObject { { u"projectId"_qs, u"p1"_qs } }));
    ASSERT_EQ(fake.paths.size(), 1u);
    EXPECT_EQ(fake.paths[0], u"/proj/europe-west1/leave_project"_qs);
    EXPECT_EQ(fake.bodies[0],
        (QJsonObject { { u"data"_qs, QJsonObject { { u"projectId"_qs, u"p1"_qs } } } }));
    EXPECT_EQ(fake.authorizations[0], "Bearer id-token");
    EXPECT_EQ(result[u"n"_qs].toInteger(), 9007199254740993LL);
    EXPECT_EQ(result[u"list"_qs].toArray(), (QJsonArray { 1, u"a"_qs }));

    // Signed out: no authorization header at all.
    fake.answers.push_back({ 200, R"({"result": "ticket-1"})" });
    // A second client on the same server, so its request is recorded at index 1.
    FirebaseFunctions anonymous(app, options());
    EXPECT_EQ(test_support::runToEnd(anonymous.httpsCallable(u"create_support_ticket"_qs).call())
                  .toString(),
        u"ticket-1"_qs);
    EXPECT_TRUE(fake.authorizations[1].isEmpty());
}

TEST_F(FunctionsTest, ServerErrorsBecomeTypedExceptions)
{
    // The first three cases take their code from the status text in the body, the next two from
    // the HTTP status because there is no error object, and the last is a 200 with neither
    // "result" nor "data".
    struct Case {
        int status;
        QByteArray body;
        QString code;
        QString message;
    } cases[] = {
        { 400,
            R"({"error": {"status": "INVALID_ARGUMENT", "message": "The argument \"name\" must be a text.", "details": {"key": "name"}}})",
            u"invalid-argument"_qs, u"The argument \"name\" must be a text."_qs },
        { 403, R"({"error": {"status": "PERMISSION_DENIED", "message": "Not a member"}})",
            u"permission-denied"_qs, u"Not a member"_qs },
        { 404,
            R"({"error": {"status": "NOT_FOUND", "message": "Function x does not exist in region europe-west1."}})",
            u"not-found"_qs, u"Function x does not exist in region europe-west1."_qs },
        { 500, R"(<html>oops</html>)", u"internal"_qs, u"internal"_qs },
        { 503, R"({})", u"unavailable"_qs, u"unavailable"_qs },
        { 200, R"({"other": 1})", u"internal"_qs, u"Response is missing data field."_qs },
    };
    FirebaseFunctions functions(app, options());
    for (const Case &c : cases) {
        fake.answers.push_back({ c.status, c.body });
        const FunctionsException e = test_support::failureOf<FunctionsException>(functions.httpsCallable(u"f"_qs).call());
        EXPECT_EQ(e.code(), c.code) << c.body.toStdString();
        EXPECT_EQ(e.message(), c.message) << c.body.toStdString();
    }
    // The first case is sent again to check the details, which the table does not hold.
    fake.answers.push_back({ cases[0].status, cases[0].body });
    EXPECT_EQ(test_support::failureOf<FunctionsException>(functions.httpsCallable(u"f"_qs).call()).details(),
        (QJsonObject { { u"key"_qs, u"name"_qs } }));
}

TEST_F(FunctionsTest, SixtySecondTimeLimit)
{
    FirebaseFunctions functions(app, options());

    // An answer after 59 seconds counts.
    {
        std::optional<QJsonValue> result;
        // The lambda captures by reference, so the lambda and result must outlive the coroutine;
        // the task is therefore run to its end inside this block.
        auto run = [&]() -> QCoro::Task<> {
            result = co_await functions.httpsCallable(u"slow"_qs).call();
        };
        auto task = run();
        // The clock may move only once the request has reached the server. Moved earlier, the 59
        // seconds could pass before the time limit has started to count.
        ASSERT_TRUE(test_support::processEventsUntil([&] { return fake.held.has_value(); }));
        // One second short of the default limit of httpsCallable(), so the late answer must still
        // be accepted.
        clock.advance(59s);
        fake.held->write(
            QByteArrayLiteral(R"({"result": 1})"), QByteArrayLiteral("application/json"));
        // Emptied so that the second half waits for its own request and does not mistake this one
        // for it.
        fake.held.reset();
        ASSERT_TRUE(test_support::processEventsUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->toInt(), 1);
        test_support::runToEnd(std::move(task));
    }
    // None within 60 seconds: deadline-exceeded.
    {
        std::optional<QString> code;
        // The exception is caught inside the coroutine and its code kept, so the task itself ends
        // normally and can be run to its end below.
        auto run = [&]() -> QCoro::Task<> {
            try {
                co_await functions.httpsCallable(u"slower"_qs).call();
            } catch (const FunctionsException &e) {
                code = e.code();
            }
        };
        auto task = run();
        ASSERT_TRUE(test_support::processEventsUntil([&] { return fake.held.has_value(); }));
        // Exactly 60 seconds is enough to run out. The held request is never answered, so the
        // outcome can come from the clock alone.
        clock.advance(60s);
        ASSERT_TRUE(test_support::processEventsUntil([&] { return code.has_value(); }));
        EXPECT_EQ(*code, u"deadline-exceeded"_qs);
        test_support::runToEnd(std::move(task));
    }
}

TEST(FirebaseFunctions, ProductionAddressNamesRegionAndProject)
{
    FirebaseApp app { FirebaseOptions {} };
    FunctionsOptions o;
    o.projectId = u"kestrane-prod"_qs;
    // With no emulator host set, url() takes the production branch. Nothing is sent, so no token
    // provider is needed.
    FirebaseFunctions functions(app, o);
    EXPECT_EQ(functions.url(u"get_custom_token"_qs).toString(),
        u"https://europe-west1-kestrane-prod.cloudfunctions.net/get_custom_token"_qs);
}
