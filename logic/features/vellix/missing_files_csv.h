#pragma once
// The CSV file of ticked missing files: the line "name, size", then one line per file with its
// name and its size in bytes, lines separated by "\n", no line break after the last. Written as
// UTF-8; a cell with a comma, a quote or a line break is quoted as RFC 4180 says (quotes
// doubled), and a cell that begins with "=", "+", "-", "@", a tab or a carriage return gets a
// leading "'" so that no spreadsheet runs it as a formula.

#include <QByteArray>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace kestrane::vellix
{

inline constexpr const char *kMissingFilesCsvName = "missing_files.csv";

QString csvCell(const QString &text);
// rows: (name, size in bytes), in order.
QString missingFilesCsv(const QList<std::pair<QString, qint64>> &rows);
// Writes the text as UTF-8 to the path through a temporary file that replaces the path only when
// all of it is written; throws std::runtime_error with the reason otherwise.
void writeCsvFile(const QString &path, const QString &text);

// The platform's save-file dialog.
class ISaveFileDialog
{
public:
    virtual ~ISaveFileDialog() = default;
    // The path the user chose, none when the dialog was cancelled. No type filter.
    virtual QCoro::Task<std::optional<QString>> askSavePath(QString suggestedName) = 0;
};

} // namespace kestrane::vellix
