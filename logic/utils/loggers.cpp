/*
 * Turns a plain C string into the QString key by which the logging library looks up a logger.
 */
#include "utils/loggers.h"

#include "logging/logger.h"

namespace kestrane::utils
{

logging::Logger &logger(const char *name)
{
    return logging::Logger::get(QString::fromLatin1(name));
}

void logWarning(const char *name, const QString &message)
{
    logger(name).warning(message);
}

} // namespace kestrane::utils
