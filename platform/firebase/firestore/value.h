#pragma once
// The value model of the document store on top of the QVariant convention of value_types.h:
// which kind a QVariant holds, and the store's own total order of values across kinds.

#include "firebase/firestore/value_types.h"

#include <QVariant>

#include <compare>
#include <optional>

namespace kestrane::firebase
{

enum class ValueKind {
    Null,
    Boolean,
    Integer,
    Double,
    Timestamp,
    String,
    Bytes,
    Reference,
    GeoPoint,
    Array,
    Map,
};

// The kind a value of the field-map convention holds; none for a type outside the model
// (a FieldValue marker included). Any integral type is an Integer, float and double are Doubles,
// QStringList is an Array and QVariantHash a Map; QDateTime is taken as a Timestamp.
std::optional<ValueKind> valueKind(const QVariant &value);

// The store's order of values, the one queries sort by:
//   null < booleans < numbers < timestamps < texts < bytes < references < geo points < arrays <
//   maps
// Numbers: integers and doubles compare by their value (1 == 1.0), NaN before every other number,
// -0.0 == 0.0. Texts by their UTF-8 bytes (that is, by code point). Bytes unsigned. References
// segment by segment. Geo points by latitude, then longitude. Arrays element by element, then
// by length. Maps by their entries in key order (keys by code point), then by size.
// Values outside the model sort after maps.
std::weak_ordering compareValues(const QVariant &a, const QVariant &b);

// Equality under that order (so 1 equals 1.0 and NaN equals NaN, as the store's == does).
inline bool valuesEqual(const QVariant &a, const QVariant &b)
{
    return compareValues(a, b) == std::weak_ordering::equivalent;
}

// Texts in the store's order (by code point, which is the order of their UTF-8 bytes).
std::weak_ordering compareText(const QString &a, const QString &b);

// Document paths ("projects/p1/clips/c1") segment by segment, each segment by code point; the
// order of references and of document names.
std::weak_ordering comparePaths(const QString &a, const QString &b);

// Reads the value at a field path of a field map; none when a segment is missing.
std::optional<QVariant> valueAt(const QVariantMap &fields, const QStringList &path);

// The elements of an Array value (a QStringList's texts as QVariants) and the entries of a Map
// value (a QVariantHash's in key order).
QVariantList arrayElements(const QVariant &value);
QVariantMap mapEntries(const QVariant &value);

} // namespace kestrane::firebase
