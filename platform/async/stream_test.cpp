/*
 * Drives the stream types with hand-made event sequences and compares what subscribers received,
 * as text, with an expected list in order. Values show up as their text, errors as "error: " plus
 * the message, and the end of a stream as "done". Everything runs synchronously: an add, close or
 * cancel has taken full effect when the call returns, so the checks can follow directly without an
 * event loop or waiting. The Subscription objects are kept in named locals because dropping one
 * cancels it, which would silence the recorder before the events arrive.
 */
#include "async/stream.h"
#include "async/testing/recorder.h"

#include <gtest/gtest.h>

#include <stdexcept>

using kestrane::async::combineLatest;
using kestrane::async::combineLatestList;
using kestrane::async::Stream;
using kestrane::async::StreamController;
using kestrane::async::StreamSink;
using kestrane::async::Subscription;
using kestrane::test_support::Recorder;
using kestrane::test_support::UncaughtErrors;
using Events = std::vector<std::string>;

namespace
{

// Wraps the text in a std::runtime_error without throwing it, so a test can hand an error to
// addError as an ordinary event. The text comes back in the recorded events as "error: " plus the
// text.
std::exception_ptr failure(const char *text)
{
    return std::make_exception_ptr(std::runtime_error(text));
}

// A controller that counts how often its stream gained its first and lost its last subscriber.
struct CountedSource {
    // The constructor's lambdas capture this, so an instance has to stay at the address where it
    // was built; a copied or moved one would leave callbacks counting into the old object.
    StreamController<int> controller;
    // Counts changes from no subscriber to one, not subscribers: two overlapping subscriptions
    // raise it by one.
    int listens = 0;
    int cancels = 0;
    CountedSource()
    {
        controller.setOnListen([this] { ++listens; });
        controller.setOnCancel([this] { ++cancels; });
    }
};

} // namespace

TEST(StreamController, BroadcastsToPresentSubscribersOnly)
{
    StreamController<int> controller;
    Recorder<int> early, late;
    Subscription a = early.listenTo(controller.stream());
    controller.add(1);
    Subscription b = late.listenTo(controller.stream());
    controller.add(2);
    // An error is an ordinary event here and does not end the stream; "done" still follows it for
    // both recorders.
    controller.addError(failure("bad"));
    controller.close();
    controller.add(3); // after close: ignored

    EXPECT_EQ(early.events(), (Events { "1", "2", "error: bad", "done" }));
    EXPECT_EQ(late.events(), (Events { "2", "error: bad", "done" }));
    EXPECT_FALSE(a.isActive());

    // Subscribing after the close replays neither values nor the error. The subscriber gets "done"
    // during listenTo, so the returned handle is already inactive.
    Recorder<int> afterClose;
    Subscription c = afterClose.listenTo(controller.stream());
    EXPECT_EQ(afterClose.events(), (Events { "done" }));
    EXPECT_FALSE(c.isActive());
}

TEST(StreamController, DestroyingAnOpenControllerEndsTheStream)
{
    // The recorder and the subscription are declared outside the inner block so that they outlive
    // the controller and can receive the "done" its destructor sends.
    Recorder<int> recorder;
    Subscription subscription;
    {
        StreamController<int> controller;
        subscription = recorder.listenTo(controller.stream());
        controller.add(1);
    }
    EXPECT_EQ(recorder.events(), (Events { "1", "done" }));
}

TEST(Subscription, CancelInsideCallbacks)
{
    StreamController<int> controller;
    Events log;
    // Declared before the listeners because the first lambda cancels self and other through
    // references, and both are assigned only after that lambda has been created.
    Subscription self, other, third;
    self = controller.stream().listen([&](int v) {
        log.push_back("self " + std::to_string(v));
        self.cancel(); // its own subscription, while it is being delivered to
        other.cancel(); // a later subscriber of the same event
    });
    other = controller.stream().listen([&](int v) { log.push_back("other " + std::to_string(v)); });
    third = controller.stream().listen([&](int v) { log.push_back("third " + std::to_string(v)); });
    // Delivery follows the order of subscription. For 1, self runs first and cancels other before
    // its turn, so "other 1" is missing, while third still gets the event. For 2, only third is
    // left.
    controller.add(1);
    controller.add(2);
    EXPECT_EQ(log, (Events { "self 1", "third 1", "third 2" }));
    EXPECT_FALSE(self.isActive());
    EXPECT_FALSE(other.isActive());
}

TEST(Subscription, DroppingOrAssigningOverCancels)
{
    CountedSource source;
    Subscription held = source.controller.stream().listen([](int) {});
    EXPECT_TRUE(source.controller.hasListener());
    // The right-hand side subscribes before the assignment drops the old handle, so the subscriber
    // count goes 1, 2, 1 and does not touch zero. That is why neither counter moves here.
    held = source.controller.stream().listen([](int) {});
    EXPECT_EQ(source.cancels, 0); // the new one came before the old one left
    held = Subscription();
    EXPECT_FALSE(source.controller.hasListener());
    EXPECT_EQ(source.cancels, 1);
    EXPECT_EQ(source.listens, 1);
}

TEST(StreamController, EventsAddedDuringDeliveryKeepTheirOrderForEveryone)
{
    StreamController<int> controller;
    Recorder<int> second;
    // The two nested adds happen while 1 is still on its way to the second subscriber. They have
    // to wait until 1 has reached everyone; immediate delivery would give the recorder 2, 3, 1.
    Subscription first = controller.stream().listen([&](int v) {
        if (v == 1) {
            controller.add(2);
            controller.add(3);
        }
    });
    Subscription s = second.listenTo(controller.stream());
    controller.add(1);
    EXPECT_EQ(second.events(), (Events { "1", "2", "3" }));
}

TEST(StreamController, ListenerErrorsGoToTheUncaughtHandler)
{
    UncaughtErrors errors;
    StreamController<int> controller;
    Recorder<int> healthy;
    // Throwing does not unsubscribe this listener or stop the delivery to those after it: it is
    // still there to take the error event that follows.
    Subscription bad
        = controller.stream().listen([](int) { throw std::runtime_error("listener failed"); });
    Subscription noErrorCallback = controller.stream().listen([](int) {});
    Subscription good = healthy.listenTo(controller.stream());
    controller.add(1);
    controller.addError(failure("unhandled"));
    // The throwing listener failed once; the error event reached the two without an error
    // callback (bad and noErrorCallback); the healthy one saw everything.
    EXPECT_EQ(errors.texts(), (Events { "listener failed", "unhandled", "unhandled" }));
    EXPECT_EQ(healthy.events(), (Events { "1", "error: unhandled" }));
}

TEST(StreamOperators, MapWhereDistinct)
{
    StreamController<int> controller;
    Recorder<std::string> recorder;
    // The order of the operators matters: distinct compares the integers before map converts them.
    // The 13 therefore counts as the last value although map throws on it, and the 2 after it
    // passes again as "20". The exception turns into an error event and later values still come
    // through.
    Stream<std::string> stream
        = controller.stream().where([](int v) { return v >= 0; }).distinct().map([](int v) {
              if (v == 13)
                  throw std::runtime_error("unlucky");
              return std::to_string(v * 10);
          });
    Subscription s = recorder.listenTo(stream);
    for (int v : { 1, 1, -5, 1, 2, 13, 2, 2, 1 })
        controller.add(v);
    controller.close();
    // -5 is filtered out, so the second and third 1 are consecutive duplicates of the first.
    EXPECT_EQ(recorder.events(), (Events { "10", "20", "error: unlucky", "20", "10", "done" }));
}

TEST(StreamOperators, DistinctStateIsPerSubscriber)
{
    StreamController<int> controller;
    // Both recorders listen to the same Stream object, yet each has its own last value. The second
    // 7 is a repeat for a but the first one b sees.
    Stream<int> distinct = controller.stream().distinct();
    Recorder<int> a, b;
    Subscription sa = a.listenTo(distinct);
    controller.add(7);
    Subscription sb = b.listenTo(distinct);
    controller.add(7);
    EXPECT_EQ(a.events(), (Events { "7" }));
    EXPECT_EQ(b.events(), (Events { "7" }));
}

TEST(StreamOperators, StartWith)
{
    StreamController<int> controller;
    Recorder<int> recorder;
    // The initial value arrives during listenTo, before the controller has sent anything.
    Subscription s = recorder.listenTo(controller.stream().startWith(0));
    EXPECT_EQ(recorder.events(), (Events { "0" }));
    controller.add(1);
    EXPECT_EQ(recorder.events(), (Events { "0", "1" }));
}

TEST(StreamCreate, CleanupRunsOnceOnCancelOrClose)
{
    int started = 0, cleaned = 0;
    std::vector<StreamSink<int>> sinks;
    // The body runs once per subscriber, so sinks[0] belongs to a and sinks[1] to b. The function
    // it returns is the cleanup for that one subscription.
    Stream<int> stream = Stream<int>::create([&](StreamSink<int> sink) {
        ++started;
        sinks.push_back(sink);
        return [&] { ++cleaned; };
    });
    Recorder<int> a, b;
    Subscription sa = a.listenTo(stream);
    Subscription sb = b.listenTo(stream);
    ASSERT_EQ(started, 2);
    sinks[0].add(1);
    sinks[1].add(2);
    // One subscription ends by cancel and the other by close, each requested twice. Cleanup runs
    // once for each, giving 2 rather than 4. Cancelling sends no "done" to a, while closing sends
    // one to b.
    sa.cancel();
    sa.cancel();
    sinks[0].add(3); // ignored: cancelled
    sinks[1].close();
    sinks[1].close();
    EXPECT_EQ(cleaned, 2);
    EXPECT_EQ(a.events(), (Events { "1" }));
    EXPECT_EQ(b.events(), (Events { "2", "done" }));
}

TEST(SwitchMap, FollowsTheLatestInnerStream)
{
    StreamController<int> outer;
    CountedSource innerA, innerB;
    Recorder<int> recorder;
    Subscription s = recorder.listenTo(outer.stream().switchMap([&](int which) {
        return which == 0 ? innerA.controller.stream() : innerB.controller.stream();
    }));
    outer.add(0);
    innerA.controller.add(1);
    outer.add(1);
    EXPECT_EQ(innerA.cancels, 1); // the previous inner subscription was cancelled
    innerA.controller.add(2); // no longer followed
    innerB.controller.add(3);
    // An error from either the inner or the outer stream is passed on and leaves both
    // subscriptions in place.
    innerB.controller.addError(failure("inner"));
    outer.addError(failure("outer"));
    EXPECT_EQ(recorder.events(), (Events { "1", "3", "error: inner", "error: outer" }));

    // Done only when both the outer and the current inner stream are done.
    outer.close();
    EXPECT_EQ(recorder.events().back(), "error: outer");
    innerB.controller.close();
    EXPECT_EQ(recorder.events().back(), "done");
}

TEST(SwitchMap, CancellingTheResultCancelsOuterAndInner)
{
    CountedSource outer, inner;
    Recorder<int> recorder;
    Subscription s = recorder.listenTo(
        outer.controller.stream().switchMap([&](int) { return inner.controller.stream(); }));
    outer.controller.add(0);
    ASSERT_TRUE(inner.controller.hasListener());
    s.cancel();
    EXPECT_FALSE(outer.controller.hasListener());
    EXPECT_FALSE(inner.controller.hasListener());
}

TEST(SwitchMap, InnerThatEndsAtOnceAndOuterDone)
{
    StreamController<int> outer;
    Recorder<int> recorder;
    // Each inner stream delivers its value and ends while outer.add is still running. Its end must
    // not finish the result while the outer stream is open, and the later close must finish it at
    // once because no inner stream is left: 1 gives 2, 2 gives 4, then "done".
    Subscription s = recorder.listenTo(
        outer.stream().switchMap([](int v) { return Stream<int>::value(v * 2); }));
    outer.add(1);
    outer.add(2);
    outer.close();
    EXPECT_EQ(recorder.events(), (Events { "2", "4", "done" }));
}

TEST(CombineLatest, WaitsForAllThenCombinesEveryChange)
{
    StreamController<int> numbers;
    StreamController<QString> names;
    Recorder<QString> recorder;
    Subscription s = recorder.listenTo(
        combineLatest([](int n, const QString &name) { return name + QString::number(n); },
            numbers.stream(), names.stream()));
    // Nothing comes out until both sources have a value, and the 1 is overwritten by then. The
    // first name pairs with the latest number, giving "a2". The error in between passes through
    // without clearing the stored values, so the next name gives "b3".
    numbers.add(1);
    numbers.add(2);
    EXPECT_TRUE(recorder.events().empty());
    names.add(QStringLiteral("a"));
    numbers.add(3);
    names.addError(failure("names"));
    names.add(QStringLiteral("b"));
    numbers.close();
    names.add(QStringLiteral("c")); // a finished source keeps its last value
    names.close();
    EXPECT_EQ(recorder.events(), (Events { "a2", "a3", "error: names", "b3", "c3", "done" }));
}

TEST(CombineLatest, EndsAtOnceWhenASourceEndsWithoutAValue)
{
    CountedSource a;
    StreamController<int> b;
    Recorder<int> recorder;
    Subscription s = recorder.listenTo(
        combineLatest([](int x, int y) { return x + y; }, a.controller.stream(), b.stream()));
    a.controller.add(1);
    // With b finished and no value from it, no pair can ever form, so the result ends although a
    // is still open and already has a value.
    b.close();
    EXPECT_EQ(recorder.events(), (Events { "done" }));
    EXPECT_EQ(a.cancels, 1); // the other source was let go
}

TEST(CombineLatest, CancelLetsGoOfEverySource)
{
    CountedSource a, b;
    Recorder<int> recorder;
    Subscription s = recorder.listenTo(combineLatest(
        [](int x, int y) { return x * y; }, a.controller.stream(), b.controller.stream()));
    s.cancel();
    EXPECT_EQ(a.cancels, 1);
    EXPECT_EQ(b.cancels, 1);
}

TEST(CombineLatest, ListOfStreams)
{
    StreamController<int> a, b, c;
    Recorder<std::vector<int>> recorder;
    Subscription s
        = recorder.listenTo(combineLatestList<int>({ a.stream(), b.stream(), c.stream() }));
    a.add(1);
    b.add(2);
    c.add(3);
    // The third add completed the first list, [1,2,3]. This one replaces the middle entry and
    // emits a whole new list, with entries in the order of the sources.
    b.add(5);
    EXPECT_EQ(recorder.events(), (Events { "[1,2,3]", "[1,5,3]" }));

    Recorder<std::vector<int>> empty;
    // With no sources there is nothing to wait for: the result is "done" at once, without an empty
    // list first.
    Subscription e = empty.listenTo(combineLatestList<int>({}));
    EXPECT_EQ(empty.events(), (Events { "done" }));
}

TEST(Share, OneUpstreamSubscriptionForAllSubscribers)
{
    CountedSource source;
    // The map sits upstream of share, so it belongs to the single shared subscription.
    Stream<int> shared = source.controller.stream().map([](int v) { return v + 100; }).share();
    Recorder<int> a, b;
    Subscription sa = a.listenTo(shared);
    Subscription sb = b.listenTo(shared);
    EXPECT_EQ(source.listens, 1);
    source.controller.add(1);
    sa.cancel();
    EXPECT_EQ(source.cancels, 0);
    source.controller.add(2);
    sb.cancel();
    EXPECT_EQ(source.cancels, 1); // the last one left
    EXPECT_EQ(a.events(), (Events { "101" }));
    EXPECT_EQ(b.events(), (Events { "101", "102" }));

    Recorder<int> c;
    // Plain share keeps no value: c joins after 102 was sent and sees just the "done".
    Subscription sc = c.listenTo(shared); // a new upstream subscription
    EXPECT_EQ(source.listens, 2);
    source.controller.close();
    EXPECT_EQ(c.events(), (Events { "done" }));
}

TEST(Share, ReplayLatestToNewSubscribersUntilUpstreamEnds)
{
    CountedSource source;
    Stream<int> shared = source.controller.stream().shareReplayLatest();
    Recorder<int> a, b, c;
    Subscription sa = a.listenTo(shared);
    source.controller.add(1);
    source.controller.add(2);
    // A late subscriber gets the latest value alone, 2, and not the earlier 1.
    Subscription sb = b.listenTo(shared);
    EXPECT_EQ(b.events(), (Events { "2" }));
    source.controller.add(3);
    sa.cancel();
    sb.cancel();
    EXPECT_EQ(source.cancels, 1);
    // The latest value is forgotten with the upstream subscription: no stale replay.
    Subscription sc = c.listenTo(shared);
    EXPECT_TRUE(c.events().empty());
    source.controller.add(4);
    EXPECT_EQ(c.events(), (Events { "4" }));
    EXPECT_EQ(a.events(), (Events { "1", "2", "3" }));
    EXPECT_EQ(b.events(), (Events { "2", "3" }));
}

TEST(Share, KeepLatestGivesItToASubscriberAfterAllLeft)
{
    CountedSource source;
    Stream<int> shared = source.controller.stream().shareKeepLatest();
    Recorder<int> a, b, c;
    Subscription sa = a.listenTo(shared);
    EXPECT_TRUE(a.events().empty()); // nothing to replay yet
    source.controller.add(1);
    source.controller.add(2);
    Subscription sb = b.listenTo(shared);
    EXPECT_EQ(b.events(), (Events { "2" }));
    sa.cancel();
    sb.cancel();
    EXPECT_EQ(source.cancels, 1);
    // The latest value outlives the upstream subscription; a new one starts behind it.
    Subscription sc = c.listenTo(shared);
    EXPECT_EQ(c.events(), (Events { "2" }));
    EXPECT_EQ(source.listens, 2);
    source.controller.add(3);
    EXPECT_EQ(c.events(), (Events { "2", "3" }));
    sc.cancel();
    // The value kept is the one from the most recent upstream subscription, so d starts with 3 and
    // not the 2 that c was given.
    Recorder<int> d;
    Subscription sd = d.listenTo(shared);
    EXPECT_EQ(d.events(), (Events { "3" }));
}

TEST(Share, UpstreamThatAnswersDuringSubscribe)
{
    int subscriptions = 0;
    Stream<int> cold = Stream<int>::create([&](StreamSink<int> sink) {
        ++subscriptions;
        // The value is sent before this body returns, while the first listenTo is still in
        // progress. It must reach a exactly once, not both live and as a replay, and be kept for
        // b.
        sink.add(42);
        // An empty function means there is nothing to clean up. The type is spelled out since the
        // lambda's return type is deduced from it.
        return std::function<void()>();
    });
    Stream<int> shared = cold.shareReplayLatest();
    Recorder<int> a, b;
    Subscription sa = a.listenTo(shared);
    Subscription sb = b.listenTo(shared);
    EXPECT_EQ(subscriptions, 1);
    EXPECT_EQ(a.events(), (Events { "42" }));
    EXPECT_EQ(b.events(), (Events { "42" }));
}

TEST(StreamController, SubscriberAddedDuringDeliveryGetsOnlyLaterEvents)
{
    StreamController<int> controller;
    Recorder<int> late;
    // Held outside the callback, since a handle local to the callback would cancel the new
    // subscription as soon as the callback returned.
    Subscription lateSubscription;
    Subscription first = controller.stream().listen([&](int v) {
        if (v == 1)
            lateSubscription = late.listenTo(controller.stream());
    });
    controller.add(1);
    controller.add(2);
    EXPECT_EQ(late.events(), (Events { "2" }));
}

TEST(SwitchMap, ThrowingFunctionBecomesAnErrorAndKeepsTheCurrentInner)
{
    StreamController<int> outer, inner;
    Recorder<int> recorder;
    Subscription s = recorder.listenTo(outer.stream().switchMap([&](int v) {
        if (v < 0)
            throw std::runtime_error("no stream");
        return inner.stream();
    }));
    outer.add(1);
    // The function throws before it yields a replacement, so the subscription made for 1 stays and
    // the 7 still arrives after the error.
    outer.add(-1);
    inner.add(7);
    EXPECT_EQ(recorder.events(), (Events { "error: no stream", "7" }));
}
