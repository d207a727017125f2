#include "main.h"

#include "app_entry.h"

#include "features/authentication/login_cubit.h"
#include "generated/l10n/l10n.h"
#include "logging/logger.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace kestrane;

namespace
{

bool waitUntil(const std::function<bool()> &condition)
{
    for (int i = 0; i < 500 && !condition(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

bool hasLaunchScreen(QQuickWindow &window)
{
    for (QQuickItem *item : window.contentItem()->childItems())
        if (item->objectName() == QStringLiteral("launchScreen"))
            return true;
    return false;
}

// Points the cloud clients at a closed port on the loopback for the test's life, so that a
// start in a test never reaches a production host.
struct LoopbackServices {
    static constexpr const char *kVariables[]
        = { "FIRESTORE_EMULATOR_HOST", "FIREBASE_AUTH_EMULATOR_HOST", "FUNCTIONS_EMULATOR_HOST",
              "FIREBASE_STORAGE_EMULATOR_HOST" };
    LoopbackServices()
    {
        for (const char *name : kVariables)
            if (qEnvironmentVariableIsEmpty(name)) {
                qputenv(name, QByteArrayLiteral("127.0.0.1:9"));
                set.push_back(name);
            }
    }
    ~LoopbackServices()
    {
        for (const char *name : set)
            qunsetenv(name);
    }
    std::vector<const char *> set;
};

} // namespace

// The whole start on a fresh machine: the application-support folder does not exist yet.
TEST(Start, LogsTheStartLeavesTheLaunchScreenAndLandsOnTheLoginPage)
{
    LoopbackServices loopback;
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QCoreApplication::setApplicationName(QStringLiteral("KESTRANE-test"));
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ASSERT_TRUE(support.startsWith(home.path()));
    ASSERT_FALSE(QFile::exists(support));

    QQuickWindow window;
    window.resize(800, 600);
    embedding::EmbeddedView view(app::run);
    view.attachTo(&window);

    ASSERT_TRUE(waitUntil([&] {
        return app::runningAppState() && view.rootItem() && app::hasAppRouter()
            && app::appRouter().location() == QStringLiteral("/login");
    }));
    EXPECT_TRUE(waitUntil([&] { return !hasLaunchScreen(window); }));
    EXPECT_TRUE(view.rootItem()->isVisible());
    EXPECT_FALSE(view.firstFrameDeferred());
    EXPECT_NO_THROW(l10n::S::current()); // the pages' texts were loaded before the first page

    // The session left its initial state for logged out; the redirect keeps the login page.
    auto *state = app::runningAppState();
    EXPECT_TRUE(waitUntil(
        [&] { return state->loginCubit->state().is<authentication::LoginState::LoggedOut>(); }));
    EXPECT_EQ(app::appRouter().location(), QStringLiteral("/login"));

    QFile log(support + QStringLiteral("/KESTRANE.log"));
    ASSERT_TRUE(waitUntil([&] { return log.exists() && log.size() > 0; }));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString first = QString::fromUtf8(log.readLine());
    EXPECT_TRUE(first.contains(QStringLiteral(" | INFO | Starting app version ")))
        << first.toStdString();
    EXPECT_TRUE(first.trimmed().endsWith(QStringLiteral(") |"))) << first.toStdString();
    logging::Logger::root().clearAppenders();
}
