#pragma once
// Named method channels: the one way the logic and the native plugins talk to each other.
//
// A plugin installs a handler on a channel; the logic invokes methods by name with an argument
// value and awaits the answer. A handler answers by returning a value or by throwing
// PlatformException.

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

namespace kestrane::channels
{

// An error answered by the platform side (or "MissingPluginException" when nobody answers).
class PlatformException : public std::runtime_error
{
public:
    PlatformException(QString code, QString message = {}, QVariant details = {});
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QVariant &details() const { return m_details; }

private:
    QString m_code;
    QString m_message;
    QVariant m_details;
};

class MethodChannel
{
public:
    using Handler = std::function<QCoro::Task<QVariant>(QString method, QVariant arguments)>;

    explicit MethodChannel(QString name)
        : m_name(std::move(name))
    {
    }
    const QString &name() const { return m_name; }

    // Replaces the handler; an empty handler removes it.
    void setMethodCallHandler(Handler handler) { m_handler = std::move(handler); }
    bool hasHandler() const { return bool(m_handler); }

    // Throws PlatformException: the handler's own, or "MissingPluginException" without a handler.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {});

private:
    QString m_name;
    Handler m_handler;
};

// The channels of one embedded view, by name. Channels live as long as the registry.
class ChannelRegistry
{
public:
    MethodChannel &channel(const QString &name);
    bool contains(const QString &name) const { return m_channels.contains(name); }

private:
    QHash<QString, std::shared_ptr<MethodChannel>> m_channels;
};

} // namespace kestrane::channels
