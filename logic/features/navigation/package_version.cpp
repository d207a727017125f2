/*
 * Reads the application's name, version and build number, and lets any number of callers share one
 * read of them. The first request() starts the reader and later ones wait for readEnded, then look
 * at the cache again. A successful value stays for the life of the cache; a failure goes to the
 * caller that ran the read, and the next caller in line tries anew.
 */
#include "features/navigation/package_version.h"

#include "channels/plugin_registry.h"
#include "embedding/platform_services.h"
#include "kestrane_version.h"

#include <QCoroSignal>

#include <stdexcept>

namespace kestrane::navigation
{

PackageVersion PackageVersion::unknown()
{
    return { QStringLiteral("KESTRANE"), QStringLiteral("Unknown"), QStringLiteral("Unknown") };
}

PackageVersion readPlatformPackageVersion()
{
    PackageVersion result { QStringLiteral("KESTRANE"), QStringLiteral(KESTRANE_VERSION),
        QStringLiteral(KESTRANE_BUILD_NUMBER) };
    auto *registry = channels::PluginRegistry::current();
    if (auto info = registry ? registry->lookup<embedding::IPackageInfo>() : nullptr) {
        // An empty application name keeps the built-in one, while the version and build number are
        // taken over as they are.
        if (!info->appName().isEmpty())
            result.applicationName = info->appName();
        result.version = info->version();
        result.buildNumber = info->buildNumber();
    }
    return result;
}

PackageVersionCache::PackageVersionCache(Reader reader, QObject *parent)
    : QObject(parent)
    , m_reader(std::move(reader))
{
}

PackageVersionCache &PackageVersionCache::process()
{
    // Allocated once and not deleted, so pointers to it stay valid while the process shuts down.
    static PackageVersionCache *cache = new PackageVersionCache(
        []() -> QCoro::Task<PackageVersion> { co_return readPlatformPackageVersion(); });
    return *cache;
}

QCoro::Task<PackageVersion> PackageVersionCache::request()
{
    // A loop, because a waiter that wakes after a failed read finds no value and must start a read
    // itself.
    while (!m_cached) {
        if (m_reading) {
            co_await qCoro(this, &PackageVersionCache::readEnded);
            continue;
        }
        m_reading = true;
        try {
            PackageVersion version = co_await m_reader();
            m_cached = std::move(version);
        } catch (...) {
            // Cleared before the signal: a waiter resumed by it would otherwise still see a
            // running read and wait for a signal that does not come.
            m_reading = false;
            Q_EMIT readEnded();
            throw;
        }
        m_reading = false;
        Q_EMIT readEnded();
    }
    // A copy: the task's promise moves from what it is given.
    PackageVersion version = *m_cached;
    co_return version;
}

} // namespace kestrane::navigation
