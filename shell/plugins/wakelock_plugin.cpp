#include "plugins/plugins.h"

#include "embedding/platform_services.h"
#include "process_activity.h"

namespace kestrane::shell::plugins
{
namespace
{

// The display kept awake through the desktop's screen-saver inhibition, one per token.
class DisplayWakeLock final : public embedding::IDisplayWakeLock
{
public:
    explicit DisplayWakeLock(std::shared_ptr<IActivityService> activities)
        : m_activities(std::move(activities))
    {
    }
    std::shared_ptr<void> keepAwake(const QString &reason) override
    {
        // The buses are reached at the first use, not when the plugin registers.
        if (!m_activities)
            m_activities = std::make_shared<DBusActivityService>();
        std::unique_ptr<Activity> activity
            = m_activities->beginActivity(activity_options::IdleDisplaySleepDisabled, reason);
        if (!activity)
            return nullptr;
        return std::shared_ptr<Activity>(std::move(activity));
    }

private:
    std::shared_ptr<IActivityService> m_activities;
};

} // namespace

void registerWakelockPlugin(channels::PluginRegistrar &registrar)
{
    registerWakelockPlugin(registrar, nullptr);
}

void registerWakelockPlugin(
    channels::PluginRegistrar &registrar, std::shared_ptr<IActivityService> activities)
{
    registrar.publish<embedding::IDisplayWakeLock>(
        std::make_shared<DisplayWakeLock>(std::move(activities)));
}

} // namespace kestrane::shell::plugins
