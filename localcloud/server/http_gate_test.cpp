// A file body sent a chunk at a time over a loopback connection: the bytes arrive whole and in
// order, the writer holds at most two chunks, and a file that ends early aborts the connection.
#include "http_gate.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kestrane::cloud
{
namespace
{

constexpr qint64 kChunk = FileBodyWriter::kChunkBytes;

TEST(FileBodyWriter, SendsTheFileAChunkAtATime)
{
    struct Case {
        const char *name;
        qint64 offset;
        qint64 length;
        bool complete; // false: the file ends before length bytes
    };
    const qint64 size = 5 * kChunk + 12345;
    const Case cases[] = {
        { "the whole file", 0, size, true },
        { "a range across chunk boundaries", kChunk - 7, 3 * kChunk + 20, true },
        { "less than one chunk", 100, 1000, true },
        { "a file shorter than announced", kChunk, size, false },
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("object.bin"));
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 4096) % 251);
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), size);
    }

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000));
        QTcpSocket *sending = server.nextPendingConnection();
        ASSERT_TRUE(sending);

        auto file = std::make_shared<QFile>(path);
        ASSERT_TRUE(file->open(QIODevice::ReadOnly));
        ASSERT_TRUE(file->seek(c.offset));
        std::optional<bool> done;
        FileBodyWriter::start(sending, { file, c.length }, [&](bool complete) { done = complete; });
        // One chunk read so far, however large the file.
        EXPECT_EQ(file->pos(), c.offset + std::min(kChunk, c.length));
        qint64 mostHeld = sending->bytesToWrite();
        QObject::connect(sending, &QIODevice::bytesWritten,
            [&] { mostHeld = std::max(mostHeld, sending->bytesToWrite()); });

        QByteArray received;
        bool closed = false;
        QObject::connect(&client, &QIODevice::readyRead, [&] { received += client.readAll(); });
        QObject::connect(&client, &QAbstractSocket::disconnected, [&] { closed = true; });
        const qint64 available = std::min(c.length, size - c.offset);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return done.has_value() && (received.size() == available || closed); }, 20000))
            << received.size();
        EXPECT_EQ(*done, c.complete);
        EXPECT_LE(mostHeld, 2 * kChunk);
        if (c.complete) {
            EXPECT_EQ(received.size(), c.length);
            EXPECT_TRUE(received == bytes.mid(c.offset, c.length)) << "the bytes differ";
            EXPECT_FALSE(closed) << "the connection stays open for the next request";
        } else {
            // The connection ends: the client cannot take the short body for a whole one.
            ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 5000));
            EXPECT_LT(received.size(), c.length);
        }
        delete sending;
    }
}

} // namespace
} // namespace kestrane::cloud
