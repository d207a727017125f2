#pragma once
// The documents of a bin and of its clips as the tests against the local stack put them into a
// project, all made at 2024-01-01 10:00 UTC.

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kestrane::test_support
{

// A bin that readers may read and its owners write.
inline QVariantMap binDocument(const QString &name, const QString &createdBy,
    const QStringList &readers, const QStringList &owners = {})
{
    return { { QStringLiteral("name"), name }, { QStringLiteral("description"), QString() },
        { QStringLiteral("thumbnailUrl"), QStringLiteral("t") },
        { QStringLiteral("createdAt"), QStringLiteral("2024-01-01T10:00:00.000Z") },
        { QStringLiteral("createdBy"), createdBy }, { QStringLiteral("owners"), owners },
        { QStringLiteral("readers"), readers }, { QStringLiteral("writers"), owners } };
}

// A clip of the bin binId, added by "alice", its video at "gs://bucket/<name>".
inline QVariantMap binClipDocument(const QString &name, const QString &binId)
{
    return { { QStringLiteral("binId"), binId }, { QStringLiteral("name"), name },
        { QStringLiteral("thumbnailUrl"), QStringLiteral("t") },
        { QStringLiteral("clipUrl"), QStringLiteral("gs://bucket/") + name },
        { QStringLiteral("createdAt"), QStringLiteral("2024-01-01T10:00:00.000Z") },
        { QStringLiteral("updatedAt"), QStringLiteral("2024-01-01T10:00:00.000Z") },
        { QStringLiteral("createdBy"), QStringLiteral("alice") },
        { QStringLiteral("playbackFrameRate"), 25 },
        { QStringLiteral("timecode"), QStringLiteral("01:00:00:00") },
        { QStringLiteral("speechSegments"), QStringList() } };
}

} // namespace kestrane::test_support
