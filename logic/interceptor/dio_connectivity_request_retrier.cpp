#include "interceptor/dio_connectivity_request_retrier.h"

#include "async/clock_wait.h"
#include "async/tasks.h"
#include "logging/logger.h"
#include "utils/loggers.h"

namespace kestrane::interceptor
{
namespace
{

logging::Logger &dioConnectivityRequestRetrierLog()
{
    return utils::logger(utils::kDioConnectivityRequestRetrierLogger);
}

const QString kAttemptKey = QStringLiteral("retryAttempt");

} // namespace

DioConnectivityRequestRetrier::DioConnectivityRequestRetrier(
    http::HttpClient client, IConnectivityMonitor &connectivity, async::Clock *clock)
    : m_client(std::move(client))
    , m_connectivity(connectivity)
    , m_clock(clock)
{
}

QString DioConnectivityRequestRetrier::redacted(const QUrl &url)
{
    QString text
        = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
    if (url.hasQuery())
        text += QStringLiteral("?<redacted>");
    return text;
}

QCoro::Task<http::HttpResponse> DioConnectivityRequestRetrier::scheduleRequestRetry(
    http::HttpRequest failed)
{
    auto online = async::firstValue(
        m_connectivity.onConnectivityChanged().where([](bool reachable) { return reachable; }));
    co_await std::move(online);
    dioConnectivityRequestRetrierLog().info(QStringLiteral("Internet connection restored. Retrying ") + redacted(failed.url));

    // A request that keeps failing while the internet is reported reachable waits a little
    // longer each time (1 s, 2 s, ... at most 30 s) instead of spinning.
    const int attempt = failed.extra.value(kAttemptKey).toInt() + 1;
    if (attempt > 1) {
        const int seconds = std::min(30, 1 << std::min(attempt - 2, 5));
        async::Clock &clock = m_clock ? *m_clock : async::defaultClock();
        co_await async::ClockWait(clock, std::chrono::seconds(seconds));
    }

    // The same request again, with every option of it: the full address (query included), its
    // time limit, its cancel token and the callbacks that count an upload's progress.
    http::HttpRequest retry = std::move(failed);
    retry.extra.insert(kAttemptKey, attempt);
    const QVariant file = retry.extra.value(QStringLiteral("file"));
    if (file.isValid() && !file.toString().isEmpty())
        retry.bodyFile = file.toString(); // opened and read again from its start
    auto sending = m_client.send(std::move(retry));
    co_return co_await std::move(sending);
}

} // namespace kestrane::interceptor
