#pragma once
// The platform plugins of the native program. Each registers itself with the registrar that the
// embedded view's plugin registry hands out under the plugin's name: it answers its channels
// and publishes its services there. Services that are not built yet register as placeholders
// that publish nothing.

#include "channels/plugin_registry.h"
#include "plugins/credential_store.h"

#include <memory>

namespace kestrane::shell
{
class IActivityService;
}

namespace kestrane::shell::plugins
{

// Publishes the shared updater as IUpdateService.
void registerAutoUpdatePlugin(channels::PluginRegistrar &registrar);
// Publishes IPackageInfo: the application's name and version, its bundle identifier (the setting
// "shell.bundleId") and the build number it was built with.
void registerPackageInfoPlugin(channels::PluginRegistrar &registrar);
// Publishes IPathProvider over the platform's standard folders.
void registerPathProviderPlugin(channels::PluginRegistrar &registrar);

// VaultPlugin: answers "getCredentials" on the channel "vault" with the store's map, or with the
// store's platform error ("NO_CREDENTIALS" when nothing is stored). The default store is the
// platform's secret store.
void registerVaultPlugin(channels::PluginRegistrar &registrar);
void registerVaultPlugin(
    channels::PluginRegistrar &registrar, std::shared_ptr<ICredentialStore> store);

// Publishes IDisplayWakeLock: the display kept awake while a token lives, through the activity
// service's display part (the desktop's screen-saver inhibition on Linux); without a service, the
// program's D-Bus one, made at the first use.
void registerWakelockPlugin(channels::PluginRegistrar &registrar);
void registerWakelockPlugin(
    channels::PluginRegistrar &registrar, std::shared_ptr<IActivityService> activities);

// A plugin whose service is not built yet: it takes its registrar and publishes nothing.
void registerPlaceholderPlugin(channels::PluginRegistrar &registrar);

} // namespace kestrane::shell::plugins
