#include "features/settings/user_settings_data.h"

#include "utils/record_fields.h"

namespace kestrane::settings
{

namespace
{

using utils::field;

// The project id without a project is written as an explicit null.
struct ProjectIdOrNull {
    static QString read(const QVariant &value) { return utils::textValue(value); }
    static QVariant write(const std::optional<QString> &id)
    {
        return id ? QVariant(*id) : QVariant::fromValue(nullptr);
    }
};

// Absent keys take the defaults of the struct.
constexpr auto kSettingsFields = std::make_tuple(
    field("currentProjectId", &UserSettingsData::currentProjectId, 0, ProjectIdOrNull {}),
    field("showUncircled", &UserSettingsData::showUncircled),
    field("metadataOpen", &UserSettingsData::metadataOpen),
    field("commentsOpen", &UserSettingsData::commentsOpen),
    field("showTimecode", &UserSettingsData::showTimecode),
    field("zoomedIn", &UserSettingsData::zoomedIn),
    field("showReadJobs", &UserSettingsData::showReadJobs));

} // namespace

KESTRANE_RECORD_JSON(UserSettingsData, kSettingsFields)
KESTRANE_RECORD_TEXT(UserSettingsData, kSettingsFields, "UserSettingsData{", "}")

} // namespace kestrane::settings
