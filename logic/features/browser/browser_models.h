#pragma once
// The list models of the browser's grids: a project's clips, shooting days and scenes. Each takes
// every new list as the precise row changes from the last one (utils::RecordListModel), so that a
// list update that changes one clip redraws one card.

#include "features/browser/clips_state.h"
#include "features/projects/project.h"
#include "utils/qml/keyed_list_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace kestrane::browser
{

// A clip card's title: with a scene other than "" and "?", the non-empty ones of scene, shot and
// take joined by " - "; otherwise the clip's name.
QString clipTitle(const ClipBasic &clip);
// A day's title: the date text ("yyyyMMdd" or "yyyy-MM-dd") in the locale's pattern "MMMEd"
// when it is a calendar date; otherwise the text itself.
QString dayTitle(const QString &date, const QString &localeName);
// The cell aspect ratio of a project's grids: "aspectRatioThumbnails" when set, else
// "aspectRatio"; `twoDecimals` writes it with two decimals and reads it back (1.7777 -> 1.78).
double cellAspectRatio(const projects::Project &project, bool twoDecimals);

// The clips of a grid. Roles: name, title, thumb, circled, scene, camera, date.
class ClipListModel : public utils::RecordListModel<SharedClip>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen models")
    // The list holds at least one circled clip (the uncircled cards then show their mark).
    Q_PROPERTY(bool anyCircled READ anyCircled NOTIFY anyCircledChanged)

public:
    explicit ClipListModel(QObject *parent = nullptr);

    // A list that shares records with the last one compares those without reading them.
    void setClips(const ClipList &clips);
    bool anyCircled() const { return m_anyCircled; }
    const ClipBasic &at(int row) const { return *RecordListModel::at(row); }
    ClipList items() const { return ClipList(RecordListModel::items()); }

Q_SIGNALS:
    void anyCircledChanged();

private:
    bool m_anyCircled = false;
};

// The shooting days of the Days grid. Roles: date, title, preview, count, cameras.
class DateListModel : public utils::RecordListModel<Date>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen models")

public:
    // `localeName` tells the titles' locale (the current one when it returns nothing).
    explicit DateListModel(std::function<QString()> localeName = {}, QObject *parent = nullptr);
};

// The scenes of the Scenes grid. Roles: name, title, preview, count, cameras.
class SceneListModel : public utils::RecordListModel<Scene>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen models")

public:
    explicit SceneListModel(QObject *parent = nullptr);
};

} // namespace kestrane::browser
