#include "features/settings/user_settings_data.h"

#include "utils/record_reader.h"

namespace kestrane::settings
{

UserSettingsData UserSettingsData::fromJson(const QVariantMap &map)
{
    const utils::RecordReader r(QStringLiteral("UserSettingsData"), map);
    UserSettingsData d;
    d.currentProjectId = r.optionalText(QStringLiteral("currentProjectId"));
    d.showUncircled = r.flag(QStringLiteral("showUncircled"), true);
    d.metadataOpen = r.flag(QStringLiteral("metadataOpen"), false);
    d.commentsOpen = r.flag(QStringLiteral("commentsOpen"), true);
    d.showTimecode = r.flag(QStringLiteral("showTimecode"), true);
    d.zoomedIn = r.flag(QStringLiteral("zoomedIn"), false);
    d.showReadJobs = r.flag(QStringLiteral("showReadJobs"), true);
    return d;
}

QVariantMap UserSettingsData::toJson() const
{
    return { { QStringLiteral("currentProjectId"),
                 currentProjectId ? QVariant(*currentProjectId) : QVariant::fromValue(nullptr) },
        { QStringLiteral("showUncircled"), showUncircled },
        { QStringLiteral("metadataOpen"), metadataOpen },
        { QStringLiteral("commentsOpen"), commentsOpen },
        { QStringLiteral("showTimecode"), showTimecode }, { QStringLiteral("zoomedIn"), zoomedIn },
        { QStringLiteral("showReadJobs"), showReadJobs } };
}

QString UserSettingsData::toString() const
{
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("UserSettingsData{currentProjectId: ")
        + currentProjectId.value_or(QStringLiteral("null")) + QStringLiteral(", showUncircled: ")
        + flag(showUncircled) + QStringLiteral(", metadataOpen: ") + flag(metadataOpen)
        + QStringLiteral(", commentsOpen: ") + flag(commentsOpen)
        + QStringLiteral(", showTimecode: ") + flag(showTimecode) + QStringLiteral(", zoomedIn: ")
        + flag(zoomedIn) + QStringLiteral(", showReadJobs: ") + flag(showReadJobs)
        + QStringLiteral("}");
}

} // namespace kestrane::settings
