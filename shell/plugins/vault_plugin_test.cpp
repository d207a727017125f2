// The channel "vault": what the plugin answers for each answer of its store, and the secret
// store's own failures (this machine and CI have no secret service).

#include "plugins/credential_store.h"
#include "plugins/plugins.h"

#include "async/clock.h"
#include "async/worker_thread.h"
#include "async/testing/run_to_end.h"
#include "async/testing/task_result.h"
#include "channels/method_channel.h"
#include "channels/plugin_registry.h"

#include <QSemaphore>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

using namespace kestrane;
using namespace kestrane::shell;

namespace
{

// Answers a fixed map, or throws a fixed platform error; counts its reads.
class FakeStore final : public plugins::ICredentialStore
{
public:
    std::optional<QVariantMap> map;
    QString errorCode;
    int reads = 0;

    QCoro::Task<QVariantMap> readCredentials() override
    {
        ++reads;
        if (!errorCode.isEmpty())
            throw channels::PlatformException(errorCode, QStringLiteral("from the store"));
        co_return *map;
    }
};

QVariant invoke(channels::PluginRegistry &registry, const QString &method)
{
    return test_support::runToEnd(
        registry.channels().channel(QStringLiteral("vault")).invokeMethod(method));
}

QString errorCodeOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const channels::PlatformException &e) {
        return e.code();
    }
    return {};
}

const QString kAcct = QStringLiteral("acct");
const QString kSpwd = QStringLiteral("spwd");

struct PluginCase {
    const char *name;
    std::optional<QVariantMap> stored;
    QString storeError;
    QString method;
    QVariantMap expectedAnswer;
    QString expectedError;
    int expectedReads;
};

} // namespace

TEST(VaultPlugin, AnswersWhatTheStoreAnswers)
{
    const QVariantMap both { { kAcct, QStringLiteral("a@b.io") }, { kSpwd, QStringLiteral("pw") } };
    const QVariantMap accountOnly { { kAcct, QStringLiteral("a@b.io") } };
    const QString get = QStringLiteral("getCredentials");
    const PluginCase cases[] = {
        { "account and password", both, {}, get, both, {}, 1 },
        { "account without password", accountOnly, {}, get, accountOnly, {}, 1 },
        { "nothing stored", std::nullopt, QStringLiteral("NO_CREDENTIALS"), get, {},
            QStringLiteral("NO_CREDENTIALS"), 1 },
        { "no secret store", std::nullopt, QStringLiteral("UNAVAILABLE"), get, {},
            QStringLiteral("UNAVAILABLE"), 1 },
        { "another method", both, {}, QStringLiteral("setCredentials"), {},
            QStringLiteral("MissingPluginException"), 0 },
    };
    for (const PluginCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_shared<FakeStore>();
        store->map = c.stored;
        store->errorCode = c.storeError;
        channels::PluginRegistry registry;
        plugins::registerVaultPlugin(
            registry.registrarForPlugin(QStringLiteral("VaultPlugin")), store);
        if (c.expectedError.isEmpty()) {
            EXPECT_EQ(invoke(registry, c.method).toMap(), c.expectedAnswer);
        } else {
            EXPECT_EQ(errorCodeOf([&] { invoke(registry, c.method); }), c.expectedError);
        }
        EXPECT_EQ(store->reads, c.expectedReads);
    }
}

TEST(VaultPlugin, EmptyStoreAnswersNoCredentials)
{
    channels::PluginRegistry registry;
    plugins::registerVaultPlugin(registry.registrarForPlugin(QStringLiteral("VaultPlugin")),
        std::make_shared<plugins::EmptyCredentialStore>());
    EXPECT_EQ(errorCodeOf([&] { invoke(registry, QStringLiteral("getCredentials")); }),
        QStringLiteral("NO_CREDENTIALS"));
}

// A service name no other test or program uses, so that nothing is stored under it.
plugins::KeychainCredentialStore::Options unusedService(async::Clock *clock = nullptr)
{
    plugins::KeychainCredentialStore::Options options;
    options.service = QStringLiteral("KestraneTest-") + QUuid::createUuid().toString(QUuid::Id128);
    options.clock = clock;
    return options;
}

// Without a secret service the read fails at once with a platform error; with one, nothing is
// stored under an unused service. Either way it ends, and never with an answer.
TEST(KeychainCredentialStore, FailsWithAPlatformErrorWhenNothingCanBeRead)
{
    plugins::KeychainCredentialStore store(unusedService());
    const QString code = errorCodeOf(
        [&] { test_support::runToEnd(store.readCredentials(), std::chrono::seconds(30)); });
    EXPECT_TRUE(code == QStringLiteral("NO_CREDENTIALS") || code == QStringLiteral("UNAVAILABLE")
        || code == QStringLiteral("KEYCHAIN_ERROR"))
        << code.toStdString();
}

TEST(KeychainCredentialStore, ASecretStoreThatDoesNotAnswerInTimeIsUnavailable)
{
    async::FakeClock clock;
    plugins::KeychainCredentialStore::Options options = unusedService(&clock);
    options.timeout = std::chrono::seconds(5);
    plugins::KeychainCredentialStore store(options);

    // The secret store's job starts on the next turn of the event loop; the time limit passes
    // before that.
    auto reading = store.readCredentials();
    clock.advance(std::chrono::milliseconds(4999));
    EXPECT_FALSE(reading.isReady());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(reading.isReady());
    try {
        test_support::resultOf(reading);
        FAIL() << "expected a platform error";
    } catch (const channels::PlatformException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("UNAVAILABLE"));
        EXPECT_EQ(e.message(), QStringLiteral("The secret store did not answer within 5000 ms"));
    }

    // The late answer of that read lands while the next read runs and leaves it alone.
    plugins::KeychainCredentialStore next(unusedService(&clock));
    const QString code = errorCodeOf(
        [&] { test_support::runToEnd(next.readCredentials(), std::chrono::seconds(30)); });
    EXPECT_NE(code, QString());
    EXPECT_EQ(clock.pendingTimerCount(), 0) << "a finished read leaves no timer behind";
}

namespace
{

// Holds the thread that reads it until the test lets it go, as the secret store's first read
// holds its caller (bounded, so that a fault cannot hang the test); then answers or fails.
class BlockingStore final : public plugins::ICredentialStore
{
public:
    QString errorCode;
    QSemaphore letGo;
    std::atomic<bool> wasLetGo = false;
    std::atomic<Qt::HANDLE> readOn = nullptr;

    QCoro::Task<QVariantMap> readCredentials() override
    {
        readOn = QThread::currentThreadId();
        wasLetGo = letGo.tryAcquire(1, 10000);
        if (!errorCode.isEmpty())
            throw channels::PlatformException(errorCode, QStringLiteral("from the store"));
        co_return QVariantMap { { kAcct, QStringLiteral("a@b.io") } };
    }
};

} // namespace

// The caller's event loop goes on while the store is busy; the answer, or the store's failure with
// its code, comes back to the caller when the store lets go.
TEST(BackgroundCredentialStore, TheCallersLoopGoesOnWhileTheStoreReads)
{
    for (const QString &errorCode : { QString(), QStringLiteral("UNAVAILABLE") }) {
        SCOPED_TRACE(errorCode.toStdString());
        auto inner = std::make_shared<BlockingStore>();
        inner->errorCode = errorCode;
        async::WorkerThread thread(QStringLiteral("test secret store"));
        plugins::BackgroundCredentialStore store(inner, thread);
        auto reading = store.readCredentials();
        bool turned = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { turned = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(test_support::processEventsUntil(
            [&] { return turned && inner->readOn != nullptr; }, std::chrono::seconds(5)));
        EXPECT_NE(inner->readOn, QThread::currentThreadId());
        EXPECT_FALSE(reading.isReady());

        inner->letGo.release();
        const QString code = errorCodeOf([&] {
            EXPECT_EQ(test_support::runToEnd(std::move(reading)),
                (QVariantMap { { kAcct, QStringLiteral("a@b.io") } }));
        });
        EXPECT_EQ(code, errorCode);
        EXPECT_TRUE(inner->wasLetGo) << "the store answered before the test let it go";
    }
}
