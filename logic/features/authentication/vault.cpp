/*
 * Asks the platform side for the saved credentials and checks the answer's shape before handing it
 * on. The channel comes from the caller or else from the current plugin registry, where a missing
 * registry or channel counts as a missing plugin.
 */
#include "features/authentication/vault.h"

#include "channels/plugin_registry.h"

#include <QVariantMap>

namespace kestrane::authentication
{

QCoro::Task<QMap<QString, QString>> Vault::credentials(channels::MethodChannel *channel)
{
    if (!channel) {
        channels::PluginRegistry *registry = channels::PluginRegistry::current();
        if (!registry || !registry->channels().contains(QStringLiteral("vault")))
            throw channels::PlatformException(QStringLiteral("MissingPluginException"),
                QStringLiteral(
                    "No implementation found for method getCredentials on channel vault"));
        channel = &registry->channels().channel(QStringLiteral("vault"));
    }
    auto invoking = channel->invokeMethod(QStringLiteral("getCredentials"));
    const QVariant answer = co_await std::move(invoking);
    // The exact type is compared, as QVariant would otherwise convert silently: toMap() on a text
    // gives an empty map.
    if (answer.typeId() != QMetaType::QVariantMap)
        throw VaultFormatError("The vault answered with something other than a map");
    QMap<QString, QString> result;
    const QVariantMap map = answer.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        // One value of another type, even a number, rejects the whole answer, so no partial map is
        // returned.
        if (it.value().typeId() != QMetaType::QString)
            throw VaultFormatError("The vault's answer holds a value that is not a text under \""
                + it.key().toStdString() + "\"");
        result.insert(it.key(), it.value().toString());
    }
    co_return result;
}

} // namespace kestrane::authentication
