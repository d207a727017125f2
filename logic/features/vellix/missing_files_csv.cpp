/*
 * Turns names and sizes into CSV text and saves that text as a whole or not at all. The cells of
 * each row pass through the formula guard and then the quoting, while the header line is fixed
 * text.
 */
#include "features/vellix/missing_files_csv.h"

#include <QSaveFile>

#include <stdexcept>

namespace kestrane::vellix
{

QString csvCell(const QString &text)
{
    QString cell = text;
    if (!cell.isEmpty()) {
        // The guard comes before the quoting so that the apostrophe lands inside the quotes: =A,B
        // becomes '=A,B and then "'=A,B".
        const QChar first = cell.front();
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-')
            || first == QLatin1Char('@') || first == QLatin1Char('\t')
            || first == QLatin1Char('\r'))
            cell.prepend(QLatin1Char('\''));
    }
    if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"'))
        || cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled before the outer pair is added, or that pair would be doubled
        // too.
        cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}

QString missingFilesCsv(const QList<std::pair<QString, qint64>> &rows)
{
    QString csv = QStringLiteral("name, size");
    for (const auto &[name, size] : rows)
        csv += QLatin1Char('\n') + csvCell(name) + QLatin1Char(',')
            + csvCell(QString::number(size));
    return csv;
}

void writeCsvFile(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            (QStringLiteral("Could not write ") + path + QStringLiteral(": ") + file.errorString())
                .toStdString());
    const QByteArray bytes = text.toUtf8();
    // A short write skips commit(), and QSaveFile then drops its temporary file and leaves the old
    // file in place.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
            (QStringLiteral("Could not write ") + path + QStringLiteral(": ") + file.errorString())
                .toStdString());
}

} // namespace kestrane::vellix
