/*
 * Serves a bin's clips to QML by row and role. setClips() brings the held list in line with a new
 * one, matching clips by id, and the other methods read from that list. Speech blocks stay stored
 * as texts and are parsed each time their role is read.
 */
#include "features/bins/bin_clips_model.h"

namespace kestrane::bins
{

std::optional<std::pair<double, double>> speechSegmentOf(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('|'));
    if (parts.size() != 2)
        return std::nullopt;
    bool startOk = false;
    bool endOk = false;
    // " 1.5 | 4 " gives 1.5 and 4, while "1.5", "1|2|3" and "a|2" give none. The decimal sign is a
    // point whatever the user's locale.
    const double start = parts[0].trimmed().toDouble(&startOk);
    const double end = parts[1].trimmed().toDouble(&endOk);
    if (!startOk || !endOk)
        return std::nullopt;
    return std::pair { start, end };
}

int BinClipsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(m_clips.size());
}

QVariant BinClipsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_clips.size())
        return {};
    const MovieClip &clip = m_clips[index.row()];
    switch (role) {
    case ClipIdRole:
        return clip.id;
    case NameRole:
        return clip.name;
    case DescriptionRole:
        return clip.description;
    case ThumbnailUrlRole:
        return clip.thumbnailUrl;
    case TimecodeRole:
        return clip.timecode;
    case FrameRateRole:
        return clip.playbackFrameRate;
    case SpeechSegmentsRole: {
        // A block that cannot be read is left out.
        QVariantList segments;
        for (const QString &text : clip.speechSegments) {
            // Each readable block becomes a two-element list, which QML reads as segment[0] and
            // segment[1].
            if (const auto segment = speechSegmentOf(text))
                segments.append(QVariant(QVariantList { segment->first, segment->second }));
        }
        return segments;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> BinClipsModel::roleNames() const
{
    return { { ClipIdRole, "clipId" }, { NameRole, "name" }, { DescriptionRole, "description" },
        { ThumbnailUrlRole, "thumbnailUrl" }, { TimecodeRole, "timecode" },
        { FrameRateRole, "frameRate" }, { SpeechSegmentsRole, "speechSegments" } };
}

void BinClipsModel::setClips(const QList<MovieClip> &clips)
{
    // The id tells a changed clip from a new one, so a renamed clip keeps its row.
    syncRows(m_clips, clips, [](const MovieClip &clip) { return clip.id; });
}

QString BinClipsModel::clipIdAt(int row) const
{
    return row >= 0 && row < m_clips.size() ? m_clips[row].id : QString();
}

int BinClipsModel::indexOf(const QString &clipId) const
{
    for (int row = 0; row < m_clips.size(); ++row) {
        if (m_clips[row].id == clipId)
            return row;
    }
    // The counterpart of clipIdAt(), which gives an empty text for a row out of range.
    return -1;
}

} // namespace kestrane::bins
