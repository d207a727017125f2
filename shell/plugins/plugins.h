#pragma once
// The platform plugins of the native program. Each registers itself with the registrar that the
// embedded view's plugin registry hands out under the plugin's name: it answers its channels
// and publishes its services there. Services that are not built yet register as placeholders
// that publish nothing.

#include "channels/plugin_registry.h"

#include <QVariantMap>

#include <memory>
#include <optional>

namespace kestrane::shell::plugins
{

// Publishes the shared updater as IUpdateService.
void registerAutoUpdatePlugin(channels::PluginRegistrar &registrar);
// Publishes IPackageInfo: the application's name and version, its bundle identifier (the setting
// "shell.bundleId") and the build number it was built with.
void registerPackageInfoPlugin(channels::PluginRegistrar &registrar);
// Publishes IPathProvider over the platform's standard folders.
void registerPathProviderPlugin(channels::PluginRegistrar &registrar);

// The saved-credentials store behind the channel "vault".
class ICredentialStore
{
public:
    virtual ~ICredentialStore() = default;
    // The stored credentials (keys "acct" and "spwd"), or none when nothing is stored.
    virtual std::optional<QVariantMap> readCredentials() = 0;
};

// A store that holds nothing (the program keeps no credentials yet).
class EmptyCredentialStore final : public ICredentialStore
{
public:
    std::optional<QVariantMap> readCredentials() override { return std::nullopt; }
};

// VaultPlugin: answers "getCredentials" on the channel "vault" with the store's map, or with the
// platform error "NO_CREDENTIALS" when nothing is stored.
void registerVaultPlugin(channels::PluginRegistrar &registrar,
    std::shared_ptr<ICredentialStore> store = std::make_shared<EmptyCredentialStore>());

// A plugin whose service is not built yet: it takes its registrar and publishes nothing.
void registerPlaceholderPlugin(channels::PluginRegistrar &registrar);

} // namespace kestrane::shell::plugins
