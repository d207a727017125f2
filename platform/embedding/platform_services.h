#pragma once
// Interfaces of the platform services that the native program's plugins publish in the plugin
// registry and that the logic looks up by type. A service that no plugin publishes is absent.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kestrane::embedding
{

// The application auto-update service.
class IUpdateService
{
public:
    enum class EventKind { ValidUpdateFound, WillInstallOnQuit, Unknown };
    struct Event {
        EventKind kind = EventKind::Unknown;
        QString version; // empty when the service sends none
        QString toString() const;
    };
    using EventHandler = std::function<void(const Event &)>;

    virtual ~IUpdateService() = default;
    virtual void setFeedUrl(const QString &url) = 0;
    virtual void setAllowedChannels(const QStringList &channels) = 0;
    virtual QStringList allowedChannels() const = 0;
    // Returns a token for removeEventHandler.
    virtual int addEventHandler(EventHandler handler) = 0;
    virtual void removeEventHandler(int token) = 0;
    virtual void checkForUpdates() = 0;
};

inline QString IUpdateService::Event::toString() const
{
    const char *name = kind == EventKind::ValidUpdateFound ? "validUpdateFound"
        : kind == EventKind::WillInstallOnQuit             ? "willInstallUpdateOnQuit"
                                                           : "unknown";
    return QStringLiteral("UpdateEvent(type: %1, version: %2)")
        .arg(QString::fromLatin1(name), version);
}

// Package information of the running program.
class IPackageInfo
{
public:
    virtual ~IPackageInfo() = default;
    virtual QString appName() const = 0;
    virtual QString packageName() const = 0;
    virtual QString version() const = 0;
    virtual QString buildNumber() const = 0;
};

// Standard folders.
class IPathProvider
{
public:
    virtual ~IPathProvider() = default;
    virtual QString applicationSupportPath() const = 0;
    virtual QString downloadsPath() const = 0;
    virtual QString temporaryPath() const = 0;
};

// Keeps the display awake (no screen saver, no display sleep) while a token lives.
class IDisplayWakeLock
{
public:
    virtual ~IDisplayWakeLock() = default;
    // The display may sleep again once every token is gone; null when the system offers no way.
    virtual std::shared_ptr<void> keepAwake(const QString &reason) = 0;
};

} // namespace kestrane::embedding
