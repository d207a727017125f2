/*
 * Builds the text of values, from plain strings up to nested variant maps. Doubles take one path:
 * std::to_chars writes the magnitude in scientific notation, that text is split into digits and a
 * decimal exponent, and the digits are laid out again in fixed or exponent notation, with the sign
 * put back last. Maps, lists and variants call one another through the textOf overloads, so nested
 * values are written from the inside out.
 */
#include "utils/text_form.h"

#include "firebase/firestore/value_types.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace kestrane::utils
{
namespace
{

// 123.0 is held as digits "123" with exponent 2, and 0.00123 as "123" with exponent -3.
struct Decimal {
    std::string digits; // significant digits, no leading zero
    int exponent = 0; // value = 0.d1d2d3… × 10^(exponent + 1), i.e. d1 sits at 10^exponent
};

// Splits "d.ddde±XX" as written by std::to_chars in scientific format.
Decimal splitScientific(const char *begin, const char *end)
{
    Decimal d;
    const char *p = begin;
    for (; p != end && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            d.digits.push_back(*p);
    }
    // std::from_chars takes a minus sign but no plus, so a plus after the 'e' is stepped over:
    // "e+21" gives 21, "e-07" gives -7.
    if (p != end)
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, d.exponent);
    return d;
}

QString exponentForm(const std::string &digits, int exponent)
{
    QString text = QString::fromLatin1(digits.substr(0, 1));
    if (digits.size() > 1)
        text += QLatin1Char('.') + QString::fromLatin1(digits.substr(1));
    text += QLatin1Char('e');
    text += exponent < 0 ? QLatin1Char('-') : QLatin1Char('+');
    text += QString::number(std::abs(exponent));
    return text;
}

QString fixedForm(const std::string &digits, int exponent)
{
    // Digits "123" with exponent -3 need two zeros after the point: "0.00123".
    if (exponent < 0)
        return QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0'))
            + QString::fromLatin1(digits);
    const int whole = exponent + 1;
    // All digits lie before the point, so zeros fill the rest: "1" with exponent 20 gets 20 of
    // them. No point is written here; doubleText adds ".0" itself.
    if (static_cast<int>(digits.size()) <= whole)
        return QString::fromLatin1(digits)
            + QString(whole - static_cast<int>(digits.size()), QLatin1Char('0'));
    return QString::fromLatin1(digits.substr(0, whole)) + QLatin1Char('.')
        + QString::fromLatin1(digits.substr(whole));
}

QString nonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

} // namespace

QString textOf(const QString &value)
{
    return value;
}
// Without this overload a string literal would pick textOf(bool), because pointer to bool is a
// standard conversion and beats the one to QString.
QString textOf(const char *value)
{
    return QString::fromUtf8(value);
}
QString textOf(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
QString textOf(int value)
{
    return QString::number(value);
}
QString textOf(qint64 value)
{
    return QString::number(value);
}
QString textOf(double value)
{
    return doubleText(value);
}
QString textOf(const DateTime &value)
{
    return value.toString();
}
QString textOf(const QStringList &value)
{
    return QLatin1Char('[') + value.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString textOf(const QVariantMap &value)
{
    QStringList parts;
    for (auto it = value.constBegin(); it != value.constEnd(); ++it)
        parts.append(it.key() + QStringLiteral(": ") + textOf(it.value()));
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString textOf(const QVariantList &value)
{
    QStringList parts;
    for (const QVariant &v : value)
        parts.append(textOf(v));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString textOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return textOf(value.toBool());
    case QMetaType::Double:
    case QMetaType::Float:
        return doubleText(value.toDouble());
    case QMetaType::QVariantMap:
        return textOf(value.toMap());
    case QMetaType::QVariantList:
        return textOf(value.toList());
    case QMetaType::QStringList:
        return textOf(value.toStringList());
    default:
        break;
    }
    // The id of a type outside Qt is known only at run time, so it cannot be a case label above.
    if (value.metaType() == QMetaType::fromType<firebase::Timestamp>()) {
        const auto ts = value.value<firebase::Timestamp>();
        return QStringLiteral("Timestamp(seconds=%1, nanoseconds=%2)")
            .arg(ts.seconds)
            .arg(ts.nanos);
    }
    // Strings and integers end up here. A type with no conversion to text shows its type name
    // instead.
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromLatin1(value.metaType().name());
}

QString doubleText(double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    // Negative zero equals 0 and is not below 0, so only signbit can tell it apart.
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    char buffer[64];
    // With no precision given, std::to_chars writes the fewest digits that read back to the same
    // double.
    const auto result = std::to_chars(
        buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const Decimal d = splitScientific(buffer, result.ptr);
    const int n = d.exponent + 1; // position of the decimal point after the first digit
    QString text;
    // Fixed notation covers exponents -6 to 20: 1e20 has n = 21 and is written out, 1e21 has n =
    // 22 and is not; 0.000001 has n = -5, 1.5e-7 has n = -6.
    if (n > 21 || n <= -6) {
        text = exponentForm(d.digits, d.exponent);
    } else {
        text = fixedForm(d.digits, d.exponent);
        if (!text.contains(QLatin1Char('.')))
            text += QStringLiteral(".0");
    }
    return value < 0 ? QLatin1Char('-') + text : text;
}

QString toStringAsPrecision(double value, int precision)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    // The upper bound also keeps the index of the rounding digit below within the 41 digits that a
    // precision of 40 yields.
    precision = std::clamp(precision, 1, 21);
    Decimal d;
    if (value == 0) {
        // Zero has no significant digits to round, so it is spelled out: precision 3 gives "000",
        // laid out as "0.00".
        d.digits = std::string(static_cast<size_t>(precision), '0');
        d.exponent = 0;
    } else {
        // Enough digits to see whether the value lies exactly half-way; halves round up.
        char buffer[96];
        const auto result = std::to_chars(
            buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 40);
        d = splitScientific(buffer, result.ptr);
        // The first dropped digit decides. 1.125 with precision 3 has '5' there and becomes 1.13;
        // the double nearest 1.005 lies slightly below it, has '4' there and becomes 1.00.
        const bool up = d.digits[static_cast<size_t>(precision)] >= '5';
        d.digits.resize(static_cast<size_t>(precision));
        if (up) {
            int i = precision - 1;
            for (; i >= 0; --i) {
                if (d.digits[static_cast<size_t>(i)] == '9') {
                    d.digits[static_cast<size_t>(i)] = '0';
                } else {
                    ++d.digits[static_cast<size_t>(i)];
                    break;
                }
            }
            // The carry ran through every digit: 999.5 with precision 3 goes from "999" to "000",
            // then "100" with the exponent raised from 2 to 3, which prints as "1.00e+3".
            if (i < 0) {
                d.digits.insert(d.digits.begin(), '1');
                d.digits.pop_back();
                ++d.exponent;
            }
        }
    }
    QString text = (d.exponent < -6 || d.exponent >= precision) ? exponentForm(d.digits, d.exponent)
                                                                : fixedForm(d.digits, d.exponent);
    return value < 0 ? QLatin1Char('-') + text : text;
}

QString recordText(const char *open, std::initializer_list<FieldText> fields, const char *close)
{
    QString text = QString::fromLatin1(open);
    bool first = true;
    for (const FieldText &f : fields) {
        if (!first)
            text += QStringLiteral(", ");
        first = false;
        text += QString::fromLatin1(f.name) + QStringLiteral(": ") + f.text;
    }
    return text + QString::fromLatin1(close);
}

} // namespace kestrane::utils
