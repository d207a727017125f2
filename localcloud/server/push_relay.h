#pragma once
// The push relay: devices register for a token and fetch the messages sent to it with a long
// poll; the administrator (and the identity service's app verification) send messages to tokens.
//
//   POST /push/v1/register  {"token"?}             -> {"token"}   (the same token while it is
//   known) GET  /push/v1/poll?token=T&after=N&wait=S     -> {"messages": [...], "last": N}
//        waits up to S seconds (at most 30) for a message after sequence number N;
//        an unknown token answers 404 "UNREGISTERED"
//   POST /push/v1/send      {"token", "data", "notification"}  (authorization: Bearer owner)
//                                                  -> {"name": "projects/<p>/messages/<id>"}

#include "data_folder.h"
#include "http_types.h"
#include "server_clock.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <map>
#include <memory>

namespace kestrane::cloud
{

class PushRelay : public QObject
{
    Q_OBJECT
public:
    PushRelay(const DataFolder &folder, const ServerClock &clock, QString projectId);

    void load();
    void addRoutes(Router &router);

    bool isRegistered(const QString &token) const { return m_tokens.contains(token); }
    // Queues a message for the token and wakes its poll; the message id, or empty when the token
    // is unknown. data values are texts.
    QString send(const QString &token, const QJsonObject &data, const QJsonObject &notification);

Q_SIGNALS:
    void messageQueued(const QString &token);

private:
    struct Message {
        qint64 sequence;
        QJsonObject json;
    };

    QCoro::Task<Response> registerDevice(Request request);
    QCoro::Task<Response> poll(Request request);
    QCoro::Task<Response> sendRoute(Request request);
    QJsonArray pending(const QString &token, qint64 after) const;
    void save() const;

    const DataFolder &m_folder;
    const ServerClock &m_clock;
    QString m_projectId;
    QSet<QString> m_tokens;
    std::map<QString, std::deque<Message>> m_queues;
    qint64 m_nextSequence = 1;
};

} // namespace kestrane::cloud
