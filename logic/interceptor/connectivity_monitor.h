#pragma once
// Whether the internet is reachable, as a stream of truth values that hands its latest value to
// every new listener. NetworkInformationMonitor follows QNetworkInformation; where the platform
// has no reachability backend, the internet is taken as reachable.

#include "async/stream.h"

#include <QObject>

namespace kestrane::interceptor
{

class IConnectivityMonitor
{
public:
    virtual ~IConnectivityMonitor() = default;
    // true while the internet is reachable; the latest value first.
    virtual async::Stream<bool> onConnectivityChanged() = 0;
};

class NetworkInformationMonitor : public QObject, public IConnectivityMonitor
{
    Q_OBJECT
public:
    explicit NetworkInformationMonitor(QObject *parent = nullptr);
    async::Stream<bool> onConnectivityChanged() override;
    bool isReachable() const { return m_reachable; }

private:
    void update(bool reachable);

    bool m_reachable = true;
    async::StreamController<bool> m_changes;
};

} // namespace kestrane::interceptor
