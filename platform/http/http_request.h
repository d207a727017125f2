#pragma once
// One HTTP exchange as the client and its interceptors see it: the request with its per-request
// options, and the response.

#include "async/clock.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrane::http
{

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// Header names compare case-insensitively. The value of the first header of that name (empty
// when there is none); setting a header replaces every earlier value.
QByteArray headerValue(const HeaderList &headers, const QByteArray &name);
void setHeaderValue(HeaderList &headers, const QByteArray &name, const QByteArray &value);

// Cancels the requests that carry it. Copies share one state; cancelling is final.
class CancelToken
{
public:
    CancelToken();

    void cancel();
    bool isCancelled() const;

    // Runs callback when the token is cancelled (at once when it already is). The returned id
    // removes it again.
    int onCancel(std::function<void()> callback) const;
    void removeCallback(int id) const;

private:
    struct State;
    std::shared_ptr<State> d;
};

struct HttpRequest {
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    HeaderList headers;
    QByteArray body;
    // When set, the body is this file, opened and read from its start each time the request is
    // sent (so a repeated request sends the whole file again); `body` is then ignored.
    QString bodyFile;

    // Per-request options.
    // Fails the request with HttpError::Kind::Timeout when no answer is complete after this long
    // (measured on the client's clock). Unset: no time limit.
    std::optional<async::Duration> timeout;
    std::optional<CancelToken> cancelToken;
    // Free-form data for interceptors (for example the file a retry must send again).
    QVariantMap extra;
    std::function<void(qint64 sent, qint64 total)> onSendProgress;
    std::function<void(qint64 received, qint64 total)> onReceiveProgress;

    // Header names compare case-insensitively; setHeader replaces every earlier value.
    void setHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;

    static HttpRequest get(QUrl url);
    // POST of a JSON object with "content-type: application/json".
    static HttpRequest postJson(QUrl url, const QJsonObject &body);
};

struct HttpResponse {
    int status = 0;
    HeaderList headers;
    QByteArray body;
    QUrl url;

    QByteArray header(const QByteArray &name) const;
    bool isSuccess() const { return status >= 200 && status < 300; }
    // The body as a JSON object; nullopt when it is not one.
    std::optional<QJsonObject> jsonObject() const;
};

} // namespace kestrane::http
