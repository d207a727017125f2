// What a request to kestrane-cloud may be: the size of its head and body per route, the time it
// takes to arrive, and what the server holds in memory meanwhile. The requests are written on a
// plain socket, as any local process could, byte for byte.
#include "firebase/core/testing/local_stack.h"
#include "http/http_client.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <optional>
#include <vector>

using namespace kestrane;
using kestrane::test_support::LocalStack;
using kestrane::test_support::processEventsUntil;
using kestrane::test_support::runToEnd;

namespace
{

constexpr qint64 MiB = 1024 * 1024;

// The byte at offset `at` of a patterned body: no two neighbouring 251-byte runs are alike in
// place, so a byte out of place shows.
char patternByte(qint64 at)
{
    return char(at % 251);
}

QByteArray patternBytes(qint64 from, qint64 length)
{
    QByteArray out(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i)
        out[i] = patternByte(from + i);
    return out;
}

// A request as a client writes it: the head, then `length` filler bytes ('x', or the pattern
// above) written as the socket takes them (so that a large body never sits whole in the test's
// memory).
class RawClient
{
public:
    enum class Filler { X, Pattern };
    RawClient(quint16 port, QByteArray head, qint64 length, Filler filler = Filler::X)
        : m_toSend(length)
        , m_filler(filler)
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
            if (m_filler == Filler::Pattern)
                m_socket.write(patternBytes(m_sent, n));
            else
                m_socket.write(chunk.constData(), n);
            m_toSend -= n;
            m_sent += n;
        }
    }

    QTcpSocket m_socket;
    qint64 m_toSend;
    Filler m_filler;
    qint64 m_sent = 0;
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

// One answer of a stream of them, as a client reads it.
struct WireAnswer {
    int status = 0;
    QByteArray head;
    QByteArray body;
};

// Takes the first whole answer (its head and its content-length bytes) off the front of bytes;
// nullopt while it has not arrived whole.
std::optional<WireAnswer> takeAnswer(QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    WireAnswer answer;
    answer.head = bytes.left(end);
    answer.status = answer.head.mid(9, 3).toInt();
    qint64 length = 0;
    for (const QByteArray &line : answer.head.split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    if (bytes.size() < end + 4 + length)
        return std::nullopt;
    answer.body = bytes.mid(end + 4, length);
    bytes.remove(0, end + 4 + length);
    return answer;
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

// A client that stops reading an answer holds up its own connection only: a range request on
// another connection is answered meanwhile, and once the client reads again, the answer to the
// request it sent meanwhile follows the first one, both whole and in order.
TEST(Connections, AnAnswerLeftUnreadDelaysNoOtherRequest)
{
    KESTRANE_REQUIRE_LOCAL_STACK();
    const std::unique_ptr<LocalStack> cloud = LocalStack::startPrivateCloud();
    ASSERT_TRUE(cloud);
    // Far more than the buffers of both ends of a loopback connection hold.
    constexpr qint64 size = 48 * MiB;
    RawClient upload(portOf(*cloud),
        head(
            "POST", "/v0/b/bucket/o?name=stall%2Fbig.bin", size, "authorization: Bearer owner\r\n"),
        size, RawClient::Filler::Pattern);
    ASSERT_TRUE(processEventsUntil([&] { return upload.answered(); }, std::chrono::seconds(120)));
    ASSERT_EQ(upload.status(), 200) << upload.answer().left(300).toStdString();
    const auto get = [](const QByteArray &range) {
        return "GET /v0/b/bucket/o/stall%2Fbig.bin?alt=media HTTP/1.1\r\nhost: 127.0.0.1\r\n"
               "authorization: Bearer owner\r\n"
            + (range.isEmpty() ? QByteArray() : "range: " + range + "\r\n") + "\r\n";
    };
    const auto connect = [&](QTcpSocket &socket) {
        socket.connectToHost(QStringLiteral("127.0.0.1"), portOf(*cloud));
        return processEventsUntil(
            [&] { return socket.state() == QAbstractSocket::ConnectedState; });
    };

    // A asks for the whole object and reads no more than the first 64 KiB of the answer, then
    // asks for a range on the same connection.
    QTcpSocket a;
    a.setReadBufferSize(64 * 1024);
    ASSERT_TRUE(connect(a));
    a.write(get({}));
    ASSERT_TRUE(processEventsUntil([&] { return a.bytesAvailable() >= 64 * 1024; }));
    a.write(get("bytes=100-199"));

    // B's range is answered while A's answer waits.
    QTcpSocket b;
    ASSERT_TRUE(connect(b));
    b.write(get("bytes=1000000-1000999"));
    QByteArray fromB;
    std::optional<WireAnswer> range;
    ASSERT_TRUE(processEventsUntil([&] {
        fromB += b.readAll();
        range = takeAnswer(fromB);
        return range.has_value();
    }));
    EXPECT_EQ(range->status, 206) << range->head.toStdString();
    EXPECT_TRUE(range->head.contains("content-range: bytes 1000000-1000999/50331648"))
        << range->head.toStdString();
    EXPECT_TRUE(range->body == patternBytes(1000000, 1000)) << "B's range differs";

    // A reads again: the whole object, then its range.
    QByteArray fromA;
    std::vector<WireAnswer> answers;
    ASSERT_TRUE(processEventsUntil(
        [&] {
            fromA += a.readAll();
            while (std::optional<WireAnswer> next = takeAnswer(fromA))
                answers.push_back(std::move(*next));
            return answers.size() >= 2 || a.state() != QAbstractSocket::ConnectedState;
        },
        std::chrono::seconds(60)));
    ASSERT_EQ(answers.size(), 2u) << "A's connection ended: " << fromA.left(300).toStdString();
    EXPECT_EQ(answers[0].status, 200) << answers[0].head.toStdString();
    EXPECT_TRUE(answers[0].body == patternBytes(0, size)) << "A's object differs";
    EXPECT_EQ(answers[1].status, 206) << answers[1].head.toStdString();
    EXPECT_TRUE(answers[1].body == patternBytes(100, 100)) << "A's range differs";
    EXPECT_TRUE(fromA.isEmpty()) << "more than two answers";
}

// The local store takes what the production one takes, up to what the disk holds: an upload
// beyond 2 GiB goes to disk as it arrives, with the server's memory flat, and one larger than the
// disk's room is refused before its body is read.
TEST(LargeUploads, TakeWhatTheDiskHolds)
{
    KESTRANE_REQUIRE_LOCAL_STACK();
    constexpr qint64 size = 2048 * MiB + 3 * MiB + 7;
    if (QStorageInfo(QDir::tempPath()).bytesAvailable() < size + 1024 * MiB)
        GTEST_SKIP() << "no room for an upload of " << size << " bytes in "
                     << qPrintable(QDir::tempPath());
    const std::unique_ptr<LocalStack> cloud = LocalStack::startPrivateCloud();
    ASSERT_TRUE(cloud);
    const qint64 pid = cloud->processId();
    const QByteArray owner = "authorization: Bearer owner\r\n";
    RawClient warm(portOf(*cloud), head("POST", "/v0/b/bucket/o?name=big%2Fwarm", MiB, owner), MiB);
    ASSERT_TRUE(processEventsUntil([&] { return warm.answered(); }));
    const Memory start = memoryOf(pid);

    RawClient upload(
        portOf(*cloud), head("POST", "/v0/b/bucket/o?name=big%2Fhuge.bin", size, owner), size);
    ASSERT_TRUE(processEventsUntil(
        [&] { return upload.answered() || upload.closed(); }, std::chrono::seconds(600)));
    ASSERT_EQ(upload.status(), 200) << upload.answer().left(300).toStdString();
    EXPECT_TRUE(upload.answer().contains("\"size\":\"" + QByteArray::number(size) + '"'))
        << upload.answer().toStdString();
    const Memory uploaded = memoryOf(pid);
    std::cout << "kestrane-cloud memory (KiB): before " << start.residentKiB << " (peak "
              << start.peakKiB << "); after an upload of " << size << " bytes "
              << uploaded.residentKiB << " (peak " << uploaded.peakKiB << ")" << std::endl;
    EXPECT_LT(uploaded.peakKiB - start.residentKiB, 50 * 1024);

    // Its last bytes, and then away with it.
    RawClient tail(portOf(*cloud),
        head("GET", "/v0/b/bucket/o/big%2Fhuge.bin?alt=media", 0, owner + "range: bytes=-16\r\n"),
        0);
    ASSERT_TRUE(processEventsUntil([&] { return tail.answer().endsWith(QByteArray(16, 'x')); }))
        << tail.answer().toStdString();
    EXPECT_EQ(tail.status(), 206);
    EXPECT_TRUE(tail.answer().contains("content-range: bytes " + QByteArray::number(size - 16) + '-'
        + QByteArray::number(size - 1) + '/' + QByteArray::number(size)))
        << tail.answer().toStdString();
    RawClient removed(portOf(*cloud), head("DELETE", "/v0/b/bucket/o/big%2Fhuge.bin", 0, owner), 0);
    ASSERT_TRUE(processEventsUntil([&] { return removed.answered(); }));
    EXPECT_EQ(removed.status(), 204);

    // 100 PB: more than the disk holds.
    const qint64 tooLarge = qint64(100) * 1000 * 1000 * 1000 * 1000 * 1000;
    RawClient refused(portOf(*cloud),
        head("POST", "/v0/b/bucket/o?name=big%2Ftoo-large.bin", tooLarge, owner), 2 * MiB);
    ASSERT_TRUE(processEventsUntil([&] { return refused.answered() || refused.closed(); }));
    EXPECT_EQ(refused.status(), 507) << refused.answer().left(300).toStdString();
    EXPECT_TRUE(refused.answer().contains("more than the disk holds"))
        << refused.answer().toStdString();
    EXPECT_TRUE(refused.answer().contains("connection: close"));
}
