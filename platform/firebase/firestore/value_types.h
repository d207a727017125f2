#pragma once
// The document store's own value types, carried inside QVariant field maps.
//
// A document's fields are a QVariantMap. Values map as follows:
//   null -> QVariant() or QVariant::fromValue(nullptr)   boolean -> bool
//   integer -> qint64                                     double -> double
//   timestamp -> Timestamp                                text -> QString
//   bytes -> QByteArray                                   reference -> DocumentReferenceValue
//   geo point -> GeoPoint                                 array -> QVariantList
//   map -> QVariantMap
// Writes may also carry a FieldValue sentinel (server timestamp, delete, array union/remove,
// increment).

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <compare>
#include <cstdint>
#include <utility>

namespace kestrane::firebase
{

struct Timestamp {
    qint64 seconds = 0; // since 1970-01-01T00:00:00Z
    qint32 nanos = 0; // 0 .. 999'999'999; the store keeps microseconds

    static Timestamp fromDateTime(const QDateTime &dt)
    {
        const qint64 ms = dt.toMSecsSinceEpoch();
        qint64 s = ms / 1000;
        qint64 rem = ms % 1000;
        if (rem < 0) {
            rem += 1000;
            --s;
        }
        return { s, static_cast<qint32>(rem * 1'000'000) };
    }
    QDateTime toDateTime() const
    {
        return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanos / 1'000'000, Qt::UTC);
    }
    qint64 toMicroseconds() const { return seconds * 1'000'000 + nanos / 1000; }
    auto operator<=>(const Timestamp &) const = default;
    bool operator==(const Timestamp &) const = default;
};

struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const GeoPoint &) const = default;
};

// A reference to another document, as its path below the database ("projects/p1/clips/c1").
struct DocumentReferenceValue {
    QString path;
    bool operator==(const DocumentReferenceValue &) const = default;
};

// A marker that a write puts in place of a field's value; the server works out the stored value:
//   serverTimestamp()     the commit's time            deleteField()        removes the field
//   arrayUnion(elements)  adds the missing elements    arrayRemove(elements) removes every copy
//   increment(n)          adds n (integer or double) to the stored number, starting from 0
// Markers may stand at any depth of maps in set() and update(), never inside an array nor in a
// query. deleteField() is refused by set() without merge.
class FieldValue
{
public:
    enum class Kind { ServerTimestamp, Delete, ArrayUnion, ArrayRemove, Increment };

    static FieldValue serverTimestamp() { return FieldValue(Kind::ServerTimestamp); }
    static FieldValue deleteField() { return FieldValue(Kind::Delete); }
    static FieldValue arrayUnion(QVariantList elements)
    {
        FieldValue v(Kind::ArrayUnion);
        v.m_elements = std::move(elements);
        return v;
    }
    static FieldValue arrayRemove(QVariantList elements)
    {
        FieldValue v(Kind::ArrayRemove);
        v.m_elements = std::move(elements);
        return v;
    }
    static FieldValue increment(qint64 by)
    {
        FieldValue v(Kind::Increment);
        v.m_operand = QVariant::fromValue(by);
        return v;
    }
    static FieldValue increment(int by) { return increment(static_cast<qint64>(by)); }
    static FieldValue increment(double by)
    {
        FieldValue v(Kind::Increment);
        v.m_operand = QVariant::fromValue(by);
        return v;
    }

    FieldValue() = default; // a server timestamp; needed by QMetaType
    Kind kind() const { return m_kind; }
    const QVariantList &elements() const { return m_elements; } // array union / remove
    const QVariant &operand() const { return m_operand; } // increment: qint64 or double

    // So that a marker can stand in a QVariantMap initialiser: {{"n", FieldValue::increment(1)}}.
    inline operator QVariant() const;

    bool operator==(const FieldValue &o) const
    {
        return m_kind == o.m_kind && m_elements == o.m_elements && m_operand == o.m_operand;
    }

private:
    explicit FieldValue(Kind kind)
        : m_kind(kind)
    {
    }
    Kind m_kind = Kind::ServerTimestamp;
    QVariantList m_elements;
    QVariant m_operand;
};

} // namespace kestrane::firebase

Q_DECLARE_METATYPE(kestrane::firebase::Timestamp)
Q_DECLARE_METATYPE(kestrane::firebase::GeoPoint)
Q_DECLARE_METATYPE(kestrane::firebase::DocumentReferenceValue)
Q_DECLARE_METATYPE(kestrane::firebase::FieldValue)

inline kestrane::firebase::FieldValue::operator QVariant() const
{
    return QVariant::fromValue(*this);
}
