#pragma once
// kestrane-cloud's HTTP side: the HTTP/1.1 server of http_gate.h on a loopback address, which
// checks the size and the time of every request and serves each connection on its own; every
// request is dispatched through one routing table to the services, answered when the service's
// task ends.

#include "http_gate.h"
#include "http_types.h"
#include "server_clock.h"

#include <QHostAddress>
#include <QObject>

namespace kestrane::cloud
{

class CloudServer : public QObject
{
    Q_OBJECT
public:
    explicit CloudServer(ServerClock &clock, ServerLimits limits = {}, QObject *parent = nullptr);

    Router &router() { return m_router; }
    // Adds the server's own routes: "GET /" (a health answer) and
    // "POST /emulator/v1/clock" {"offsetSeconds"} (Bearer owner) that moves the server's clock.
    void addOwnRoutes();

    // Listens on address:port (0 = a free port); returns the port, 0 when listening failed.
    quint16 listen(const QHostAddress &address, quint16 port);

    // The routing table's answer to a request: the handler's, 404 or 405 without one, 500 when
    // the handler throws.
    QCoro::Task<Response> dispatch(Request request);

private:
    Router m_router;
    ServerClock &m_clock;
    ServerLimits m_limits;
};

} // namespace kestrane::cloud
