/*
 * Exercises a registry without a view: calls on a named channel before and after it has a handler,
 * then the order of plugin names and the lookup of a published service.
 */
#include "channels/plugin_registry.h"

#include "async/testing/run_to_end.h"

#include <gtest/gtest.h>

using namespace kestrane::channels;

namespace
{

using kestrane::test_support::runToEnd;

struct IGreeter {
    virtual ~IGreeter() = default;
    virtual QString greet() const = 0;
};
struct Greeter : IGreeter {
    QString greet() const override { return QStringLiteral("hi"); }
};

} // namespace

TEST(MethodChannel, AnswersAndErrors)
{
    PluginRegistry registry;
    MethodChannel &vault = registry.registrarForPlugin(QStringLiteral("VaultPlugin"))
                               .channel(QStringLiteral("vault"));

    // Nobody answers yet.
    try {
        // invokeMethod is a coroutine: its exception is held in the task and surfaces when
        // runToEnd takes the result.
        runToEnd(vault.invokeMethod(QStringLiteral("getCredentials")));
        FAIL() << "expected MissingPluginException";
    } catch (const PlatformException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("MissingPluginException"));
    }

    vault.setMethodCallHandler([](QString method, QVariant) -> QCoro::Task<QVariant> {
        if (method == QStringLiteral("getCredentials"))
            co_return QVariantMap { { QStringLiteral("acct"), QStringLiteral("a@b") } };
        throw PlatformException(QStringLiteral("notImplemented"), method);
    });
    // The logic reaches the same channel by name.
    const QVariant answer = runToEnd(registry.channels()
                                         .channel(QStringLiteral("vault"))
                                         .invokeMethod(QStringLiteral("getCredentials")));
    EXPECT_EQ(answer.toMap().value(QStringLiteral("acct")).toString(), QStringLiteral("a@b"));

    try {
        runToEnd(vault.invokeMethod(QStringLiteral("other")));
        FAIL() << "expected the handler's error";
    } catch (const PlatformException &e) {
        // The handler passes the method name as the message, and invokeMethod hands its exception
        // on unchanged.
        EXPECT_EQ(e.code(), QStringLiteral("notImplemented"));
        EXPECT_EQ(e.message(), QStringLiteral("other"));
    }
}

TEST(PluginRegistry, KeepsOrderAndServices)
{
    PluginRegistry registry;
    for (const char *name : { "b", "a", "b", "c" })
        registry.registrarForPlugin(QString::fromLatin1(name));
    // The second "b" finds its registrar already made, so four requests leave three names, in
    // order of first request.
    EXPECT_EQ(registry.pluginNames(),
        (QStringList { QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c") }));

    EXPECT_EQ(registry.lookup<IGreeter>(), nullptr);
    // Services are keyed by the type named here. Left to deduction it would be Greeter, and
    // lookup<IGreeter>() would still find nothing.
    registry.registrarForPlugin(QStringLiteral("a")).publish<IGreeter>(std::make_shared<Greeter>());
    ASSERT_NE(registry.lookup<IGreeter>(), nullptr);
    EXPECT_EQ(registry.lookup<IGreeter>()->greet(), QStringLiteral("hi"));
}
