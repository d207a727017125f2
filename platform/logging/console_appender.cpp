/*
 * Writes each record to the terminal in a single call of the writer: the formatter fills a string,
 * which is then put between the colour code of the level and the reset code. The constructor
 * replaces a null formatter or an empty writer by its default, so append uses both without a
 * check.
 */
#include "logging/console_appender.h"

#include <cstdio>

namespace kestrane::logging
{

ConsoleAppender::ConsoleAppender(std::shared_ptr<const LogRecordFormatter> formatter, Writer writer)
    : m_formatter(formatter ? std::move(formatter) : std::make_shared<OurLogRecordFormatter>())
    , m_writer(writer ? std::move(writer) : Writer([](const QByteArray &bytes) {
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        // Without the flush a buffered stdout could hold the line back, and lose it if the process
        // ends abruptly.
        std::fflush(stdout);
    }))
{
}

QByteArray ConsoleAppender::colourOf(Level level)
{
    // Tested from the highest threshold down, so a level between two named ones takes the colour
    // of the lower: 850 is green like info (800), and 1200 is above 1000 and so bold red.
    if (level.value > Level::Severe.value)
        return QByteArrayLiteral("\x1b[1;31m");
    if (level.value >= Level::Severe.value)
        return QByteArrayLiteral("\x1b[31m");
    if (level.value >= Level::Warning.value)
        return QByteArrayLiteral("\x1b[33m");
    if (level.value >= Level::Info.value)
        return QByteArrayLiteral("\x1b[32m");
    if (level.value >= Level::Config.value)
        return QByteArrayLiteral("\x1b[36m");
    return QByteArrayLiteral("\x1b[90m");
}

void ConsoleAppender::append(const LogRecord &record)
{
    QString text;
    m_formatter->formatToStringBuffer(record, text);
    m_writer(colourOf(record.level) + text.toUtf8() + resetCode() + '\n');
}

} // namespace kestrane::logging
