/*
 * Builds the text of a record by appending to the caller's buffer, so whatever the buffer already
 * holds stays in front. The first line is put together from the time, level, message and logger
 * name; the error line and the stack trace each bring their own leading line break, which is why
 * nothing has to be trimmed when they are absent.
 */
#include "logging/formatter.h"

namespace kestrane::logging
{

QString OurLogRecordFormatter::formatTime(async::TimePoint time)
{
    QString text = async::toLocalDateTime(time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // The Qt format ends at milliseconds, so the last three digits are added by hand. The
    // remainder of a time before the epoch is negative in C++: -1 becomes 999.
    qint64 micros = time.time_since_epoch().count() % 1000;
    if (micros < 0)
        micros += 1000;
    // Padding to three digits keeps the place value: 7 is written as 007, not as 7.
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text;
}

QString &OurLogRecordFormatter::formatToStringBuffer(const LogRecord &record, QString &buffer) const
{
    const QLatin1String separator(" | ");
    buffer += formatTime(record.time);
    buffer += separator;
    buffer += QLatin1String(record.level.name);
    buffer += separator;
    buffer += record.message;
    buffer += separator;
    buffer += record.loggerName;
    if (record.error) {
        buffer += QLatin1String("\n### ");
        buffer += record.error->typeName;
        buffer += QLatin1String(": ");
        buffer += record.error->text;
    }
    // Each branch names an existing string, so the reference binds without a copy. The last branch
    // yields the record's own empty trace, which the check below then skips.
    const QString &stackTrace = !record.stackTrace.isEmpty() ? record.stackTrace
        : record.error                                       ? record.error->stackTrace
                                                             : record.stackTrace;
    if (!stackTrace.isEmpty()) {
        buffer += QLatin1Char('\n');
        buffer += stackTrace;
    }
    return buffer;
}

} // namespace kestrane::logging
