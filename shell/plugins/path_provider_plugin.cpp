/*
 * Maps three folder requests onto Qt's standard locations, looked up anew at each call, and
 * publishes the mapping as a service.
 */
#include "plugins/plugins.h"

#include "embedding/platform_services.h"

#include <QStandardPaths>

namespace kestrane::shell::plugins
{
namespace
{

// The folders are named, not made: the logic creates the application-support folder itself.
class PathProvider final : public embedding::IPathProvider
{
public:
    QString applicationSupportPath() const override
    {
        // Qt builds this path from the organization and application names, so changing either
        // moves the folder. An empty string means that Qt could not determine the location.
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    QString downloadsPath() const override
    {
        return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    }
    QString temporaryPath() const override
    {
        return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    }
};

} // namespace

void registerPathProviderPlugin(channels::PluginRegistrar &registrar)
{
    registrar.publish<embedding::IPathProvider>(std::make_shared<PathProvider>());
}

} // namespace kestrane::shell::plugins
