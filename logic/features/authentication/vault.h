#pragma once
// The saved credentials: the method "getCredentials" on the platform channel "vault", answering
// a map of texts with "acct" (the account's e-mail address) and "spwd" (the password).

#include "channels/method_channel.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <stdexcept>

namespace kestrane::authentication
{

// The answer was not a map of texts.
class VaultFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Vault
{
public:
    // Raises channels::PlatformException ("MissingPluginException" without a handler, or the
    // store's own error) and VaultFormatError. The channel is that of
    // channels::PluginRegistry::current(), or channel when given.
    static QCoro::Task<QMap<QString, QString>> credentials(
        channels::MethodChannel *channel = nullptr);
};

} // namespace kestrane::authentication
