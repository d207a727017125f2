/*
 * Checks the life of objects in a scope keyed by type: when they are made, which scope makes them,
 * in what order they are disposed, and what a bad lookup or registration throws. Services append a
 * line to a shared log when made and when disposed, so comparing the log with an expected list
 * checks both the events and their order. Inner blocks end a scope early so that the work of its
 * destructor can be checked while the log is still alive.
 */
#include "state/provider_scope.h"

#include "async/testing/recorder.h"

#include <gtest/gtest.h>

#include <stdexcept>

using kestrane::state::Creation;
using kestrane::state::ProviderError;
using kestrane::state::ProviderNotFoundError;
using kestrane::state::ProviderScope;
using Log = std::vector<std::string>;

namespace
{

// A service that notes when it is made and when it is disposed.
struct Service {
    Service(Log &log, std::string name)
        : log(log)
        , name(std::move(name))
    {
        // The parameter has been moved from by now, so the text must come from the member.
        log.push_back("make " + this->name);
    }
    Log &log;
    std::string name;
    void dispose() { log.push_back("dispose " + name); }
};

// Each number gives a separate type, so several services of the same shape can have their own
// entries in one scope.
template <int N> struct Numbered : Service {
    using Service::Service;
};
using A = Numbered<1>;
using B = Numbered<2>;
using C = Numbered<3>;
using D = Numbered<4>;

template <typename T> std::function<void(T &)> disposer()
{
    return [](T &t) { t.dispose(); };
}

class IRepository
{
public:
    virtual ~IRepository() = default;
    virtual int answer() const = 0;
};
class Repository : public IRepository
{
public:
    int answer() const override { return 42; }
};
struct Unregistered {
};

} // namespace

TEST(ProviderScope, LazyEntriesAreMadeAtFirstLookupAndKept)
{
    // Declared before the scope because the scope's destructor still writes to it through the
    // dispose functions.
    Log log;
    ProviderScope scope;
    int made = 0;
    scope.addFactory<A>(
        [&] {
            ++made;
            return std::make_shared<A>(log, "a");
        },
        disposer<A>());
    scope.addFactory<B>(
        [&] { return std::make_shared<B>(log, "b"); }, disposer<B>(), Creation::Eager);
    EXPECT_EQ(log, (Log { "make b" }));
    EXPECT_FALSE(scope.isMade<A>());
    A &first = scope.get<A>();
    A &second = scope.get<A>();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(made, 1);
}

TEST(ProviderScope, DisposesWhatWasMadeNewestFirst)
{
    Log log;
    auto existing = std::make_shared<D>(log, "existing");
    // Added by reference below, so the scope holds a pointer that does not own it; it must outlive
    // the scope.
    Repository owned;
    {
        ProviderScope scope;
        scope.addFactory<A>([&] { return std::make_shared<A>(log, "a"); }, disposer<A>());
        // b needs a, so a is made first and disposed after b.
        scope.addFactory<B>(
            [&](ProviderScope &s) {
                // Runs while b's own factory is still running, so a enters the list of made
                // objects ahead of b.
                s.get<A>();
                return std::make_shared<B>(log, "b");
            },
            disposer<B>());
        scope.addFactory<C>(
            [&] { return std::make_shared<C>(log, "c"); }, disposer<C>(), Creation::Eager);
        scope.addFactory<Numbered<5>>(
            [&] { return std::make_shared<Numbered<5>>(log, "never"); }, disposer<Numbered<5>>());
        scope.addInstance<D>(existing); // made elsewhere, no dispose function: only handed out
        scope.addInstance<IRepository>(owned);
        scope.get<B>();
        EXPECT_EQ(scope.get<D>().name, "existing");
        EXPECT_EQ(scope.get<IRepository>().answer(), 42);
    }
    // c is eager and is made at registration; the lookup of b then makes a and b. Disposal walks
    // c, a, b backwards. The fifth type was never looked up, so it leaves no line at all.
    EXPECT_EQ(log,
        (Log { "make existing", "make c", "make a", "make b", "dispose b", "dispose a",
            "dispose c" }));
    EXPECT_EQ(existing.use_count(), 1); // the scope let go of it
}

TEST(ProviderScope, InstanceWithDisposeFunctionIsDisposed)
{
    Log log;
    {
        ProviderScope scope;
        // An added instance counts as made at the moment it is added, so it is disposed after the
        // later b.
        scope.addInstance<A>(std::make_shared<A>(log, "given"), disposer<A>());
        scope.addFactory<B>(
            [&] { return std::make_shared<B>(log, "later"); }, disposer<B>(), Creation::Eager);
    }
    EXPECT_EQ(log, (Log { "make given", "make later", "dispose later", "dispose given" }));
}

TEST(ProviderScope, UnregisteredTypeIsAProgrammingErrorNamingTheType)
{
    ProviderScope scope;
    scope.addInstance<IRepository>(std::make_shared<Repository>());
    try {
        scope.get<Unregistered>();
        FAIL() << "no error";
    } catch (const ProviderNotFoundError &e) {
        EXPECT_NE(std::string(e.what()).find("Unregistered"), std::string::npos) << e.what();
        EXPECT_TRUE(e.typeName().endsWith(QStringLiteral("Unregistered")));
    }
    // Lookup is by the registered type only.
    EXPECT_THROW(scope.get<Repository>(), ProviderNotFoundError);
    // find() answers null where get() throws.
    EXPECT_EQ(scope.find<Repository>(), nullptr);
    EXPECT_THROW(scope.addInstance<IRepository>(std::make_shared<Repository>()), ProviderError);
}

TEST(ProviderScope, FactoryThatNeedsItselfOrFails)
{
    ProviderScope scope;
    scope.addFactory<A>([](ProviderScope &s) -> std::shared_ptr<A> {
        // The entry is still being made, so this nested lookup throws and the return below is not
        // reached.
        s.get<A>();
        return nullptr;
    });
    EXPECT_THROW(scope.get<A>(), ProviderError);
    int attempts = 0;
    Log log;
    scope.addFactory<B>([&]() -> std::shared_ptr<B> {
        if (++attempts == 1)
            throw std::runtime_error("not yet");
        return std::make_shared<B>(log, "b");
    });
    EXPECT_THROW(scope.get<B>(), std::runtime_error);
    EXPECT_EQ(scope.get<B>().name, "b"); // a failed making leaves the entry lazy
}

TEST(ProviderScope, InnerScopeFallsBackToOuter)
{
    Log log;
    ProviderScope outer;
    outer.addFactory<A>([&] { return std::make_shared<A>(log, "outer a"); }, disposer<A>());
    outer.addFactory<B>([&] { return std::make_shared<B>(log, "outer b"); }, disposer<B>());
    {
        ProviderScope inner(&outer);
        inner.addFactory<B>([&] { return std::make_shared<B>(log, "inner b"); }, disposer<B>());
        inner.addFactory<C>(
            [&](ProviderScope &s) {
                // s is the inner scope, where this factory was registered; its lookup of A goes on
                // to the outer scope, which makes and keeps that object.
                return std::make_shared<C>(log, "inner c with " + s.get<A>().name);
            },
            disposer<C>());
        EXPECT_EQ(inner.get<B>().name, "inner b");
        EXPECT_EQ(inner.get<C>().name, "inner c with outer a");
        EXPECT_TRUE(inner.provides<A>());
        EXPECT_FALSE(inner.provides<D>());
    }
    // The inner scope disposed only its own objects; the outer one keeps its a.
    EXPECT_EQ(log,
        (Log { "make inner b", "make outer a", "make inner c with outer a",
            "dispose inner c with outer a", "dispose inner b" }));
    EXPECT_TRUE(outer.isMade<A>());
    // The inner entry for B answered first, so the outer factory never ran.
    EXPECT_FALSE(outer.isMade<B>());
}

TEST(ProviderScope, FailingDisposeDoesNotStopTheOthersAndDisposedScopeRefusesLookups)
{
    kestrane::test_support::UncaughtErrors errors;
    Log log;
    ProviderScope scope;
    scope.addFactory<A>(
        [&] { return std::make_shared<A>(log, "a"); }, disposer<A>(), Creation::Eager);
    scope.addFactory<B>([&] { return std::make_shared<B>(log, "b"); },
        [](B &) { throw std::runtime_error("dispose failed"); }, Creation::Eager);
    scope.dispose();
    scope.dispose();
    // b is disposed first and throws; the error is caught and reported, and a still gets its turn.
    // The second dispose() adds nothing.
    EXPECT_EQ(log, (Log { "make a", "make b", "dispose a" }));
    EXPECT_EQ(errors.texts(), (Log { "dispose failed" }));
    EXPECT_THROW(scope.get<A>(), ProviderError);
}
