#pragma once
// The one interceptor of the uploads' HTTP client: a request that failed because the connection
// broke is sent again when the internet is reachable, and its caller receives the outcome of the
// new attempt; every other failure reaches the caller unchanged.

#include "http/http_client.h"
#include "interceptor/dio_connectivity_request_retrier.h"

#include <memory>

namespace kestrane::interceptor
{

class RetryOnConnectionChangeInterceptor : public http::Interceptor
{
public:
    explicit RetryOnConnectionChangeInterceptor(
        std::shared_ptr<DioConnectivityRequestRetrier> retrier);

    QCoro::Task<http::HttpResponse> intercept(http::HttpRequest request, Next next) override;

private:
    std::shared_ptr<DioConnectivityRequestRetrier> m_retrier;
};

// Adds the retry interceptor, with its retrier over this client and monitor, to the client.
void installRetryOnConnectionChange(
    http::HttpClient &client, IConnectivityMonitor &connectivity, async::Clock *clock = nullptr);

} // namespace kestrane::interceptor
