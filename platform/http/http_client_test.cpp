/*
 * Drives HttpClient against a QHttpServer on the same thread, so requests progress only while
 * runToEnd or processEventsUntil handles events. TestServer records what arrived, Tagger and
 * RetryTeapot act as interceptors, and Sending keeps a request going while the test moves a clock
 * or cancels a token. Tests of held requests follow one order: wait until the server holds the
 * request, trigger its end, wait for finished, then run the task to its end.
 */
#include "async/testing/run_to_end.h"
#include "http/http_client.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace kestrane;
using namespace kestrane::http;
using namespace std::chrono_literals;

namespace
{

// A server on 127.0.0.1 that echoes what it got, answers with a chosen status, or holds the
// request without answering.
class TestServer
{
public:
    TestServer()
    {
        // With no routes registered, every path comes here.
        server.setMissingHandler(
            [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                // Counted before the paths divide, so held and refused requests count too.
                ++requests;
                lastBody = request.body();
                lastPath = request.url().path();
                const QByteArray header = request.value(QByteArrayLiteral("x-order"));
                lastOrder = header;
                if (lastPath == QStringLiteral("/hold")) {
                    // Keeping the responder leaves the request unanswered, and held having a value
                    // tells the test that the request has arrived.
                    held.emplace(std::move(responder));
                    return;
                }
                if (lastPath == QStringLiteral("/status/418")) {
                    responder.write(QByteArrayLiteral("{\"error\":\"teapot\"}"),
                        QByteArrayLiteral("application/json"),
                        QHttpServerResponder::StatusCode::ImATeapot);
                    return;
                }
                responder.write(request.body(),
                    { { "content-type", "application/octet-stream" },
                        { "x-echo-method", request.url().path().toUtf8() } });
            });
        // The system chooses a free port.
        port = server.listen(QHostAddress::LocalHost, 0);
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
    }

    QHttpServer server;
    quint16 port = 0;
    int requests = 0;
    QByteArray lastBody;
    QByteArray lastOrder;
    QString lastPath;
    std::optional<QHttpServerResponder> held;
};

// Leaves a trace in both directions: its tag is appended to x-order on the way out and to seen on
// the way back.
class Tagger : public Interceptor
{
public:
    Tagger(QByteArray tag, std::vector<QByteArray> *seen)
        : m_tag(std::move(tag))
        , m_seen(seen)
    {
    }
    QCoro::Task<HttpResponse> intercept(HttpRequest request, Next next) override
    {
        // Appending makes the order visible: tag a gives "a", and b after it gives "ab".
        request.setHeader(QByteArrayLiteral("x-order"), request.header("x-order") + m_tag);
        HttpResponse response = co_await next(std::move(request));
        // Reached only when the rest of the chain has answered; an HttpError from next passes
        // through without an entry.
        m_seen->push_back(m_tag);
        co_return response;
    }

private:
    QByteArray m_tag;
    // Not owned; the test's vector must outlive the requests that pass through.
    std::vector<QByteArray> *m_seen;
};

// Sends the request a second time when the first answer is a 418.
class RetryTeapot : public Interceptor
{
public:
    QCoro::Task<HttpResponse> intercept(HttpRequest request, Next next) override
    {
        // Passes a copy, because the request may be needed again below.
        HttpResponse first = co_await next(request);
        if (first.status != 418)
            co_return first;
        // The changed path keeps the second answer from being a 418 again; method and body stay as
        // they were.
        request.url.setPath(QStringLiteral("/echo"));
        co_return co_await next(std::move(request));
    }
};

// A request sent in the background: whether it has ended, and the kind of its failure.
struct Sending {
    Sending(HttpClient &client, HttpRequest request)
        : task(run(client, std::move(request)))
    {
    }
    // The running coroutine writes to this object's members, so the object must stay where it is;
    // the client has to outlive it too.
    Sending(const Sending &) = delete;
    Sending &operator=(const Sending &) = delete;

    std::optional<HttpError::Kind> failure;
    bool finished = false;
    // Declared last on purpose of order: the coroutine starts running while task is being
    // initialised, so failure and finished must already have their initial values.
    QCoro::Task<> task;

private:
    QCoro::Task<> run(HttpClient &client, HttpRequest request)
    {
        try {
            co_await client.send(request);
        } catch (const HttpError &e) {
            // Only an HttpError is turned into a kind. Any other exception leaves finished false
            // and stays in the task.
            failure = e.kind();
        }
        finished = true;
    }
};

} // namespace

TEST(HttpClient, InterceptorsRunInOrderOutAndInReverseBack)
{
    TestServer server;
    HttpClient client;
    std::vector<QByteArray> seen;
    client.addInterceptor(std::make_shared<Tagger>("a", &seen));
    client.addInterceptor(std::make_shared<Tagger>("b", &seen));

    HttpRequest request = HttpRequest::postJson(server.url(u"/echo"_qs), { { u"k"_qs, 1 } });
    HttpResponse response = test_support::runToEnd(client.send(request));

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(server.lastOrder, "ab");
    // The tag nearest the network is recorded first on the way back.
    EXPECT_EQ((std::vector<QByteArray> { "b", "a" }), seen);
    EXPECT_EQ(QJsonDocument::fromJson(response.body).object().value(u"k"_qs).toInt(), 1);
    EXPECT_EQ(response.header("Content-Type"), "application/octet-stream");

    // sendPlain bypasses the chain.
    seen.clear();
    test_support::runToEnd(client.sendPlain(request));
    // The earlier send worked on a copy, so this request carries no x-order header unless an
    // interceptor adds one.
    EXPECT_EQ(server.lastOrder, "");
    EXPECT_TRUE(seen.empty());
}

TEST(HttpClient, ErrorStatusesAreResponsesAndAnInterceptorMayRepeatTheRequest)
{
    TestServer server;
    HttpClient plain;
    HttpResponse teapot
        = test_support::runToEnd(plain.send(HttpRequest::get(server.url(u"/status/418"_qs))));
    // Qt reports a 418 as an error of the content, which transport still returns as a response.
    EXPECT_EQ(teapot.status, 418);
    EXPECT_FALSE(teapot.isSuccess());
    ASSERT_TRUE(teapot.jsonObject().has_value());
    EXPECT_EQ(teapot.jsonObject()->value(u"error"_qs).toString(), u"teapot"_qs);

    HttpClient retrying;
    retrying.addInterceptor(std::make_shared<RetryTeapot>());
    HttpRequest request = HttpRequest::get(server.url(u"/status/418"_qs));
    request.method = "PUT";
    request.body = "again";
    HttpResponse second = test_support::runToEnd(retrying.send(request));
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.body, "again");
    // One request from the plain client and two from the retrying one.
    EXPECT_EQ(server.requests, 3);
}

TEST(HttpClient, BodyFileIsReadAgainForEachSend)
{
    TestServer server;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"body.bin"_qs);
    QByteArray bytes(100000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    {
        // The block closes the file, so all its bytes are written before the client reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    HttpClient client;
    HttpRequest request;
    request.method = "POST";
    request.url = server.url(u"/echo"_qs);
    request.bodyFile = path;
    qint64 lastSent = 0;
    // Keeps the largest count reported, whatever later reports say. It refers to a local variable,
    // which has to live as long as the sends.
    request.onSendProgress = [&](qint64 sent, qint64) { lastSent = std::max(lastSent, sent); };
    // The second round would echo an empty body if the file were not opened again.
    for (int round = 0; round < 2; ++round) {
        HttpResponse response = test_support::runToEnd(client.send(request));
        EXPECT_EQ(response.body, bytes) << round;
    }
    EXPECT_EQ(lastSent, bytes.size());

    // Opening fails before the manager is asked, so the error is the file's own kind rather than a
    // network one.
    request.bodyFile = dir.filePath(u"missing.bin"_qs);
    try {
        test_support::runToEnd(client.send(request));
        FAIL() << "no error";
    } catch (const HttpError &e) {
        EXPECT_EQ(e.kind(), HttpError::Kind::BodyFile);
    }
}

TEST(HttpClient, TimeLimitRunsOnTheClientsClock)
{
    TestServer server;
    async::FakeClock clock;
    HttpClient client(nullptr, &clock);
    HttpRequest request = HttpRequest::get(server.url(u"/hold"_qs));
    request.timeout = 60s;

    Sending sending(client, request);
    // Once the server holds the request, the limit has been set on the fake clock and the request
    // is waiting for its answer.
    ASSERT_TRUE(test_support::processEventsUntil([&] { return server.held.has_value(); }));
    clock.advance(59s);
    // Gives an abort that came too early the chance to show in finished.
    QCoreApplication::processEvents();
    EXPECT_FALSE(sending.finished);
    // 59 + 1 reaches the limit of exactly 60 seconds, without any real waiting.
    clock.advance(1s);
    ASSERT_TRUE(test_support::processEventsUntil([&] { return sending.finished; }));
    EXPECT_EQ(sending.failure, HttpError::Kind::Timeout);
    // Takes the result of the finished task, so an exception that run did not catch would surface
    // here.
    test_support::runToEnd(std::move(sending.task));
}

TEST(HttpClient, CancelTokenAbortsARunningRequest)
{
    TestServer server;
    HttpClient client;
    CancelToken token;
    HttpRequest request = HttpRequest::get(server.url(u"/hold"_qs));
    // The request gets a copy, and cancelling the original has to reach it.
    request.cancelToken = token;
    Sending sending(client, request);
    ASSERT_TRUE(test_support::processEventsUntil([&] { return server.held.has_value(); }));
    token.cancel();
    ASSERT_TRUE(test_support::processEventsUntil([&] { return sending.finished; }));
    EXPECT_EQ(sending.failure, HttpError::Kind::Cancelled);
    test_support::runToEnd(std::move(sending.task));

    // A cancelled token stops the next request before it leaves.
    const int before = server.requests;
    // The request still carries the cancelled token, so transport throws at its first check and
    // the server's count stays the same.
    EXPECT_THROW(test_support::runToEnd(client.send(request)), HttpError);
    EXPECT_EQ(server.requests, before);
}

TEST(HttpClient, RefusedConnectionIsAConnectionError)
{
    quint16 port = 0;
    {
        // The probe finds a free port and releases it at the end of the block, leaving nothing to
        // accept the connection.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    HttpClient client;
    try {
        test_support::runToEnd(
            client.send(HttpRequest::get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)))));
        FAIL() << "no error";
    } catch (const HttpError &e) {
        EXPECT_TRUE(e.isConnectionError());
        // Beside the general kind, the error has to keep Qt's exact code.
        EXPECT_EQ(e.networkError(), QNetworkReply::ConnectionRefusedError);
    }
}
