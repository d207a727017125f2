#include "cloud_server.h"

#include "errors.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>

namespace kestrane::cloud
{
namespace
{

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QByteArrayLiteral("GET");
    case QHttpServerRequest::Method::Put:
        return QByteArrayLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QByteArrayLiteral("DELETE");
    case QHttpServerRequest::Method::Post:
        return QByteArrayLiteral("POST");
    case QHttpServerRequest::Method::Head:
        return QByteArrayLiteral("HEAD");
    case QHttpServerRequest::Method::Options:
        return QByteArrayLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch:
        return QByteArrayLiteral("PATCH");
    default:
        return QByteArrayLiteral("OTHER");
    }
}

// Writes the answer; a file body goes out a chunk at a time, and the connection's time limit for
// its next request starts once the last byte is handed over.
void write(std::shared_ptr<QHttpServerResponder> responder, const Response &response)
{
    responder->writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
    for (const auto &[name, value] : response.wireHeaders())
        responder->writeHeader(name, value);
    // Ends the head (and writes a body held in memory).
    responder->writeBody(response.body);
    QPointer<QTcpSocket> socket(responder->socket());
    if (!response.fileBody) {
        HttpGate::answered(socket);
        return;
    }
    FileBodyWriter::start(socket, *response.fileBody, [socket, responder](bool complete) {
        if (complete)
            HttpGate::answered(socket);
    });
}

} // namespace

CloudServer::CloudServer(ServerClock &clock, ServerLimits limits, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_limits(std::move(limits))
{
    m_server.setMissingHandler(
        [this](const QHttpServerRequest &httpRequest, QHttpServerResponder &&responder) {
            Request request;
            request.method = methodName(httpRequest.method());
            request.path = httpRequest.url().path(QUrl::FullyDecoded);
            request.rawPath = httpRequest.url().path(QUrl::FullyEncoded).toUtf8();
            request.query = httpRequest.query();
            request.headers = httpRequest.headers();
            request.body = httpRequest.body();
            static_cast<void>(respond(this, std::move(request),
                std::make_shared<QHttpServerResponder>(std::move(responder))));
        });
}

QCoro::Task<Response> CloudServer::dispatch(Request request)
{
    bool pathMatched = false;
    const Handler *handler = m_router.match(request, &pathMatched);
    if (!handler)
        co_return pathMatched ? googleError(405, QStringLiteral("Method not allowed"))
                              : googleError(404, QStringLiteral("Not Found: ") + request.path);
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

QCoro::Task<> CloudServer::respond(
    CloudServer *self, Request request, std::shared_ptr<QHttpServerResponder> responder)
{
    QPointer<QTcpSocket> socket(responder->socket());
    QPointer<CloudServer> alive(self);
    QCoro::Task<Response> answering = self->dispatch(std::move(request));
    const Response response = co_await std::move(answering);
    if (alive && socket && socket->state() == QAbstractSocket::ConnectedState)
        write(std::move(responder), response);
}

void CloudServer::addOwnRoutes()
{
    m_router.add("GET", QStringLiteral("/"), [](Request) -> QCoro::Task<Response> {
        co_return Response::text(QStringLiteral("kestrane-cloud"), 200);
    });
    // The product pictures of the login page's product information.
    m_router.add("GET", QStringLiteral("/product_info/([1-6])\\.jpg"),
        [](Request request) -> QCoro::Task<Response> {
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
        [this](Request request) { return dispatch(std::move(request)); }, &m_server);
    if (!gate->listen(address, port)) {
        qWarning("kestrane-cloud: cannot listen: %s", qPrintable(gate->errorString()));
        delete gate;
        return 0;
    }
    // QHttpServer takes the gate as its child and its connections from it.
    m_server.bind(gate);
    return gate->serverPort();
}

} // namespace kestrane::cloud
