#include "main.h"

#include "app/app_root.h"
#include "app/crash_reporter.h"
#include "app/routes.h"
#include "app/target_platform.h"
#include "app_entry.h"
#include "async/tasks.h"
#include "async/uncaught_error.h"
#include "embedding/platform_services.h"
#include "features/player/decoder_memory.h"
#include "features/settings/local_settings_repository.h"
#include "firebase/core/firebase_app.h"
#include "firebase/crashlytics/firebase_crashlytics.h"
#include "firebase_options.h"
#include "generated/l10n/app_localization_delegate.h"
#include "generated/l10n/l10n.h"
#include "generated/l10n/system_locale_follower.h"
#include "intl/locale_id.h"
#include "intl/message_lookup.h"
#include "kestrane_version.h"
#include "logging/console_appender.h"
#include "logging/logger.h"
#include "logging/rotating_file_appender.h"
#include "repositories/document_store.h"
#include "utils/loggers.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStandardPaths>

namespace kestrane::app
{

namespace
{

std::unique_ptr<AppState> g_appState;
FirebaseOptions g_firebaseOptions;

logging::Logger &mainRoot()
{
    return logging::Logger::root();
}

template <typename T> std::shared_ptr<T> service()
{
    auto *registry = channels::PluginRegistry::current();
    return registry ? registry->lookup<T>() : nullptr;
}

QString applicationSupportPath()
{
    if (auto paths = service<embedding::IPathProvider>())
        return paths->applicationSupportPath();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// The pictures go into the engine's image cache, each decoded once: a hidden image holds each
// one until the page that the navigation makes holds it too. The fill mode is the one the pages
// show it with, which the cache tells pictures apart by.
void precacheImages(embedding::EmbeddedView &view)
{
    std::vector<std::unique_ptr<QObject>> held;
    if (view.rootItem()) {
        struct Asset {
            QString path;
            const char *fillMode;
        };
        std::vector<Asset> assets { { QStringLiteral("assets/icon.png"), "PreserveAspectFit" } };
        if (!isPhone()) {
            assets.push_back(
                { QStringLiteral("assets/login/background.jpg"), "PreserveAspectCrop" });
            assets.push_back(
                { QStringLiteral("assets/login/kestrane_logo.png"), "PreserveAspectFit" });
        }
        QQmlComponent image(&view.engine());
        image.setData(QByteArrayLiteral("import QtQuick\nImage { visible: false }"), QUrl());
        for (const Asset &asset : assets) {
            std::unique_ptr<QObject> holder(image.create());
            if (holder) {
                holder->setProperty("fillMode", QString::fromLatin1(asset.fillMode));
                holder->setProperty("source", QUrl(QStringLiteral("qrc:/") + asset.path));
            }
            // QQuickImage's status: 1 is Ready.
            if (!holder || holder->property("status").toInt() != 1)
                mainRoot().warning(QStringLiteral("Could not load the image ") + asset.path);
            held.push_back(std::move(holder));
        }
    }
    view.allowFirstFrame();
    if (!g_appState || !g_appState->hasRouter())
        throw std::logic_error("The router has not been initialised");
    g_appState->router().go(QStringLiteral("/login"));
}

// The second stage: update channel, error handlers, then the application itself.
QCoro::Task<void> secondStage(embedding::EmbeddedView &view)
{
    if (isMacOS()) {
        if (auto updates = service<embedding::IUpdateService>()) {
            updates->setFeedUrl(QString());
            settings::LocalSettingsRepository localSettings;
            const bool beta = co_await localSettings.betaEnabled();
            updates->setAllowedChannels(
                beta ? QStringList { QStringLiteral("beta") } : QStringList {});
            updates->addEventHandler([](const embedding::IUpdateService::Event &event) {
                utils::logger(utils::kMainLogger).info(event.toString());
            });
        }
    }
    QObject::connect(&view.engine(), &QQmlEngine::warnings, &view, &recordFrameworkErrors);
    async::setUncaughtErrorHandler(&guardError);

    // The texts of the offered locale nearest to the system's, before the first page reads them.
    auto loadTexts = l10n::S::load(l10n::AppLocalizationDelegate::resolveSystemLocale());
    co_await std::move(loadTexts);
    // And again whenever the system's language changes while the program runs.
    new l10n::SystemLocaleFollower({}, &view);

    g_appState = std::make_unique<AppState>();
    // The application lives as long as its view; the document store's connection closes with it,
    // before the application object goes.
    QObject::connect(&view, &QObject::destroyed, [] {
        AppRoot::instance().setRouter(nullptr);
        AppRoot::instance().screens()->setServices({});
        g_appState.reset();
        repositories::closeDefaultFirestore();
    });
    g_appState->initialize();
    if (g_appState->build()) {
        AppRoot::instance().setRouter(&g_appState->router());
        AppRoot::instance().screens()->setServices(g_appState->screenServices());
        view.setRootComponent(QUrl(QStringLiteral("qrc:/qt/qml/Kestrane/app/App.qml")));
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &view, [] {
            if (g_appState)
                g_appState->dispose();
        });
    } else {
        // An empty window for the rest of the run.
        view.setRootComponent(QUrl(QStringLiteral("qrc:/qt/qml/Kestrane/app/EmptyRoot.qml")));
    }
}

} // namespace

QCoro::Task<void> configureLogging(embedding::EmbeddedView *)
{
    mainRoot().addAppender(std::make_shared<logging::ConsoleAppender>());
    const QString folder = applicationSupportPath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error(
            "Cannot create the application-support folder " + folder.toStdString());
    logging::RotatingFileAppender::Options fileOptions;
    mainRoot().addAppender(std::make_shared<logging::RotatingFileAppender>(
        folder + QStringLiteral("/KESTRANE.log"), fileOptions));

    QString version = QStringLiteral(KESTRANE_VERSION);
    QString build = QStringLiteral(KESTRANE_BUILD_NUMBER);
    if (auto info = service<embedding::IPackageInfo>()) {
        version = info->version();
        build = info->buildNumber();
    }
    mainRoot().info(QStringLiteral("Starting app version ") + version + QStringLiteral(" (") + build
        + QLatin1Char(')'));
    co_return;
}

QCoro::Task<void> main(embedding::EmbeddedView &view)
{
    if (!QGuiApplication::instance())
        throw std::logic_error("The application object must exist before the logic starts");
    view.deferFirstFrame();
    view.addPostFrameCallback([&view] { async::invokeGuarded([&view] { precacheImages(view); }); });
    co_await configureLogging(&view);
    g_firebaseOptions = DefaultFirebaseOptions::currentPlatform();
    // Every cloud client of the application takes the default app's options.
    try {
        firebase::FirebaseApp::initializeApp(cloudOptions(g_firebaseOptions, currentPlatform()));
    } catch (const std::logic_error &e) {
        mainRoot().warning(QStringLiteral("The cloud app was in use before the start; it keeps its "
                                      "options: ")
            + QString::fromUtf8(e.what()));
    }
    // The crash-report client: reports are kept beside the log while the signed-in user's consent
    // has its collection on.
    auto &crashlytics = firebase::FirebaseCrashlytics::instance();
    crashlytics.setReportsFolder(applicationSupportPath() + QStringLiteral("/crash_reports"));
    installCrashReporter(crashlytics);
    async::startDetached(secondStage(view));
}

void run(embedding::EmbeddedView &view)
{
    // The root and the first pages load on the engine's loader thread while the logic starts.
    QList<QUrl> first { QUrl(QStringLiteral("qrc:/qt/qml/Kestrane/app/App.qml")) };
    first += Routes::firstPages();
    view.preloadComponents(first);
    player::shareDecoderArenas();
    async::startDetached(main(view));
}

} // namespace kestrane::app
