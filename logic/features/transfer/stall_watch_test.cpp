/*
 * Runs two transfers under one watch with a 60 s limit on a fake clock, so time passes only
 * through advance(). The callbacks read and write the test's own variables, which lets it move one
 * byte count and hold the other still. The phases share that state and must run in this order.
 */
#include "features/transfer/stall_watch.h"

#include <gtest/gtest.h>

namespace kestrane::transfer
{
namespace
{

using namespace std::chrono_literals;

TEST(StallWatchTest, OnlyATransferThatDoesNotMoveForTheLimitIsAborted)
{
    async::FakeClock clock;
    StallWatch watch(clock, 60s);
    qint64 moving = 0;
    qint64 still = 0;
    QStringList aborted;
    watch.watch(
        QStringLiteral("moving"), [&] { return moving; },
        [&] { aborted.append(QStringLiteral("moving")); });
    watch.watch(
        QStringLiteral("still"), [&] { return still; },
        [&] { aborted.append(QStringLiteral("still")); });
    for (int i = 0; i < 11; ++i) { // 55 s
        clock.advance(5s);
        moving += 1000;
    }
    EXPECT_TRUE(aborted.isEmpty());
    // Set at 55 s and seen by the check at 60 s, so the next limit ends at 120 s: eleven steps
    // reach 115 s without an abort, the twelfth brings it.
    still = 10; // a byte at the last moment starts its minute anew
    clock.advance(5s);
    EXPECT_TRUE(aborted.isEmpty());
    for (int i = 0; i < 11; ++i) {
        clock.advance(5s);
        moving += 1000;
    }
    EXPECT_TRUE(aborted.isEmpty());
    clock.advance(5s);
    EXPECT_EQ(aborted, QStringList { QStringLiteral("still") });
    EXPECT_TRUE(watch.stalled(QStringLiteral("still")));
    EXPECT_FALSE(watch.stalled(QStringLiteral("moving")));
    for (int i = 0; i < 24; ++i) { // aborted once only
        clock.advance(5s);
        moving += 1000;
    }
    EXPECT_EQ(aborted.count(QStringLiteral("still")), 1);

    // A stop aborts what runs without calling it stalled.
    EXPECT_EQ(watch.abortAll(), 1);
    EXPECT_EQ(aborted.last(), QStringLiteral("moving"));
    EXPECT_FALSE(watch.stalled(QStringLiteral("moving")));
    watch.forget(QStringLiteral("moving"));
    watch.forget(QStringLiteral("still"));
    EXPECT_TRUE(watch.empty());
    EXPECT_FALSE(watch.stalled(QStringLiteral("still")));
}

} // namespace
} // namespace kestrane::transfer
