#pragma once
// The identifier of this device, which keys the user's notification tokens and per-device
// settings: the machine's hardware UUID on the desktop.

#include <QCoroTask>
#include <QString>

namespace kestrane::authentication
{

// Raises channels::PlatformException "unimplemented" on a platform without one.
QCoro::Task<QString> getDeviceId();

} // namespace kestrane::authentication
