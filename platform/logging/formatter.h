#pragma once
// The text form of a log record.

#include "logging/log_record.h"

#include <QString>

namespace kestrane::logging
{

class LogRecordFormatter
{
public:
    virtual ~LogRecordFormatter() = default;
    // Appends the record's text to buffer and returns buffer. No line break follows the text.
    virtual QString &formatToStringBuffer(const LogRecord &record, QString &buffer) const = 0;

    QString format(const LogRecord &record) const
    {
        QString text;
        return formatToStringBuffer(record, text);
    }
};

// The application's record layout:
//   2024-05-03 14:22:01.123456 | SEVERE | message | LoggerName
//   ### ErrorType: error text
//   stack trace
// The time is local, with three digits of milliseconds and three more of microseconds when those
// are not zero. The error line is there when the record has an error; the stack trace is the
// record's own, else the one its error carries, and is left out when there is none.
class OurLogRecordFormatter final : public LogRecordFormatter
{
public:
    QString &formatToStringBuffer(const LogRecord &record, QString &buffer) const override;

    static QString formatTime(async::TimePoint time);
};

} // namespace kestrane::logging
