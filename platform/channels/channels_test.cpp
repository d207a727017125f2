#include "channels/plugin_registry.h"

#include <QCoroTask>
#include <QEventLoop>

#include <optional>
#include <gtest/gtest.h>

using namespace kestrane::channels;

namespace
{

// Runs a task to its end on a local event loop (also when it finishes without ever suspending).
template <class T> T runSync(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            result = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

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
        runSync(vault.invokeMethod(QStringLiteral("getCredentials")));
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
    const QVariant answer = runSync(registry.channels()
                                        .channel(QStringLiteral("vault"))
                                        .invokeMethod(QStringLiteral("getCredentials")));
    EXPECT_EQ(answer.toMap().value(QStringLiteral("acct")).toString(), QStringLiteral("a@b"));

    try {
        runSync(vault.invokeMethod(QStringLiteral("other")));
        FAIL() << "expected the handler's error";
    } catch (const PlatformException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("notImplemented"));
        EXPECT_EQ(e.message(), QStringLiteral("other"));
    }
}

TEST(PluginRegistry, KeepsOrderAndServices)
{
    PluginRegistry registry;
    for (const char *name : { "b", "a", "b", "c" })
        registry.registrarForPlugin(QString::fromLatin1(name));
    EXPECT_EQ(registry.pluginNames(),
        (QStringList { QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c") }));

    EXPECT_EQ(registry.lookup<IGreeter>(), nullptr);
    registry.registrarForPlugin(QStringLiteral("a")).publish<IGreeter>(std::make_shared<Greeter>());
    ASSERT_NE(registry.lookup<IGreeter>(), nullptr);
    EXPECT_EQ(registry.lookup<IGreeter>()->greet(), QStringLiteral("hi"));
}
