#pragma once
// A record's fields listed once, in a table that drives its reader, writer, text form, equality,
// hash and copy-with.
//
//   constexpr auto kBinFields = std::make_tuple(
//       utils::field("id", &Bin::id, utils::Required),
//       utils::field("createdAt", &Bin::createdAt, utils::Required),
//       utils::field("owners", &Bin::owners));
//
//   KESTRANE_RECORD_FUNCTIONS(Bin, kBinFields, "Bin(", ")")
//
// The macro defines what KESTRANE_RECORD (utils/record.h) declares, fromJson, toJson and
// toString, and qHash; KESTRANE_RECORD_JSON, _TEXT and _HASH define a part of them. A record that
// differs (a reader with a rule of its own, a text form of its own, equality by identity) writes
// that member itself, with the functions below. A record whose copies share their fields keeps
// them in a struct Fields, reached by fields() and taken by its constructor; the table then names
// the members of Fields.
//
// Reading follows the rules of record_reader.h, key by key in the order of the table: an absent
// key (missing or null) fails a Required field and leaves any other field at the value the
// record starts with (its default member initialiser), so a default is said once, in the struct.
// A present value is converted by the field's codec; a value it refuses fails the whole record
// with one RecordReadError naming the record and the key (an embedded record's own failure names
// that record, seen from this one).
//
// The codec of a field is ValueCodec<member type> unless the table names another: an object with
// read(const QVariant &) (never called with an absent value; throws InvalidValue) and
// write(const member type &); it may add text(value) and hash(value) where textOf and hashOf do
// not fit. Fields that take no part in the text form or in equality and hash say so by a flag.

#include "utils/date_time.h"
#include "utils/hashing.h"
#include "utils/record.h"
#include "utils/record_reader.h"
#include "utils/text_form.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <concepts>
#include <cstddef>
#include <optional>
#include <tuple>
#include <utility>

namespace kestrane::utils
{

enum FieldFlag : unsigned {
    Required = 1u, // an absent value fails the record
    NotInText = 2u, // left out of the text form
    NotCompared = 4u, // left out of equality and hash
};

// How one kind of value is read from and written to a field map.
template <typename T> struct ValueCodec {
    // Embedded records: a map read by the record's own fromJson, written by its toJson.
    static T read(const QVariant &value) { return T::fromJson(mapValue(value)); }
    static QVariant write(const T &value) { return value.toJson(); }
};
template <> struct ValueCodec<QString> {
    static QString read(const QVariant &value) { return textValue(value); }
    static QVariant write(const QString &value) { return value; }
};
template <> struct ValueCodec<double> {
    // An integer is widened; a double is never taken where an integer is expected.
    static double read(const QVariant &value) { return realValue(value); }
    static QVariant write(double value) { return value; }
};
template <> struct ValueCodec<qint64> {
    static qint64 read(const QVariant &value) { return integerValue(value); }
    static QVariant write(qint64 value) { return value; }
};
template <> struct ValueCodec<bool> {
    static bool read(const QVariant &value) { return booleanValue(value); }
    static QVariant write(bool value) { return value; }
};
template <> struct ValueCodec<DateTime> {
    static DateTime read(const QVariant &value) { return dateValue(value); }
    static QVariant write(const DateTime &value) { return dateText(value); }
};
template <> struct ValueCodec<QStringList> {
    static QStringList read(const QVariant &value) { return textListValue(value); }
    static QVariant write(const QStringList &value) { return listOfTexts(value); }
};
// A list of embedded records, each element a map.
template <typename T> struct ValueCodec<QList<T>> {
    static QList<T> read(const QVariant &value)
    {
        const QVariantList list = listValue(value);
        QList<T> records;
        records.reserve(list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QVariant &element = list.at(i);
            if (!isMap(element))
                throw InvalidValue(
                    QStringLiteral("element %1 is %2, not a map").arg(i).arg(kindOf(element)));
            records.append(T::fromJson(element.toMap()));
        }
        return records;
    }
    static QVariant write(const QList<T> &values)
    {
        QVariantList list;
        list.reserve(values.size());
        for (const T &v : values)
            list.append(v.toJson());
        return list;
    }
};
// Absent values are written as null.
template <typename T> struct ValueCodec<std::optional<T>> {
    static T read(const QVariant &value) { return ValueCodec<T>::read(value); }
    static QVariant write(const std::optional<T> &value)
    {
        return value ? ValueCodec<T>::write(*value) : QVariant();
    }
};

template <typename Owner, typename T, typename Codec> struct Field {
    const char *key;
    T Owner::*member;
    unsigned flags;
    Codec codec;

    bool has(FieldFlag flag) const { return (flags & flag) != 0; }
};

// The field of a record whose copy-with takes a change of it (see copyWith below).
template <typename Base, typename Changes, typename Change> struct ChangeableField : Base {
    Change Changes::*change;
};

template <typename Owner, typename T, typename Codec = ValueCodec<T>>
constexpr Field<Owner, T, Codec> field(
    const char *key, T Owner::*member, unsigned flags = 0, Codec codec = {})
{
    return { key, member, flags, codec };
}

// The same field, replaced in copyWith by the value set under change (an optional of it).
template <typename Owner, typename T, typename Codec, typename Changes, typename Change>
constexpr ChangeableField<Field<Owner, T, Codec>, Changes, Change> changeable(
    Field<Owner, T, Codec> f, Change Changes::*change)
{
    return { f, change };
}

namespace detail
{

// A field's key as a text, made once per key and thread: reading a list of records asks for the
// same few keys again and again.
inline QString fieldKey(const char *key)
{
    thread_local QHash<QByteArray, QString> keys;
    const auto known = keys.constFind(QByteArray::fromRawData(key, qstrlen(key)));
    if (known != keys.constEnd())
        return *known;
    return *keys.insert(QByteArray(key), QString::fromLatin1(key));
}

template <typename Fields, typename Each> void forEachField(const Fields &fields, Each &&each)
{
    std::apply([&](const auto &...f) { (each(f), ...); }, fields);
}

// A record that shares its fields between copies (it compares by identity) keeps them in a
// struct Fields, reached by fields() and given to its constructor.
template <typename Record>
concept SharesFields = requires(const Record &record)
{
    typename Record::Fields;
    {
        record.fields()
        } -> std::same_as<const typename Record::Fields &>;
};

template <typename Record> const auto &fieldsOf(const Record &record)
{
    if constexpr (SharesFields<Record>)
        return record.fields();
    else
        return record;
}

// The one loop of the field readers: a missing required value fails the record; a present value
// that cannot be read is handed to onFailure, inside the handler of its error (so `throw;` there
// fails the record with it).
template <typename Record, typename Fields, typename OnFailure>
void readEachField(
    const RecordReader &reader, Record &record, const Fields &fields, OnFailure onFailure)
{
    forEachField(fields, [&](const auto &f) {
        const QString key = fieldKey(f.key);
        if (reader.isAbsent(key)) {
            if (f.has(Required))
                reader.fail(key, QStringLiteral("a required value is missing"));
            return;
        }
        try {
            record.*f.member
                = reader.convert(key, [&](const QVariant &value) { return f.codec.read(value); });
        } catch (const RecordReadError &failure) {
            onFailure(failure);
        }
    });
}

} // namespace detail

// Reads the fields of the table into record, by reader's rules and under its record name.
template <typename Record, typename Fields>
void readFields(const RecordReader &reader, Record &record, const Fields &fields)
{
    detail::readEachField(reader, record, fields, [](const RecordReadError &) { throw; });
}

// readFields, except that a field whose present value cannot be read keeps the value it had (its
// default); a missing required value still fails the record. Returns the failures of the fields
// so kept, in the order of the table.
template <typename Record, typename Fields>
QList<RecordReadError> readFieldsKeepingDefaults(
    const RecordReader &reader, Record &record, const Fields &fields)
{
    QList<RecordReadError> failures;
    detail::readEachField(
        reader, record, fields, [&](const RecordReadError &failure) { failures.append(failure); });
    return failures;
}

// A record read from map under the name record, starting from its default value.
template <typename Record, typename Fields>
Record readRecord(const char *record, const QVariantMap &map, const Fields &fields)
{
    const RecordReader reader(QString::fromLatin1(record), map);
    if constexpr (detail::SharesFields<Record>) {
        typename Record::Fields result {};
        readFields(reader, result, fields);
        return Record(std::move(result));
    } else {
        Record result {};
        readFields(reader, result, fields);
        return result;
    }
}

// Every field of the table under its key, added to into.
template <typename Record, typename Fields>
QVariantMap writeFields(const Record &from, const Fields &fields, QVariantMap into = {})
{
    const auto &record = detail::fieldsOf(from);
    detail::forEachField(fields, [&](const auto &f) {
        into.insert(QString::fromLatin1(f.key), f.codec.write(record.*f.member));
    });
    return into;
}

// "<open>name: value, name: value<close>" over the fields in the text form, named by their keys.
template <typename Record, typename Fields>
QString fieldsText(const char *open, const Record &from, const Fields &fields, const char *close)
{
    const auto &record = detail::fieldsOf(from);
    QString text = QString::fromLatin1(open);
    bool first = true;
    detail::forEachField(fields, [&](const auto &f) {
        if (f.has(NotInText))
            return;
        if (!first)
            text += QStringLiteral(", ");
        first = false;
        text += QString::fromLatin1(f.key) + QStringLiteral(": ");
        const auto &value = record.*f.member;
        if constexpr (requires { f.codec.text(value); })
            text += f.codec.text(value);
        else
            text += textOf(value);
    });
    return text + QString::fromLatin1(close);
}

// Whether a and b agree in every compared field.
template <typename Record, typename Fields>
bool sameFields(const Record &a, const Record &b, const Fields &fields)
{
    bool same = true;
    detail::forEachField(fields, [&](const auto &f) {
        if (same && !f.has(NotCompared))
            same = a.*f.member == b.*f.member;
    });
    return same;
}

// The hash of the compared fields, in the order of the table.
template <typename Record, typename Fields>
size_t hashOfFields(size_t seed, const Record &record, const Fields &fields)
{
    size_t h = seed;
    detail::forEachField(fields, [&](const auto &f) {
        if (f.has(NotCompared))
            return;
        const auto &value = record.*f.member;
        if constexpr (requires { f.codec.hash(value); })
            h = combineHash(h, f.codec.hash(value));
        else
            h = combineHash(h, hashOf(value, 0));
    });
    return h;
}

// A copy of record with each changeable field that changes sets replaced.
template <typename Record, typename Changes, typename Fields>
Record copyWith(const Record &record, const Changes &changes, const Fields &fields)
{
    Record copy = record;
    detail::forEachField(fields, [&](const auto &f) {
        if constexpr (requires { f.change; }) {
            if (const auto &changed = changes.*f.change)
                copy.*f.member = *changed;
        }
    });
    return copy;
}

} // namespace kestrane::utils

// Record::fromJson, reading under the record's class name, and Record::toJson.
#define KESTRANE_RECORD_JSON(Record, table)                                                        \
    Record Record::fromJson(const QVariantMap &map)                                                \
    {                                                                                              \
        return ::kestrane::utils::readRecord<Record>(#Record, map, table);                         \
    }                                                                                              \
    QVariantMap Record::toJson() const                                                             \
    {                                                                                              \
        return ::kestrane::utils::writeFields(*this, table);                                       \
    }

// Record::toString: "<open>key: value, …<close>".
#define KESTRANE_RECORD_TEXT(Record, table, open, close)                                           \
    QString Record::toString() const                                                               \
    {                                                                                              \
        return ::kestrane::utils::fieldsText(open, *this, table, close);                           \
    }

// All of the above: the members that KESTRANE_RECORD declares, and qHash.
#define KESTRANE_RECORD_FUNCTIONS(Record, table, open, close)                                      \
    KESTRANE_RECORD_JSON(Record, table)                                                            \
    KESTRANE_RECORD_TEXT(Record, table, open, close)                                               \
    KESTRANE_RECORD_HASH(Record, table)

// qHash(const Record &, size_t) over the compared fields.
#define KESTRANE_RECORD_HASH(Record, table)                                                        \
    size_t qHash(const Record &record, size_t seed)                                                \
    {                                                                                              \
        return ::kestrane::utils::hashOfFields(seed, record, table);                               \
    }
