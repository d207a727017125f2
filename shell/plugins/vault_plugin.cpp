/*
 * Connects the channel "vault" to a credential store: the registered handler keeps the store
 * alive, and each call starts a coroutine that reads it and returns the map as a variant. Nothing
 * is caught here, so the store's exceptions reach the channel unchanged.
 */
#include "plugins/plugins.h"

#include "channels/method_channel.h"
#include "firebase/auth/session_store.h"

namespace kestrane::shell::plugins
{
namespace
{

// Both parameters are taken by value so that they live in the coroutine's frame: references could
// dangle once the read suspends.
QCoro::Task<QVariant> answer(std::shared_ptr<ICredentialStore> store, QString method)
{
    if (method != QStringLiteral("getCredentials")) {
        throw channels::PlatformException(QStringLiteral("MissingPluginException"),
            QStringLiteral("No implementation found for method ") + method
                + QStringLiteral(" on channel vault"));
    }
    auto reading = store->readCredentials();
    QVariantMap credentials = co_await std::move(reading);
    co_return QVariant(credentials);
}

} // namespace

void registerVaultPlugin(channels::PluginRegistrar &registrar)
{
    registerVaultPlugin(registrar,
        std::make_shared<BackgroundCredentialStore>(
            std::make_shared<KeychainCredentialStore>(), firebase::secretStoreThread()));
}

void registerVaultPlugin(
    channels::PluginRegistrar &registrar, std::shared_ptr<ICredentialStore> store)
{
    registrar.channel(QStringLiteral("vault"))
        .setMethodCallHandler([store = std::move(store)](QString method, QVariant) {
            return answer(store, std::move(method));
        });
}

void registerPlaceholderPlugin(channels::PluginRegistrar &) { }

} // namespace kestrane::shell::plugins
