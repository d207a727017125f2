#pragma once
// The registry through which the native shell registers its platform plugins with the embedded
// view, and through which the logic finds the services those plugins publish.
//
// Each plugin asks for a registrar under its name (the registry keeps the order), and may
//   - answer method calls on named channels (registrar.channel("vault")), and
//   - publish a service object under an interface type (registrar.publish<IUpdateService>(impl)).
// The logic looks services up by interface type; a missing one is reported as absent (nullptr),
// so the logic can run without that platform service.

#include "channels/method_channel.h"

#include <QStringList>

#include <any>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace kestrane::channels
{

class PluginRegistry;

class PluginRegistrar
{
public:
    PluginRegistrar(PluginRegistry &registry, QString pluginName)
        : m_registry(registry)
        , m_pluginName(std::move(pluginName))
    {
    }
    const QString &pluginName() const { return m_pluginName; }
    MethodChannel &channel(const QString &name);
    template <class Interface> void publish(std::shared_ptr<Interface> service);

private:
    PluginRegistry &m_registry;
    QString m_pluginName;
};

class PluginRegistry
{
public:
    PluginRegistry() = default;
    PluginRegistry(const PluginRegistry &) = delete;
    PluginRegistry &operator=(const PluginRegistry &) = delete;

    // One registrar per plugin name; asking twice for a name returns the same registrar.
    PluginRegistrar &registrarForPlugin(const QString &pluginName);
    // Plugin names in the order in which they first asked for a registrar.
    QStringList pluginNames() const { return m_order; }

    ChannelRegistry &channels() { return m_channels; }

    template <class Interface> void publish(std::shared_ptr<Interface> service)
    {
        m_services[std::type_index(typeid(Interface))] = std::move(service);
    }
    template <class Interface> std::shared_ptr<Interface> lookup() const
    {
        const auto it = m_services.find(std::type_index(typeid(Interface)));
        if (it == m_services.end())
            return nullptr;
        return std::any_cast<std::shared_ptr<Interface>>(it->second);
    }

    // The registry of the running embedded view; set by the view while it lives.
    static PluginRegistry *current();
    static void setCurrent(PluginRegistry *registry);

private:
    ChannelRegistry m_channels;
    QStringList m_order;
    std::unordered_map<QString, std::unique_ptr<PluginRegistrar>> m_registrars;
    std::unordered_map<std::type_index, std::any> m_services;
};

inline MethodChannel &PluginRegistrar::channel(const QString &name)
{
    return m_registry.channels().channel(name);
}

template <class Interface> void PluginRegistrar::publish(std::shared_ptr<Interface> service)
{
    m_registry.publish<Interface>(std::move(service));
}

} // namespace kestrane::channels
