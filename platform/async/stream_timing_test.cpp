// throttle, debounce and audit on the fake clock.
#include "async/stream.h"
#include "async/testing/case_name.h"
#include "async/testing/recorder.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;
using kestrane::async::FakeClock;
using kestrane::async::Stream;
using kestrane::async::StreamController;
using kestrane::async::Subscription;
using kestrane::async::ThrottleOptions;
using kestrane::test_support::Recorder;
using Events = std::vector<std::string>;

namespace
{

using Operator = std::function<Stream<int>(const Stream<int> &, FakeClock &)>;

struct Step {
    // Time since the start of the case, not a delay after the previous step, so the steps of one
    // case must be listed in rising order.
    int atMs;
    int value; // -1 closes the source, -2 adds an error
};

struct Case {
    const char *name;
    // Takes the clock as an argument because the cases are built before any test body has created
    // its FakeClock.
    Operator apply;
    std::vector<Step> steps;
    Events expected;
};

Operator throttleLeading()
{
    return [](const Stream<int> &s, FakeClock &c) { return s.throttle(1000ms, {}, &c); };
}
Operator throttleBoth()
{
    return [](const Stream<int> &s, FakeClock &c) {
        // The flags are leading, then trailing: with both set, the first value of a window passes
        // at once and the last one held back follows when the window ends.
        return s.throttle(1000ms, { true, true }, &c);
    };
}
Operator throttleTrailingOnly()
{
    return [](const Stream<int> &s, FakeClock &c) {
        return s.throttle(1000ms, { false, true }, &c);
    };
}
Operator debounce()
{
    return [](const Stream<int> &s, FakeClock &c) { return s.debounce(1000ms, &c); };
}
Operator audit()
{
    return [](const Stream<int> &s, FakeClock &c) { return s.audit(1000ms, &c); };
}

// A burst (0, 100, 200 ms), a pause, a second burst (1500, 1800 ms); windows of 1000 ms.
const std::vector<Step> bursts { { 0, 1 }, { 100, 2 }, { 200, 3 }, { 1500, 4 }, { 1800, 5 } };
// Two values and the end of the source before any window ends.
const std::vector<Step> endEarly { { 0, 1 }, { 100, 2 }, { 300, -1 } };
// An error in the middle of a window.
const std::vector<Step> withError { { 0, 1 }, { 50, -2 }, { 100, 2 } };

// GoogleTest finds this overload through the namespace of Case and prints the name in its
// messages; without it the parameter would be shown as raw bytes.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class TimedOperators : public ::testing::TestWithParam<Case>
{
};

TEST_P(TimedOperators, Windows)
{
    const Case &c = GetParam();
    FakeClock clock;
    StreamController<int> source;
    // Created before the clock moves, so the times in the recorded texts count from the same zero
    // as atMs.
    Recorder<int> recorder(&clock);
    // The subscription has to be kept in a variable: destroying it would cancel it before the
    // first step.
    Subscription subscription = recorder.listenTo(c.apply(source.stream(), clock));
    int now = 0;
    for (const Step &step : c.steps) {
        // Advances by the difference to the previous step: the bursts give 0, 100, 100, 1300 and
        // 300 ms. Timers that fall due on the way fire before the step's own event, so a window
        // opened at 0 ends at 1000, during the advance from 200 to 1500.
        clock.advance(std::chrono::milliseconds(step.atMs - now));
        now = step.atMs;
        if (step.value == -1)
            source.close();
        else if (step.value == -2)
            source.addError(std::make_exception_ptr(std::runtime_error("e")));
        else
            source.add(step.value);
    }
    // Long enough for the last window to end; the latest expected event is at 2800 ms.
    clock.advance(10s);
    EXPECT_EQ(recorder.events(), c.expected) << c.name;
    // An operator must not leave a timer behind, neither after its last window nor after the
    // source has closed.
    EXPECT_EQ(clock.pendingTimerCount(), 0) << c.name;
}

// Debounce restarts its wait at each value, so 3 from 200 ms comes out at 1200 and 5 from 1800 ms
// at 2800. Audit and trailing throttle count from the value that opened the window: 0 gives 1000,
// 1500 gives 2500. With leading and trailing, 4 still passes at 1500 because the trailing 3 at
// 1000 opens no new window. CaseName turns spaces and commas into '_', and the names must still
// differ after that.
INSTANTIATE_TEST_SUITE_P(FakeClock, TimedOperators,
    ::testing::Values(Case { "throttle leading", throttleLeading(), bursts, { "1@0", "4@1500" } },
        Case { "throttle leading and trailing", throttleBoth(), bursts,
            { "1@0", "3@1000", "4@1500", "5@2500" } },
        Case { "throttle trailing only", throttleTrailingOnly(), bursts, { "3@1000", "5@2500" } },
        Case { "debounce", debounce(), bursts, { "3@1200", "5@2800" } },
        Case { "audit", audit(), bursts, { "3@1000", "5@2500" } },
        // On done: throttle without trailing drops nothing it would have sent; the others send
        // what is pending before done.
        Case { "throttle leading, done", throttleLeading(), endEarly, { "1@0", "done@300" } },
        Case {
            "throttle trailing, done", throttleBoth(), endEarly, { "1@0", "2@300", "done@300" } },
        Case { "debounce, done", debounce(), endEarly, { "2@300", "done@300" } },
        Case { "audit, done", audit(), endEarly, { "2@300", "done@300" } },
        // Errors pass at once and do not disturb the window.
        Case { "throttle, error", throttleLeading(), withError, { "1@0", "error: e@50" } },
        Case { "debounce, error", debounce(), withError, { "error: e@50", "2@1100" } },
        Case { "audit, error", audit(), withError, { "error: e@50", "2@1000" } }),
    kestrane::test_support::CaseName());

} // namespace

// The value is still held after 299 ms and comes out at exactly 300 ms, so the end of the quiet
// period counts as reached.
TEST(TimedOperators, ExactBoundaryOfTheQuietPeriod)
{
    FakeClock clock;
    StreamController<int> source;
    Recorder<int> recorder(&clock);
    Subscription s = recorder.listenTo(source.stream().debounce(300ms, &clock));
    source.add(1);
    clock.advance(299ms);
    EXPECT_TRUE(recorder.events().empty());
    clock.advance(1ms);
    EXPECT_EQ(recorder.events(), (Events { "1@300" }));
}

TEST(TimedOperators, EachSubscriberHasItsOwnWindow)
{
    FakeClock clock;
    StreamController<int> source;
    // One throttled stream serves both listeners. The window belongs to the subscription: at 500
    // ms the value 2 falls into the window that 1 opened for the early listener, but is the first
    // value for the late one.
    Stream<int> throttled = source.stream().throttle(1000ms, {}, &clock);
    Recorder<int> early(&clock), late(&clock);
    Subscription a = early.listenTo(throttled);
    source.add(1);
    clock.advance(500ms);
    Subscription b = late.listenTo(throttled);
    source.add(2);
    EXPECT_EQ(early.events(), (Events { "1@0" }));
    EXPECT_EQ(late.events(), (Events { "2@500" }));
}

TEST(TimedOperators, CancelStopsPendingTimers)
{
    FakeClock clock;
    StreamController<int> source;
    Recorder<int> recorder(&clock);
    Subscription s = recorder.listenTo(source.stream().debounce(1000ms, &clock));
    source.add(1);
    EXPECT_EQ(clock.pendingTimerCount(), 1);
    s.cancel();
    EXPECT_EQ(clock.pendingTimerCount(), 0);
    // Cancelling the outer subscription also releases the operator's own subscription to the
    // source.
    EXPECT_FALSE(source.hasListener());
    // Goes well past the 1000 ms wait, so a timer that survived the cancel would show up as a
    // recorded event.
    clock.advance(5s);
    EXPECT_TRUE(recorder.events().empty());
}

TEST(TimedOperators, UseTheDefaultClockWhenNoneIsGiven)
{
    FakeClock clock;
    // Must be in place before audit() is called without a clock, and it is declared after the
    // clock it refers to, so it is gone before that clock is.
    kestrane::async::ScopedDefaultClock scope(clock);
    StreamController<int> source;
    Recorder<int> recorder(&clock);
    Subscription s = recorder.listenTo(source.stream().audit(200ms));
    source.add(1);
    source.add(2);
    clock.advance(200ms);
    EXPECT_EQ(recorder.events(), (Events { "2@200" }));
}

TEST(TimedOperators, ListenerCancellingInsideAWindowEnd)
{
    FakeClock clock;
    StreamController<int> source;
    // Declared before listen() so that the callback can capture it by reference. The callback may
    // cancel through it because values arrive only after listen() has returned and the assignment
    // is done.
    Subscription s;
    std::vector<int> seen;
    s = source.stream().throttle(100ms, { true, true }, &clock).listen([&](int v) {
        seen.push_back(v);
        if (v == 2)
            s.cancel();
    });
    source.add(1);
    source.add(2);
    clock.advance(100ms); // trailing 2 arrives and cancels
    // Arrives after the cancel made inside the callback; neither this value nor a later window end
    // may reach the listener.
    source.add(3);
    clock.advance(1s);
    EXPECT_EQ(seen, (std::vector<int> { 1, 2 }));
    EXPECT_FALSE(source.hasListener());
}
