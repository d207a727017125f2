#pragma once
// A write to the emulator that is made again while the emulator answers it "cancelled": a listen
// stream of the same process that ends meanwhile makes the emulator fail the commits under way
// that way (the write may have been made or not).

#include "firebase/firestore/document_reference.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kestrane::test_support
{

// Sets doc to dataFor(attempt), attempt 0 first, until a write is acknowledged: nothing then. A
// write answered "cancelled" is made again, ten tries in all; the message of the failure that
// ended it is given otherwise (another failure ends it at once).
QCoro::Task<std::optional<QString>> setRetryingCancelled(
    firebase::DocumentReference doc, std::function<QVariantMap(int attempt)> dataFor);

} // namespace kestrane::test_support
