/*
 * Aborts transfers whose byte count stands still for a set limit, and lets a stop wait a bounded
 * time for running work. Each watched key keeps its last count and the time it changed; one
 * periodic timer, active only while keys are watched, compares them. An abort callback may call
 * forget(), so the loops that abort go over copied keys and look each one up again.
 */
#include "features/transfer/stall_watch.h"

#include "features/transfer/transfer_pause.h"

#include <algorithm>
#include <vector>

namespace kestrane::transfer
{

StallWatch::StallWatch(async::Clock &clock, async::Duration limit)
    : m_clock(clock)
    , m_limit(limit)
{
}

async::Duration StallWatch::checkInterval() const
{
    // A limit of 60 s is checked every 5 s; one of 600 ms would give 50 ms and is raised to 100
    // ms.
    return std::max<async::Duration>(m_limit / 12, std::chrono::milliseconds(100));
}

void StallWatch::watch(
    const QString &key, std::function<qint64()> bytes, std::function<void()> abort)
{
    Running running;
    // Read before the move below, which leaves the parameter without a usable function.
    running.lastBytes = bytes();
    running.bytes = std::move(bytes);
    running.abort = std::move(abort);
    running.lastMove = m_clock.monotonicNow();
    m_running.insert_or_assign(key, std::move(running));
    if (!m_timer.isActive())
        m_timer = m_clock.periodic(checkInterval(), [this] { check(); });
}

void StallWatch::forget(const QString &key)
{
    m_running.erase(key);
    if (m_running.empty())
        m_timer.cancel();
}

bool StallWatch::stalled(const QString &key) const
{
    const auto it = m_running.find(key);
    return it != m_running.end() && it->second.stalled;
}

int StallWatch::abortAll()
{
    int aborted = 0;
    // An abort may end its transfer at once and have it forgotten: abort from a copy of the keys.
    std::vector<QString> keys;
    for (const auto &[key, running] : m_running)
        keys.push_back(key);
    for (const QString &key : keys) {
        const auto it = m_running.find(key);
        if (it == m_running.end() || it->second.aborted)
            continue;
        it->second.aborted = true;
        ++aborted;
        // Copied because forgetting the key during the call would destroy the stored function
        // while it runs.
        const std::function<void()> abort = it->second.abort;
        abort();
    }
    return aborted;
}

void StallWatch::check()
{
    const async::MonotonicTime now = m_clock.monotonicNow();
    std::vector<QString> stalledKeys;
    for (auto &[key, running] : m_running) {
        if (running.aborted)
            continue;
        const qint64 bytes = running.bytes();
        // A falling count also counts as movement, as when a transfer starts over.
        if (bytes != running.lastBytes) {
            running.lastBytes = bytes;
            running.lastMove = now;
        } else if (now - running.lastMove >= m_limit) {
            stalledKeys.push_back(key);
        }
    }
    for (const QString &key : stalledKeys) {
        const auto it = m_running.find(key);
        if (it == m_running.end())
            continue;
        it->second.stalled = true;
        it->second.aborted = true;
        const std::function<void()> abort = it->second.abort;
        abort();
    }
}

// With a grace of 10 s, aborting is called once after 10 s and the wait ends after 20 s, even if
// work still runs.
QCoro::Task<void> awaitStopWithGrace(async::Clock &clock, async::Duration grace,
    std::function<int()> running, std::function<void(int)> waiting,
    std::function<void(int)> aborting)
{
    const async::MonotonicTime abortAt = clock.monotonicNow() + grace;
    const async::MonotonicTime giveUpAt = abortAt + grace;
    bool aborted = false;
    while (running() > 0) {
        const async::MonotonicTime now = clock.monotonicNow();
        if (now >= giveUpAt)
            co_return;
        if (now >= abortAt && !aborted) {
            aborted = true;
            aborting(running());
            // Counts again without a pause, since the abort may have ended everything.
            continue;
        }
        waiting(running());
        co_await pause(clock, std::chrono::seconds(1));
    }
}

} // namespace kestrane::transfer
