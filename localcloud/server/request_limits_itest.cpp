// What a request to kestrane-cloud may be: the size of its head and body per route, the time it
// takes to arrive, and what the server holds in memory meanwhile. The requests are written on a
// plain socket, as any local process could, byte for byte.
#include "firebase/core/testing/local_stack.h"
#include "http/http_client.h"

#include <QFile>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <vector>

using namespace kestrane;
using kestrane::test_support::LocalStack;
using kestrane::test_support::processEventsUntil;
using kestrane::test_support::runToEnd;

namespace
{

constexpr qint64 MiB = 1024 * 1024;

// A request as a client writes it: the head, then `length` filler bytes written as the socket
// takes them (so that a large body never sits whole in the test's memory).
class RawClient
{
public:
    RawClient(quint16 port, QByteArray head, qint64 length)
        : m_toSend(length)
    {
        QObject::connect(&m_socket, &QTcpSocket::connected, [this, head] {
            m_socket.write(head);
            fill();
        });
        QObject::connect(&m_socket, &QTcpSocket::bytesWritten, [this] { fill(); });
        QObject::connect(
            &m_socket, &QTcpSocket::readyRead, [this] { m_answer += m_socket.readAll(); });
        QObject::connect(&m_socket, &QTcpSocket::disconnected, [this] { m_closed = true; });
        QObject::connect(&m_socket, &QTcpSocket::errorOccurred, [this] { m_closed = true; });
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    }

    bool answered() const { return m_answer.contains("\r\n\r\n"); }
    bool closed() const { return m_closed; }
    int status() const
    {
        // "HTTP/1.1 413 Payload Too Large"
        return answered() ? m_answer.mid(9, 3).toInt() : 0;
    }
    const QByteArray &answer() const { return m_answer; }

private:
    void fill()
    {
        static const QByteArray chunk(MiB, 'x');
        while (m_toSend > 0 && m_socket.bytesToWrite() < 2 * MiB
            && m_socket.state() == QAbstractSocket::ConnectedState) {
            const qint64 n = std::min<qint64>(m_toSend, chunk.size());
            m_socket.write(chunk.constData(), n);
            m_toSend -= n;
        }
    }

    QTcpSocket m_socket;
    qint64 m_toSend;
    QByteArray m_answer;
    bool m_closed = false;
};

QByteArray head(
    const QByteArray &method, const QByteArray &target, qint64 length, const QByteArray &extra = {})
{
    return method + ' ' + target
        + " HTTP/1.1\r\nhost: 127.0.0.1\r\ncontent-type: " + "application/json\r\n" + extra
        + "content-length: " + QByteArray::number(length) + "\r\n\r\n";
}

struct Memory {
    qint64 residentKiB = 0;
    qint64 peakKiB = 0;
};

// The resident and peak memory of a process (VmRSS and VmHWM of /proc/<pid>/status).
Memory memoryOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    Memory m;
    if (!status.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0] == "VmRSS:")
            m.residentKiB = fields[1].toLongLong();
        if (fields.size() >= 2 && fields[0] == "VmHWM:")
            m.peakKiB = fields[1].toLongLong();
    }
    return m;
}

quint16 portOf(const LocalStack &cloud)
{
    return quint16(cloud.cloudUrl().port());
}

const QByteArray kSignUp = "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=test";

// A kestrane-cloud of the test's own with a small upload limit.
class RequestLimits : public ::testing::Test
{
protected:
    void SetUp() override { start(u"20"_qs); }
    void start(const QString &timeLimitSeconds)
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        cloud = LocalStack::startPrivateCloud(
            { QStringLiteral("--request-time-limit"), timeLimitSeconds,
                QStringLiteral("--max-upload-bytes"), QString::number(kUploadLimit) });
        ASSERT_TRUE(cloud) << "cannot start a kestrane-cloud of the test's own";
        functions = QByteArray("/") + cloud->projectId().toUtf8() + "/europe-west1/";
    }

    static constexpr qint64 kUploadLimit = 1000000;
    std::unique_ptr<LocalStack> cloud;
    QByteArray functions;
};

// One with a time limit of 0.3 seconds.
class RequestTimeLimit : public RequestLimits
{
protected:
    void SetUp() override { start(u"0.3"_qs); }
};

} // namespace

TEST_F(RequestLimits, EachRouteTakesBodiesUpToItsLimit)
{
    struct Case {
        const char *what;
        QByteArray method;
        QByteArray target;
        qint64 length;
        int status;
    };
    const Case cases[] = {
        // Ordinary requests: up to 1 MiB; the route's handler answers what it gets.
        { "sign-up beyond 1 MiB", "POST", kSignUp, MiB + 1, 413 },
        { "sign-up of 1 MiB (not JSON)", "POST", kSignUp, MiB, 400 },
        { "a function beyond 1 MiB", "POST", functions + "create_new_project", MiB + 1, 413 },
        // A support ticket carries a log of 8 MiB characters.
        { "a support ticket of 2 MiB", "POST", functions + "create_support_ticket", 2 * MiB, 400 },
        { "a support ticket beyond 32 MiB", "POST", functions + "create_support_ticket",
            32 * MiB + 1, 413 },
        // Uploads: up to the upload limit, on disk; the handler then wants a credential.
        { "an upload beyond the limit", "POST", "/v0/b/bucket/o?name=u1%2Fp1%2Fa.bin",
            kUploadLimit + 1, 413 },
        { "an upload at the limit", "POST", "/v0/b/bucket/o?name=u1%2Fp1%2Fa.bin", kUploadLimit,
            401 },
        { "a signed upload beyond the limit", "PUT", "/objectstore/v1/p1/a.mov", kUploadLimit + 1,
            413 },
        { "a route that does not exist", "POST", "/nowhere", MiB + 1, 413 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RawClient client(portOf(*cloud), head(c.method, c.target, c.length), c.length);
        ASSERT_TRUE(processEventsUntil([&] { return client.answered() || client.closed(); }));
        EXPECT_EQ(client.status(), c.status) << client.answer().left(300).toStdString();
        if (c.status == 413) {
            EXPECT_TRUE(client.answer().contains("\"status\":\"RESOURCE_EXHAUSTED\""));
            // Read into nothing, then closed.
            EXPECT_TRUE(processEventsUntil([&] { return client.closed(); }));
        }
    }

    // The program's own HTTP client gets the refusal too, while it is still sending.
    http::HttpClient client;
    const http::HttpResponse refused = runToEnd(
        client.send(http::HttpRequest::postJson(cloud->cloudUrl(QString::fromLatin1(kSignUp)),
            QJsonObject { { u"email"_qs, u"a@example.test"_qs },
                { u"password"_qs, QString(3 * MiB, QLatin1Char('p')) } })));
    EXPECT_EQ(refused.status, 413);
    EXPECT_TRUE(refused.body.contains("larger than the 1048576 bytes"))
        << refused.body.toStdString();
}

TEST_F(RequestLimits, HeadsThatCannotBeTakenAreRefused)
{
    struct Case {
        const char *what;
        QByteArray request;
        int status;
    };
    const Case cases[] = {
        { "not a request line", "GARBAGE\r\n\r\n", 400 },
        { "a header without a name", "GET / HTTP/1.1\r\n: x\r\n\r\n", 400 },
        { "two lengths", "POST / HTTP/1.1\r\ncontent-length: 1\r\ncontent-length: 2\r\n\r\n", 400 },
        { "a length that is no number", "POST / HTTP/1.1\r\ncontent-length: -1\r\n\r\n", 400 },
        { "a body without a length",
            "POST " + kSignUp + " HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n0\r\n\r\n", 411 },
        { "a head of more than 64 KiB",
            "GET / HTTP/1.1\r\nx-filler: " + QByteArray(70000, 'f') + "\r\n\r\n", 431 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RawClient client(portOf(*cloud), c.request, 0);
        ASSERT_TRUE(processEventsUntil([&] { return client.answered() || client.closed(); }));
        EXPECT_EQ(client.status(), c.status) << client.answer().left(300).toStdString();
        EXPECT_TRUE(client.answer().contains("connection: close"));
    }
    // A head that is fine gets its answer, and the connection stays open for the next one.
    RawClient fine(portOf(*cloud), "GET / HTTP/1.1\r\nhost: 127.0.0.1\r\n\r\n", 0);
    ASSERT_TRUE(processEventsUntil([&] { return fine.answered(); }));
    EXPECT_EQ(fine.status(), 200);
    EXPECT_FALSE(fine.closed());
}

TEST_F(RequestTimeLimit, RequestsThatDoNotArriveWholeInTimeAreEnded)
{
    struct Case {
        const char *what;
        QByteArray request;
        int status; // 0: closed without an answer
    };
    const Case cases[] = {
        { "a head that never ends", "GET / HTTP/1.1\r\nhost: 127.0.0.1\r\n", 408 },
        { "a body short of its length", head("POST", kSignUp, 100) + "{\"email\":", 408 },
        { "an upload short of its length",
            head("POST", "/v0/b/bucket/o?name=u1%2Fp1%2Fa.bin", 5000) + QByteArray(1000, 'u'),
            408 },
        { "a connection that sends nothing", "", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RawClient client(portOf(*cloud), c.request, 0);
        ASSERT_TRUE(processEventsUntil([&] { return client.closed(); }, std::chrono::seconds(10)))
            << "still open";
        EXPECT_EQ(client.status(), c.status) << client.answer().left(300).toStdString();
    }
    // An answer that takes long is no request that takes long: a long poll runs its course.
    const LocalStack::Answer device = cloud->post(u"/push/v1/register"_qs, {}, false);
    const QString token = device.body[u"token"_qs].toString();
    RawClient poll(portOf(*cloud),
        "GET /push/v1/poll?wait=1&token=" + token.toLatin1()
            + " HTTP/1.1\r\nhost: 127.0.0.1\r\n\r\n",
        0);
    ASSERT_TRUE(processEventsUntil([&] { return poll.answered() || poll.closed(); }));
    EXPECT_EQ(poll.status(), 200) << poll.answer().toStdString();
}

// Eight oversized requests at once, and eight uploads that the server writes to disk: the
// server's memory stays where it was (the figures go to the test's output).
TEST(ServerMemory, StaysFlatUnderEightLargeRequestsAtOnce)
{
    KESTRANE_REQUIRE_LOCAL_STACK();
    const std::unique_ptr<LocalStack> cloud = LocalStack::startPrivateCloud();
    ASSERT_TRUE(cloud);
    const qint64 pid = cloud->processId();
    // The first requests make the server's pools; what follows is measured from there.
    for (const QByteArray &target : { kSignUp, QByteArray("/v0/b/bucket/o?name=warm%2Fa.bin") }) {
        RawClient warm(
            portOf(*cloud), head("POST", target, MiB, "authorization: Bearer owner\r\n"), MiB);
        ASSERT_TRUE(processEventsUntil([&] { return warm.answered(); }));
    }
    const Memory start = memoryOf(pid);
    ASSERT_GT(start.residentKiB, 0) << "no /proc/" << pid << "/status";

    auto eightAtOnce = [&](const QByteArray &target, qint64 length, int status) {
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < 8; ++i)
            clients.push_back(std::make_unique<RawClient>(portOf(*cloud),
                head("POST", target + QByteArray::number(i), length,
                    "authorization: Bearer owner\r\n"),
                length));
        EXPECT_TRUE(processEventsUntil(
            [&] {
                return std::all_of(clients.begin(), clients.end(),
                    [](const auto &c) { return c->answered() || c->closed(); });
            },
            std::chrono::seconds(120)));
        for (const auto &c : clients)
            EXPECT_EQ(c->status(), status) << c->answer().left(200).toStdString();
        return memoryOf(pid);
    };

    const Memory refused = eightAtOnce(kSignUp + "&n=", 50 * MiB, 413);
    const Memory uploaded = eightAtOnce("/v0/b/bucket/o?name=big%2Fb", 12 * MiB, 200);
    std::cout << "kestrane-cloud memory (KiB): at start " << start.residentKiB << " (peak "
              << start.peakKiB << "); after 8 x 50 MiB refused " << refused.residentKiB << " (peak "
              << refused.peakKiB << "); after 8 x 12 MiB uploads " << uploaded.residentKiB
              << " (peak " << uploaded.peakKiB << ")" << std::endl;
    const qint64 margin = 50 * 1024;
    EXPECT_LT(refused.peakKiB - start.residentKiB, margin);
    EXPECT_LT(refused.residentKiB - start.residentKiB, margin);
    EXPECT_LT(uploaded.peakKiB - start.residentKiB, margin);
    EXPECT_LT(uploaded.residentKiB - start.residentKiB, margin);
}
