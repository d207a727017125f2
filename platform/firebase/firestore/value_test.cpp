// The value model: kinds of the QVariant convention, the store's order of values, field paths.
#include "firebase/firestore/field_path.h"
#include "firebase/firestore/firestore_exception.h"
#include "firebase/firestore/value.h"

#include <QDateTime>
#include <QPoint>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrane::firebase
{
namespace
{

// Builds the value exactly as given, without carrying nanos into seconds, so callers keep n within
// 0 to 999'999'999. A moment before the epoch therefore has negative seconds and positive nanos:
// ts(-1, 999'999'999) is one nanosecond before zero.
QVariant ts(qint64 s, qint32 n)
{
    return QVariant::fromValue(Timestamp { s, n });
}
QVariant geo(double lat, double lng)
{
    return QVariant::fromValue(GeoPoint { lat, lng });
}
QVariant ref(const char *p)
{
    return QVariant::fromValue(DocumentReferenceValue { QString::fromUtf8(p) });
}
// Takes UTF-16 so that a row can hold a character outside the BMP, which becomes a surrogate pair
// in the QString.
QVariant text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// Several C++ types may share one kind: int and qint64 are both Integer, float and double both
// Double, and a QStringList counts as an Array.
TEST(FirestoreValueKind, MapsEveryTypeOfTheConvention)
{
    struct Case {
        QVariant value;
        // Empty where the value has no kind: an integer too large for qint64, an invalid
        // QDateTime, a write marker, or a type foreign to the convention.
        std::optional<ValueKind> kind;
    } cases[] = {
        { QVariant(), ValueKind::Null },
        { QVariant::fromValue(nullptr), ValueKind::Null },
        { true, ValueKind::Boolean },
        { QVariant::fromValue<qint64>(1), ValueKind::Integer },
        { 42, ValueKind::Integer },
        { QVariant::fromValue<quint64>(std::numeric_limits<quint64>::max()), std::nullopt },
        { 1.5, ValueKind::Double },
        { QVariant::fromValue(1.5f), ValueKind::Double },
        { ts(1, 2), ValueKind::Timestamp },
        { QDateTime::currentDateTimeUtc(), ValueKind::Timestamp },
        { QDateTime(), std::nullopt },
        { QStringLiteral("x"), ValueKind::String },
        { QByteArray("x"), ValueKind::Bytes },
        { ref("a/b"), ValueKind::Reference },
        { geo(1, 2), ValueKind::GeoPoint },
        { QVariantList { 1 }, ValueKind::Array },
        { QStringList { QStringLiteral("a") }, ValueKind::Array },
        { QVariantMap {}, ValueKind::Map },
        { QVariantHash {}, ValueKind::Map },
        { QVariant::fromValue(FieldValue::serverTimestamp()), std::nullopt },
        { QVariant::fromValue(QPoint(1, 2)), std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(valueKind(c.value), c.kind) << c.value.metaType().name();
}

// Each row is strictly below the next one in the store's order.
TEST(FirestoreValueOrder, FollowsTheStoresOrderWithinAndAcrossKinds)
{
    // NaN has a fixed place here, below minus infinity and equal to itself, although the C++
    // operators leave it unordered.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Integers and doubles form one sequence by numeric value, so -1.5, -1, 0.5 and 1 alternate
    // between the types. Arrays compare element by element, and a number sorts below a string,
    // which puts [1, 2, 3] under [1, "a"]. Maps compare the first key, then its value, then the
    // next key: {a: 1, b: 1} is below {a: 2}, which is below {b: 0}. A new row must be strictly
    // between its neighbours; values that compare equal belong in the next test.
    const QVariant ascending[] = {
        QVariant(),
        false,
        true,
        nan,
        -inf,
        QVariant::fromValue(std::numeric_limits<qint64>::min()),
        -1.5,
        QVariant::fromValue<qint64>(-1),
        0.5,
        QVariant::fromValue<qint64>(1),
        1.25,
        QVariant::fromValue<qint64>(2),
        // 2^53 + 1 as an integer sits above the double 2^53 (which cannot hold it)
        9007199254740992.0,
        QVariant::fromValue<qint64>(9007199254740993LL),
        QVariant::fromValue(std::numeric_limits<qint64>::max()),
        inf,
        ts(-1, 999'999'999),
        ts(0, 0),
        ts(0, 1),
        ts(1, 0),
        QString(),
        QStringLiteral("A"),
        QStringLiteral("a"),
        QStringLiteral("ab"),
        QStringLiteral("b"),
        text(u"\uFF5E"), // a BMP character above the surrogates ...
        text(u"\U0001F600"), // ... is below one outside the BMP (UTF-8 order, not UTF-16)
        QByteArray(),
        QByteArray("\x01", 1),
        QByteArray("\x7f", 1),
        QByteArray("\x80", 1), // bytes are unsigned
        ref("a/b"),
        ref("a/b/c/d"),
        ref("a/b-c"), // segment by segment: "b" < "b-c"
        ref("a-b/a"), // "a" < "a-b" decides before later segments
        ref("b/a"),
        geo(-90, 0),
        geo(0, -180),
        geo(0, 180),
        geo(1, -180),
        QVariantList {},
        QVariantList { QVariant() },
        QVariantList { 1, 2 },
        QVariantList { 1, 2, 3 },
        QVariantList { 1, QStringLiteral("a") },
        QVariantList { 2 },
        QVariantMap {},
        QVariantMap { { QStringLiteral("a"), 1 } },
        QVariantMap { { QStringLiteral("a"), 1 }, { QStringLiteral("b"), 1 } },
        QVariantMap { { QStringLiteral("a"), 2 } },
        QVariantMap { { QStringLiteral("b"), 0 } },
    };
    const qsizetype n = std::size(ascending);
    for (qsizetype i = 0; i < n; ++i) {
        // Compares every pair in both directions, not just neighbours, so a comparison that is not
        // transitive or not antisymmetric fails too. The diagonal checks that each row is
        // equivalent to itself.
        for (qsizetype j = 0; j < n; ++j) {
            const auto c = compareValues(ascending[i], ascending[j]);
            // The row indices alone give the expected result. The ordering is weak because
            // equivalent values may still differ in representation, as the integer 1 and the
            // double 1.0 do.
            const auto expected = i < j ? std::weak_ordering::less
                : i > j                 ? std::weak_ordering::greater
                                        : std::weak_ordering::equivalent;
            EXPECT_EQ(c, expected) << "rows " << i << " and " << j;
        }
    }
}

TEST(FirestoreValueOrder, EqualAcrossRepresentations)
{
    // Pairs that differ in C++ type or bit pattern but are one value to the store. In the last row
    // 1500 ms splits into 1 second and 500'000'000 nanoseconds.
    struct Case {
        QVariant a, b;
    } cases[] = {
        { QVariant(), QVariant::fromValue(nullptr) },
        { QVariant::fromValue<qint64>(1), 1.0 },
        { 1, QVariant::fromValue<qint64>(1) },
        { 0.0, -0.0 },
        { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN() },
        { QStringList { QStringLiteral("a") }, QVariantList { QStringLiteral("a") } },
        { QVariantHash { { QStringLiteral("k"), 1 } },
            QVariantMap { { QStringLiteral("k"), 1.0 } } },
        { QDateTime::fromMSecsSinceEpoch(1500, Qt::UTC), ts(1, 500'000'000) },
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(valuesEqual(c.a, c.b))
            << c.a.metaType().name() << " vs " << c.b.metaType().name();
        // Swapping the operands catches a conversion that is handled on one side only.
        EXPECT_TRUE(valuesEqual(c.b, c.a));
    }
    // Integer and double are compared exactly, with no tolerance, and a string of digits is never
    // converted to a number.
    EXPECT_FALSE(valuesEqual(QVariant::fromValue<qint64>(1), 1.000001));
    EXPECT_FALSE(valuesEqual(QStringLiteral("1"), 1));
}

TEST(FirestoreValueAt, ReadsNestedFieldsAndMissesQuietly)
{
    const QVariantMap m { { QStringLiteral("a"), QVariantMap { { QStringLiteral("b"), 7 } } },
        { QStringLiteral("c"), 1 } };
    EXPECT_EQ(valueAt(m, { QStringLiteral("a"), QStringLiteral("b") }), QVariant(7));
    EXPECT_EQ(valueAt(m, { QStringLiteral("c") }), QVariant(1));
    // The path goes on below c, which holds 1 and not a map, so there is nothing to descend into
    // and the result is empty.
    EXPECT_FALSE(valueAt(m, { QStringLiteral("c"), QStringLiteral("d") }));
    EXPECT_FALSE(valueAt(m, { QStringLiteral("x") }));
    // An empty path yields nothing rather than the whole map.
    EXPECT_FALSE(valueAt(m, {}));
}

TEST(FirestoreFieldPath, CanonicalFormQuotesWhatIsNotAnIdentifier)
{
    // A segment is quoted in backticks unless it is made of ASCII letters, digits and underscores
    // and does not start with a digit. Inside the quotes a backtick and a backslash each get a
    // backslash before them.
    struct Case {
        QStringList segments;
        const char *canonical;
    } cases[] = {
        { { QStringLiteral("a") }, "a" },
        { { QStringLiteral("a"), QStringLiteral("b_1") }, "a.b_1" },
        { { QStringLiteral("notificationTokens"), QStringLiteral("3F2A-77") },
            "notificationTokens.`3F2A-77`" },
        { { QStringLiteral("1a") }, "`1a`" },
        { { QStringLiteral("a.b") }, "`a.b`" },
        { { QStringLiteral("we`ird\\") }, "`we\\`ird\\\\`" },
        { { QStringLiteral("ä") }, "`ä`" },
        { { QStringLiteral("__name__") }, "__name__" },
    };
    // The constructor takes each string as one whole segment, so "a.b" here is a single field name
    // whose dot needs quoting, whereas fromDotted() would split it in two.
    for (const auto &c : cases)
        EXPECT_EQ(FieldPath(c.segments).canonical(), QString::fromUtf8(c.canonical));
}

TEST(FirestoreFieldPath, DottedFormSplitsAndRefusesEmptySegments)
{
    EXPECT_EQ(FieldPath::fromDotted(QStringLiteral("company.id")).segments(),
        (QStringList { QStringLiteral("company"), QStringLiteral("id") }));
    // Each input yields at least one empty segment: the empty string is one by itself, and "a..b"
    // has one in the middle.
    for (const char *bad : { "", ".", "a.", ".a", "a..b" }) {
        try {
            FieldPath::fromDotted(QString::fromUtf8(bad));
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // inputs run.
            ADD_FAILURE() << "accepted \"" << bad << "\"";
        } catch (const FirestoreException &e) {
            EXPECT_EQ(e.code(), FirestoreException::Code::InvalidArgument);
        }
    }
    EXPECT_TRUE(FieldPath::fromDotted(QStringLiteral("a"))
                    .isPrefixOf(FieldPath::fromDotted(QStringLiteral("a.b"))));
    EXPECT_FALSE(FieldPath::fromDotted(QStringLiteral("a.b"))
                     .isPrefixOf(FieldPath::fromDotted(QStringLiteral("a"))));
    // Prefixes are matched by whole segments: "ab" is not the segment "a", even though the letters
    // of both paths run the same.
    EXPECT_FALSE(FieldPath::fromDotted(QStringLiteral("ab"))
                     .isPrefixOf(FieldPath::fromDotted(QStringLiteral("a.b"))));
}

} // namespace
} // namespace kestrane::firebase
