/*
 * Passes bytes between clients on a local port and one target server, and can disturb HTTP/2
 * traffic on the way. accept() joins each client to an upstream socket in a Pair, and fromClient()
 * settles the protocol from the first bytes. For HTTP/2, fromServer() cuts the answers into
 * frames, in which readDataFrame() can spoil a message, while goAway() ends a connection once the
 * client has sent a marker. A Pair is deleted only in close(), which the sockets' signals can
 * reach at many points, so code that may trigger it must not touch the Pair afterwards.
 */
#include "firebase/firestore/testing/tcp_proxy.h"

#include <QHostAddress>

#include <algorithm>

namespace kestrane::test_support
{

TcpProxy::TcpProxy(QString targetHost, quint16 targetPort, QObject *parent)
    : QObject(parent)
    , m_targetHost(std::move(targetHost))
    , m_targetPort(targetPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TcpProxy::accept);
}

TcpProxy::~TcpProxy()
{
    // Done while the members still exist, so that no socket signal reaches a half-destroyed proxy.
    dropConnections();
}

bool TcpProxy::listen()
{
    // Port 0 lets the system pick a free one, so address() is of use only after this succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString TcpProxy::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

int TcpProxy::openConnections() const
{
    return static_cast<int>(m_pairs.size());
}

void TcpProxy::accept()
{
    // One newConnection signal can stand for several waiting clients.
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        ++m_accepted;
        auto *pair = new Pair;
        pair->client = client;
        pair->upstream = new QTcpSocket(this);
        m_pairs.append(pair);
        QTcpSocket *upstream = pair->upstream;
        connect(client, &QTcpSocket::readyRead, this, [this, pair] {
            if (pair->client)
                fromClient(pair, pair->client->readAll());
        });
        // Bytes the client sent before the upstream connection stood were kept in pending and go
        // out first.
        connect(upstream, &QTcpSocket::connected, this, [pair] {
            if (pair->upstream && !pair->pending.isEmpty())
                pair->upstream->write(pair->pending);
            pair->pending.clear();
        });
        connect(upstream, &QTcpSocket::readyRead, this, [this, pair] {
            if (pair->client && pair->upstream)
                fromServer(pair, pair->upstream->readAll());
        });
        // Several of these may fire for one broken connection; close() ignores a pair it has
        // already removed.
        connect(client, &QTcpSocket::disconnected, this, [this, pair] { close(pair); });
        connect(upstream, &QTcpSocket::disconnected, this, [this, pair] { close(pair); });
        connect(client, &QTcpSocket::errorOccurred, this, [this, pair] { close(pair); });
        connect(upstream, &QTcpSocket::errorOccurred, this, [this, pair] { close(pair); });
        upstream->connectToHost(m_targetHost, m_targetPort);
    }
}

void TcpProxy::fromClient(Pair *pair, const QByteArray &data)
{
    if (pair->protocol == Pair::Protocol::Unknown) {
        // The client speaks first; other protocols than HTTP/2 go through as they are.
        static const QByteArray preface("PRI * HTTP/2.0");
        // The first read may be shorter than the preface, so only as much as arrived is compared:
        // "PRI" matches the first three characters, "GET" does not.
        pair->protocol = data.startsWith(preface.left(data.size())) ? Pair::Protocol::Http2
                                                                    : Pair::Protocol::Other;
        // The server may have spoken before the protocol was known; the empty call sends those
        // held bytes on.
        if (!pair->fromServer.isEmpty())
            fromServer(pair, {});
    }
    if (pair->upstream && pair->upstream->state() == QAbstractSocket::ConnectedState)
        pair->upstream->write(data);
    else
        pair->pending += data;
    if (m_goAwayMarker.isEmpty())
        return;
    // The marker may be split over two reads. With a marker of three bytes, "xab" and then "c" are
    // seen together as "xabc", because the end of the earlier read is kept.
    const QByteArray seen = pair->toServerTail + data;
    if (seen.contains(m_goAwayMarker)) {
        // Cleared first, so one marker ends one connection only. The return after goAway() is
        // needed because the pair may be gone by then.
        m_goAwayMarker.clear();
        goAway(pair);
        return;
    }
    pair->toServerTail = seen.right(m_goAwayMarker.size());
}

namespace
{

// An HTTP/2 frame header: three bytes of length, one of type, one of flags and four of stream id.
constexpr int kFrameHeader = 9;
constexpr char kData = 0x0;
constexpr char kGoAway = 0x7;
constexpr char kPadded = 0x8;

// The cast to quint8 keeps bytes from 0x80 up from being sign-extended. Bytes 00 01 02 give 258.
// The caller makes sure that at + count lies within the bytes.
quint32 bigEndian(const QByteArray &bytes, qsizetype at, int count)
{
    quint32 n = 0;
    for (int i = 0; i < count; ++i)
        n = (n << 8) | static_cast<quint8>(bytes[at + i]);
    return n;
}

void appendBigEndian(QByteArray &bytes, quint32 n, int count)
{
    for (int i = count - 1; i >= 0; --i)
        bytes.append(static_cast<char>((n >> (8 * i)) & 0xff));
}

} // namespace

void TcpProxy::fromServer(Pair *pair, const QByteArray &data)
{
    pair->fromServer += data;
    if (pair->protocol == Pair::Protocol::Unknown)
        return;
    if (pair->protocol == Pair::Protocol::Other) {
        pair->client->write(std::exchange(pair->fromServer, {}));
        return;
    }
    // Whole frames only go on, so that a spoiled byte or a GOAWAY lands between frames.
    QByteArray out;
    qsizetype at = 0;
    while (pair->fromServer.size() - at >= kFrameHeader) {
        // The length leaves out the header: a length of 5 means 14 bytes, and with 12 at hand the
        // frame waits in fromServer for the next read.
        const qsizetype length = bigEndian(pair->fromServer, at, 3);
        if (pair->fromServer.size() - at < kFrameHeader + length)
            break;
        QByteArray frame = pair->fromServer.mid(at, kFrameHeader + length);
        if (frame[3] == kData)
            readDataFrame(pair, frame);
        out += frame;
        at += kFrameHeader + length;
    }
    pair->fromServer.remove(0, at);
    if (!out.isEmpty())
        pair->client->write(out);
}

// Follows the gRPC messages of each stream. Frames of different calls interleave and a message can
// run over several frames, so the position is kept per stream in pair->calls.
void TcpProxy::readDataFrame(Pair *pair, QByteArray &frame)
{
    const quint32 stream = bigEndian(frame, 5, 4) & 0x7fffffff;
    CallAnswers &call = pair->calls[stream];
    qsizetype i = kFrameHeader;
    qsizetype end = frame.size();
    // A padded frame starts with the pad length and ends with the padding. For a payload of 20
    // with 4 of padding, the frame has 29 bytes and the data lies from 10 up to 25.
    if (frame[4] & kPadded) {
        end -= static_cast<quint8>(frame[kFrameHeader]);
        ++i;
    }
    while (i < end) {
        if (call.headerLeft > 0) {
            const qsizetype n = std::min<qsizetype>(call.headerLeft, end - i);
            call.header += frame.mid(i, n);
            call.headerLeft -= static_cast<int>(n);
            i += n;
            if (call.headerLeft == 0) {
                // The prefix is a compression flag and a four-byte length, so 00 00 00 00 05
                // announces a body of 5 bytes. An empty body is followed at once by the next
                // prefix.
                call.bodyLeft = bigEndian(call.header, 1, 4);
                call.header.clear();
                call.atBodyStart = true;
                ++call.messages;
                if (call.bodyLeft == 0)
                    call.headerLeft = 5;
            }
            continue;
        }
        if (call.atBodyStart) {
            call.atBodyStart = false;
            // The first message of a call always passes, and a call is spoiled at most once. The
            // byte is overwritten in place, so frame and message lengths stay right.
            if (m_spoilsLeft > 0 && call.messages > 1 && !call.spoiled) {
                call.spoiled = true;
                // Field 31 of wire type 7: no protocol message starts so.
                frame[i] = static_cast<char>(0xff);
                --m_spoilsLeft;
                ++m_spoiled;
            }
        }
        const qsizetype n = std::min<qsizetype>(call.bodyLeft, end - i);
        call.bodyLeft -= static_cast<quint32>(n);
        i += n;
        if (call.bodyLeft == 0)
            call.headerLeft = 5;
    }
}

void TcpProxy::goAway(Pair *pair)
{
    ++m_goAways;
    const QByteArray debug("too_many_pings");
    QByteArray frame;
    // Two fields of four bytes and the 14 characters of the debug text make 22. The stream id is 0
    // because the frame concerns the whole connection.
    appendBigEndian(frame, static_cast<quint32>(8 + debug.size()), 3);
    frame.append(kGoAway);
    frame.append(char(0));
    appendBigEndian(frame, 0, 4);
    appendBigEndian(frame, 0x7fffffff, 4); // every call may have been taken
    appendBigEndian(frame, 0xb, 4); // ENHANCE_YOUR_CALM
    frame += debug;
    // No more of the server's bytes go on; the sockets go when they are closed.
    pair->fromServer.clear();
    const QPointer<QTcpSocket> client = pair->client;
    const QPointer<QTcpSocket> upstream = pair->upstream;
    if (upstream) {
        // Drops the forwarding along with the other handlers, so only the closing is connected
        // again.
        upstream->disconnect(this, nullptr);
        connect(upstream, &QTcpSocket::disconnected, this, [this, pair] { close(pair); });
    }
    // What the server sent whole goes first; the rest of the server's bytes never arrive. A
    // socket may say it is disconnected within disconnectFromHost, which closes the pair and
    // deletes it: from here on only the sockets are used.
    if (client) {
        client->write(frame);
        client->flush();
        client->disconnectFromHost();
    }
    if (upstream) {
        upstream->flush();
        upstream->disconnectFromHost();
    }
}

void TcpProxy::close(Pair *pair)
{
    // The pointer is only looked up, not followed, so a late signal for a deleted pair ends here.
    const qsizetype i = m_pairs.indexOf(pair);
    if (i < 0)
        return;
    m_pairs.removeAt(i);
    QTcpSocket *client = pair->client;
    QTcpSocket *upstream = pair->upstream;
    delete pair;
    // The lambdas above hold the pair: disconnect them before the sockets go.
    for (QTcpSocket *s : { client, upstream }) {
        if (!s)
            continue;
        // abort() can emit disconnected, which would come back here. deleteLater is used because
        // this may be running inside a signal of the same socket.
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

void TcpProxy::dropConnections()
{
    // A copy, since close() removes entries from m_pairs during the loop.
    const auto pairs = m_pairs;
    for (Pair *p : pairs)
        close(p);
}

} // namespace kestrane::test_support
