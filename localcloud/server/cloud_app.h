#pragma once
// The command line of kestrane-cloud and the wiring of its services.

#include <QCoreApplication>

namespace kestrane::cloud
{

// Parses the command line of app and runs the command it names; the process's exit status.
int run(QCoreApplication &app);

} // namespace kestrane::cloud
