#pragma once
// One clip inside a bin: the document "projects/<projectId>/bins/<binId>/clips/<clipId>".

#include "utils/date_time.h"
#include "utils/record.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstddef>

namespace kestrane::bins
{

struct MovieClip {
    QString id;
    QString binId;
    QString name;
    QString description; // absent: empty
    QString thumbnailUrl;
    QString clipUrl; // the cloud-storage address of the clip's video
    utils::DateTime createdAt;
    utils::DateTime updatedAt;
    QString createdBy;
    double playbackFrameRate = 0; // frames per second; a stored integer is widened
    QString timecode = QStringLiteral("00:00:00:00"); // absent: "00:00:00:00"
    QStringList speechSegments;

    // Only "description" and "timecode" may be absent.
    KESTRANE_RECORD(MovieClip)

    bool operator==(const MovieClip &) const = default;
};

size_t qHash(const MovieClip &clip, size_t seed = 0);

} // namespace kestrane::bins
