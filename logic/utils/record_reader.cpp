#include "utils/record_reader.h"

#include "firebase/firestore/value_types.h"
#include "utils/text_form.h"

#include <cmath>
#include <limits>

namespace kestrane::utils
{
namespace
{

QString composeMessage(
    const QString &record, const QString &key, const QString &reason, const QStringList &context)
{
    QString text = QStringLiteral("Cannot read %1: key \"%2\": %3").arg(record, key, reason);
    if (!context.isEmpty())
        text += QStringLiteral(" (in %1)").arg(context.join(QStringLiteral(" > ")));
    return text;
}

QString wrongKind(const QVariant &value, const char *expected)
{
    return QStringLiteral("expected %1, found %2").arg(QLatin1String(expected), kindOf(value));
}

} // namespace

RecordReadError::RecordReadError(QString record, QString key, QString reason, QVariantMap map)
    : RecordReadError(std::move(record), std::move(key), std::move(reason), std::move(map), {})
{
}

RecordReadError::RecordReadError(
    QString record, QString key, QString reason, QVariantMap map, QStringList context)
    : std::runtime_error(composeMessage(record, key, reason, context).toUtf8().toStdString())
    , record_(std::move(record))
    , key_(std::move(key))
    , reason_(std::move(reason))
    , map_(std::move(map))
    , context_(std::move(context))
{
}

QString RecordReadError::message() const
{
    return composeMessage(record_, key_, reason_, context_);
}

RecordReadError RecordReadError::within(const QString &outerRecord, const QString &outerKey) const
{
    QStringList context = context_;
    context.prepend(outerRecord + QLatin1Char('.') + outerKey);
    return RecordReadError(record_, key_, reason_, map_, context);
}

InvalidValue::InvalidValue(const QString &reason)
    : std::runtime_error(reason.toUtf8().toStdString())
    , reason_(reason)
{
}

bool isAbsent(const QVariant &value)
{
    return !value.isValid() || value.isNull() || value.metaType().id() == QMetaType::Nullptr;
}

bool isText(const QVariant &value)
{
    return !isAbsent(value) && value.metaType().id() == QMetaType::QString;
}

bool isInteger(const QVariant &value)
{
    if (isAbsent(value))
        return false;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isFloatingPoint(const QVariant &value)
{
    if (isAbsent(value))
        return false;
    const int id = value.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

bool isBoolean(const QVariant &value)
{
    return !isAbsent(value) && value.metaType().id() == QMetaType::Bool;
}

bool isMap(const QVariant &value)
{
    return !isAbsent(value) && value.metaType().id() == QMetaType::QVariantMap;
}

bool isList(const QVariant &value)
{
    if (isAbsent(value))
        return false;
    const int id = value.metaType().id();
    return id == QMetaType::QVariantList || id == QMetaType::QStringList;
}

QString kindOf(const QVariant &value)
{
    if (isAbsent(value))
        return QStringLiteral("null");
    if (isText(value))
        return QStringLiteral("a text (\"%1\")").arg(value.toString().left(40));
    if (isBoolean(value))
        return QStringLiteral("a boolean (%1)").arg(textOf(value.toBool()));
    if (isInteger(value))
        return QStringLiteral("an integer (%1)").arg(value.toString());
    if (isFloatingPoint(value))
        return QStringLiteral("a floating-point number (%1)").arg(doubleText(value.toDouble()));
    if (isMap(value))
        return QStringLiteral("a map");
    if (isList(value))
        return QStringLiteral("a list");
    if (value.metaType() == QMetaType::fromType<firebase::Timestamp>())
        return QStringLiteral("a timestamp");
    if (value.metaType() == QMetaType::fromType<firebase::GeoPoint>())
        return QStringLiteral("a geo point");
    if (value.metaType() == QMetaType::fromType<firebase::DocumentReferenceValue>())
        return QStringLiteral("a document reference");
    if (value.metaType().id() == QMetaType::QByteArray)
        return QStringLiteral("bytes");
    return QStringLiteral("a value of type %1").arg(QLatin1String(value.metaType().name()));
}

QString textValue(const QVariant &value)
{
    if (!isText(value))
        throw InvalidValue(wrongKind(value, "a text"));
    return value.toString();
}

qint64 integerValue(const QVariant &value)
{
    if (!isInteger(value))
        throw InvalidValue(wrongKind(value, "an integer"));
    if (value.metaType().id() == QMetaType::ULongLong
        || value.metaType().id() == QMetaType::ULong) {
        const qulonglong u = value.toULongLong();
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            throw InvalidValue(QStringLiteral("the integer %1 is too large").arg(u));
    }
    return value.toLongLong();
}

double realValue(const QVariant &value)
{
    if (isFloatingPoint(value))
        return value.toDouble();
    if (isInteger(value)) {
        if (value.metaType().id() == QMetaType::ULongLong
            || value.metaType().id() == QMetaType::ULong)
            return static_cast<double>(value.toULongLong());
        return static_cast<double>(value.toLongLong());
    }
    throw InvalidValue(wrongKind(value, "a number"));
}

bool booleanValue(const QVariant &value)
{
    if (!isBoolean(value))
        throw InvalidValue(wrongKind(value, "a boolean"));
    return value.toBool();
}

DateTime dateValue(const QVariant &value)
{
    if (!isText(value))
        throw InvalidValue(wrongKind(value, "an ISO 8601 date text"));
    const QString text = value.toString();
    if (auto parsed = DateTime::tryParse(text))
        return *parsed;
    throw InvalidValue(QStringLiteral("invalid date format \"%1\"").arg(text));
}

QVariantMap mapValue(const QVariant &value)
{
    if (!isMap(value))
        throw InvalidValue(wrongKind(value, "a map"));
    return value.toMap();
}

QVariantList listValue(const QVariant &value)
{
    if (!isList(value))
        throw InvalidValue(wrongKind(value, "a list"));
    return value.toList();
}

QStringList textListValue(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList();
    const QVariantList list = listValue(value);
    QStringList texts;
    texts.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!isText(list.at(i)))
            throw InvalidValue(
                QStringLiteral("element %1 is %2, not a text").arg(i).arg(kindOf(list.at(i))));
        texts.append(list.at(i).toString());
    }
    return texts;
}

QVariantList listOfTexts(const QStringList &values)
{
    QVariantList list;
    list.reserve(values.size());
    for (const QString &v : values)
        list.append(v);
    return list;
}

RecordReader::RecordReader(QString record, const QVariantMap &map)
    : record_(std::move(record))
    , map_(map)
{
}

bool RecordReader::isAbsent(const QString &key) const
{
    return utils::isAbsent(map_.value(key));
}

void RecordReader::fail(const QString &key, const QString &reason) const
{
    throw RecordReadError(record_, key, reason, map_);
}

template <typename T, typename Conversion>
T RecordReader::requiredValue(const QString &key, Conversion conversion) const
{
    const QVariant value = map_.value(key);
    if (utils::isAbsent(value))
        fail(key, QStringLiteral("a required value is missing"));
    try {
        return conversion(value);
    } catch (const InvalidValue &e) {
        fail(key, e.reason());
    }
}

template <typename T, typename Conversion>
std::optional<T> RecordReader::optionalValue(const QString &key, Conversion conversion) const
{
    const QVariant value = map_.value(key);
    if (utils::isAbsent(value))
        return std::nullopt;
    try {
        return conversion(value);
    } catch (const InvalidValue &e) {
        fail(key, e.reason());
    }
}

QString RecordReader::requiredText(const QString &key) const
{
    return requiredValue<QString>(key, textValue);
}

QString RecordReader::text(const QString &key, const QString &fallback) const
{
    return optionalText(key).value_or(fallback);
}

std::optional<QString> RecordReader::optionalText(const QString &key) const
{
    return optionalValue<QString>(key, textValue);
}

double RecordReader::requiredReal(const QString &key) const
{
    return requiredValue<double>(key, realValue);
}

double RecordReader::real(const QString &key, double fallback) const
{
    return optionalReal(key).value_or(fallback);
}

std::optional<double> RecordReader::optionalReal(const QString &key) const
{
    return optionalValue<double>(key, realValue);
}

qint64 RecordReader::requiredInteger(const QString &key) const
{
    return requiredValue<qint64>(key, integerValue);
}

qint64 RecordReader::integer(const QString &key, qint64 fallback) const
{
    return optionalInteger(key).value_or(fallback);
}

std::optional<qint64> RecordReader::optionalInteger(const QString &key) const
{
    return optionalValue<qint64>(key, integerValue);
}

bool RecordReader::requiredFlag(const QString &key) const
{
    return requiredValue<bool>(key, booleanValue);
}

bool RecordReader::flag(const QString &key, bool fallback) const
{
    return optionalFlag(key).value_or(fallback);
}

std::optional<bool> RecordReader::optionalFlag(const QString &key) const
{
    return optionalValue<bool>(key, booleanValue);
}

DateTime RecordReader::requiredDate(const QString &key) const
{
    return requiredValue<DateTime>(key, dateValue);
}

std::optional<DateTime> RecordReader::optionalDate(const QString &key) const
{
    return optionalValue<DateTime>(key, dateValue);
}

QStringList RecordReader::requiredTextList(const QString &key) const
{
    return requiredValue<QStringList>(key, [](const QVariant &v) { return textListValue(v); });
}

QStringList RecordReader::textList(const QString &key) const
{
    return optionalValue<QStringList>(key, [](const QVariant &v) {
        return textListValue(v);
    }).value_or(QStringList());
}

QVariantMap RecordReader::requiredMap(const QString &key) const
{
    return requiredValue<QVariantMap>(key, mapValue);
}

std::optional<QVariantMap> RecordReader::optionalMap(const QString &key) const
{
    return optionalValue<QVariantMap>(key, mapValue);
}

QVariantList RecordReader::requiredList(const QString &key) const
{
    return requiredValue<QVariantList>(key, listValue);
}

std::optional<QVariantList> RecordReader::optionalList(const QString &key) const
{
    return optionalValue<QVariantList>(key, listValue);
}

} // namespace kestrane::utils
