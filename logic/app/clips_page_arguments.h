#pragma once
// The clips page's arguments as a page names them in QML, where an empty scene or date is none.

#include "features/browser/clips_page_model.h"

#include <QString>
#include <QStringList>

namespace kestrane::app
{

inline browser::ClipsPageModel::Arguments clipsPageArguments(
    const QString &scene, const QString &date, const QStringList &cameras)
{
    browser::ClipsPageModel::Arguments arguments;
    if (!scene.isEmpty())
        arguments.scene = scene;
    if (!date.isEmpty())
        arguments.date = date;
    arguments.cameras = cameras;
    return arguments;
}

} // namespace kestrane::app
