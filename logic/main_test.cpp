#include "main.h"

#include "features/authentication/login_cubit.h"
#include "logging/logger.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrane;

namespace {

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

} // namespace

// The whole start on a fresh machine: the application-support folder does not exist yet.
TEST(Start, LogsTheStartLeavesTheLaunchScreenAndLandsOnTheLoginPage)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QCoreApplication::setApplicationName(QStringLiteral("KESTRANE-test"));
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ASSERT_TRUE(support.startsWith(home.path()));
    ASSERT_FALSE(QFile::exists(support));

    QQuickWindow window;
    window.resize(800, 600);
    embedding::EmbeddedView view;
    view.attachTo(&window);

    ASSERT_TRUE(waitUntil([&] {
        return app::runningAppState() && view.rootItem() && app::hasAppRouter()
            && app::appRouter().location() == QStringLiteral("/login");
    }));
    EXPECT_TRUE(waitUntil([&] { return !hasLaunchScreen(window); }));
    EXPECT_TRUE(view.rootItem()->isVisible());
    EXPECT_FALSE(view.firstFrameDeferred());

    // The session left its initial state for logged out; the redirect keeps the login page.
    auto *state = app::runningAppState();
    EXPECT_TRUE(waitUntil([&] {
        return state->loginCubit->state().is<authentication::LoginState::LoggedOut>();
    }));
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
