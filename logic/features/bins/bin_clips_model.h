#pragma once
// The clips of a bin as a list model for the grid and the pager. A new list is applied as
// precise row changes (removals, moves, inserts, changed rows), so that views keep their place.

#include "features/bins/movie_clip.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace kestrane::bins
{

// The start and end (seconds) of a speech block stored as "start|end"; none when the text does
// not hold two numbers.
std::optional<std::pair<double, double>> speechSegmentOf(const QString &text);

class BinClipsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the bin page's model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        ClipIdRole = Qt::UserRole + 1,
        NameRole,
        DescriptionRole,
        ThumbnailUrlRole,
        TimecodeRole,
        FrameRateRole,
        SpeechSegmentsRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_clips.size()); }
    const QList<MovieClip> &clips() const { return m_clips; }
    void setClips(const QList<MovieClip> &clips);
    Q_INVOKABLE QString clipIdAt(int row) const;
    Q_INVOKABLE int indexOf(const QString &clipId) const;

Q_SIGNALS:
    void countChanged();

private:
    QList<MovieClip> m_clips;
};

} // namespace kestrane::bins
