/*
 * Feeds a small cubit from hand-driven number streams and checks that it holds at most one live
 * subscription. Following a second stream drops the first, and closing or destroying the cubit
 * drops the current one. The streams' own hasListener() is the witness, because the cubit's state
 * alone cannot show that a subscription has ended.
 */
#include "state/subscribed_cubit.h"

#include "async/stream.h"

#include <gtest/gtest.h>

#include <memory>

using kestrane::async::StreamController;

namespace
{

// Holds the latest number of the stream it follows.
class LatestCubit : public kestrane::state::SubscribedCubit<int>
{
public:
    LatestCubit()
        : SubscribedCubit(0)
    {
    }
    void followNumbers(const StreamController<int> &numbers)
    {
        follow(numbers.stream().listen([this](const int &n) { emit(n); }));
    }
};

} // namespace

TEST(SubscribedCubit, FollowsOneSubscriptionAtATime)
{
    StreamController<int> first;
    StreamController<int> second;
    LatestCubit cubit;
    cubit.followNumbers(first);
    first.add(1);
    EXPECT_EQ(cubit.state(), 1);

    cubit.followNumbers(second);
    EXPECT_FALSE(first.hasListener());
    // The final state would be 3 even if this 2 had arrived, so only the hasListener() check above
    // proves that the old subscription ended.
    first.add(2);
    second.add(3);
    EXPECT_EQ(cubit.state(), 3);
    EXPECT_TRUE(cubit.subscribed());
}

TEST(SubscribedCubit, CloseAndDestructionCancelTheSubscription)
{
    StreamController<int> numbers;
    auto cubit = std::make_unique<LatestCubit>();
    cubit->followNumbers(numbers);
    cubit->close();
    EXPECT_FALSE(cubit->subscribed());
    EXPECT_FALSE(numbers.hasListener());
    cubit->close(); // again: nothing

    // This cubit is never closed, so its destruction alone has to cancel.
    cubit = std::make_unique<LatestCubit>();
    cubit->followNumbers(numbers);
    ASSERT_TRUE(numbers.hasListener());
    cubit.reset();
    EXPECT_FALSE(numbers.hasListener());
    numbers.add(1); // reaches nobody
}
