/*
 * Turns Qt's reachability reports into a stream of truth values. The constructor takes the current
 * state and connects to later reports, update() stores each one and passes it on, and every new
 * listener starts from the stored value.
 */
#include "interceptor/connectivity_monitor.h"

#include "logging/logger.h"
#include "utils/loggers.h"

#include <QNetworkInformation>

namespace kestrane::interceptor
{

NetworkInformationMonitor::NetworkInformationMonitor(QObject *parent)
    : QObject(parent)
{
    // Loading is tried only when no backend is there yet. If it fails, m_reachable keeps its
    // initial true and no change ever follows.
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::load(QNetworkInformation::Feature::Reachability)) {
        utils::logger(utils::kNetworkInformationMonitorLogger)
            .info(QStringLiteral("No reachability backend: the internet is taken as reachable"));
        return;
    }
    QNetworkInformation *info = QNetworkInformation::instance();
    // Unknown counts as reachable, so a backend that cannot tell does not hold requests back;
    // Disconnected, Local and Site count as offline.
    auto reachable = [](QNetworkInformation::Reachability r) {
        return r == QNetworkInformation::Reachability::Online
            || r == QNetworkInformation::Reachability::Unknown;
    };
    m_reachable = reachable(info->reachability());
    connect(info, &QNetworkInformation::reachabilityChanged, this,
        [this, reachable](QNetworkInformation::Reachability r) { update(reachable(r)); });
}

void NetworkInformationMonitor::update(bool reachable)
{
    // Stored before it is announced, so a listener that joins during the announcement starts from
    // the new value.
    m_reachable = reachable;
    m_changes.add(reachable);
}

async::Stream<bool> NetworkInformationMonitor::onConnectivityChanged()
{
    // The current value first, then every change.
    return async::Stream<bool>::create([this](async::StreamSink<bool> sink) {
        sink.add(m_reachable);
        auto subscription = std::make_shared<async::Subscription>(
            m_changes.stream().listen([sink](bool value) { sink.add(value); }));
        return std::function<void()>([subscription] { subscription->cancel(); });
    });
}

} // namespace kestrane::interceptor
