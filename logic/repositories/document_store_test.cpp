// The throttle of the live lists on a fake clock; the lifetime of the default document store.

#include "repositories/document_store.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kestrane::repositories
{
namespace
{

using namespace std::chrono_literals;

class ThrottleWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        subscription = throttleWindows(source.stream(), 4s, &clock).listen([this](const int &v) {
            got.push_back(v);
        });
    }
    async::FakeClock clock;
    async::StreamController<int> source;
    std::vector<int> got;
    // Declared last, so it is destroyed first, while the clock and the source it hangs on still
    // exist.
    async::Subscription subscription;
};

TEST_F(ThrottleWindowsTest, LoneValueComesAtOnceAndAgainWhenItsWindowEnds)
{
    source.add(1);
    EXPECT_EQ(got, std::vector<int> { 1 });
    clock.advance(3999ms);
    EXPECT_EQ(got, std::vector<int> { 1 });
    clock.advance(1ms);
    EXPECT_EQ(got, (std::vector<int> { 1, 1 }));
    // The repeated 1 opened no window of its own, so nothing more comes, however long the clock
    // runs.
    clock.advance(20s);
    EXPECT_EQ(got.size(), 2u);
    // The next value opens a new window.
    source.add(2);
    EXPECT_EQ(got, (std::vector<int> { 1, 1, 2 }));
}

TEST_F(ThrottleWindowsTest, BurstGivesAtMostTwoPerWindowLatestLast)
{
    struct Case {
        std::chrono::milliseconds spacing;
        int count;
    };
    // With 1500 ms spacing the deliveries fall at 0, 4000, 4500, 8500, 9000 and 13000 ms and carry
    // 1, 3, 4, 6, 7, 7. The spacings of 3999 and 4001 ms put the second value just inside and just
    // after the first window.
    for (const Case c :
        { Case { 100ms, 10 }, Case { 1500ms, 7 }, Case { 3999ms, 4 }, Case { 4001ms, 3 } }) {
        SCOPED_TRACE(c.spacing.count());
        // Must precede the next add: the listener of the round before refers to vectors that ended
        // with that round.
        subscription.cancel();
        std::vector<int> values;
        std::vector<async::MonotonicTime> times;
        subscription = throttleWindows(source.stream(), 4s, &clock).listen([&](const int &v) {
            values.push_back(v);
            times.push_back(clock.monotonicNow());
        });
        for (int i = 1; i <= c.count; ++i) {
            source.add(i);
            clock.advance(c.spacing);
        }
        // Longer than a window, so the repeat of the last value has been delivered by now.
        clock.advance(8s);
        ASSERT_FALSE(values.empty());
        EXPECT_EQ(values.back(), c.count); // the latest comes last
        // No span shorter than a window holds three deliveries.
        for (size_t i = 0; i + 2 < times.size(); ++i)
            EXPECT_GE(times[i + 2] - times[i],
                std::chrono::duration_cast<decltype(times[i + 2] - times[i])>(4s));
        clock.advance(8s);
    }
}

TEST_F(ThrottleWindowsTest, ErrorsPassAtOnceAndCancelStopsTheTimer)
{
    std::vector<std::exception_ptr> errors;
    async::StreamController<int> other;
    std::vector<int> values;
    auto sub = throttleWindows(other.stream(), 4s, &clock)
                   .listen([&](const int &v) { values.push_back(v); },
                       [&](std::exception_ptr e) { errors.push_back(e); });
    other.add(1);
    other.addError(std::make_exception_ptr(std::runtime_error("x")));
    EXPECT_EQ(errors.size(), 1u);
    // Falls into the open window and waits for its end, which the cancel below prevents.
    other.add(2);
    sub.cancel();
    clock.advance(10s);
    EXPECT_EQ(values, std::vector<int> { 1 });
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST(DefaultFirestore, ClosingLetsTheClientGoWithItsLastCopyAndALaterUseMakesANewOne)
{
    // Starts from an empty slot, whatever ran before in this process.
    closeDefaultFirestore();
    // A weak pointer, so that the test itself does not keep the client alive; the lock() below
    // lasts for one statement.
    std::weak_ptr<firebase::detail::FirestoreClient> first = defaultFirestore().client();
    EXPECT_EQ(defaultFirestore().client(), first.lock());
    {
        firebase::Firestore heldByARepository = defaultFirestore();
        closeDefaultFirestore();
        EXPECT_FALSE(first.expired());
    }
    EXPECT_TRUE(first.expired());
    EXPECT_NE(defaultFirestore().client(), nullptr);
    closeDefaultFirestore();
}

} // namespace
} // namespace kestrane::repositories
