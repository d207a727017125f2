/*
 * Sorts QVariants into the kinds of the document store and orders them as its queries do.
 * compareValues is the centre: valueKind classifies both sides, rank settles different kinds, and
 * values of equal rank go to the comparison for their kind, with arrays and maps calling
 * compareValues again for their contents. arrayElements and mapEntries first bring the alternative
 * Qt containers to one form. The functions share no state, and their results must agree with each
 * other, since a sort needs one consistent order.
 */
#include "firebase/firestore/value.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kestrane::firebase
{
namespace
{

// Rank of each kind in the cross-kind order; integers and doubles share the numbers' rank.
int rank(std::optional<ValueKind> kind)
{
    // 100 lies above the 9 of maps, so values outside the model sort last.
    if (!kind)
        return 100;
    switch (*kind) {
    case ValueKind::Null:
        return 0;
    case ValueKind::Boolean:
        return 1;
    case ValueKind::Integer:
    case ValueKind::Double:
        return 2;
    case ValueKind::Timestamp:
        return 3;
    case ValueKind::String:
        return 4;
    case ValueKind::Bytes:
        return 5;
    case ValueKind::Reference:
        return 6;
    case ValueKind::GeoPoint:
        return 7;
    case ValueKind::Array:
        return 8;
    case ValueKind::Map:
        return 9;
    }
    return 100;
}

// Needs only operator<. Two values of which neither is smaller count as equivalent, which suits
// -0.0 and 0.0 but would make NaN equal to every number; doubles therefore go through
// compareDoubles.
template <typename T> std::weak_ordering order(const T &a, const T &b)
{
    if (a < b)
        return std::weak_ordering::less;
    if (b < a)
        return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

// Doubles in the store's order: NaN first (and equal to itself), -0.0 == 0.0.
std::weak_ordering compareDoubles(double a, double b)
{
    const bool na = std::isnan(a);
    const bool nb = std::isnan(b);
    if (na || nb) {
        if (na && nb)
            return std::weak_ordering::equivalent;
        return na ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    return order(a, b);
}

// An integer against a double, exactly (no rounding of large integers).
std::weak_ordering compareIntegerDouble(qint64 i, double d)
{
    // NaN is below every integer too, matching compareDoubles, so a list mixing both kinds keeps
    // one order.
    if (std::isnan(d))
        return std::weak_ordering::greater;
    // The range checks must come before the cast below, as casting a double that does not fit
    // qint64 is undefined. -2^63 fits and passes; 2^63 does not, the largest qint64 being 2^63 -
    // 1.
    constexpr double two63 = 9223372036854775808.0; // 2^63
    if (d >= two63)
        return std::weak_ordering::less;
    if (d < -two63)
        return std::weak_ordering::greater;
    // Comparing whole parts as integers keeps what turning i into a double would lose:
    // 9007199254740993 against 9007199254740992.0 gives greater, though both would be the same
    // double.
    const double t = std::trunc(d);
    const auto ti = static_cast<qint64>(t); // exact: |t| < 2^63
    if (i != ti)
        return order(i, ti);
    // Same whole part: the fraction decides.
    const double frac = d - t;
    // trunc rounds towards zero, so the fraction has the sign of d: 3 against 3.5 leaves 0.5 and
    // is less, -3 against -3.5 leaves -0.5 and is greater.
    if (frac > 0)
        return std::weak_ordering::less;
    if (frac < 0)
        return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

Timestamp toTimestamp(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<QDateTime>())
        return Timestamp::fromDateTime(v.toDateTime());
    return v.value<Timestamp>();
}

// A QVariantMap keeps its keys in UTF-16 code unit order, which can differ from compareText when
// surrogates occur, so the keys are sorted again.
QStringList sortedKeys(const QVariantMap &m)
{
    QStringList keys = m.keys();
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        return compareText(a, b) == std::weak_ordering::less;
    });
    return keys;
}

std::weak_ordering compareBytes(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // char may be signed; without the cast, byte 0x80 would then sort before 0x7f.
        const auto ca = static_cast<unsigned char>(a.at(i));
        const auto cb = static_cast<unsigned char>(b.at(i));
        if (ca != cb)
            return order(ca, cb);
    }
    return order(a.size(), b.size());
}

} // namespace

std::optional<ValueKind> valueKind(const QVariant &value)
{
    if (!value.isValid())
        return ValueKind::Null;
    switch (value.metaType().id()) {
    case QMetaType::Nullptr:
        return ValueKind::Null;
    case QMetaType::Bool:
        return ValueKind::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Char:
        return ValueKind::Integer;
    case QMetaType::ULongLong:
        // Integers are 64-bit signed in the store.
        if (value.toULongLong() > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return ValueKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueKind::Double;
    case QMetaType::QString:
        return ValueKind::String;
    case QMetaType::QByteArray:
        return ValueKind::Bytes;
    case QMetaType::QDateTime:
        // An invalid QDateTime is outside the model, not a null.
        return value.toDateTime().isValid() ? std::optional(ValueKind::Timestamp) : std::nullopt;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return ValueKind::Array;
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return ValueKind::Map;
    default:
        break;
    }
    // The ids of these types are assigned at run time, so they cannot be case labels and are
    // compared as meta types.
    const QMetaType t = value.metaType();
    if (t == QMetaType::fromType<Timestamp>())
        return ValueKind::Timestamp;
    if (t == QMetaType::fromType<GeoPoint>())
        return ValueKind::GeoPoint;
    if (t == QMetaType::fromType<DocumentReferenceValue>())
        return ValueKind::Reference;
    return std::nullopt;
}

std::weak_ordering compareText(const QString &a, const QString &b)
{
    // UTF-16 order differs from code point order only where a surrogate meets a code unit at or
    // above U+E000; compare code points so that the result matches the store's UTF-8 order.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = a.at(i).unicode();
        const char16_t cb = b.at(i).unicode();
        if (ca == cb)
            continue;
        // Example: U+1F600 starts with the unit D83D and meets U+FF01. By unit D83D is smaller,
        // but its code point is larger, so the side with the surrogate is greater.
        const bool sa = QChar::isSurrogate(ca);
        const bool sb = QChar::isSurrogate(cb);
        if (sa != sb)
            return sa ? std::weak_ordering::greater : std::weak_ordering::less;
        return order(ca, cb);
    }
    // One text is a prefix of the other here, and the shorter comes first.
    return order(a.size(), b.size());
}

std::weak_ordering comparePaths(const QString &a, const QString &b)
{
    // Character by character with '/' below every other character: where two paths first
    // differ, a '/' (or the end) means that segment ended first, which is what comparing
    // segment by segment decides. No splitting, as sorting large results calls this often; the
    // common prefix (paths of one collection share a long one) is skipped four units at a time.
    const qsizetype n = std::min(a.size(), b.size());
    const QChar *pa = a.constData();
    const QChar *pb = b.constData();
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 x;
        quint64 y;
        // Four QChars fill one quint64, and memcpy avoids any alignment demand. The words are
        // tested only for equality, so byte order does not matter; on a difference i stays at the
        // start of the block and the next loop finds the exact unit.
        std::memcpy(&x, pa + i, sizeof x);
        std::memcpy(&y, pb + i, sizeof y);
        if (x != y)
            break;
    }
    for (; i < n; ++i) {
        const char16_t ca = pa[i].unicode();
        const char16_t cb = pb[i].unicode();
        if (ca == cb)
            continue;
        // Example: "a/b" sorts before "a-b/c" because segment "a" is a prefix of "a-b". By plain
        // code units '-' is below '/' and the result would be reversed.
        if (ca == u'/')
            return std::weak_ordering::less;
        if (cb == u'/')
            return std::weak_ordering::greater;
        const bool sa = QChar::isSurrogate(ca);
        const bool sb = QChar::isSurrogate(cb);
        if (sa != sb)
            return sa ? std::weak_ordering::greater : std::weak_ordering::less;
        return order(ca, cb);
    }
    return order(a.size(), b.size());
}

std::weak_ordering compareValues(const QVariant &a, const QVariant &b)
{
    const auto ka = valueKind(a);
    const auto kb = valueKind(b);
    const int ra = rank(ka);
    const int rb = rank(kb);
    if (ra != rb)
        return order(ra, rb);
    // Equal ranks mean that both are outside the model; all such values tie.
    if (!ka)
        return std::weak_ordering::equivalent;
    // Past the rank check both sides have the same kind, except that an Integer may meet a Double.
    // Hence only the number case looks at kb.
    switch (*ka) {
    case ValueKind::Null:
        return std::weak_ordering::equivalent;
    case ValueKind::Boolean:
        return order(a.toBool(), b.toBool());
    case ValueKind::Integer:
    case ValueKind::Double: {
        if (*ka == ValueKind::Integer && *kb == ValueKind::Integer)
            return order(a.toLongLong(), b.toLongLong());
        if (*ka == ValueKind::Double && *kb == ValueKind::Double)
            return compareDoubles(a.toDouble(), b.toDouble());
        if (*ka == ValueKind::Integer)
            return compareIntegerDouble(a.toLongLong(), b.toDouble());
        // The helper takes the integer first, so the sides are swapped and 0 <=> turns the result
        // round: for a = 2.5 and b = 2 it returns less, and the outcome is greater.
        return 0 <=> compareIntegerDouble(b.toLongLong(), a.toDouble());
    }
    case ValueKind::Timestamp:
        return order(toTimestamp(a), toTimestamp(b));
    case ValueKind::String:
        return compareText(a.toString(), b.toString());
    case ValueKind::Bytes:
        return compareBytes(a.toByteArray(), b.toByteArray());
    case ValueKind::Reference:
        return comparePaths(
            a.value<DocumentReferenceValue>().path, b.value<DocumentReferenceValue>().path);
    case ValueKind::GeoPoint: {
        const auto ga = a.value<GeoPoint>();
        const auto gb = b.value<GeoPoint>();
        // compareDoubles rather than order, so that a NaN coordinate still has a definite place.
        if (const auto c = compareDoubles(ga.latitude, gb.latitude); c != 0)
            return c;
        return compareDoubles(ga.longitude, gb.longitude);
    }
    case ValueKind::Array: {
        const QVariantList la = arrayElements(a);
        const QVariantList lb = arrayElements(b);
        const qsizetype n = std::min(la.size(), lb.size());
        for (qsizetype i = 0; i < n; ++i) {
            if (const auto c = compareValues(la.at(i), lb.at(i)); c != 0)
                return c;
        }
        return order(la.size(), lb.size());
    }
    case ValueKind::Map: {
        const QVariantMap ma = mapEntries(a);
        const QVariantMap mb = mapEntries(b);
        const QStringList ka2 = sortedKeys(ma);
        const QStringList kb2 = sortedKeys(mb);
        const qsizetype n = std::min(ka2.size(), kb2.size());
        for (qsizetype i = 0; i < n; ++i) {
            // A key is compared before its value, and both before the next key: {a: 1, b: 9} is
            // less than {a: 1, c: 0} because "b" is below "c", whatever the values. If all shared
            // entries match, the smaller map comes first.
            if (const auto c = compareText(ka2.at(i), kb2.at(i)); c != 0)
                return c;
            if (const auto c = compareValues(ma.value(ka2.at(i)), mb.value(kb2.at(i))); c != 0)
                return c;
        }
        return order(ka2.size(), kb2.size());
    }
    }
    return std::weak_ordering::equivalent;
}

std::optional<QVariant> valueAt(const QVariantMap &fields, const QStringList &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QVariantMap *current = &fields;
    QVariantMap holder;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const auto it = current->constFind(path.at(i));
        if (it == current->constEnd())
            return std::nullopt;
        // A null stored at the path is returned as a present QVariant, which keeps it apart from
        // the nullopt of a missing field.
        if (i + 1 == path.size())
            return *it;
        if (it->metaType().id() != QMetaType::QVariantMap)
            return std::nullopt;
        // toMap yields its own map before the assignment replaces holder, which matters from the
        // second level on, when the iterator points into holder itself. The iterator must not be
        // used after this.
        holder = it->toMap();
        current = &holder;
    }
    return std::nullopt;
}

QVariantList arrayElements(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QStringList>()) {
        QVariantList out;
        for (const QString &s : value.toStringList())
            out.append(s);
        return out;
    }
    return value.toList();
}

QVariantMap mapEntries(const QVariant &value)
{
    // A QVariantHash has no fixed order; inserting into a QVariantMap gives one, and sortedKeys
    // then puts the keys in the store's order for comparing.
    if (value.metaType() == QMetaType::fromType<QVariantHash>()) {
        QVariantMap out;
        const QVariantHash h = value.toHash();
        for (auto it = h.begin(); it != h.end(); ++it)
            out.insert(it.key(), it.value());
        return out;
    }
    return value.toMap();
}

} // namespace kestrane::firebase
