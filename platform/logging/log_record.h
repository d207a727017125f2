#pragma once
// One log record, as loggers make it and appenders write it.

#include "async/clock.h"
#include "logging/level.h"

#include <QString>

#include <exception>
#include <optional>

namespace kestrane::logging
{

// An exception type that carries the stack trace of where it was raised. When a record has no
// stack trace of its own, the formatter writes the one its error carries.
class TracedError
{
public:
    virtual ~TracedError() = default;
    virtual QString stackTrace() const = 0;
};

// The error attached to a record: its type name and text.
struct LogError {
    QString typeName;
    QString text;
    QString stackTrace; // the error's own stack trace, empty when it carries none

    // Describes an exception: its dynamic type, what() and, for a TracedError, its trace.
    static LogError fromException(std::exception_ptr error);

    bool operator==(const LogError &) const = default;
};

struct LogRecord {
    Level level = Level::Info;
    QString message;
    QString loggerName; // empty for the root logger
    async::TimePoint time; // local time is derived from it when written
    std::optional<LogError> error;
    QString stackTrace; // empty when there is none
};

} // namespace kestrane::logging
