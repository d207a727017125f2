#pragma once
// The platform plugins of the program, registered with the embedded view in a fixed order.

#include "channels/plugin_registry.h"

#include <QStringList>

namespace kestrane::shell
{

// Registers the 23 plugins: each asks the registry for a registrar under its own name and
// registers itself with it.
void registerPlugins(channels::PluginRegistry &registry);

// The plugins' names in the order of registration.
QStringList pluginNames();

} // namespace kestrane::shell
