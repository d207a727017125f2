#pragma once
// View settings of a user on one device: the document "users/<uid>/settings/<deviceId>".

#include "utils/record.h"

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

    // Absent keys take the defaults; "currentProjectId" is written as null when absent.
    KESTRANE_RECORD(UserSettingsData)
};

} // namespace kestrane::settings
