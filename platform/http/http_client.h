#pragma once
// The HTTP client: QNetworkAccessManager behind a chain of interceptors.
//
//   HttpClient client;
//   client.addInterceptor(std::make_shared<MyInterceptor>());
//   HttpResponse r = co_await client.send(HttpRequest::postJson(url, body));
//
// send() runs the request through the interceptors in the order they were added; the last one
// hands it to the network. Any HTTP answer, whatever its status, comes back as an HttpResponse;
// a request that gets no answer, or an answer whose body breaks off, throws HttpError. Make the client on the thread whose event loop
// is to run the requests; copies of a client share its manager and its interceptors.

#include "async/clock.h"
#include "http/http_error.h"
#include "http/http_request.h"

#include <QCoroTask>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace kestrane::http
{

class Interceptor
{
public:
    using Next = std::function<QCoro::Task<HttpResponse>(HttpRequest)>;

    virtual ~Interceptor() = default;
    // Sees the request on its way out and the response (or HttpError) on its way back. Calls
    // next to go on along the chain, any number of times (a retry calls it again).
    virtual QCoro::Task<HttpResponse> intercept(HttpRequest request, Next next) = 0;
};

class HttpClient
{
public:
    // Uses manager when given (it must outlive the client), else a manager of its own. Time
    // limits run on clock when given (it must outlive the client), else on the default clock.
    explicit HttpClient(QNetworkAccessManager *manager = nullptr, async::Clock *clock = nullptr);

    void addInterceptor(std::shared_ptr<Interceptor> interceptor);

    QCoro::Task<HttpResponse> send(HttpRequest request) const;
    // The request without any interceptor.
    QCoro::Task<HttpResponse> sendPlain(HttpRequest request) const;

    QNetworkAccessManager *manager() const;

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

} // namespace kestrane::http
