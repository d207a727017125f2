/*
 * Passes each request on and decides what becomes of its failure. A status outside success is
 * logged and returned, an error that is not a connection error is logged and rethrown, and a
 * broken connection goes to the retrier. The retrier sends through the client that carries this
 * interceptor, so a retry that fails passes through here again.
 */
#include "interceptor/retry_on_connection_change_interceptor.h"

#include "logging/logger.h"
#include "utils/loggers.h"

namespace kestrane::interceptor
{
namespace
{

logging::Logger &retryOnConnectionChangeInterceptorLog()
{
    return utils::logger(utils::kRetryOnConnectionChangeInterceptorLogger);
}

QString methodOf(const http::HttpRequest &request)
{
    return QString::fromLatin1(request.method);
}

} // namespace

RetryOnConnectionChangeInterceptor::RetryOnConnectionChangeInterceptor(
    std::shared_ptr<DioConnectivityRequestRetrier> retrier)
    : m_retrier(std::move(retrier))
{
}

QCoro::Task<http::HttpResponse> RetryOnConnectionChangeInterceptor::intercept(
    http::HttpRequest request, Next next)
{
    bool retry = false;
    try {
        // The request is not moved, because the log lines and the retry still need it.
        auto sending = next(request);
        http::HttpResponse response = co_await std::move(sending);
        if (!response.isSuccess()) {
            retryOnConnectionChangeInterceptorLog().info(QStringLiteral("HttpError [bad response]: ") + methodOf(request)
                + QLatin1Char(' ') + DioConnectivityRequestRetrier::redacted(request.url)
                + QStringLiteral(" answered with status ") + QString::number(response.status));
        }
        co_return response;
    } catch (const http::HttpError &e) {
        retryOnConnectionChangeInterceptorLog().info(
            QStringLiteral("HttpError [%1]: ")
                .arg(e.isConnectionError() ? QStringLiteral("connection") : QStringLiteral("other"))
            + methodOf(request) + QLatin1Char(' ')
            + DioConnectivityRequestRetrier::redacted(request.url)
            + QStringLiteral(" (network error ") + QString::number(int(e.networkError()))
            + QLatin1Char(')'));
        if (!e.isConnectionError())
            throw;
        // C++ does not allow co_await inside a catch block, so the handler only sets this flag and
        // the retry runs after it.
        retry = true;
    }
    if (retry) {
        auto retrying = m_retrier->scheduleRequestRetry(std::move(request));
        co_return co_await std::move(retrying);
    }
    // Not reached: the try block returns, rethrows or sets retry.
    throw std::logic_error("unreachable");
}

void installRetryOnConnectionChange(
    http::HttpClient &client, IConnectivityMonitor &connectivity, async::Clock *clock)
{
    // The retrier keeps a reference to connectivity and the bare clock pointer, so both must
    // outlive the client's use.
    client.addInterceptor(std::make_shared<RetryOnConnectionChangeInterceptor>(
        std::make_shared<DioConnectivityRequestRetrier>(client, connectivity, clock)));
}

} // namespace kestrane::interceptor
