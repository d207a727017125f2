// The plugins: their order, what the real ones publish and answer, and their registration while
// the main window wakes up, before the logic's entry point runs.

#include "kestrane_version.h"
#include "main_window.h"
#include "plugins/plugins.h"
#include "register_plugins.h"
#include "updates/update_service.h"

#include "async/testing/run_to_end.h"
#include "embedding/entry_point.h"
#include "embedding/platform_services.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace kestrane;
using namespace kestrane::shell;

namespace
{

// Written out by hand rather than taken from the table under test, so an entry that is moved,
// renamed or dropped there fails the comparisons below. A deliberate change of the table has to be
// repeated here.
const QStringList kOrder = {
    QStringLiteral("AutoUpdatePlugin"), // application auto-update
    QStringLiteral("FirestorePlugin"), // document database client
    QStringLiteral("FunctionsPlugin"), // server functions client
    QStringLiteral("ConnectivityPlugin"), // connectivity monitor
    QStringLiteral("DeviceInfoPlugin"), // device information
    QStringLiteral("DynamicColorPlugin"), // the system's dynamic accent colours
    QStringLiteral("FileSelectorPlugin"), // file and folder choosers
    QStringLiteral("AnalyticsPlugin"), // analytics
    QStringLiteral("AuthPlugin"), // authentication
    QStringLiteral("CloudCorePlugin"), // the cloud application core
    QStringLiteral("CrashlyticsPlugin"), // crash reports
    QStringLiteral("MessagingPlugin"), // messaging
    QStringLiteral("StoragePlugin"), // object storage
    QStringLiteral("FullScreenPlugin"), // the window's full-screen switch
    QStringLiteral("WindowAppearancePlugin"), // native window appearance
    QStringLiteral("PackageInfoPlugin"), // package information
    QStringLiteral("PathProviderPlugin"), // standard folders
    QStringLiteral("PreferencesPlugin"), // preferences store
    QStringLiteral("SqlitePlugin"), // SQLite
    QStringLiteral("UrlLauncherPlugin"), // URL launching
    QStringLiteral("VaultPlugin"), // saved credentials
    QStringLiteral("VideoPlayerPlugin"), // video playback
    QStringLiteral("WakelockPlugin"), // keeping the display awake
};

} // namespace

TEST(RegisterPlugins, RegistersTheTwentyThreePluginsInOrder)
{
    ASSERT_EQ(kOrder.size(), 23);
    // Checks the table as reported, while the comparison after registration checks what reached
    // the registry; a loop that skipped or reordered entries would fail just the latter.
    EXPECT_EQ(pluginNames(), kOrder);
    channels::PluginRegistry registry;
    registerPlugins(registry);
    EXPECT_EQ(registry.pluginNames(), kOrder);
}

TEST(RegisterPlugins, PublishesTheServicesBuiltSoFar)
{
    channels::PluginRegistry registry;
    registerPlugins(registry);

    // Compares pointers, not contents: the lookup has to yield the same object as sharedUpdater().
    // The cast turns the updater into a pointer to the interface, so both sides have the same
    // pointee type.
    EXPECT_EQ(registry.lookup<embedding::IUpdateService>(),
        std::static_pointer_cast<embedding::IUpdateService>(updates::sharedUpdater()))
        << "the auto-update plugin publishes the shared updater";

    const auto package = registry.lookup<embedding::IPackageInfo>();
    // Asserted rather than expected, because the lines that follow dereference the pointer.
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->appName(), QCoreApplication::applicationName());
    EXPECT_EQ(package->packageName(), QStringLiteral("io.brennholt.kestrane"));
    EXPECT_EQ(package->version(), QStringLiteral(KESTRANE_VERSION));
    EXPECT_EQ(package->buildNumber(), QStringLiteral(KESTRANE_BUILD_NUMBER));

    const auto paths = registry.lookup<embedding::IPathProvider>();
    ASSERT_NE(paths, nullptr);
    EXPECT_EQ(paths->applicationSupportPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // writableLocation() returns an empty string when it cannot determine a folder, and two empty
    // strings would pass the comparison above.
    EXPECT_FALSE(paths->applicationSupportPath().isEmpty());
    EXPECT_EQ(
        paths->temporaryPath(), QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    EXPECT_EQ(
        paths->downloadsPath(), QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));

    EXPECT_NE(registry.lookup<embedding::IDisplayWakeLock>(), nullptr)
        << "the wakelock plugin publishes the display's wake lock";
}

TEST(MainWindowAwake, RegistersThePluginsBeforeTheEntryPointRunsAndKeepsTheFrame)
{
    // Declared outside the inner block so that they outlive the window, whose entry point writes
    // to them through references.
    QStringList seenByEntryPoint;
    bool ran = false;
    const auto entry = [&](embedding::EmbeddedView &view) {
        ran = true;
        seenByEntryPoint = view.pluginRegistry().pluginNames();
    };
    {
        // The application comes before the window that is given a reference to it, and so is
        // destroyed after it.
        Application application([](int) {});
        const QRect frame(30, 50, 700, 450);
        MainWindow window(frame, application, entry);
        window.awakeFromNib();

        ASSERT_NE(window.viewController(), nullptr);
        EXPECT_EQ(window.viewController()->window(), &window);
        EXPECT_TRUE(window.isVisible());
        // The position is not compared, since a window system may place a window elsewhere than
        // asked.
        EXPECT_EQ(window.geometry().size(), frame.size());
        EXPECT_EQ(window.viewController()->pluginRegistry().pluginNames(), kOrder);
        // This check has to come before any events are processed: awakeFromNib() has returned and
        // the plugins are registered, but the entry point is still pending.
        EXPECT_FALSE(ran) << "the entry point waits for the next turn of the event loop";
        // Runs the event loop until the entry point sets the flag. Without the assertion, a run
        // that never came would show up as an empty name list below.
        ASSERT_TRUE(test_support::processEventsUntil([&] { return ran; }));
        EXPECT_EQ(seenByEntryPoint, kOrder);
        // Compares addresses, so a second registry with equal names would not pass.
        EXPECT_EQ(channels::PluginRegistry::current(), &window.viewController()->pluginRegistry());
    }
}
