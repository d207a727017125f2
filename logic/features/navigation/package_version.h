#pragma once
// The application's name, version and build number from the platform's package information,
// read once per process and then kept.

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kestrane::navigation
{

struct PackageVersion {
    QString applicationName;
    QString version;
    QString buildNumber;

    // What is shown before the package information has been read: "Unknown" for both numbers.
    static PackageVersion unknown();
    bool operator==(const PackageVersion &) const = default;
};

// The platform's package information (embedding::IPackageInfo in the plugin registry), or the
// version and build number compiled into the program when no plugin publishes it.
PackageVersion readPlatformPackageVersion();

class PackageVersionCache : public QObject
{
    Q_OBJECT
public:
    using Reader = std::function<QCoro::Task<PackageVersion>()>;

    explicit PackageVersionCache(Reader reader, QObject *parent = nullptr);

    // The process's cache over the platform's package information.
    static PackageVersionCache &process();

    // Set once the first read has ended.
    const std::optional<PackageVersion> &cached() const { return m_cached; }
    // The cached value, or the result of the one read that runs for every caller. A failed read
    // is not kept: the next request reads again.
    QCoro::Task<PackageVersion> request();

Q_SIGNALS:
    void readEnded();

private:
    Reader m_reader;
    std::optional<PackageVersion> m_cached;
    bool m_reading = false;
};

} // namespace kestrane::navigation
