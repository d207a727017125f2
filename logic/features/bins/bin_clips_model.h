#pragma once
// The clips of a bin as a list model for the grid and the pager. A new list is applied as
// precise row changes (removals, moves, inserts, changed rows), so that views keep their place.

#include "features/bins/movie_clip.h"
#include "utils/qml/keyed_list_model.h"

#include <QList>
#include <QtQml/qqmlregistration.h>

namespace kestrane::bins
{

// The start and end (seconds) of a speech block stored as "start|end"; none when the text does
// not hold two numbers.
std::optional<std::pair<double, double>> speechSegmentOf(const QString &text);

class BinClipsModel : public utils::KeyedListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the bin page's model")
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

    using utils::KeyedListModel::KeyedListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<MovieClip> &clips() const { return m_clips; }
    void setClips(const QList<MovieClip> &clips);
    Q_INVOKABLE QString clipIdAt(int row) const;
    Q_INVOKABLE int indexOf(const QString &clipId) const;

private:
    QList<MovieClip> m_clips;
};

} // namespace kestrane::bins
