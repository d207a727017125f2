/*
 * Walks one constant table that pairs plugin names with registration functions. Registering asks
 * the registry for a registrar under an entry's name and hands it straight to that entry's
 * function, front to back; listing the names reads the same table without needing a registry. The
 * table's order is therefore both the order of registration and the order reported.
 */
#include "register_plugins.h"

#include "plugins/plugins.h"

#include <array>

namespace kestrane::shell
{
namespace
{

// A table row of plain pointers, which lets the whole table be constexpr. The name is the key for
// requesting the registrar that registerWith then receives.
struct Plugin {
    const char *name;
    void (*registerWith)(channels::PluginRegistrar &registrar);
};

// Matches the table's function pointer type exactly and forwards the registrar as the sole
// argument.
void registerVault(channels::PluginRegistrar &registrar)
{
    plugins::registerVaultPlugin(registrar);
}

void registerWakelock(channels::PluginRegistrar &registrar)
{
    plugins::registerWakelockPlugin(registrar);
}

using plugins::registerPlaceholderPlugin;

// In the order of registration: the application auto-update first, keeping the display awake
// last. The placeholders stand for services that later plugins provide.
constexpr std::array<Plugin, 23> kPlugins { {
    { "AutoUpdatePlugin", plugins::registerAutoUpdatePlugin },
    { "FirestorePlugin", registerPlaceholderPlugin },
    { "FunctionsPlugin", registerPlaceholderPlugin },
    { "ConnectivityPlugin", registerPlaceholderPlugin },
    { "DeviceInfoPlugin", registerPlaceholderPlugin },
    { "DynamicColorPlugin", registerPlaceholderPlugin },
    { "FileSelectorPlugin", registerPlaceholderPlugin },
    { "AnalyticsPlugin", registerPlaceholderPlugin },
    { "AuthPlugin", registerPlaceholderPlugin },
    { "CloudCorePlugin", registerPlaceholderPlugin },
    { "CrashlyticsPlugin", registerPlaceholderPlugin },
    { "MessagingPlugin", registerPlaceholderPlugin },
    { "StoragePlugin", registerPlaceholderPlugin },
    { "FullScreenPlugin", registerPlaceholderPlugin },
    { "WindowAppearancePlugin", registerPlaceholderPlugin },
    { "PackageInfoPlugin", plugins::registerPackageInfoPlugin },
    { "PathProviderPlugin", plugins::registerPathProviderPlugin },
    { "PreferencesPlugin", registerPlaceholderPlugin },
    { "SqlitePlugin", registerPlaceholderPlugin },
    { "UrlLauncherPlugin", registerPlaceholderPlugin },
    { "VaultPlugin", registerVault },
    { "VideoPlayerPlugin", registerPlaceholderPlugin },
    { "WakelockPlugin", registerWakelock },
} };

} // namespace

void registerPlugins(channels::PluginRegistry &registry)
{
    // Placeholder entries get a registrar under their own name too, so the registry lists them
    // like the real plugins.
    for (const Plugin &plugin : kPlugins)
        plugin.registerWith(registry.registrarForPlugin(QString::fromLatin1(plugin.name)));
}

QStringList pluginNames()
{
    QStringList names;
    for (const Plugin &plugin : kPlugins)
        names.append(QString::fromLatin1(plugin.name));
    return names;
}

} // namespace kestrane::shell
