#pragma once
// The named loggers of the shared utilities, in one place.

#include <QString>

namespace kestrane::utils
{

// The logger of the list reader.
inline constexpr const char *kSnapshotParsingLogger = "SnapshotParsing";

// Writes one warning record on the named logger.
void logWarning(const char *logger, const QString &message);

} // namespace kestrane::utils
