#include "utils/loggers.h"

namespace kestrane::utils
{

Q_LOGGING_CATEGORY(snapshotParsingCategory, "SnapshotParsing")

const QLoggingCategory &snapshotParsingLog()
{
    return snapshotParsingCategory();
}

void logWarning(const QLoggingCategory &logger, const QString &message)
{
    qCWarning(logger).noquote() << message;
}

} // namespace kestrane::utils
