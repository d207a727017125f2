/*
 * Reads the text of a .cube 3D LUT into a grid in one pass and looks colours up in that grid.
 * parse() takes the header keywords first and the rows of values after them, and throws at the
 * first line that breaks the form; what only the whole text can show, such as a missing size, is
 * checked after the loop. sample() relies on those checks: a size of at least 2 and a minimum
 * below the maximum on each axis keep its division and its indices valid.
 */
#include "features/colourlab/cube_lut.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace kestrane::colourlab
{
namespace
{

// Being noreturn, it lets callers carry on after a failed check without a return of their own.
[[noreturn]] void refuse(int line, const QString &what)
{
    throw CubeFormatError(QStringLiteral("line %1: %2").arg(line).arg(what));
}

// The numbers of a line's fields after its keyword (or all of them for a row); refused unless
// there are exactly `count` finite ones.
std::array<float, 3> numbers(const QList<QByteArray> &fields, qsizetype from, int line)
{
    if (fields.size() - from != 3)
        refuse(line, QStringLiteral("expected three numbers"));
    std::array<float, 3> values {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const double value = fields[from + i].toDouble(&ok);
        if (!ok || !std::isfinite(value))
            refuse(line,
                QStringLiteral("\"%1\" is not a number")
                    .arg(QString::fromUtf8(fields[from + i].left(40))));
        values[size_t(i)] = float(value);
    }
    return values;
}

} // namespace

// The text is stored as UTF-8, so what() has to be read back with QString::fromUtf8.
CubeFormatError::CubeFormatError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

CubeLut CubeLut::parse(const QByteArray &text)
{
    CubeLut lut;
    bool domainSet = false;
    int lineNumber = 0;
    size_t expected = 0;
    for (const QByteArray &raw : text.split('\n')) {
        // Counted before blank and comment lines are skipped, so messages give the line's place in
        // the file, from 1.
        ++lineNumber;
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Tabs and runs of spaces become single spaces. The line is not empty here, so the first
        // field has a first character to test.
        const QList<QByteArray> fields = line.simplified().split(' ');
        const QByteArray &keyword = fields.front();
        const bool isRow = keyword.front() == '-' || keyword.front() == '+'
            || keyword.front() == '.' || (keyword.front() >= '0' && keyword.front() <= '9');
        if (isRow) {
            if (lut.size == 0)
                refuse(lineNumber, QStringLiteral("a row of values before LUT_3D_SIZE"));
            // Tested before the row is added: with size 2 the ninth row is refused at its own
            // line.
            if (lut.table.size() == expected)
                refuse(lineNumber,
                    QStringLiteral("more rows than LUT_3D_SIZE %1 holds").arg(lut.size));
            lut.table.push_back(numbers(fields, 0, lineNumber));
            continue;
        }
        // Once rows have begun, neither the size nor the domain can change.
        if (!lut.table.empty())
            refuse(lineNumber, QStringLiteral("a keyword among the rows of values"));
        if (keyword == "TITLE") {
            // Taken from the line, not the fields, to keep runs of spaces inside the title. First
            // to last quote, so inner quotes stay; a lone quote falls to the unquoted branch.
            const qsizetype open = line.indexOf('"');
            const qsizetype close = line.lastIndexOf('"');
            lut.title = open >= 0 && close > open
                ? QString::fromUtf8(line.mid(open + 1, close - open - 1))
                : QString::fromUtf8(line.mid(keyword.size()).trimmed());
        } else if (keyword == "LUT_3D_SIZE") {
            bool ok = fields.size() == 2;
            const int size = ok ? fields[1].toInt(&ok) : 0;
            if (!ok || size < kMinSize || size > kMaxSize)
                refuse(lineNumber,
                    QStringLiteral("LUT_3D_SIZE must be a whole number from %1 to %2")
                        .arg(kMinSize)
                        .arg(kMaxSize));
            if (lut.size != 0)
                refuse(lineNumber, QStringLiteral("a second LUT_3D_SIZE"));
            lut.size = size;
            // At most 256 * 256 * 256 = 16777216 entries, so the limit on the size also bounds
            // what is reserved.
            expected = size_t(size) * size_t(size) * size_t(size);
            lut.table.reserve(expected);
        } else if (keyword == "LUT_1D_SIZE") {
            refuse(lineNumber, QStringLiteral("a 1D LUT, not a 3D one"));
        } else if (keyword == "DOMAIN_MIN") {
            lut.domainMin = numbers(fields, 1, lineNumber);
            domainSet = true;
        } else if (keyword == "DOMAIN_MAX") {
            lut.domainMax = numbers(fields, 1, lineNumber);
            domainSet = true;
        } else if (keyword == "LUT_3D_INPUT_RANGE") {
            // Two numbers: the field list padded to three, the last one read twice.
            if (fields.size() != 3)
                refuse(lineNumber, QStringLiteral("expected two numbers"));
            const std::array<float, 3> range
                = numbers(QList<QByteArray> { fields[1], fields[2], fields[2] }, 0, lineNumber);
            lut.domainMin.fill(range[0]);
            lut.domainMax.fill(range[1]);
            domainSet = true;
        } else {
            refuse(lineNumber,
                QStringLiteral("unknown keyword \"%1\"").arg(QString::fromUtf8(keyword.left(40))));
        }
    }
    // Must precede the row count: without a size, 0 rows would match the 0 expected.
    if (lut.size == 0)
        throw CubeFormatError(QStringLiteral("no LUT_3D_SIZE"));
    if (lut.table.size() != expected)
        throw CubeFormatError(QStringLiteral("%1 rows of values where LUT_3D_SIZE %2 needs %3")
                                  .arg(lut.table.size())
                                  .arg(lut.size)
                                  .arg(expected));
    // Compared only now because the two bounds arrive on separate lines, in either order. Equal
    // bounds are refused too, as sample() divides by their difference.
    for (size_t i = 0; i < 3; ++i)
        if (!(lut.domainMin[i] < lut.domainMax[i]))
            throw CubeFormatError(domainSet
                    ? QStringLiteral("DOMAIN_MIN is not below DOMAIN_MAX on every axis")
                    : QStringLiteral("an empty domain"));
    return lut;
}

std::array<float, 3> CubeLut::sample(const std::array<float, 3> &rgb) const
{
    std::array<int, 3> low {};
    std::array<float, 3> frac {};
    for (size_t i = 0; i < 3; ++i) {
        const float t
            = std::clamp((rgb[i] - domainMin[i]) / (domainMax[i] - domainMin[i]), 0.0F, 1.0F);
        const float position = t * float(size - 1);
        // At the upper edge the position is size - 1; taking the cell below it keeps low + 1
        // inside the grid. With size 17, t = 1 gives position 16, low 15 and frac 1.
        low[i] = std::min(int(position), size - 2);
        frac[i] = position - float(low[i]);
    }
    std::array<float, 3> out {};
    // The bits of `corner` choose the lower or upper neighbour on each axis, and the eight weights
    // add up to 1. With frac (0.25, 0.75, 0.5), corner 5 is upper red, lower green, upper blue:
    // 0.25 * 0.25 * 0.5 = 0.03125.
    for (int corner = 0; corner < 8; ++corner) {
        const int dr = corner & 1;
        const int dg = (corner >> 1) & 1;
        const int db = (corner >> 2) & 1;
        const float weight = (dr ? frac[0] : 1.0F - frac[0]) * (dg ? frac[1] : 1.0F - frac[1])
            * (db ? frac[2] : 1.0F - frac[2]);
        const std::array<float, 3> &value = at(low[0] + dr, low[1] + dg, low[2] + db);
        for (size_t i = 0; i < 3; ++i)
            out[i] += weight * value[i];
    }
    return out;
}

} // namespace kestrane::colourlab
