#pragma once
// A write of a page that the cloud may refuse once a right was taken while the page was open:
// the refusal becomes a notice at the bottom of the window instead of an error.

#include <QString>

#include <qcoro/qcorotask.h>

namespace kestrane::authentication
{

class ScaffoldMessenger;

// Awaits the write. A refusal (firebase::RemoteStatus::Refused) shows the notice through the
// messenger (the application's when null) and ends with true; success ends with false; any other
// failure passes to the caller.
QCoro::Task<bool> tellIfRefused(
    QCoro::Task<void> write, QString notice, ScaffoldMessenger *messenger = nullptr);

} // namespace kestrane::authentication
