/*
 * Gives tests control over reachability and shows who waits for it. set() stores a value and
 * announces it to the present listeners, a new listener gets the stored value first, and
 * listenerCount() lets a test wait until requests are parked.
 */
#pragma once
// A connectivity monitor that tests switch on and off.

#include "interceptor/connectivity_monitor.h"

namespace kestrane::test_support
{

class FakeConnectivityMonitor : public interceptor::IConnectivityMonitor
{
public:
    explicit FakeConnectivityMonitor(bool reachable = true)
        : m_reachable(reachable)
    {
    }
    void set(bool reachable)
    {
        m_reachable = reachable;
        m_changes.add(reachable);
    }
    int listenerCount() const { return m_listeners; }

    async::Stream<bool> onConnectivityChanged() override
    {
        return async::Stream<bool>::create([this](async::StreamSink<bool> sink) {
            // Counted when someone listens, not when the stream is asked for; the function
            // returned below takes the listener off again on cancel.
            ++m_listeners;
            sink.add(m_reachable);
            auto subscription = std::make_shared<async::Subscription>(
                m_changes.stream().listen([sink](bool value) { sink.add(value); }));
            return std::function<void()>([this, subscription] {
                --m_listeners;
                subscription->cancel();
            });
        });
    }

private:
    bool m_reachable;
    int m_listeners = 0;
    async::StreamController<bool> m_changes;
};

} // namespace kestrane::test_support
