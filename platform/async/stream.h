#pragma once
// Live streams of values: Stream<T>, StreamController<T> and the operators the logic uses.
//
// A stream delivers three kinds of events to each subscriber: values, errors and one final done.
// Errors do not end a stream; done does, and nothing follows it. Every stream may have any number
// of subscribers at the same time:
//   - the stream of a StreamController is a broadcast hub: a value added to the controller goes to
//     every subscriber present at that moment; a late subscriber sees only later events;
//   - an operator stream (map, where, ..., switchMap) subscribes to its source anew for every
//     subscriber of its own, so each subscriber has its own operator state (its own throttle
//     window, its own distinct memory);
//   - share() and shareReplayLatest() turn any stream into one shared subscription upstream.
//
// Delivery is synchronous, on the thread that adds the event. An event added to a controller while
// that controller is delivering (from inside a callback) is queued and delivered after the current
// one, so every subscriber sees events in the order they were added. Subscribing is also
// synchronous: startWith and shareReplayLatest deliver their first value from inside subscribe().
//
// Subscriptions are RAII (subscription.h): a listener that drops its Subscription stops receiving.
// Cancelling from inside a callback is safe, also for the subscription being delivered to.
//
// listen() is the entry point for application code: an exception thrown by one of its callbacks,
// and an error event that arrives at a listen() without an error callback, go to the
// uncaught-error handler (uncaught_error.h). An exception thrown by a function given to an
// operator (a map function, a predicate, a combiner) becomes an error event on the operator's
// stream.
//
// Time-based operators (throttle, debounce, audit) take their timers from a Clock: the one passed
// in, else the process-wide default clock at the moment of subscription. The clock must outlive
// the subscription. Their windows, with values a..e arriving as shown (window W):
//
//   throttle(W)               - leading: the first value is emitted at once and opens a window of
//                               W; values inside the window are dropped. The next value after the
//                               window opens a new one. On done nothing pending is emitted.
//   throttle(W, {trailing})   - as above, and at the end of each window the last value that came
//                               inside it (after the one that opened it) is emitted; the window is
//                               not reopened by that emission. On done a pending trailing value is
//                               emitted before done. With {leading = false, trailing = true} the
//                               value that opens a window is itself a candidate for its end.
//   debounce(W)               - every value (re)starts a quiet period of W; a value is emitted
//                               when W passes without a newer one. On done the pending value is
//                               emitted before done.
//   audit(W)                  - a value that comes while no window is open opens one of W; at its
//                               end the latest value received is emitted. Later values do not
//                               extend the window. On done the pending value is emitted before
//                               done.
//   Errors pass through all three at once.
//
// Other operators:
//   map(f), where(p)          - per value; done and errors pass through.
//   distinct()                - drops a value equal to the one emitted just before it.
//   startWith(v)              - v first, then the source's events.
//   switchMap(f)              - each value v subscribes to f(v) and cancels the previous inner
//                               subscription; done when the source and the current inner stream
//                               are done. Errors of both pass through.
//   combineLatest(f, s1, s2..)- after every source has a value, f(latest values) on each new value
//                               of any source. Done when all sources are done, or at once when a
//                               source ends without ever having a value.
//   share()                   - one upstream subscription for all subscribers, made by the first
//                               and cancelled when the last one leaves; a later subscriber starts
//                               a new one. Upstream done ends every current subscriber.
//   shareReplayLatest()       - share() that also gives a new subscriber the latest value at once.
//                               The value is forgotten when the upstream subscription ends.
//   shareKeepLatest()         - shareReplayLatest() that keeps the latest value when the upstream
//                               subscription ends: a subscriber that comes after all earlier ones
//                               left gets it at once, while a new upstream subscription starts.

#include "async/clock.h"
#include "async/subscription.h"
#include "async/uncaught_error.h"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrane::async
{

template <typename T> class Stream;

template <typename T> struct Observer {
    std::function<void(const T &)> onData;
    std::function<void(std::exception_ptr)> onError;
    std::function<void()> onDone;
};

struct ThrottleOptions {
    bool leading = true;
    bool trailing = false;
};

namespace detail
{

// The receiving side of one subscription, as a source or operator holds it.
template <typename T> class Downstream
{
public:
    explicit Downstream(Observer<T> observer)
        : m_observer(std::move(observer))
        , m_state(std::make_shared<SubscriptionState>())
    {
    }

    bool active() const { return m_state->active; }

    void data(const T &value) const
    {
        if (m_state->active && m_observer.onData)
            m_observer.onData(value);
    }
    void error(std::exception_ptr error) const
    {
        if (m_state->active && m_observer.onError)
            m_observer.onError(error);
    }
    void done() const
    {
        if (!m_state->active)
            return;
        m_state->finish();
        if (m_observer.onDone)
            m_observer.onDone();
    }

    // The subscription handed to the subscriber; onCancel runs when it cancels.
    Subscription subscription(std::function<void()> onCancel) const
    {
        m_state->onCancel = std::move(onCancel);
        return Subscription(m_state);
    }

private:
    Observer<T> m_observer;
    std::shared_ptr<SubscriptionState> m_state;
};

// A broadcast hub: the shared core of StreamController and share().
template <typename T> class Hub : public std::enable_shared_from_this<Hub<T>>
{
public:
    explicit Hub(bool replayLatest = false)
        : m_replayLatest(replayLatest)
    {
    }

    std::function<void()> onFirstListener;
    std::function<void()> onLastListener;

    Subscription subscribe(Observer<T> observer)
    {
        if (m_doneDelivered) {
            if (observer.onDone)
                invokeGuarded(observer.onDone);
            return Subscription();
        }
        auto self = this->shared_from_this();
        auto entry = std::make_shared<Entry>(
            Entry { std::move(observer), std::make_shared<SubscriptionState>() });
        m_entries.push_back(entry);
        entry->state->onCancel
            = [weakHub = std::weak_ptr<Hub>(self), weakEntry = std::weak_ptr<Entry>(entry)] {
                  auto hub = weakHub.lock();
                  auto entry = weakEntry.lock();
                  if (hub && entry)
                      hub->remove(entry);
              };
        Subscription subscription(entry->state);
        if (m_replayLatest && m_latest && entry->observer.onData)
            invokeGuarded([&] { entry->observer.onData(*m_latest); });
        if (m_entries.size() == 1 && entry->state->active && onFirstListener)
            invokeGuarded(onFirstListener);
        return subscription;
    }

    void add(const T &value)
    {
        if (m_closed)
            return;
        m_queue.push_back(Event { Event::Data, value, nullptr });
        drain();
    }
    void addError(std::exception_ptr error)
    {
        if (m_closed)
            return;
        m_queue.push_back(Event { Event::Error, std::nullopt, std::move(error) });
        drain();
    }
    void close()
    {
        if (m_closed)
            return;
        m_closed = true;
        m_queue.push_back(Event { Event::Done, std::nullopt, nullptr });
        drain();
    }

    bool isClosed() const { return m_closed; }
    bool hasListeners() const { return !m_entries.empty(); }
    const std::optional<T> &latest() const { return m_latest; }
    // The value a replaying hub gives its next subscribers until a newer one comes.
    void setLatest(T value) { m_latest = std::move(value); }

private:
    struct Entry {
        Observer<T> observer;
        std::shared_ptr<SubscriptionState> state;
    };
    struct Event {
        enum Kind { Data, Error, Done } kind;
        std::optional<T> value;
        std::exception_ptr error;
    };

    void remove(const std::shared_ptr<Entry> &entry)
    {
        auto self = this->shared_from_this();
        std::erase(m_entries, entry);
        if (m_entries.empty() && onLastListener)
            invokeGuarded(onLastListener);
    }

    void drain()
    {
        if (m_dispatching)
            return;
        auto self = this->shared_from_this();
        m_dispatching = true;
        while (!m_queue.empty()) {
            Event event = std::move(m_queue.front());
            m_queue.pop_front();
            if (event.kind == Event::Data) {
                if (m_replayLatest)
                    m_latest = *event.value;
                const auto snapshot = m_entries;
                for (const auto &entry : snapshot) {
                    if (entry->state->active && entry->observer.onData)
                        invokeGuarded([&] { entry->observer.onData(*event.value); });
                }
            } else if (event.kind == Event::Error) {
                const auto snapshot = m_entries;
                for (const auto &entry : snapshot) {
                    if (entry->state->active && entry->observer.onError)
                        invokeGuarded([&] { entry->observer.onError(event.error); });
                }
            } else {
                m_doneDelivered = true;
                const auto snapshot = std::move(m_entries);
                m_entries.clear();
                for (const auto &entry : snapshot) {
                    if (!entry->state->active)
                        continue;
                    entry->state->finish();
                    if (entry->observer.onDone)
                        invokeGuarded(entry->observer.onDone);
                }
            }
        }
        m_dispatching = false;
    }

    const bool m_replayLatest;
    bool m_closed = false;
    bool m_doneDelivered = false;
    bool m_dispatching = false;
    std::optional<T> m_latest;
    std::vector<std::shared_ptr<Entry>> m_entries;
    std::deque<Event> m_queue;
};

template <typename T> struct SinkState {
    explicit SinkState(Observer<T> observer)
        : down(std::move(observer))
    {
    }
    Downstream<T> down;
    std::function<void()> cleanup;

    void runCleanup()
    {
        std::function<void()> f = std::move(cleanup);
        cleanup = nullptr;
        if (f)
            f();
    }
};

// Runs a user function; its exception becomes an error event on `down`.
template <typename T, typename F> bool tryOrError(const Downstream<T> &down, F &&f)
{
    try {
        f();
        return true;
    } catch (...) {
        down.error(std::current_exception());
        return false;
    }
}

// One subscription upstream per subscriber, with a per-subscriber handler for values.
// makeHandler() -> callable(const T &value, const Downstream<R> &down).
template <typename R, typename T, typename MakeHandler>
Stream<R> transform(Stream<T> source, MakeHandler makeHandler);

} // namespace detail

// The producing end of a stream made with Stream<T>::create. Copyable; after close() or after the
// subscriber cancelled, calls are ignored.
template <typename T> class StreamSink
{
public:
    void add(const T &value) const
    {
        auto state = m_state;
        state->down.data(value);
    }
    void addError(std::exception_ptr error) const
    {
        auto state = m_state;
        state->down.error(std::move(error));
    }
    void close() const
    {
        auto state = m_state;
        state->down.done();
        state->runCleanup();
    }
    bool isActive() const { return m_state->down.active(); }

private:
    template <typename> friend class Stream;
    explicit StreamSink(std::shared_ptr<detail::SinkState<T>> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::SinkState<T>> m_state;
};

template <typename T> class Stream
{
public:
    using value_type = T;
    using SubscribeFunction = std::function<Subscription(Observer<T>)>;

    // A stream that never delivers anything.
    Stream() = default;
    // Low level: a stream defined by what happens on each subscription.
    explicit Stream(SubscribeFunction subscribe)
        : m_subscribe(std::make_shared<const SubscribeFunction>(std::move(subscribe)))
    {
    }

    // For each subscriber, onListen(sink) starts producing into the sink and returns a cleanup
    // function, which runs once when the subscriber cancels or the sink is closed.
    static Stream create(std::function<std::function<void()>(StreamSink<T>)> onListen);
    // One value, then done.
    static Stream value(T value);
    // Done at once.
    static Stream empty();
    // One error, then done.
    static Stream error(std::exception_ptr error);
    // Nothing ever.
    static Stream never() { return Stream(); }

    // Low level: events go to the observer as they are; its callbacks must not throw.
    Subscription subscribe(Observer<T> observer) const
    {
        if (!m_subscribe)
            return Subscription(std::make_shared<detail::SubscriptionState>());
        return (*m_subscribe)(std::move(observer));
    }

    // Callbacks may be empty. See the top of this file for where their exceptions go.
    Subscription listen(std::function<void(const T &)> onData,
        std::function<void(std::exception_ptr)> onError = {},
        std::function<void()> onDone = {}) const
    {
        Observer<T> observer;
        observer.onData = [f = std::move(onData)](const T &value) {
            if (f)
                invokeGuarded([&] { f(value); });
        };
        observer.onError = [f = std::move(onError)](std::exception_ptr error) {
            if (f)
                invokeGuarded([&] { f(error); });
            else
                reportUncaughtError(error);
        };
        observer.onDone = [f = std::move(onDone)] {
            if (f)
                invokeGuarded(f);
        };
        return subscribe(std::move(observer));
    }

    template <typename F>
    auto map(F f) const -> Stream<std::decay_t<std::invoke_result_t<F &, const T &>>>;

    template <typename P> Stream where(P predicate) const;

    Stream distinct() const requires std::equality_comparable<T>
    {
        return distinct([](const T &a, const T &b) { return a == b; });
    }
    template <typename Equals> Stream distinct(Equals equals) const;

    Stream startWith(T value) const;

    Stream throttle(Duration window, ThrottleOptions options = {}, Clock *clock = nullptr) const;
    Stream debounce(Duration quietPeriod, Clock *clock = nullptr) const;
    Stream audit(Duration window, Clock *clock = nullptr) const;

    // f: const T & -> Stream<R>.
    template <typename F> auto switchMap(F f) const -> std::invoke_result_t<F &, const T &>;

    Stream share() const { return shareImpl(Replay::None); }
    Stream shareReplayLatest() const { return shareImpl(Replay::WhileConnected); }
    Stream shareKeepLatest() const { return shareImpl(Replay::Kept); }

private:
    enum class Replay { None, WhileConnected, Kept };
    Stream shareImpl(Replay replay) const;

    std::shared_ptr<const SubscribeFunction> m_subscribe;
};

// A broadcast source: add() delivers to the stream's current subscribers. Destroying an open
// controller closes it. Subscribing after close gives done at once.
template <typename T> class StreamController
{
public:
    StreamController()
        : m_hub(std::make_shared<detail::Hub<T>>())
    {
    }
    ~StreamController()
    {
        if (m_hub)
            m_hub->close();
    }
    StreamController(const StreamController &) = delete;
    StreamController &operator=(const StreamController &) = delete;

    Stream<T> stream() const
    {
        return Stream<T>(
            [hub = m_hub](Observer<T> observer) { return hub->subscribe(std::move(observer)); });
    }

    void add(const T &value) { m_hub->add(value); }
    void addError(std::exception_ptr error) { m_hub->addError(std::move(error)); }
    template <typename E> void addError(E error)
    {
        m_hub->addError(std::make_exception_ptr(std::move(error)));
    }
    void close() { m_hub->close(); }

    bool isClosed() const { return m_hub->isClosed(); }
    bool hasListener() const { return m_hub->hasListeners(); }

    // Runs when the number of subscribers goes from zero to one.
    void setOnListen(std::function<void()> f) { m_hub->onFirstListener = std::move(f); }
    // Runs when the last subscriber cancels (not when the controller closes).
    void setOnCancel(std::function<void()> f) { m_hub->onLastListener = std::move(f); }

private:
    std::shared_ptr<detail::Hub<T>> m_hub;
};

// --- implementation ------------------------------------------------------------------------------

template <typename R, typename T, typename MakeHandler>
Stream<R> detail::transform(Stream<T> source, MakeHandler makeHandler)
{
    return Stream<R>(
        [source = std::move(source), makeHandler = std::move(makeHandler)](Observer<R> observer) {
            using Handler = decltype(makeHandler());
            struct State {
                Downstream<R> down;
                Handler handler;
                Subscription upstream;
            };
            auto state = std::make_shared<State>(
                State { Downstream<R>(std::move(observer)), makeHandler(), {} });
            Subscription result = state->down.subscription([weak = std::weak_ptr<State>(state)] {
                if (auto s = weak.lock())
                    s->upstream.cancel();
            });
            Subscription upstream = source.subscribe(
                Observer<T> { [state](const T &value) { state->handler(value, state->down); },
                    [state](std::exception_ptr error) { state->down.error(error); },
                    [state] { state->down.done(); } });
            if (state->down.active())
                state->upstream = std::move(upstream);
            return result;
        });
}

template <typename T>
Stream<T> Stream<T>::create(std::function<std::function<void()>(StreamSink<T>)> onListen)
{
    return Stream<T>([onListen = std::move(onListen)](Observer<T> observer) {
        auto state = std::make_shared<detail::SinkState<T>>(std::move(observer));
        Subscription result
            = state->down.subscription([weak = std::weak_ptr<detail::SinkState<T>>(state)] {
                  if (auto s = weak.lock())
                      s->runCleanup();
              });
        std::function<void()> cleanup;
        try {
            cleanup = onListen(StreamSink<T>(state));
        } catch (...) {
            state->down.error(std::current_exception());
            state->down.done();
        }
        if (state->down.active())
            state->cleanup = std::move(cleanup);
        else if (cleanup)
            cleanup();
        return result;
    });
}

template <typename T> Stream<T> Stream<T>::value(T value)
{
    return Stream<T>([value = std::move(value)](Observer<T> observer) {
        detail::Downstream<T> down(std::move(observer));
        Subscription result = down.subscription({});
        down.data(value);
        down.done();
        return result;
    });
}

template <typename T> Stream<T> Stream<T>::empty()
{
    return Stream<T>([](Observer<T> observer) {
        detail::Downstream<T> down(std::move(observer));
        Subscription result = down.subscription({});
        down.done();
        return result;
    });
}

template <typename T> Stream<T> Stream<T>::error(std::exception_ptr error)
{
    return Stream<T>([error](Observer<T> observer) {
        detail::Downstream<T> down(std::move(observer));
        Subscription result = down.subscription({});
        down.error(error);
        down.done();
        return result;
    });
}

template <typename T>
template <typename F>
auto Stream<T>::map(F f) const -> Stream<std::decay_t<std::invoke_result_t<F &, const T &>>>
{
    using R = std::decay_t<std::invoke_result_t<F &, const T &>>;
    return detail::transform<R>(*this, [f = std::move(f)] {
        return [f](const T &value, const detail::Downstream<R> &down) mutable {
            std::optional<R> result;
            if (detail::tryOrError(down, [&] { result.emplace(f(value)); }))
                down.data(*result);
        };
    });
}

template <typename T> template <typename P> Stream<T> Stream<T>::where(P predicate) const
{
    return detail::transform<T>(*this, [predicate = std::move(predicate)] {
        return [predicate](const T &value, const detail::Downstream<T> &down) mutable {
            bool keep = false;
            if (detail::tryOrError(down, [&] { keep = predicate(value); }) && keep)
                down.data(value);
        };
    });
}

template <typename T> template <typename Equals> Stream<T> Stream<T>::distinct(Equals equals) const
{
    return detail::transform<T>(*this, [equals = std::move(equals)] {
        return [equals, last = std::optional<T>()](
                   const T &value, const detail::Downstream<T> &down) mutable {
            bool same = false;
            if (!detail::tryOrError(down, [&] { same = last.has_value() && equals(*last, value); }))
                return;
            if (same)
                return;
            last = value;
            down.data(value);
        };
    });
}

template <typename T> Stream<T> Stream<T>::startWith(T first) const
{
    Stream<T> source = *this;
    return Stream<T>([source, first = std::move(first)](Observer<T> observer) {
        struct State {
            detail::Downstream<T> down;
            Subscription upstream;
        };
        auto state
            = std::make_shared<State>(State { detail::Downstream<T>(std::move(observer)), {} });
        Subscription result = state->down.subscription([weak = std::weak_ptr<State>(state)] {
            if (auto s = weak.lock())
                s->upstream.cancel();
        });
        state->down.data(first);
        if (!state->down.active())
            return result;
        Subscription upstream
            = source.subscribe(Observer<T> { [state](const T &value) { state->down.data(value); },
                [state](std::exception_ptr error) { state->down.error(error); },
                [state] { state->down.done(); } });
        if (state->down.active())
            state->upstream = std::move(upstream);
        return result;
    });
}

namespace detail
{

enum class WindowKind { Throttle, Debounce, Audit };

template <typename T>
Stream<T> timed(
    Stream<T> source, WindowKind kind, Duration window, ThrottleOptions options, Clock *clock)
{
    return Stream<T>(
        [source = std::move(source), kind, window, options, clock](Observer<T> observer) {
            struct State {
                Downstream<T> down;
                Clock *clock;
                Subscription upstream;
                TimerHandle timer;
                std::optional<T> pending;
            };
            auto state = std::make_shared<State>(State {
                Downstream<T>(std::move(observer)), clock ? clock : &defaultClock(), {}, {}, {} });
            const std::weak_ptr<State> weak = state;
            Subscription result = state->down.subscription([weak] {
                if (auto s = weak.lock()) {
                    s->timer.cancel();
                    s->pending.reset();
                    s->upstream.cancel();
                }
            });
            // The end of a window: emit what is pending.
            auto windowEnd = [weak] {
                auto s = weak.lock();
                if (!s || !s->pending)
                    return;
                T value = std::move(*s->pending);
                s->pending.reset();
                s->down.data(value);
            };
            auto onData = [state, kind, window, options, windowEnd](const T &value) {
                State &s = *state;
                switch (kind) {
                case WindowKind::Throttle:
                    if (!s.timer.isActive()) {
                        s.timer = s.clock->singleShot(window, windowEnd);
                        if (options.leading)
                            s.down.data(value);
                        else if (options.trailing)
                            s.pending = value;
                    } else if (options.trailing) {
                        s.pending = value;
                    }
                    break;
                case WindowKind::Debounce:
                    s.pending = value;
                    s.timer = s.clock->singleShot(window, windowEnd);
                    break;
                case WindowKind::Audit:
                    s.pending = value;
                    if (!s.timer.isActive())
                        s.timer = s.clock->singleShot(window, windowEnd);
                    break;
                }
            };
            auto onDone = [state] {
                state->timer.cancel();
                if (state->pending) {
                    T value = std::move(*state->pending);
                    state->pending.reset();
                    state->down.data(value);
                }
                state->down.done();
            };
            Subscription upstream = source.subscribe(Observer<T> {
                onData, [state](std::exception_ptr error) { state->down.error(error); }, onDone });
            if (state->down.active())
                state->upstream = std::move(upstream);
            return result;
        });
}

} // namespace detail

template <typename T>
Stream<T> Stream<T>::throttle(Duration window, ThrottleOptions options, Clock *clock) const
{
    return detail::timed(*this, detail::WindowKind::Throttle, window, options, clock);
}

template <typename T> Stream<T> Stream<T>::debounce(Duration quietPeriod, Clock *clock) const
{
    return detail::timed(*this, detail::WindowKind::Debounce, quietPeriod, {}, clock);
}

template <typename T> Stream<T> Stream<T>::audit(Duration window, Clock *clock) const
{
    return detail::timed(*this, detail::WindowKind::Audit, window, {}, clock);
}

template <typename T>
template <typename F>
auto Stream<T>::switchMap(F f) const -> std::invoke_result_t<F &, const T &>
{
    using Inner = std::invoke_result_t<F &, const T &>;
    using R = typename Inner::value_type;
    Stream<T> source = *this;
    return Inner([source, f = std::move(f)](Observer<R> observer) {
        struct State {
            detail::Downstream<R> down;
            F f;
            Subscription outer;
            Subscription inner;
            std::uint64_t generation = 0;
            bool innerActive = false;
            bool outerDone = false;
        };
        auto state = std::make_shared<State>(
            State { detail::Downstream<R>(std::move(observer)), f, {}, {} });
        Subscription result = state->down.subscription([weak = std::weak_ptr<State>(state)] {
            if (auto s = weak.lock()) {
                s->outer.cancel();
                s->inner.cancel();
            }
        });
        auto onOuterData = [state](const T &value) {
            State &s = *state;
            std::optional<Inner> next;
            if (!detail::tryOrError(s.down, [&] { next.emplace(s.f(value)); }))
                return;
            s.inner.cancel();
            const std::uint64_t generation = ++s.generation;
            s.innerActive = true;
            Subscription inner
                = next->subscribe(Observer<R> { [state, generation](const R &v) {
                                                   if (state->generation == generation)
                                                       state->down.data(v);
                                               },
                    [state, generation](std::exception_ptr error) {
                        if (state->generation == generation)
                            state->down.error(error);
                    },
                    [state, generation] {
                        if (state->generation != generation)
                            return;
                        state->innerActive = false;
                        if (state->outerDone)
                            state->down.done();
                    } });
            if (s.generation == generation && s.innerActive && s.down.active())
                s.inner = std::move(inner);
        };
        auto onOuterDone = [state] {
            state->outerDone = true;
            if (!state->innerActive)
                state->down.done();
        };
        Subscription outer = source.subscribe(Observer<T> { onOuterData,
            [state](std::exception_ptr error) { state->down.error(error); }, onOuterDone });
        if (state->down.active())
            state->outer = std::move(outer);
        else
            state->inner.cancel();
        return result;
    });
}

template <typename T> Stream<T> Stream<T>::shareImpl(Replay replay) const
{
    struct Shared {
        Stream<T> source;
        Replay replay;
        std::shared_ptr<detail::Hub<T>> hub;
        Subscription upstream;
        std::optional<T> kept; // Replay::Kept: the latest value, across upstream subscriptions
    };
    auto shared = std::make_shared<Shared>(Shared { *this, replay, nullptr, {}, std::nullopt });
    return Stream<T>([shared](Observer<T> observer) {
        if (!shared->hub) {
            auto hub = std::make_shared<detail::Hub<T>>(shared->replay != Replay::None);
            if (shared->kept)
                hub->setLatest(*shared->kept);
            // The last subscriber left: end the upstream subscription and forget its values.
            hub->onLastListener = [weakShared = std::weak_ptr<Shared>(shared),
                                      weakHub = std::weak_ptr<detail::Hub<T>>(hub)] {
                auto s = weakShared.lock();
                if (!s || s->hub != weakHub.lock())
                    return;
                s->hub.reset();
                Subscription upstream = std::move(s->upstream);
                upstream.cancel();
            };
            shared->hub = hub;
        }
        std::shared_ptr<detail::Hub<T>> hub = shared->hub;
        const bool connect = !hub->hasListeners() && !shared->upstream.isActive();
        Subscription result = hub->subscribe(std::move(observer));
        if (connect && shared->hub == hub) {
            std::weak_ptr<detail::Hub<T>> weakHub = hub;
            Subscription upstream = shared->source.subscribe(Observer<T> {
                [weakHub, weakShared = std::weak_ptr<Shared>(shared)](const T &value) {
                    if (auto s = weakShared.lock(); s && s->replay == Replay::Kept)
                        s->kept = value;
                    if (auto h = weakHub.lock())
                        h->add(value);
                },
                [weakHub](std::exception_ptr error) {
                    if (auto h = weakHub.lock())
                        h->addError(error);
                },
                [weakShared = std::weak_ptr<Shared>(shared), weakHub] {
                    auto h = weakHub.lock();
                    if (!h)
                        return;
                    if (auto s = weakShared.lock(); s && s->hub == h)
                        s->hub.reset();
                    h->close();
                } });
            if (shared->hub == hub)
                shared->upstream = std::move(upstream);
        }
        return result;
    });
}

// Combines the latest values of several streams (see the top of this file).
// combiner: (const T1 &, const T2 &, ...) -> R.
template <typename F, typename... Ts>
auto combineLatest(F combiner, Stream<Ts>... streams)
    -> Stream<std::decay_t<std::invoke_result_t<F &, const Ts &...>>>
{
    using R = std::decay_t<std::invoke_result_t<F &, const Ts &...>>;
    constexpr std::size_t count = sizeof...(Ts);
    static_assert(count > 0, "combineLatest needs at least one stream");
    auto sources = std::make_tuple(std::move(streams)...);
    return Stream<R>([combiner = std::move(combiner), sources](Observer<R> observer) {
        struct State {
            detail::Downstream<R> down;
            F combiner;
            std::tuple<std::optional<Ts>...> values;
            std::array<bool, count> finished {};
            std::array<Subscription, count> subscriptions;

            bool allHaveValues() const
            {
                return std::apply([](const auto &...v) { return (v.has_value() && ...); }, values);
            }
            void emitCombined()
            {
                std::optional<R> result;
                const bool ok = detail::tryOrError(down, [&] {
                    result.emplace(
                        std::apply([&](const auto &...v) { return combiner(*v...); }, values));
                });
                if (ok)
                    down.data(*result);
            }
            void end()
            {
                for (auto &subscription : subscriptions)
                    subscription.cancel();
                down.done();
            }
        };
        auto state = std::make_shared<State>(
            State { detail::Downstream<R>(std::move(observer)), combiner, {}, {}, {} });
        Subscription result = state->down.subscription([weak = std::weak_ptr<State>(state)] {
            if (auto s = weak.lock()) {
                for (auto &subscription : s->subscriptions)
                    subscription.cancel();
            }
        });
        auto subscribeOne = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
            if (!state->down.active())
                return;
            using V = std::tuple_element_t<I, std::tuple<Ts...>>;
            Subscription subscription = std::get<I>(sources).subscribe(
                Observer<V> { [state](const V &value) {
                                 std::get<I>(state->values) = value;
                                 if (state->allHaveValues())
                                     state->emitCombined();
                             },
                    [state](std::exception_ptr error) { state->down.error(error); },
                    [state] {
                        state->finished[I] = true;
                        const bool all = std::all_of(state->finished.begin(), state->finished.end(),
                            [](bool f) { return f; });
                        // A source that ended without a value means no combination can ever come.
                        if (all || !std::get<I>(state->values).has_value())
                            state->end();
                    } });
            if (state->down.active())
                state->subscriptions[I] = std::move(subscription);
        };
        [&]<std::size_t... Is>(std::index_sequence<Is...>)
        {
            (subscribeOne(std::integral_constant<std::size_t, Is> {}), ...);
        }
        (std::make_index_sequence<count> {});
        return result;
    });
}

// combineLatest over a list of streams of one type; the values come as a vector in list order.
// An empty list gives a stream that is done at once.
template <typename T> Stream<std::vector<T>> combineLatestList(std::vector<Stream<T>> streams)
{
    if (streams.empty())
        return Stream<std::vector<T>>::empty();
    return Stream<std::vector<T>>(
        [streams = std::move(streams)](Observer<std::vector<T>> observer) {
            struct State {
                detail::Downstream<std::vector<T>> down;
                std::vector<std::optional<T>> values;
                std::vector<bool> finished;
                std::vector<Subscription> subscriptions;
                std::size_t withValue = 0;
                std::size_t finishedCount = 0;

                void end()
                {
                    for (auto &subscription : subscriptions)
                        subscription.cancel();
                    down.done();
                }
            };
            const std::size_t n = streams.size();
            auto state = std::make_shared<State>(
                State { detail::Downstream<std::vector<T>>(std::move(observer)),
                    std::vector<std::optional<T>>(n), std::vector<bool>(n, false),
                    std::vector<Subscription>(n), 0, 0 });
            Subscription result = state->down.subscription([weak = std::weak_ptr<State>(state)] {
                if (auto s = weak.lock()) {
                    for (auto &subscription : s->subscriptions)
                        subscription.cancel();
                }
            });
            for (std::size_t i = 0; i < n && state->down.active(); ++i) {
                Subscription subscription = streams[i].subscribe(
                    Observer<T> { [state, i](const T &value) {
                                     if (!state->values[i])
                                         ++state->withValue;
                                     state->values[i] = value;
                                     if (state->withValue == state->values.size()) {
                                         std::vector<T> combined;
                                         combined.reserve(state->values.size());
                                         for (const auto &v : state->values)
                                             combined.push_back(*v);
                                         state->down.data(combined);
                                     }
                                 },
                        [state](std::exception_ptr error) { state->down.error(error); },
                        [state, i] {
                            if (!state->finished[i]) {
                                state->finished[i] = true;
                                ++state->finishedCount;
                            }
                            if (state->finishedCount == state->finished.size() || !state->values[i])
                                state->end();
                        } });
                if (state->down.active())
                    state->subscriptions[i] = std::move(subscription);
            }
            return result;
        });
}

} // namespace kestrane::async
