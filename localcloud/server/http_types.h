#pragma once
// Requests and answers as the services of kestrane-cloud see them, and the routing table.

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <functional>
#include <optional>
#include <vector>

namespace kestrane::cloud
{

struct Request {
    QByteArray method; // "GET", "POST", ...
    QString path; // decoded path, e.g. "/v0/b/bucket/o/a/b.jpg"
    QByteArray rawPath; // the path as sent, percent-encodings kept
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The parts of the path that the route's pattern captured.
    QStringList captures;

    QByteArray header(const QByteArray &name) const;
    QString queryValue(const QString &key) const;
    // The bearer credential of "authorization: <scheme> <credential>" when the scheme matches
    // (case-insensitively); empty otherwise.
    QString authorization(const QByteArray &scheme) const;
    // The body as a JSON object; nullopt when it is not one.
    std::optional<QJsonObject> jsonBody() const;
};

struct Response {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static Response json(const QJsonObject &object, int status = 200);
    static Response bytes(QByteArray body, QByteArray contentType, int status = 200);
    static Response text(const QString &text, int status);
    void setHeader(const QByteArray &name, const QByteArray &value);
};

using Handler = std::function<QCoro::Task<Response>(Request)>;

class Router
{
public:
    // pattern is matched against the whole decoded path; its capture groups become
    // Request::captures.
    void add(QByteArray method, const QString &pattern, Handler handler);
    // The handler for the request, with its captures filled in; nullptr when no route matches
    // (methodAllowed tells whether the path matched with another method).
    const Handler *match(Request &request, bool *pathMatched = nullptr) const;

private:
    struct Route {
        QByteArray method;
        QRegularExpression pattern;
        Handler handler;
    };
    std::vector<Route> m_routes;
};

} // namespace kestrane::cloud
