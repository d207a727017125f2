/*
 * Pins the exact text of the record layout and the description of exceptions. A parameterized test
 * formats one record per case and compares the whole string, so that separators, line breaks and
 * omitted parts are all covered. Separate tests then check that the formatter appends to a given
 * buffer, and that LogError can describe both standard exceptions and thrown values of other
 * types.
 */
#include "logging/formatter.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <stdexcept>

using kestrane::logging::Level;
using kestrane::logging::LogError;
using kestrane::logging::LogRecord;
using kestrane::logging::OurLogRecordFormatter;

namespace
{

// 2024-05-03 14:22:01.123 local time plus the given microseconds.
kestrane::async::TimePoint at(int micros)
{
    // The date is built as local time because the formatter prints local time; the expected
    // strings therefore hold in whatever time zone the test runs.
    return kestrane::async::toTimePoint(
        QDateTime(QDate(2024, 5, 3), QTime(14, 22, 1, 123)), micros);
}

// Has two bases, so one thrown object supplies both the what() text and a stack trace. Its
// qualified name appears in an expected string below, so renaming or moving the class changes that
// string too.
class TracedFailure : public std::runtime_error, public kestrane::logging::TracedError
{
public:
    TracedFailure()
        : std::runtime_error("traced")
    {
    }
    QString stackTrace() const override { return QStringLiteral("#0 raise()\n#1 main()"); }
};

struct LayoutCase {
    const char *name;
    LogRecord record;
    QString expected;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case name with it;
// otherwise it would dump the bytes of the struct.
void PrintTo(const LayoutCase &c, std::ostream *out)
{
    *out << c.name;
}

class RecordLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(RecordLayout, Text)
{
    EXPECT_EQ(OurLogRecordFormatter().format(GetParam().record), GetParam().expected);
}

// Its own stack trace is empty, so a record that carries it shows a trace only when the record
// itself has one.
const LogError boom { QStringLiteral("std::runtime_error"), QStringLiteral("boom"), QString() };

// The record values follow the field order of LogRecord: level, message, logger name, time, error,
// stack trace. An empty message or logger name still keeps its separators, so the root logger's
// line ends in a separator with a trailing space.
INSTANTIATE_TEST_SUITE_P(Formatter, RecordLayout,
    ::testing::Values(LayoutCase { "one line",
                          { Level::Info, QStringLiteral("hello"), QStringLiteral("App"), at(456),
                              std::nullopt, {} },
                          QStringLiteral("2024-05-03 14:22:01.123456 | INFO | hello | App") },
        LayoutCase { "root logger ends with the separator",
            { Level::Warning, QStringLiteral("hi"), QString(), at(456), std::nullopt, {} },
            QStringLiteral("2024-05-03 14:22:01.123456 | WARNING | hi | ") },
        LayoutCase { "no microsecond digits when they are zero",
            { Level::Info, QStringLiteral("m"), QStringLiteral("main"), at(0), std::nullopt, {} },
            QStringLiteral("2024-05-03 14:22:01.123 | INFO | m | main") },
        LayoutCase { "microseconds keep their leading zeros",
            { Level::Info, QStringLiteral("m"), QStringLiteral("main"), at(7), std::nullopt, {} },
            QStringLiteral("2024-05-03 14:22:01.123007 | INFO | m | main") },
        LayoutCase { "error without stack trace: two lines",
            { Level::Severe, QString(), QString(), at(456), boom, {} },
            QStringLiteral(
                "2024-05-03 14:22:01.123456 | SEVERE |  | \n### std::runtime_error: boom") },
        LayoutCase { "error and stack trace: three lines and more",
            { Level::Severe, QStringLiteral("failed"), QStringLiteral("IAuthFacade"), at(456), boom,
                QStringLiteral("#0 a()\n#1 b()") },
            QStringLiteral("2024-05-03 14:22:01.123456 | SEVERE | failed | IAuthFacade\n"
                           "### std::runtime_error: boom\n#0 a()\n#1 b()") },
        LayoutCase { "the error's own trace when the record has none",
            { Level::Severe, QStringLiteral("x"), QString(), at(456),
                LogError::fromException(std::make_exception_ptr(TracedFailure())), {} },
            QStringLiteral("2024-05-03 14:22:01.123456 | SEVERE | x | \n### (anonymous "
                           "namespace)::TracedFailure: "
                           "traced\n#0 raise()\n#1 main()") },
        LayoutCase { "stack trace without error",
            { Level::Info, QStringLiteral("x"), QStringLiteral("L"), at(456), std::nullopt,
                QStringLiteral("#0 f()") },
            QStringLiteral("2024-05-03 14:22:01.123456 | INFO | x | L\n#0 f()") }),
    [](const ::testing::TestParamInfo<LayoutCase> &info) {
        // GoogleTest allows only letters, digits and underscores in these names, so the index is
        // used in place of the descriptive name with its spaces and colons.
        return "case" + std::to_string(info.index);
    });

} // namespace

TEST(Formatter, AppendsToTheBufferAndReturnsIt)
{
    // The text already in the buffer would be lost if the formatter assigned instead of appending.
    QString buffer = QStringLiteral(">>");
    const LogRecord record { Level::Info, QStringLiteral("m"), QStringLiteral("n"), at(0),
        std::nullopt, {} };
    QString &returned = OurLogRecordFormatter().formatToStringBuffer(record, buffer);
    // Comparing addresses proves that the caller's own buffer comes back, not a copy with equal
    // text.
    EXPECT_EQ(&returned, &buffer);
    EXPECT_EQ(buffer, QStringLiteral(">>2024-05-03 14:22:01.123 | INFO | m | n"));
}

TEST(LogError, DescribesExceptionsOfAnyType)
{
    const LogError fromStd
        = LogError::fromException(std::make_exception_ptr(std::logic_error("bad state")));
    EXPECT_EQ(fromStd.typeName, QStringLiteral("std::logic_error"));
    EXPECT_EQ(fromStd.text, QStringLiteral("bad state"));
    EXPECT_TRUE(fromStd.stackTrace.isEmpty());

    // An int has no what(), so the text stays empty and the type name alone identifies what was
    // thrown.
    const LogError fromInt = LogError::fromException(std::make_exception_ptr(42));
    EXPECT_EQ(fromInt.typeName, QStringLiteral("int"));
    EXPECT_TRUE(fromInt.text.isEmpty());
}
