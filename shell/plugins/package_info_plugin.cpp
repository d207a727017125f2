/*
 * Answers the application's name, bundle identifier, version and build number from Qt's
 * application object, the settings and compile-time constants, through one object that keeps no
 * state, so a changed name or setting shows at the next call.
 */
#include "plugins/plugins.h"

#include "config/settings.h"
#include "embedding/platform_services.h"
#include "kestrane_version.h"

#include <QCoreApplication>

namespace kestrane::shell::plugins
{
namespace
{

class PackageInfo final : public embedding::IPackageInfo
{
public:
    QString appName() const override { return QCoreApplication::applicationName(); }
    QString packageName() const override
    {
        return config::setting(
            QStringLiteral("shell.bundleId"), QStringLiteral("io.brennholt.kestrane"));
    }
    QString version() const override
    {
        const QString version = QCoreApplication::applicationVersion();
        // Qt's version is empty when none was set and the platform supplies none; the compiled-in
        // one then takes its place.
        return version.isEmpty() ? QStringLiteral(KESTRANE_VERSION) : version;
    }
    QString buildNumber() const override { return QStringLiteral(KESTRANE_BUILD_NUMBER); }
};

} // namespace

void registerPackageInfoPlugin(channels::PluginRegistrar &registrar)
{
    registrar.publish<embedding::IPackageInfo>(std::make_shared<PackageInfo>());
}

} // namespace kestrane::shell::plugins
