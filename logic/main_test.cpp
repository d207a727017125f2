#include "main.h"

#include "app/app_root.h"
#include "app_entry.h"
#include "async/tasks.h"
#include "features/authentication/login/login_page_model.h"
#include "features/authentication/login_cubit.h"
#include "firebase/crashlytics/firebase_crashlytics.h"
#include "generated/l10n/l10n.h"
#include "logging/logger.h"
#include "router/router.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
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

QJsonObject reportAt(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                          : QJsonObject();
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

    // The composition root hands its router to QML through the application root.
    auto router = [] { return qobject_cast<router::Router *>(app::AppRoot::instance().router()); };
    ASSERT_TRUE(waitUntil([&] {
        return view.rootItem() && router() && router()->location() == QStringLiteral("/login");
    }));
    EXPECT_TRUE(waitUntil([&] { return !hasLaunchScreen(window); }));
    EXPECT_TRUE(view.rootItem()->isVisible());
    EXPECT_FALSE(view.firstFrameDeferred());
    EXPECT_NO_THROW(l10n::S::current()); // the pages' texts were loaded before the first page

    // The session left its initial state for logged out (as the login page shows it); the
    // redirect keeps the login page.
    using authentication::login::LoginPageModel;
    auto pageState = [&] {
        QObject *pages = view.rootItem()->findChild<QObject *>(QStringLiteral("routerView"));
        QObject *page = pages ? pages->property("currentPage").value<QObject *>() : nullptr;
        auto *model = page ? page->property("model").value<LoginPageModel *>() : nullptr;
        return model ? std::optional(model->state()) : std::nullopt;
    };
    EXPECT_TRUE(waitUntil([&] { return pageState() == LoginPageModel::State::LoggedOut; }));
    EXPECT_EQ(router()->location(), QStringLiteral("/login"));

    QFile log(support + QStringLiteral("/KESTRANE.log"));
    ASSERT_TRUE(waitUntil([&] { return log.exists() && log.size() > 0; }));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString first = QString::fromUtf8(log.readLine());
    EXPECT_TRUE(first.contains(QStringLiteral(" | INFO | Starting app version ")))
        << first.toStdString();
    EXPECT_TRUE(first.trimmed().endsWith(QStringLiteral(") |"))) << first.toStdString();
    // Every picture of the first pages went into the image cache.
    const QString rest = QString::fromUtf8(log.readAll());
    EXPECT_FALSE(rest.contains(QStringLiteral("Could not load the image"))) << rest.toStdString();

    // The start installed the crash-report client: with the user's consent (collection on) a
    // thrown error and a QML error each leave a report beside the log.
    auto &crashlytics = firebase::FirebaseCrashlytics::instance();
    EXPECT_EQ(crashlytics.reportsFolder(), support + QStringLiteral("/crash_reports"));
    crashlytics.setCrashlyticsCollectionEnabled(true);
    QObject trigger;
    async::startDetached([&trigger]() -> QCoro::Task<void> {
        co_await qCoro(&trigger, &QObject::objectNameChanged);
        throw std::runtime_error("thrown in a test");
    });
    trigger.setObjectName(QStringLiteral("go"));
    ASSERT_TRUE(waitUntil([&] { return crashlytics.reports().size() == 1; }));
    const QJsonObject nonFatal = reportAt(crashlytics.reports().front());
    EXPECT_EQ(
        nonFatal.value(QStringLiteral("reason")).toString(), QStringLiteral("thrown in a test"));
    EXPECT_FALSE(nonFatal.value(QStringLiteral("fatal")).toBool(true));

    QQmlComponent broken(&view.engine());
    broken.setData("import QtQuick\nItem { property var record: null; width: record.width }\n",
        QUrl(QStringLiteral("qrc:/broken.qml")));
    std::unique_ptr<QObject> brokenItem(broken.create());
    ASSERT_TRUE(waitUntil([&] { return crashlytics.reports().size() == 2; }));
    bool fatalFrameworkError = false;
    for (const QString &path : crashlytics.reports()) {
        const QJsonObject report = reportAt(path);
        fatalFrameworkError |= report.value(QStringLiteral("fatal")).toBool()
            && report.value(QStringLiteral("type")).toString() == QStringLiteral("QQmlError")
            && report.value(QStringLiteral("reason"))
                   .toString()
                   .contains(QLatin1String("TypeError"));
    }
    EXPECT_TRUE(fatalFrameworkError);
    crashlytics.setCrashlyticsCollectionEnabled(false);
    logging::Logger::root().clearAppenders();
}
