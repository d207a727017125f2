/*
 * Cancels requests through a shared token, and builds and reads HTTP messages. Copies of a token
 * point at one State, so cancelling through one copy runs the callbacks registered through
 * another. Requests and responses read a header value through the same free function, so both take
 * the first match.
 */
#include "http/http_request.h"

#include "http/json_object.h"

#include <QJsonDocument>

#include <map>

namespace kestrane::http
{

struct CancelToken::State {
    bool cancelled = false;
    // Ids start at 1, so the 0 that onCancel returns after running a callback at once matches no
    // entry.
    int nextId = 1;
    std::map<int, std::function<void()>> callbacks;
};

CancelToken::CancelToken()
    : d(std::make_shared<State>())
{
}

void CancelToken::cancel()
{
    if (d->cancelled)
        return;
    d->cancelled = true;
    // Moved out before they run, so a callback that calls onCancel or removeCallback does not
    // change the map being walked. They run in id order, which is the order of registration.
    auto callbacks = std::move(d->callbacks);
    d->callbacks.clear();
    for (auto &[id, callback] : callbacks)
        callback();
}

bool CancelToken::isCancelled() const
{
    return d->cancelled;
}

int CancelToken::onCancel(std::function<void()> callback) const
{
    if (d->cancelled) {
        callback();
        return 0;
    }
    const int id = d->nextId++;
    d->callbacks.emplace(id, std::move(callback));
    return id;
}

void CancelToken::removeCallback(int id) const
{
    d->callbacks.erase(id);
}

QByteArray headerValue(const HeaderList &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void setHeaderValue(HeaderList &headers, const QByteArray &name, const QByteArray &value)
{
    headers.removeIf([&](const QPair<QByteArray, QByteArray> &h) {
        return h.first.compare(name, Qt::CaseInsensitive) == 0;
    });
    headers.append({ name, value });
}

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    setHeaderValue(headers, name, value);
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}

// Tells a header with an empty value from an absent one; header() returns empty bytes for both.
bool HttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

HttpRequest HttpRequest::get(QUrl url)
{
    HttpRequest request;
    request.url = std::move(url);
    return request;
}

HttpRequest HttpRequest::postJson(QUrl url, const QJsonObject &body)
{
    HttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = std::move(url);
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.setHeader(QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json"));
    return request;
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}

std::optional<QJsonObject> HttpResponse::jsonObject() const
{
    return jsonObjectOf(body);
}

} // namespace kestrane::http
