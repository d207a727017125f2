#pragma once
// Notices at the bottom of the window (the singleton NoticeBoard of the module "Kestrane"). A
// notice belongs to the window, not to the page that shows it, so it stays when that page
// closes.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace kestrane::help
{

class NoticeBoard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Shows `text` for `durationMs` in the window of `anyItem`; returns the notice (null when
    // the item is in no window).
    Q_INVOKABLE QObject *show(QQuickItem *anyItem, const QString &text, int durationMs);
};

} // namespace kestrane::help
