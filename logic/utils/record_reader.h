#pragma once
// The reading rules that every record's fromJson follows.
//
// A document's field map (see firebase/firestore/value_types.h) is read key by key:
// - a missing key and an explicit null are the same ("absent");
// - a key with a default takes it when absent;
// - an integer is accepted where a floating-point number is expected, never the reverse;
// - dates are ISO 8601 texts (DateTime::parse); the document store's own timestamp is refused;
// - a missing required key, a value of the wrong type or an unparsable date fails the whole record
//   with one RecordReadError that names the record and the key;
// - keys a record does not read are ignored.
// The repositories put the document id under "id" before a record reads the map.

#include "utils/date_time.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace kestrane::utils
{

// One record that could not be read. record() and key() name where the reading stopped; a failure
// inside an embedded record names that record and its key, and context() lists the records and
// keys around it, outermost first ("Project.backupState", "BackupStateModel.backupConfig").
class RecordReadError : public std::runtime_error
{
public:
    RecordReadError(QString record, QString key, QString reason, QVariantMap map = {});

    const QString &record() const { return record_; }
    const QString &key() const { return key_; }
    const QString &reason() const { return reason_; }
    // The field map of the record that failed.
    const QVariantMap &map() const { return map_; }
    const QStringList &context() const { return context_; }
    // "Cannot read Company: key "id": a required value is missing (in Project.company)"
    QString message() const;

    // The same failure seen from the record that embeds the failing one under outerKey.
    RecordReadError within(const QString &outerRecord, const QString &outerKey) const;

private:
    RecordReadError(
        QString record, QString key, QString reason, QVariantMap map, QStringList context);

    QString record_;
    QString key_;
    QString reason_;
    QVariantMap map_;
    QStringList context_;
};

// Thrown by a conversion passed to RecordReader::convert: the value is not acceptable. The reader
// turns it into a RecordReadError for the key being read.
class InvalidValue : public std::runtime_error
{
public:
    explicit InvalidValue(const QString &reason);
    const QString &reason() const { return reason_; }

private:
    QString reason_;
};

// Kinds of values, by the document store's value convention.
bool isAbsent(const QVariant &value);
bool isText(const QVariant &value);
bool isInteger(const QVariant &value);
bool isFloatingPoint(const QVariant &value);
bool isBoolean(const QVariant &value);
bool isMap(const QVariant &value);
bool isList(const QVariant &value);
// "an integer", "a text", "a timestamp" … for error texts.
QString kindOf(const QVariant &value);

// Plain conversions of one value; each throws InvalidValue.
QString textValue(const QVariant &value);
qint64 integerValue(const QVariant &value);
double realValue(const QVariant &value); // integer or floating point
bool booleanValue(const QVariant &value);
DateTime dateValue(const QVariant &value); // ISO 8601 text
QVariantMap mapValue(const QVariant &value);
QVariantList listValue(const QVariant &value);
QStringList textListValue(const QVariant &value); // every element a text

class RecordReader
{
public:
    RecordReader(QString record, const QVariantMap &map);

    const QString &record() const { return record_; }
    const QVariantMap &map() const { return map_; }
    bool isAbsent(const QString &key) const;
    QVariant raw(const QString &key) const { return map_.value(key); }

    QString requiredText(const QString &key) const;
    QString text(const QString &key, const QString &fallback = QString()) const;
    std::optional<QString> optionalText(const QString &key) const;

    double requiredReal(const QString &key) const;
    double real(const QString &key, double fallback) const;
    std::optional<double> optionalReal(const QString &key) const;

    qint64 requiredInteger(const QString &key) const;
    qint64 integer(const QString &key, qint64 fallback) const;
    std::optional<qint64> optionalInteger(const QString &key) const;

    bool requiredFlag(const QString &key) const;
    bool flag(const QString &key, bool fallback = false) const;
    std::optional<bool> optionalFlag(const QString &key) const;

    DateTime requiredDate(const QString &key) const;
    std::optional<DateTime> optionalDate(const QString &key) const;

    QStringList requiredTextList(const QString &key) const;
    QStringList textList(const QString &key) const; // absent gives the empty list

    QVariantMap requiredMap(const QString &key) const;
    std::optional<QVariantMap> optionalMap(const QString &key) const;
    QVariantList requiredList(const QString &key) const;
    std::optional<QVariantList> optionalList(const QString &key) const;

    // An embedded record read by its own reader (a function from a field map to the record).
    template <typename Reader> auto requiredRecord(const QString &key, Reader &&reader) const
    {
        const QVariantMap inner = requiredMap(key);
        return nested(key, [&] { return reader(inner); });
    }
    template <typename Reader>
    auto optionalRecord(const QString &key, Reader &&reader) const
        -> std::optional<std::decay_t<std::invoke_result_t<Reader, const QVariantMap &>>>
    {
        const std::optional<QVariantMap> inner = optionalMap(key);
        if (!inner)
            return std::nullopt;
        return nested(key, [&] { return reader(*inner); });
    }
    // A list of embedded records, each element a map.
    template <typename Reader> auto requiredRecordList(const QString &key, Reader &&reader) const
    {
        using Record = std::decay_t<std::invoke_result_t<Reader, const QVariantMap &>>;
        const QVariantList list = requiredList(key);
        QList<Record> records;
        records.reserve(list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QVariant &element = list.at(i);
            const QVariantMap inner = convert(key, [&](const QVariant &) {
                if (!utils::isMap(element))
                    throw InvalidValue(
                        QStringLiteral("element %1 is %2, not a map").arg(i).arg(kindOf(element)));
                return element.toMap();
            });
            records.append(nested(key, [&] { return reader(inner); }));
        }
        return records;
    }

    // Any other conversion of the value under key (absent values included); the conversion
    // throws InvalidValue for a value it refuses.
    template <typename Conversion> auto convert(const QString &key, Conversion &&conversion) const
    {
        try {
            return conversion(map_.value(key));
        } catch (const InvalidValue &e) {
            fail(key, e.reason());
        } catch (const RecordReadError &e) {
            throw e.within(record_, key);
        }
    }

    [[noreturn]] void fail(const QString &key, const QString &reason) const;

private:
    template <typename Body> auto nested(const QString &key, Body &&body) const
    {
        try {
            return body();
        } catch (const RecordReadError &e) {
            throw e.within(record_, key);
        } catch (const InvalidValue &e) {
            fail(key, e.reason());
        }
    }

    template <typename T, typename Conversion>
    T requiredValue(const QString &key, Conversion conversion) const;
    template <typename T, typename Conversion>
    std::optional<T> optionalValue(const QString &key, Conversion conversion) const;

    QString record_;
    QVariantMap map_;
};

// Field-map values for the writers.
inline QVariant nullValue()
{
    return QVariant();
}
template <typename T> QVariant orNull(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}
inline QVariant dateText(const DateTime &value)
{
    return value.toIso8601String();
}
inline QVariant dateText(const std::optional<DateTime> &value)
{
    return value ? QVariant(value->toIso8601String()) : QVariant();
}
QVariantList listOfTexts(const QStringList &values);

} // namespace kestrane::utils
