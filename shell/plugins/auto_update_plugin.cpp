/*
 * Publishes the shared updater on the plugin registrar, keyed by the interface
 * embedding::IUpdateService instead of its concrete type.
 */
#include "plugins/plugins.h"

#include "embedding/platform_services.h"
#include "updates/update_service.h"

namespace kestrane::shell::plugins
{

void registerAutoUpdatePlugin(channels::PluginRegistrar &registrar)
{
    registrar.publish<embedding::IUpdateService>(updates::sharedUpdater());
}

} // namespace kestrane::shell::plugins
