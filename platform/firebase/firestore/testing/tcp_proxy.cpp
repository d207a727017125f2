#include "firebase/firestore/testing/tcp_proxy.h"

#include <QHostAddress>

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
    dropConnections();
}

bool TcpProxy::listen()
{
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
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        ++m_accepted;
        auto *pair = new Pair;
        pair->client = client;
        pair->upstream = new QTcpSocket(this);
        m_pairs.append(pair);
        QTcpSocket *upstream = pair->upstream;
        connect(client, &QTcpSocket::readyRead, this, [pair] {
            if (!pair->client)
                return;
            const QByteArray data = pair->client->readAll();
            if (pair->upstream && pair->upstream->state() == QAbstractSocket::ConnectedState)
                pair->upstream->write(data);
            else
                pair->pending += data;
        });
        connect(upstream, &QTcpSocket::connected, this, [pair] {
            if (pair->upstream && !pair->pending.isEmpty())
                pair->upstream->write(pair->pending);
            pair->pending.clear();
        });
        connect(upstream, &QTcpSocket::readyRead, this, [pair] {
            if (pair->client && pair->upstream)
                pair->client->write(pair->upstream->readAll());
        });
        connect(client, &QTcpSocket::disconnected, this, [this, pair] { close(pair); });
        connect(upstream, &QTcpSocket::disconnected, this, [this, pair] { close(pair); });
        connect(client, &QTcpSocket::errorOccurred, this, [this, pair] { close(pair); });
        connect(upstream, &QTcpSocket::errorOccurred, this, [this, pair] { close(pair); });
        upstream->connectToHost(m_targetHost, m_targetPort);
    }
}

void TcpProxy::close(Pair *pair)
{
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
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

void TcpProxy::dropConnections()
{
    const auto pairs = m_pairs;
    for (Pair *p : pairs)
        close(p);
}

} // namespace kestrane::test_support
