#include "http_types.h"

#include <QJsonDocument>

namespace kestrane::cloud
{

QByteArray Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString Request::queryValue(const QString &key) const
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QString Request::authorization(const QByteArray &scheme) const
{
    const QByteArray value = header(QByteArrayLiteral("authorization")).trimmed();
    const int space = value.indexOf(' ');
    if (space <= 0)
        return {};
    if (value.left(space).compare(scheme, Qt::CaseInsensitive) != 0)
        return {};
    return QString::fromUtf8(value.mid(space + 1).trimmed());
}

std::optional<QJsonObject> Request::jsonBody() const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

Response Response::json(const QJsonObject &object, int status)
{
    return bytes(QJsonDocument(object).toJson(QJsonDocument::Compact),
        QByteArrayLiteral("application/json; charset=UTF-8"), status);
}

Response Response::bytes(QByteArray body, QByteArray contentType, int status)
{
    Response r;
    r.status = status;
    r.body = std::move(body);
    if (!contentType.isEmpty())
        r.headers.append({ QByteArrayLiteral("content-type"), std::move(contentType) });
    return r;
}

Response Response::text(const QString &text, int status)
{
    return bytes(text.toUtf8(), QByteArrayLiteral("text/plain; charset=UTF-8"), status);
}

void Response::setHeader(const QByteArray &name, const QByteArray &value)
{
    headers.removeIf([&](const QPair<QByteArray, QByteArray> &h) {
        return h.first.compare(name, Qt::CaseInsensitive) == 0;
    });
    headers.append({ name, value });
}

void Router::add(QByteArray method, const QString &pattern, Handler handler)
{
    m_routes.push_back(Route { std::move(method),
        QRegularExpression(QRegularExpression::anchoredPattern(pattern)), std::move(handler) });
}

const Handler *Router::match(Request &request, bool *pathMatched) const
{
    if (pathMatched)
        *pathMatched = false;
    for (const Route &route : m_routes) {
        const QRegularExpressionMatch m = route.pattern.match(request.path);
        if (!m.hasMatch())
            continue;
        if (pathMatched)
            *pathMatched = true;
        if (route.method != request.method)
            continue;
        request.captures = m.capturedTexts().mid(1);
        return &route.handler;
    }
    return nullptr;
}

} // namespace kestrane::cloud
