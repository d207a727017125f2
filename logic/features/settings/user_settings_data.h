#pragma once
// View settings of a user on one device: the document "users/<uid>/settings/<deviceId>".

#include <QString>
#include <QVariantMap>

#include <optional>

namespace kestrane::settings
{

struct UserSettingsData {
    std::optional<QString> currentProjectId;
    bool showUncircled = true;
    bool metadataOpen = false;
    bool commentsOpen = true;
    bool showTimecode = true;
    bool zoomedIn = false;
    bool showReadJobs = true;

    // A key of the wrong type fails the whole record (utils::RecordReadError naming
    // "UserSettingsData"); absent keys take the defaults.
    static UserSettingsData fromJson(const QVariantMap &map);
    // All seven keys, "currentProjectId" as null when absent.
    QVariantMap toJson() const;
    QString toString() const;
};

} // namespace kestrane::settings
