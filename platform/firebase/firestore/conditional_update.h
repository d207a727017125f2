#pragma once
// An update that takes effect only on the version of the document that was read: the
// precondition on the document's last update time that a read-then-write needs when another
// writer may change the document in between.

#include "firebase/firestore/firestore.h"
#include "firebase/firestore/value_types.h"

#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace kestrane::firebase
{

// As DocumentReference::update of the document at `path`, only while the document's update time
// is still `lastUpdate` (its snapshot's updateTime()): a document changed since fails with
// failed-precondition and nothing is written.
QCoro::Task<void> updateUnchangedSince(
    const Firestore &db, QString path, QVariantMap fields, Timestamp lastUpdate);

} // namespace kestrane::firebase
