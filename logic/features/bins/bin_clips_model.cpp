#include "features/bins/bin_clips_model.h"

#include <QSet>

namespace kestrane::bins
{

std::optional<std::pair<double, double>> speechSegmentOf(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('|'));
    if (parts.size() != 2)
        return std::nullopt;
    bool startOk = false;
    bool endOk = false;
    const double start = parts[0].trimmed().toDouble(&startOk);
    const double end = parts[1].trimmed().toDouble(&endOk);
    if (!startOk || !endOk)
        return std::nullopt;
    return std::pair { start, end };
}

int BinClipsModel::rowCount(const QModelIndex &parent) const
{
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
    const int before = count();
    QSet<QString> wanted;
    for (const MovieClip &clip : clips)
        wanted.insert(clip.id);
    // Removals, from the end.
    for (int row = count() - 1; row >= 0; --row) {
        if (!wanted.contains(m_clips[row].id)) {
            beginRemoveRows({}, row, row);
            m_clips.removeAt(row);
            endRemoveRows();
        }
    }
    // Moves, inserts and changed rows, front to back.
    for (int row = 0; row < clips.size(); ++row) {
        const MovieClip &next = clips[row];
        if (row < m_clips.size() && m_clips[row].id == next.id) {
            if (!(m_clips[row] == next)) {
                m_clips[row] = next;
                Q_EMIT dataChanged(index(row), index(row));
            }
            continue;
        }
        int from = -1;
        for (int j = row + 1; j < m_clips.size(); ++j) {
            if (m_clips[j].id == next.id) {
                from = j;
                break;
            }
        }
        if (from >= 0) {
            beginMoveRows({}, from, from, {}, row);
            m_clips.move(from, row);
            endMoveRows();
            if (!(m_clips[row] == next)) {
                m_clips[row] = next;
                Q_EMIT dataChanged(index(row), index(row));
            }
        } else {
            beginInsertRows({}, row, row);
            m_clips.insert(row, next);
            endInsertRows();
        }
    }
    if (count() != before)
        Q_EMIT countChanged();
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
    return -1;
}

} // namespace kestrane::bins
