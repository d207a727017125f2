#include "features/bins/movie_clip.h"

#include "utils/hashing.h"
#include "utils/record_reader.h"
#include "utils/text_form.h"

namespace kestrane::bins
{

MovieClip MovieClip::fromJson(const QVariantMap &map)
{
    const utils::RecordReader r(QStringLiteral("MovieClip"), map);
    MovieClip c;
    c.id = r.requiredText(QStringLiteral("id"));
    c.binId = r.requiredText(QStringLiteral("binId"));
    c.name = r.requiredText(QStringLiteral("name"));
    c.description = r.text(QStringLiteral("description"));
    c.thumbnailUrl = r.requiredText(QStringLiteral("thumbnailUrl"));
    c.clipUrl = r.requiredText(QStringLiteral("clipUrl"));
    c.createdAt = r.requiredDate(QStringLiteral("createdAt"));
    c.updatedAt = r.requiredDate(QStringLiteral("updatedAt"));
    c.createdBy = r.requiredText(QStringLiteral("createdBy"));
    c.playbackFrameRate = r.requiredReal(QStringLiteral("playbackFrameRate"));
    c.timecode = r.text(QStringLiteral("timecode"), QStringLiteral("00:00:00:00"));
    c.speechSegments = r.requiredTextList(QStringLiteral("speechSegments"));
    return c;
}

QVariantMap MovieClip::toJson() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("binId"), binId },
        { QStringLiteral("name"), name }, { QStringLiteral("description"), description },
        { QStringLiteral("thumbnailUrl"), thumbnailUrl }, { QStringLiteral("clipUrl"), clipUrl },
        { QStringLiteral("createdAt"), utils::dateText(createdAt) },
        { QStringLiteral("updatedAt"), utils::dateText(updatedAt) },
        { QStringLiteral("createdBy"), createdBy },
        { QStringLiteral("playbackFrameRate"), playbackFrameRate },
        { QStringLiteral("timecode"), timecode },
        { QStringLiteral("speechSegments"), utils::listOfTexts(speechSegments) } };
}

QString MovieClip::toString() const
{
    using utils::textOf;
    return utils::recordText("MovieClip(",
        { { "id", id }, { "binId", binId }, { "name", name }, { "description", description },
            { "thumbnailUrl", thumbnailUrl }, { "clipUrl", clipUrl },
            { "createdAt", textOf(createdAt) }, { "updatedAt", textOf(updatedAt) },
            { "createdBy", createdBy }, { "playbackFrameRate", textOf(playbackFrameRate) },
            { "timecode", timecode }, { "speechSegments", textOf(speechSegments) } },
        ")");
}

size_t qHash(const MovieClip &c, size_t seed)
{
    return utils::hashFields(seed, QStringLiteral("MovieClip"), c.id, c.binId, c.name,
        c.description, c.thumbnailUrl, c.clipUrl, c.createdAt, c.updatedAt, c.createdBy,
        c.playbackFrameRate, c.timecode, c.speechSegments);
}

} // namespace kestrane::bins
