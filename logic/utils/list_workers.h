#pragma once
// The threads that work through the parts of a long list side by side (the translation of many
// rows, the comparison of many documents): half the cores, at least two; the pool lives for the
// process and its threads expire when idle.

#include <QThreadPool>

namespace kestrane::utils
{

QThreadPool &listWorkers();

} // namespace kestrane::utils
