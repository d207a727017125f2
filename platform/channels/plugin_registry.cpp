/*
 * Makes registrars on first request and holds a process-wide, non-owning pointer to the current
 * registry.
 */
#include "channels/plugin_registry.h"

namespace kestrane::channels
{
namespace
{
PluginRegistry *g_current = nullptr;
}

PluginRegistrar &PluginRegistry::registrarForPlugin(const QString &pluginName)
{
    auto &slot = m_registrars[pluginName];
    if (!slot) {
        slot = std::make_unique<PluginRegistrar>(*this, pluginName);
        // Only a new name is appended, so m_order holds no duplicates.
        m_order.append(pluginName);
    }
    return *slot;
}

PluginRegistry *PluginRegistry::current()
{
    return g_current;
}

void PluginRegistry::setCurrent(PluginRegistry *registry)
{
    g_current = registry;
}

} // namespace kestrane::channels
