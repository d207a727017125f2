#pragma once
// Watches running transfers for progress, on the clock: a transfer whose byte count has not moved
// for the limit is aborted once (its abort function is called) and counts as stalled until it is
// forgotten. A worker stops by aborting what still runs after its grace.
//
//   StallWatch watch(clock, 60s);
//   watch.watch(path, [meter] { return meter->bytes; }, [token] { token.cancel(); });
//   ... co_await the transfer ...
//   const bool stalled = watch.stalled(path);
//   watch.forget(path);

#include "async/clock.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <map>

namespace kestrane::transfer
{

class StallWatch
{
public:
    StallWatch(async::Clock &clock, async::Duration limit);
    StallWatch(const StallWatch &) = delete;
    StallWatch &operator=(const StallWatch &) = delete;

    // Watches the transfer under key from now on: bytes tells how far it came, abort ends it.
    void watch(const QString &key, std::function<qint64()> bytes, std::function<void()> abort);
    void forget(const QString &key);
    // Whether the transfer was aborted for want of progress.
    bool stalled(const QString &key) const;
    // Aborts every transfer watched (without counting it as stalled); the number aborted.
    int abortAll();
    bool empty() const { return m_running.empty(); }

    // How often the byte counts are looked at.
    async::Duration checkInterval() const;

private:
    struct Running {
        std::function<qint64()> bytes;
        std::function<void()> abort;
        qint64 lastBytes = 0;
        async::MonotonicTime lastMove;
        bool stalled = false;
        bool aborted = false;
    };
    void check();

    async::Clock &m_clock;
    async::Duration m_limit;
    std::map<QString, Running> m_running;
    async::TimerHandle m_timer;
};

// The stop of a worker: waits, looking every second, until running() is 0; after grace it calls
// abort() once, and after another grace it gives up. waiting(n) is told of every look that finds
// n still running, aborting(n) of the abort.
QCoro::Task<void> awaitStopWithGrace(async::Clock &clock, async::Duration grace,
    std::function<int()> running, std::function<void(int)> waiting,
    std::function<void(int)> aborting);

} // namespace kestrane::transfer
