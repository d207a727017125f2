/*
 * Sends HTTP requests through a chain of interceptors to a QNetworkAccessManager, as coroutines.
 * send enters runChain at index 0; each interceptor gets a function that enters the chain one
 * place further on, and past the last one transport does the network work, which sendPlain calls
 * directly. transport chooses the source of the body, arms the time limit and the cancellation,
 * waits for the reply and turns it into a response or an HttpError. Running requests hold the
 * shared Impl, so it outlives the client object for as long as they need it.
 */
#include "http/http_client.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>

#include <vector>

namespace kestrane::http
{

// ownManager is filled only when the caller gave no manager; manager points to the one in use
// either way.
struct HttpClient::Impl {
    std::unique_ptr<QNetworkAccessManager> ownManager;
    QNetworkAccessManager *manager = nullptr;
    async::Clock *clock = nullptr;
    std::vector<std::shared_ptr<Interceptor>> interceptors;

    async::Clock &timerClock() const { return clock ? *clock : async::defaultClock(); }

    // Static with the Impl passed by value: the coroutine's frame then owns a share of it, where a
    // member function would keep only a bare this across its waits.
    static QCoro::Task<HttpResponse> transport(std::shared_ptr<Impl> self, HttpRequest request);
    static QCoro::Task<HttpResponse> runChain(
        std::shared_ptr<Impl> self, std::size_t index, HttpRequest request);
};

HttpClient::HttpClient(QNetworkAccessManager *manager, async::Clock *clock)
    : d(std::make_shared<Impl>())
{
    if (!manager) {
        d->ownManager = std::make_unique<QNetworkAccessManager>();
        manager = d->ownManager.get();
    }
    d->manager = manager;
    d->clock = clock;
}

void HttpClient::addInterceptor(std::shared_ptr<Interceptor> interceptor)
{
    // The chain looks at the list's size at each step, so an interceptor added during a request
    // can still take part in it.
    d->interceptors.push_back(std::move(interceptor));
}

QNetworkAccessManager *HttpClient::manager() const
{
    return d->manager;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) const
{
    return Impl::runChain(d, 0, std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::sendPlain(HttpRequest request) const
{
    return Impl::transport(d, std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::Impl::runChain(
    std::shared_ptr<Impl> self, std::size_t index, HttpRequest request)
{
    if (index >= self->interceptors.size())
        co_return co_await transport(self, std::move(request));
    // A copy of the pointer, since addInterceptor may move the vector's elements while intercept
    // is suspended.
    std::shared_ptr<Interceptor> interceptor = self->interceptors[index];
    // Captures by value, so it can be called repeatedly. With two interceptors, the one at index 0
    // gets a next for index 1, whose own next enters at 2, the list's size, and so reaches
    // transport.
    Interceptor::Next next
        = [self, index](HttpRequest r) { return runChain(self, index + 1, std::move(r)); };
    co_return co_await interceptor->intercept(std::move(request), std::move(next));
}

QCoro::Task<HttpResponse> HttpClient::Impl::transport(
    std::shared_ptr<Impl> self, HttpRequest request)
{
    // A token cancelled beforehand ends the request before the manager sees it.
    if (request.cancelToken && request.cancelToken->isCancelled())
        throw HttpError(HttpError::Kind::Cancelled, QStringLiteral("Request cancelled"),
            request.url, QNetworkReply::OperationCanceledError);

    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    QNetworkReply *reply = nullptr;
    // A body file takes precedence over body. It is opened anew for each pass, so a repeated
    // request reads it from the start.
    if (!request.bodyFile.isEmpty()) {
        auto file = std::make_unique<QFile>(request.bodyFile);
        if (!file->open(QIODevice::ReadOnly))
            throw HttpError(HttpError::Kind::BodyFile,
                QStringLiteral("Cannot read %1: %2").arg(request.bodyFile, file->errorString()),
                request.url);
        if (!request.hasHeader(QByteArrayLiteral("content-length")))
            networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
        reply = self->manager->sendCustomRequest(networkRequest, request.method, file.get());
        // The manager reads from the file during the upload without owning it. As a child of the
        // reply it stays open that long and is deleted with it.
        file.release()->setParent(reply);
    } else if (!request.body.isEmpty() || request.method != QByteArrayLiteral("GET")) {
        // Also takes a method such as DELETE with an empty body, and a GET that does have one.
        reply = self->manager->sendCustomRequest(networkRequest, request.method, request.body);
    } else {
        reply = self->manager->get(networkRequest);
    }
    // Becomes null when the reply is deleted, for instance together with its manager.
    QPointer<QNetworkReply> guard(reply);

    // What ended the request early, if anything.
    auto abortedAs = std::make_shared<std::optional<HttpError::Kind>>();
    async::TimerHandle timer;
    if (request.timeout) {
        timer = self->timerClock().singleShot(*request.timeout, [guard, abortedAs] {
            // Once the reply has finished nothing may be marked, so of time limit and cancellation
            // the first to act decides the kind. The kind is set before abort, because abort can
            // emit finished at once and resume the code that reads it.
            if (guard && guard->isRunning()) {
                *abortedAs = HttpError::Kind::Timeout;
                guard->abort();
            }
        });
    }
    int cancelId = 0;
    if (request.cancelToken) {
        cancelId = request.cancelToken->onCancel([guard, abortedAs] {
            if (guard && guard->isRunning()) {
                *abortedAs = HttpError::Kind::Cancelled;
                guard->abort();
            }
        });
    }
    if (request.onSendProgress)
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, request.onSendProgress);
    if (request.onReceiveProgress)
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, request.onReceiveProgress);

    // A reply that has already finished will not signal again, so it is not waited for.
    if (reply->isRunning())
        co_await reply;
    // Both hooks are taken back before the result is examined; a token that outlives the request
    // would otherwise collect callbacks.
    timer.cancel();
    if (request.cancelToken)
        request.cancelToken->removeCallback(cancelId);

    // From here on the raw reply pointer may be used only because guard still holds.
    if (!guard)
        throw HttpError(HttpError::Kind::Other, QStringLiteral("The reply went away"), request.url);
    // Disposes of the reply on every way out below. It uses deleteLater because the coroutine may
    // have been resumed from one of the reply's own signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        guard.data(), [](QNetworkReply *r) { r->deleteLater(); });

    // Comes before the reply's own error, which is the same cancelled error after either kind of
    // abort.
    if (abortedAs->has_value()) {
        const HttpError::Kind kind = **abortedAs;
        throw HttpError(kind,
            kind == HttpError::Kind::Timeout ? QStringLiteral("Request timed out")
                                             : QStringLiteral("Request cancelled"),
            request.url,
            kind == HttpError::Kind::Timeout ? QNetworkReply::TimeoutError
                                             : QNetworkReply::OperationCanceledError);
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A 404 comes with ContentNotFoundError (203), which is not below ContentAccessDenied (201),
    // so it is returned. A 200 that breaks off comes with RemoteHostClosedError (2) and throws.
    const QNetworkReply::NetworkError error = reply->error();
    // No answer, or one whose body broke off (a failure of the connection after the head): never
    // a whole response. Errors of the protocol's own (ContentAccessDenied and up) come with their
    // status and are answers.
    if (!status.isValid()
        || (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied))
        throw HttpError(HttpError::kindOf(error), reply->errorString(), request.url, error);

    HttpResponse response;
    response.status = status.toInt();
    // The reply's address, which differs from the requested one after a redirect.
    response.url = reply->url();
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    response.body = reply->readAll();
    co_return response;
}

} // namespace kestrane::http
