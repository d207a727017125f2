/*
 * Checks when a state holder tells its listeners, both by Qt signal and by stream. A small holder
 * with a count and a label is changed step by step while spies count the signals and a recorder
 * keeps the stream's events as text, with "done" for the end of the stream. The last test covers
 * the plain notifier, which signals on each call without comparing anything.
 */
#include "state/change_notifier.h"
#include "state/cubit.h"

#include "async/testing/recorder.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using kestrane::async::Subscription;
using kestrane::state::ChangeNotifier;
using kestrane::state::Cubit;
using kestrane::test_support::Recorder;

namespace
{

struct CounterState {
    int count = 0;
    QString label;
    bool operator==(const CounterState &) const = default;
};

// Each method builds a whole new state from the current one and leaves it to emit() to drop it
// when nothing differs.
class CounterCubit : public Cubit<CounterState>
{
public:
    CounterCubit()
        : Cubit(CounterState { 0, QStringLiteral("start") })
    {
    }
    void increment() { emit({ state().count + 1, state().label }); }
    void relabel(const QString &label) { emit({ state().count, label }); }
};

} // namespace

TEST(Cubit, EmitsOnlyStatesThatDifferByValue)
{
    CounterCubit cubit;
    QSignalSpy changed(&cubit, &kestrane::state::CubitBase::stateChanged);
    Recorder<int> counts;
    Subscription s
        = counts.listenTo(cubit.stream().map([](const CounterState &st) { return st.count; }));

    cubit.relabel(QStringLiteral("start")); // equal to the initial state: nothing
    EXPECT_EQ(changed.count(), 0);
    cubit.increment();
    cubit.relabel(QStringLiteral("other"));
    cubit.relabel(QStringLiteral("other")); // equal again
    EXPECT_EQ(changed.count(), 2);
    // Whole states are compared, not counts: {0, start} to {1, start} to {1, other} makes two
    // changes, and the map turns both into 1.
    EXPECT_EQ(counts.events(), (std::vector<std::string> { "1", "1" }));
    EXPECT_EQ(cubit.state(), (CounterState { 1, QStringLiteral("other") }));
}

TEST(Cubit, StreamDoesNotReplayTheCurrentState)
{
    CounterCubit cubit;
    cubit.increment();
    Recorder<int> late;
    Subscription s
        = late.listenTo(cubit.stream().map([](const CounterState &st) { return st.count; }));
    EXPECT_TRUE(late.events().empty());
    cubit.increment();
    EXPECT_EQ(late.events(), (std::vector<std::string> { "2" }));
}

TEST(Cubit, CloseEndsTheStreamAndLaterEmitsAreIgnored)
{
    CounterCubit cubit;
    QSignalSpy closed(&cubit, &kestrane::state::CubitBase::closed);
    QSignalSpy changed(&cubit, &kestrane::state::CubitBase::stateChanged);
    Recorder<int> counts;
    Subscription s
        = counts.listenTo(cubit.stream().map([](const CounterState &st) { return st.count; }));
    cubit.increment();
    cubit.close();
    // The holder is already closed here, so this call returns before it could signal closed()
    // again.
    cubit.close();
    cubit.increment();
    EXPECT_TRUE(cubit.isClosed());
    EXPECT_EQ(cubit.state().count, 1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(counts.events(), (std::vector<std::string> { "1", "done" }));
}

TEST(Cubit, DestructionEndsTheStream)
{
    Recorder<int> counts;
    // Declared outside the block so that the subscription outlives the holder and can receive the
    // end event its destructor sends.
    Subscription s;
    {
        CounterCubit cubit;
        s = counts.listenTo(cubit.stream().map([](const CounterState &st) { return st.count; }));
    }
    EXPECT_EQ(counts.events(), (std::vector<std::string> { "done" }));
}

TEST(ChangeNotifier, NotifyListenersEmitsChanged)
{
    ChangeNotifier notifier;
    QSignalSpy changed(&notifier, &ChangeNotifier::changed);
    notifier.notifyListeners();
    notifier.notifyListeners();
    EXPECT_EQ(changed.count(), 2);
}
