#pragma once
// The named loggers of the shared utilities, in one place so that they can move onto the
// application's logging library without touching their users.

#include <QLoggingCategory>
#include <QString>

namespace kestrane::utils
{

// The logger "SnapshotParsing" of the list reader.
const QLoggingCategory &snapshotParsingLog();

// Writes one warning record on the given logger.
void logWarning(const QLoggingCategory &logger, const QString &message);

} // namespace kestrane::utils
