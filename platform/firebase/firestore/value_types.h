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
// Writes may also carry a FieldValue sentinel (server timestamp, delete, array union/remove, increment).

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <compare>
#include <cstdint>

namespace kestrane::firebase {

struct Timestamp {
    qint64 seconds = 0; // since 1970-01-01T00:00:00Z
    qint32 nanos = 0;   // 0 .. 999'999'999

    static Timestamp fromDateTime(const QDateTime &dt)
    {
        const qint64 ms = dt.toMSecsSinceEpoch();
        qint64 s = ms / 1000;
        qint64 rem = ms % 1000;
        if (rem < 0) {
            rem += 1000;
            --s;
        }
        return {s, static_cast<qint32>(rem * 1'000'000)};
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

} // namespace kestrane::firebase

Q_DECLARE_METATYPE(kestrane::firebase::Timestamp)
Q_DECLARE_METATYPE(kestrane::firebase::GeoPoint)
Q_DECLARE_METATYPE(kestrane::firebase::DocumentReferenceValue)
