#pragma once
// The clips page's arguments as a page names them in QML: an empty scene is none; the date is a
// day's date text, also an empty one (a day whose clips carry no date), and anything else (an
// unset property) is none.

#include "features/browser/clips_page_model.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace kestrane::app
{

inline browser::ClipsPageModel::Arguments clipsPageArguments(
    const QString &scene, const QVariant &date, const QStringList &cameras)
{
    browser::ClipsPageModel::Arguments arguments;
    if (!scene.isEmpty())
        arguments.scene = scene;
    if (date.typeId() == QMetaType::QString)
        arguments.date = date.toString();
    arguments.cameras = cameras;
    return arguments;
}

} // namespace kestrane::app
