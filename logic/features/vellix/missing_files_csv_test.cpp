/*
 * Checks the CSV export cell by cell against expected text, and as a written file that a separate
 * parser, Python's csv module, reads back. The parser runs as a child process and returns the rows
 * as JSON, so line breaks and quotes inside names survive the way back. Without python3 the
 * read-back test is skipped, while the other tests need no outside program.
 */
#include "features/vellix/missing_files_csv.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrane::vellix
{
namespace
{

// The rows of a CSV file as Python's csv module reads them (strict: a stray quote fails).
std::optional<QList<QStringList>> readBack(const QString &path, QString *error)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // The caller compares the error with this exact text to tell a missing interpreter from a
    // failed parse, so both places must change together.
    if (python.isEmpty()) {
        *error = QStringLiteral("no python3");
        return std::nullopt;
    }
    QProcess p;
    // The empty newline setting keeps Python from translating line breaks, so "\r\n" inside a name
    // arrives as written. The path is a separate argument and needs no escaping in the script.
    p.start(python,
        { QStringLiteral("-c"),
            QStringLiteral(
                "import csv, json, sys\n"
                "with open(sys.argv[1], newline='', encoding='utf-8', errors='strict') as f:\n"
                "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
            path });
    // The wait also fails when the process never started or takes over 30 seconds, and the error
    // text may then be empty.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return std::nullopt;
    }
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells.append(cell.toString());
        rows.append(cells);
    }
    return rows;
}

TEST(MissingFilesCsvTest, CellsAreQuotedAndCannotRunAsFormulas)
{
    // The HYPERLINK case needs both treatments, the apostrophe and then the quotes. "a=b.mov"
    // shows that only a leading sign counts, and the last case that an empty cell stays empty.
    struct Case {
        const char *text;
        const char *cell;
    } cases[] = {
        { "A001C001.mov", "A001C001.mov" },
        { "Day 1, Scene 4.wav", "\"Day 1, Scene 4.wav\"" },
        { "Interview \"take 2\".mov", "\"Interview \"\"take 2\"\".mov\"" },
        { "two\nlines.mov", "\"two\nlines.mov\"" },
        { "=SUM(A1:A9)", "'=SUM(A1:A9)" },
        { "+1.mov", "'+1.mov" },
        { "-2.mov", "'-2.mov" },
        { "@cmd", "'@cmd" },
        { "=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"" },
        { "a=b.mov", "a=b.mov" },
        { "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(csvCell(QString::fromUtf8(c.text)), QString::fromUtf8(c.cell));
    }
    EXPECT_EQ(missingFilesCsv({}), QStringLiteral("name, size"));
    EXPECT_EQ(missingFilesCsv({ { QStringLiteral("A-1.mov"), 1024 }, { QStringLiteral("b"), 0 } }),
        QStringLiteral("name, size\nA-1.mov,1024\nb,0"));
}

TEST(MissingFilesCsvTest, TheFileReadsBackWithACsvParser)
{
    // The size 3'400'000'000 does not fit a signed 32-bit integer, so a narrowing on the way to
    // the text would show up here.
    const QList<std::pair<QString, qint64>> rows {
        { QStringLiteral("Day 1, Scene 4.wav"), 52'400'000 },
        { QStringLiteral("Interview \"take 2\".mov"), 3'400'000'000 },
        { QStringLiteral("two\nlines\r\n.mov"), 1 },
        { QStringLiteral("=cmd|' /C calc'!A0"), 2 },
        { QString::fromUtf8("Szene 3 \xc3\xa4 \xce\xa9 \xe6\x97\xa5\xe6\x9c\xac.mov"), 3 },
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QString::fromLatin1(kMissingFilesCsvName));
    writeCsvFile(path, missingFilesCsv(rows));
    QString error;
    const auto read = readBack(path, &error);
    if (!read && error == QStringLiteral("no python3"))
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_TRUE(read) << error.toStdString();
    // The one extra row is the header. The line breaks inside the third name must not add any.
    ASSERT_EQ(read->size(), rows.size() + 1);
    // The parser keeps the blank after the header's comma as part of the second cell.
    EXPECT_EQ(read->at(0), (QStringList { QStringLiteral("name"), QStringLiteral(" size") }));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(read->at(i + 1).size(), 2);
        // Parsing undoes the quoting but not the apostrophe guard, so the name with the leading
        // "=" comes back one character longer.
        const QString expectedName = rows.at(i).first.startsWith(QLatin1Char('='))
            ? QLatin1Char('\'') + rows.at(i).first
            : rows.at(i).first;
        EXPECT_EQ(read->at(i + 1).at(0), expectedName);
        EXPECT_EQ(read->at(i + 1).at(1), QString::number(rows.at(i).second));
    }
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().contains("\xce\xa9")) << "UTF-8, not Latin-1";
}

TEST(MissingFilesCsvTest, AFileThatCannotBeWrittenIsReported)
{
    QTemporaryDir dir;
    // The writer creates no folders, so opening a file below a missing one fails.
    EXPECT_THROW(
        writeCsvFile(dir.filePath(QStringLiteral("no/such/folder/x.csv")), QStringLiteral("x")),
        std::runtime_error);
}

} // namespace
} // namespace kestrane::vellix
