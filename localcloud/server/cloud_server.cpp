/*
 * Finds the handler for each request in one routing table and turns whatever happens into a
 * response. Services add their routes through router() before listen, which creates the gate that
 * receives the requests; the gate asks the table for its body policy and hands each request to
 * dispatch. The clock route changes the clock object shared with the services.
 */
#include "cloud_server.h"

#include "errors.h"

#include <QFile>

namespace kestrane::cloud
{

CloudServer::CloudServer(ServerClock &clock, ServerLimits limits, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_limits(std::move(limits))
{
}

QCoro::Task<Response> CloudServer::dispatch(Request request)
{
    bool pathMatched = false;
    // pathMatched separates the two failures: a path known only under another method gives 405, an
    // unknown path 404.
    const Handler *handler = m_router.match(request, &pathMatched);
    if (!handler)
        co_return pathMatched ? googleError(405, QStringLiteral("Method not allowed"))
                              : googleError(404, QStringLiteral("Not Found: ") + request.path);
    // The copy lives in this coroutine's frame until the handler's task ends. A handler that is
    // itself a coroutine lambda reads its captures from the handler object while suspended, so
    // that object must not depend on the table's storage.
    const Handler h = *handler;
    Response response;
    try {
        response = co_await h(std::move(request));
    } catch (const std::exception &e) {
        qWarning("kestrane-cloud: %s", e.what());
        response = googleError(500, QString::fromUtf8(e.what()));
    }
    co_return response;
}

void CloudServer::addOwnRoutes()
{
    m_router.add("GET", QStringLiteral("/"), [](Request) -> QCoro::Task<Response> {
        co_return Response::text(QStringLiteral("kestrane-cloud"), 200);
    });
    // The product pictures of the login page's product information.
    m_router.add("GET", QStringLiteral("/product_info/([1-6])\\.jpg"),
        [](Request request) -> QCoro::Task<Response> {
            // The capture is a single digit from 1 to 6, so the request can name no other
            // resource: /product_info/3.jpg reads :/product_info/3.jpg.
            QFile picture(QStringLiteral(":/product_info/") + request.captures.value(0)
                + QStringLiteral(".jpg"));
            if (!picture.open(QIODevice::ReadOnly))
                co_return googleError(404, QStringLiteral("No such picture"));
            Response response = Response::bytes(picture.readAll(), "image/jpeg");
            response.setHeader("cache-control", "public, max-age=86400");
            co_return response;
        });
    m_router.add("POST", QStringLiteral("/emulator/v1/clock"),
        [this](Request request) -> QCoro::Task<Response> {
            if (!request.fromOwner())
                co_return googleError(
                    403, QStringLiteral("Only the administrator moves the clock"));
            // A missing or unreadable body becomes an empty object, which fails the number check
            // below and gives 400; the text "60" fails it too.
            const QJsonObject body = request.jsonBody().value_or(QJsonObject());
            if (!body.value(QStringLiteral("offsetSeconds")).isDouble())
                co_return googleError(400, QStringLiteral("Give \"offsetSeconds\" as a number"));
            m_clock.setOffsetSeconds(body.value(QStringLiteral("offsetSeconds")).toInteger());
            co_return Response::json({ { QStringLiteral("offsetSeconds"), m_clock.offsetSeconds() },
                { QStringLiteral("now"), m_clock.now().toString(Qt::ISODateWithMs) } });
        });
}

quint16 CloudServer::listen(const QHostAddress &address, quint16 port)
{
    auto *gate = new HttpGate(
        m_limits,
        [this](const QByteArray &method, const QString &path) {
            return m_router.bodyPolicy(method, path);
        },
        [this](Request request) { return dispatch(std::move(request)); }, this);
    // The gate is a child of this server and lives as long as it does. On failure it is deleted at
    // once, after its error text has been read.
    if (!gate->listen(address, port)) {
        qWarning("kestrane-cloud: cannot listen: %s", qPrintable(gate->errorString()));
        delete gate;
        return 0;
    }
    return gate->serverPort();
}

} // namespace kestrane::cloud
