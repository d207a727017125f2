#pragma once
// Prints records to the terminal, each wrapped in the colour codes of its level.

#include "logging/formatter.h"
#include "logging/logger.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace kestrane::logging
{

class ConsoleAppender final : public Appender
{
public:
    using Writer = std::function<void(const QByteArray &bytes)>;

    // By default: OurLogRecordFormatter, written to stdout.
    explicit ConsoleAppender(
        std::shared_ptr<const LogRecordFormatter> formatter = nullptr, Writer writer = nullptr);

    void append(const LogRecord &record) override;

    // The terminal code that starts the colour of a level (grey for the fine levels, cyan for
    // config, green for info, yellow for warning, red for severe, bold red above).
    static QByteArray colourOf(Level level);
    static QByteArray resetCode() { return QByteArrayLiteral("\x1b[0m"); }

private:
    std::shared_ptr<const LogRecordFormatter> m_formatter;
    Writer m_writer;
};

} // namespace kestrane::logging
