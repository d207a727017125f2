#include "utils/loggers.h"

#include "logging/logger.h"

namespace kestrane::utils
{

void logWarning(const char *logger, const QString &message)
{
    logging::Logger::get(QString::fromLatin1(logger)).warning(message);
}

} // namespace kestrane::utils
