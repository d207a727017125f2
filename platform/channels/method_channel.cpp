/*
 * Finds or makes channels by name and passes each call to the channel's handler, turning a missing
 * handler into an exception.
 */
#include "channels/method_channel.h"

namespace kestrane::channels
{

// The base is initialised first, before code and message are moved from; what() reads
// "notImplemented: other", for example.
PlatformException::PlatformException(QString code, QString message, QVariant details)
    : std::runtime_error((code + QStringLiteral(": ") + message).toStdString())
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
{
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments)
{
    if (!m_handler) {
        throw PlatformException(QStringLiteral("MissingPluginException"),
            QStringLiteral("No implementation found for method ") + method
                + QStringLiteral(" on channel ") + m_name);
    }
    // Copy the handler so that a handler replacing itself while running stays alive.
    Handler handler = m_handler;
    co_return co_await handler(std::move(method), std::move(arguments));
}

MethodChannel &ChannelRegistry::channel(const QString &name)
{
    // A new name gets a null entry here, filled just below; later calls return the same channel.
    auto &slot = m_channels[name];
    if (!slot)
        slot = std::make_shared<MethodChannel>(name);
    return *slot;
}

} // namespace kestrane::channels
