#pragma once
// A project: one production's space in the cloud, the document "projects/<id>".

#include "features/company/company.h"
#include "features/users/permission.h"
#include "features/vellix/backup_state_model.h"
#include "utils/date_time.h"
#include "utils/record.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstddef>
#include <optional>

namespace kestrane::projects
{

// The id and name of the project that stands for a project document that cannot be read.
inline constexpr const char *kInvalidProjectId = "__INVALID_PROJECT_ID__";
inline constexpr const char *kInvalidProjectName = "__INVALID_PROJECT__";

// The decimal 1.77778, not 16/9.
inline constexpr double kDefaultAspectRatio = 1.77778;

struct Project {
    QString id;
    QString name;
    QString client;
    std::optional<double> aspectRatioDetected;
    std::optional<double> aspectRatioThumbnails;
    double aspectRatio = kDefaultAspectRatio;
    utils::DateTime createdOn;
    std::optional<utils::DateTime> deletedOn; // set means archived
    std::optional<utils::DateTime> latestClipOn;
    std::optional<QString> silverstackLockToUuid;
    std::optional<QString> silverstackProjectId;
    bool addWatermark = false;
    // In the live current project: the signed-in user's own permissions there.
    QList<users::Permission> permissions;
    QStringList disabledDates;
    QStringList users;
    QStringList admins;
    std::optional<company::Company> company;
    std::optional<vellix::BackupStateModel> backupState;
    bool mfaRequired = false;

    // The project with empty id, name and client, created at the first instant of 1 January of
    // the year 0 in local time, and every other field at its default.
    static Project empty();
    // The same with the id "__INVALID_PROJECT_ID__" and the name "__INVALID_PROJECT__".
    static Project placeholder();
    bool isPlaceholder() const { return id == QLatin1String(kInvalidProjectId); }

    // "id" is the document id that the repositories put there. The text form lists id, name,
    // client, aspectRatioDetected, aspectRatio, createdOn, latestClipOn, permissions,
    // disabledDates and users.
    KESTRANE_RECORD(Project)

    // Every field but latestClipOn, which only ever moves forward with new clips.
    bool operator==(const Project &other) const;
};

size_t qHash(const Project &project, size_t seed = 0);

} // namespace kestrane::projects
