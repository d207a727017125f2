/*
 * Runs FileFetcher against small servers in the test's own process and compares the files it
 * writes with the bytes served. The servers answer from the test thread's events while the fetcher
 * works on its own thread, so a fetch can finish only while runToEnd keeps those events going.
 * FetchServer offers a whole body, an error answer and a connection that closes early; the tests
 * cover statuses that are returned and failures that are thrown.
 */
#include "async/testing/run_to_end.h"
#include "http/file_fetcher.h"
#include "http/http_error.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrane;
using namespace kestrane::http;

namespace
{

// Several times the fetcher's buffer, so that the body comes in many pieces.
QByteArray bigBody()
{
    // 3 * 262144 + 17 = 786449 bytes; the odd 17 leave a last piece that cannot fill the buffer.
    QByteArray body(3 * FileFetcher::kBufferBytes + 17, Qt::Uninitialized);
    // The values start 0, 16, 32, 49 and repeat after 2048 bytes, so a piece that is lost or
    // shifted by less than that shows in the comparison.
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char((i * 131) >> 3);
    return body;
}

// Answers /big with bigBody(), /missing with 404 and a short body, and /cut with a head that
// promises more than the connection then gives.
class FetchServer
{
public:
    FetchServer()
        : body(bigBody())
    {
        // No routes are registered, so this handler gets every request, and any path other than
        // /big is answered with 404.
        http.setMissingHandler([this](const QHttpServerRequest &request,
                                   QHttpServerResponder &&responder) {
            if (request.url().path() == QStringLiteral("/big"))
                responder.write(body, QByteArrayLiteral("application/octet-stream"));
            else
                responder.write(QByteArrayLiteral("<Error>NoSuchKey</Error>"),
                    QByteArrayLiteral("application/xml"),
                    QHttpServerResponder::StatusCode::NotFound);
        });
        // Port 0 lets the system choose a free port, which url() then puts into the address.
        port = http.listen(QHostAddress::LocalHost, 0);
        cut.listen(QHostAddress::LocalHost, 0);
        // A bare TCP server, because the HTTP server would send a length that matches its body.
        QObject::connect(&cut, &QTcpServer::newConnection, &cut, [this] {
            QTcpSocket *socket = cut.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                // Takes the request off the socket first; closing with unread input can reset the
                // connection and lose the answer.
                socket->readAll();
                // Announces 1000 bytes and gives 11. disconnectFromHost still sends what is
                // waiting before it closes.
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly a part");
                socket->disconnectFromHost();
            });
        });
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
    }
    QUrl cutUrl() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/cut").arg(cut.serverPort()));
    }

    const QByteArray body;
    QHttpServer http;
    quint16 port = 0;
    QTcpServer cut;
};

// A file that cannot be opened gives an empty array, just like an empty file, so compare the
// result with non-empty content.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(FileFetcher, AnswersGoIntoTheFileWhateverTheirStatus)
{
    FetchServer server;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("got"));
    // An older, longer content is replaced, not overwritten in part.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // 1310720 bytes against the 786449 of the new body: without truncation a tail of x would
    // remain.
    old.write(QByteArray(5 * FileFetcher::kBufferBytes, 'x'));
    old.close();

    FileFetcher fetcher;
    EXPECT_EQ(test_support::runToEnd(fetcher.fetch(server.url(QStringLiteral("/big")), path)), 200);
    // Compared inside EXPECT_TRUE, so a failure does not print both large bodies.
    EXPECT_TRUE(contentOf(path) == server.body);

    // The same fetcher again, for an answer that is no file.
    EXPECT_EQ(
        test_support::runToEnd(fetcher.fetch(server.url(QStringLiteral("/missing")), path)), 404);
    EXPECT_EQ(contentOf(path), QByteArrayLiteral("<Error>NoSuchKey</Error>"));
}

TEST(FileFetcher, FailuresOfTheNetworkAndOfTheFileThrow)
{
    FetchServer server;
    QTemporaryDir dir;
    quint16 closedPort = 0;
    {
        // The probe obtains a free port and gives it up at the end of the block, so nothing
        // listens there when the fetch connects.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    struct Case {
        const char *name;
        QUrl address;
        QString path;
        std::optional<HttpError::Kind> networkKind; // empty: the file's failure
    };
    const Case cases[] = {
        { "a refused connection", QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort)),
            dir.filePath(QStringLiteral("a")), HttpError::Kind::Connection },
        { "a body that breaks off", server.cutUrl(), dir.filePath(QStringLiteral("b")),
            HttpError::Kind::Connection },
        { "a file in a folder that is not there", server.url(QStringLiteral("/big")),
            dir.filePath(QStringLiteral("none/c")), std::nullopt },
    };
    // All rows share one fetcher, so the later rows also show that a failed fetch leaves it
    // usable.
    FileFetcher fetcher;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            test_support::runToEnd(fetcher.fetch(c.address, c.path));
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "no error";
        } catch (const HttpError &e) {
            // Has to stop here when the row expects a file error, as the next line dereferences
            // the optional.
            ASSERT_TRUE(c.networkKind.has_value()) << e.what();
            EXPECT_EQ(e.kind(), *c.networkKind);
        } catch (const std::runtime_error &e) {
            EXPECT_FALSE(c.networkKind.has_value()) << e.what();
            // The message has to name the file, which fetch puts into its text.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.path));
        }
    }
}
