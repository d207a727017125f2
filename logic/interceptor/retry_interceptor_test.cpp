// The retry interceptor against a local server that breaks connections on demand, with a
// connectivity monitor that goes offline and back.

#include "interceptor/retry_on_connection_change_interceptor.h"

#include "async/testing/run_to_end.h"
#include "interceptor/testing/fake_connectivity_monitor.h"
#include "logging/logger.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace kestrane::interceptor
{
namespace
{

// Keeps each log line as "logger: message", so that tests can count lines by their logger and
// search all of them for secrets.
class Records : public logging::Appender
{
public:
    void append(const logging::LogRecord &record) override
    {
        lines << record.loggerName + QStringLiteral(": ") + record.message;
    }
    int count(const QString &prefix) const
    {
        int n = 0;
        // startsWith gives a bool, which adds 1 for a match and 0 otherwise.
        for (const QString &l : lines)
            n += l.startsWith(prefix);
        return n;
    }
    QStringList lines;
};

// Answers each complete request with the next scripted action: a status, or a reset connection.
class ScriptedServer : public QObject
{
public:
    struct Received {
        QByteArray method;
        QByteArray body;
        QByteArray authorization;
    };
    // Reset breaks off in the middle of an answer, Ok and Forbidden answer with 200 and 403, and
    // Silent leaves the request open.
    enum Action { Reset, Ok, Forbidden, Silent };
    // Used up from the front, one action for each complete request; once it is empty, requests are
    // answered with Ok.
    std::deque<Action> script;
    void drop(int uploads = 1)
    {
        for (int i = 0; i < uploads; ++i)
            script.push_back(Reset);
    }
    std::vector<Received> received;

    ScriptedServer()
    {
        server.listen(QHostAddress::LocalHost);
        // The system picks a free port. It is remembered because restart() must listen on the same
        // one for the retried addresses to reach the server.
        port = server.serverPort();
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so all of them are taken.
            while (QTcpSocket *socket = server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }
    // Only stops listening: new connections are refused until restart().
    void stop() { server.close(); }
    bool restart() { return server.listen(QHostAddress::LocalHost, port); }
    QUrl url(const QString &query) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/upload?%2").arg(port).arg(query));
    }

private:
    // A request may arrive in many pieces. They gather in the socket's buffer, and nothing is
    // recorded or answered until the head and the whole body are there.
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        // Stays 0 when the request has no content-length, which then counts as complete right
        // after its head.
        qsizetype length = 0;
        QByteArray authorization;
        for (const QByteArray &line : head.split('\n')) {
            const QByteArray l = line.trimmed();
            // Header names are case-insensitive, so the comparison uses lower case, while the
            // value is cut from the original line: 15 is the length of "content-length:", 14 that
            // of "authorization:".
            if (l.toLower().startsWith("content-length:"))
                length = l.mid(15).trimmed().toLongLong();
            if (l.toLower().startsWith("authorization:"))
                authorization = l.mid(14).trimmed();
        }
        // The 4 bytes are the blank line after the head. With a head of 300 bytes and the
        // fixture's body of 200003, the request is complete at 200307 bytes.
        if (buffer.size() < end + 4 + length)
            return;
        received.push_back(
            { head.left(head.indexOf(' ')), buffer.mid(end + 4, length), authorization });
        // Ends the life of the reference buffer, so everything needed from it is copied before
        // this line.
        buffers.remove(socket);
        const Action action = script.empty() ? Ok : script.front();
        if (!script.empty())
            script.pop_front();
        if (action == Silent)
            return; // reads the request and never answers
        if (action == Reset) {
            // The connection breaks in the middle of the answer (Qt's HTTP layer would quietly
            // send the request again itself when it breaks before any answer).
            socket->write("HTTP/1.1 200 OK\r\ncontent-length: 100\r\n\r\npart");
            socket->flush();
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            // abort() throws away what is still unsent; the flush and the 20 ms let the partial
            // answer leave first. With the socket as context, the timer does not fire once the
            // socket is gone.
            QTimer::singleShot(20, socket, [socket] { socket->abort(); });
            return;
        }
        const QByteArray status = action == Ok ? "200 OK" : "403 Forbidden";
        socket->write(
            "HTTP/1.1 " + status + "\r\ncontent-length: 2\r\nconnection: close\r\n\r\nok");
        // Closes only after the written answer has gone out, unlike abort().
        socket->disconnectFromHost();
    }

    QTcpServer server;
    quint16 port = 0;
    QHash<QTcpSocket *, QByteArray> buffers;
};

// Everything one test needs, with the retry interceptor installed. The member order matters:
// client is declared after server, clock and monitor and so is destroyed before them, while its
// retrier still refers to the clock and the monitor.
struct Fixture {
    Fixture()
    {
        file.open();
        // 200003 bytes in all. The "end" makes the tail differ from the rest, and the flush below
        // is needed because the client reads the file by its name.
        file.write(QByteArray(200000, 'x') + "end");
        file.flush();
        installRetryOnConnectionChange(client, monitor, &clock);
        logging::Logger::root().addAppender(records);
    }
    // The root logger outlives the fixture, so the appender is taken out again; otherwise later
    // tests would keep writing into it.
    ~Fixture() { logging::Logger::root().removeAppender(records); }

    http::HttpRequest upload(const QByteArray &method) const
    {
        http::HttpRequest request;
        request.method = method;
        // The query carries made-up secrets that must reach the server but no log line.
        request.url = server.url(QStringLiteral("X-Goog-Signature=abcdef&token=secret"));
        request.setHeader("authorization", "Bearer T");
        request.bodyFile = file.fileName();
        // The retrier takes the body's path from this entry when it sends the request again.
        request.extra.insert(QStringLiteral("file"), file.fileName());
        return request;
    }

    // Runs the event loop until done() (the local server's answers), at most 10 s.
    void spin(const std::function<bool()> &done)
    {
        test_support::processEventsUntil(done, std::chrono::seconds(10));
    }

    ScriptedServer server;
    QTemporaryFile file;
    async::FakeClock clock;
    test_support::FakeConnectivityMonitor monitor { true };
    http::HttpClient client { nullptr, &clock };
    std::shared_ptr<Records> records = std::make_shared<Records>();
};

// Holds either a response or an error once done is true; done is set last, so a test that waits
// for it can read the others.
struct Outcome {
    std::optional<http::HttpResponse> response;
    std::exception_ptr error;
    bool done = false;
};

// The client and the request are taken by value because the coroutine outlives the call that
// starts it. The outcome is only pointed to and must stay alive until done.
QCoro::Task<> send(http::HttpClient client, http::HttpRequest request, Outcome *outcome)
{
    try {
        auto t = client.send(std::move(request));
        outcome->response = co_await std::move(t);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

TEST(RetryOnConnectionChange, FailureStatusIsPassedOnWithoutRetry)
{
    Fixture f;
    f.server.script = { ScriptedServer::Forbidden };
    Outcome outcome;
    auto task = send(f.client, f.upload("PUT"), &outcome);
    f.spin([&] { return outcome.done; });
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->status, 403);
    EXPECT_EQ(f.server.received.size(), 1u);
    // The interceptor logs the 403 once, and the retrier logs nothing because it is not called.
    EXPECT_EQ(f.records->count(QStringLiteral("RetryOnConnectionChangeInterceptor: ")), 1);
    EXPECT_EQ(f.records->count(QStringLiteral("DioConnectivityRequestRetrier: ")), 0);
}

// The connection fails as refused while the server is down; it comes back on the same port.
TEST(RetryOnConnectionChange, UploadsFailingOfflineAreAllSentWhenTheConnectionComesBack)
{
    Fixture f;
    f.server.stop();
    f.monitor.set(false);
    Outcome outcomes[3];
    std::vector<QCoro::Task<>> tasks;
    for (Outcome &o : outcomes)
        tasks.push_back(send(f.client, f.upload("PUT"), &o));
    // Each failed upload waits as one listener of the monitor, so a count of 3 means that all
    // three have failed and are parked.
    f.spin([&] { return f.monitor.listenerCount() == 3; });
    ASSERT_EQ(f.monitor.listenerCount(), 3);
    for (const Outcome &o : outcomes)
        EXPECT_FALSE(o.done);

    // The server has to be back before the monitor reports it: set(true) releases the waiting
    // retries, and a closed port would refuse them again.
    ASSERT_TRUE(f.server.restart());
    f.monitor.set(true);
    f.spin([&] { return outcomes[0].done && outcomes[1].done && outcomes[2].done; });
    for (const Outcome &o : outcomes) {
        ASSERT_TRUE(o.response);
        EXPECT_EQ(o.response->status, 200);
    }
    ASSERT_EQ(f.server.received.size(), 3u);
    for (const auto &r : f.server.received) {
        EXPECT_EQ(r.method, QByteArray("PUT"));
        EXPECT_EQ(r.body.size(), 200003); // the whole file again
        EXPECT_EQ(r.authorization, QByteArray("Bearer T"));
    }
    EXPECT_EQ(f.records->count(QStringLiteral("DioConnectivityRequestRetrier: Internet connection "
                                              "restored. Retrying http://127.0.0.1:")),
        3);
    // Each retrier stops listening after the first reachable value.
    EXPECT_EQ(f.monitor.listenerCount(), 0);
    for (const QString &line : f.records->lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("secret"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("abcdef"))) << line.toStdString();
    }
}

// The monitor says reachable throughout, so only the attempt count slows the retries. Attempt 1
// has no pause; attempt 2 waits min(30, 1 << min(0, 5)) = 1 s, which shows as a pending timer on
// the fake clock.
TEST(RetryOnConnectionChange, FailureWhileOnlineIsRetriedAtOnceThenAfterAPauseOnTheClock)
{
    Fixture f;
    f.server.stop();
    Outcome outcome;
    auto task = send(f.client, f.upload("POST"), &outcome);
    // First failure: retried at once; second failure: the retry waits 1 s on the clock.
    f.spin([&] { return f.clock.pendingTimerCount() == 1; });
    ASSERT_EQ(f.clock.pendingTimerCount(), 1);
    EXPECT_EQ(f.records->count(QStringLiteral("RetryOnConnectionChangeInterceptor: ")), 2);
    EXPECT_FALSE(outcome.done);
    ASSERT_TRUE(f.server.restart());
    f.clock.advance(std::chrono::seconds(1));
    f.spin([&] { return outcome.done; });
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->status, 200);
    // Only the third sending arrives, as the first two were refused. The retrier still logs two
    // lines, because it writes its line before the pause.
    ASSERT_EQ(f.server.received.size(), 1u);
    EXPECT_EQ(f.server.received[0].method, QByteArray("POST"));
    EXPECT_EQ(f.records->count(QStringLiteral(
                  "DioConnectivityRequestRetrier: Internet connection restored. Retrying ")),
        2);
}

// The repeated request is the same request: the caller's progress meter hears the whole body
// go out again, and the time limit holds for the new attempt.
TEST(RetryOnConnectionChange, ARepeatedRequestKeepsItsProgressMeterAndItsTimeLimit)
{
    Fixture f;
    // The first attempt breaks, which causes the retry; the second is never answered, so only its
    // time limit can end it.
    f.server.script = { ScriptedServer::Reset, ScriptedServer::Silent };
    http::HttpRequest request = f.upload("PUT");
    request.timeout = std::chrono::seconds(30);
    QList<qint64> wholeBodies;
    request.onSendProgress = [&wholeBodies](qint64 sent, qint64 total) {
        // Counts finished bodies only; the calls for parts of a body are passed over.
        if (total > 0 && sent == total)
            wholeBodies.append(sent);
    };
    Outcome outcome;
    auto task = send(f.client, std::move(request), &outcome);
    f.spin([&] { return f.server.received.size() == 2 && wholeBodies.size() == 2; });
    ASSERT_EQ(f.server.received.size(), 2u);
    EXPECT_EQ(wholeBodies, QList<qint64>({ 200003, 200003 }));
    EXPECT_FALSE(outcome.done);

    // The first retry has no pause and the clock has not moved so far, so these 30 s run out the
    // limit of the second attempt.
    f.clock.advance(std::chrono::seconds(30));
    f.spin([&] { return outcome.done; });
    ASSERT_TRUE(outcome.error);
    try {
        std::rethrow_exception(outcome.error);
    } catch (const http::HttpError &e) {
        // A timeout is not a connection error to the interceptor, so it reaches the caller instead
        // of starting a third attempt.
        EXPECT_EQ(e.kind(), http::HttpError::Kind::Timeout);
    }
}

} // namespace
} // namespace kestrane::interceptor
