#pragma once
// Sends a request that failed because the connection broke again, through the same client, as
// soon as the connectivity monitor reports the internet reachable. The body is read again from
// the file under the extra key "file".

#include "async/clock.h"
#include "http/http_client.h"
#include "interceptor/connectivity_monitor.h"

#include <QCoroTask>

namespace kestrane::interceptor
{

class DioConnectivityRequestRetrier
{
public:
    // client is the client that carries the retry interceptor; both must outlive the retrier.
    // clock runs the pause between repeated retries of one request (the default clock when null).
    DioConnectivityRequestRetrier(
        http::HttpClient client, IConnectivityMonitor &connectivity, async::Clock *clock = nullptr);

    // The response of the re-sent request; raises its failure.
    QCoro::Task<http::HttpResponse> scheduleRequestRetry(http::HttpRequest failed);

    // The address as it may be logged: without query (signatures, tokens, keys), user info and
    // fragment.
    static QString redacted(const QUrl &url);

private:
    http::HttpClient m_client;
    IConnectivityMonitor &m_connectivity;
    async::Clock *m_clock;
};

} // namespace kestrane::interceptor
