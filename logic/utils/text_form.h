#pragma once
// Text forms of values for the records' toString(): "null" for an absent value, "true"/"false",
// numbers in their shortest form that reads back to the same value (whole doubles with ".0"),
// lists as "[a, b]" and maps as "{key: value}".

#include "utils/date_time.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <optional>

namespace kestrane::utils
{

QString textOf(const QString &value);
QString textOf(const char *value);
QString textOf(bool value);
QString textOf(int value);
QString textOf(qint64 value);
QString textOf(double value);
QString textOf(const DateTime &value);
QString textOf(const QStringList &value);
// Any field-map value: texts as they are, maps "{k: v}", lists "[a, b]", null "null".
QString textOf(const QVariant &value);
QString textOf(const QVariantMap &value);
QString textOf(const QVariantList &value);

// A concept for records with their own text form.
template <typename T>
concept HasTextForm = requires(const T &t)
{
    t.toString();
};

// Declared together first so that each template sees the others.
template <typename T> QString textOf(const std::optional<T> &value);
template <HasTextForm T> QString textOf(const T &value);
template <typename T> QString textOf(const QList<T> &values);

template <typename T> QString textOf(const std::optional<T> &value)
{
    return value ? textOf(*value) : QStringLiteral("null");
}

template <HasTextForm T> QString textOf(const T &value)
{
    return value.toString();
}

template <typename T> QString textOf(const QList<T> &values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (const T &v : values)
        parts.append(textOf(v));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The shortest decimal text that reads back as the same double: "1.77778", "2.0", "1e+21",
// "NaN", "Infinity".
QString doubleText(double value);
// A number with the given count of significant digits: fixed notation with trailing zeros
// ("1.00", "12.0", "123"), exponent notation when the decimal exponent reaches the count
// ("1.00e+3") or is below -6.
QString toStringAsPrecision(double value, int precision);

struct FieldText {
    const char *name;
    QString text;
};

// "<open>name: value, name: value<close>", for example recordText("Bin(", {...}, ")").
QString recordText(const char *open, std::initializer_list<FieldText> fields, const char *close);

} // namespace kestrane::utils
