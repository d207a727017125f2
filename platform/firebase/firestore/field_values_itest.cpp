// Every kind of value stored and read back, and every field value marker, against the emulator.
#include "firebase/firestore/itest_fixture.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace kestrane::firebase
{
namespace
{

using FirestoreFieldValues = EmulatorTest;

TEST_F(FirestoreFieldValues, EveryKindOfValueIsStoredAndReadBackAsItWas)
{
    // The values sit where a careless conversion shows: the largest qint64 has no exact double,
    // NaN does not equal itself, and the text and the bytes each hold a zero byte, so they are
    // built with explicit lengths. Empty text, an empty list and an empty map must come back as
    // themselves and not as null.
    const QVariantMap data {
        { k("null"), QVariant() },
        { k("bool"), false },
        { k("int"), QVariant::fromValue(std::numeric_limits<qint64>::min()) },
        { k("intMax"), QVariant::fromValue(std::numeric_limits<qint64>::max()) },
        { k("double"), 0.1 },
        { k("nan"), std::numeric_limits<double>::quiet_NaN() },
        { k("inf"), -std::numeric_limits<double>::infinity() },
        // The store keeps microseconds.
        { k("timestamp"), QVariant::fromValue(Timestamp { -62135596800LL, 999'999'000 }) },
        { k("text"), QString::fromUtf8("clip \xF0\x9F\x8E\xAC \xC3\xA9\0x", 13) },
        { k("empty"), QString() },
        { k("bytes"), QByteArray("\x00\x01\xfe\xff", 4) },
        { k("reference"),
            QVariant::fromValue(
                DocumentReferenceValue { k("projects/p1/clips/A001/comments/c1") }) },
        { k("geo"), QVariant::fromValue(GeoPoint { -33.8688, 151.2093 }) },
        { k("array"),
            QVariantList { 1, 2.5, k("x"), QVariant(), QVariantMap { { k("in"), true } } } },
        { k("map"),
            QVariantMap { { k("a"), QVariantMap { { k("b"), QVariantList {} } } },
                { k("c"), QVariantMap {} } } },
    };
    const auto doc = db->document(k("kinds/all"));
    wait(doc.set(data));
    const DocumentSnapshot s = wait(doc.get());
    // Stops the test here, since comparing the fields of an unreadable document would only add
    // noise.
    ASSERT_TRUE(s.isReadable()) << s.error().toStdString();
    EXPECT_TRUE(sameMap(s.data(), data));
    // Kinds are compared as well as values, key by key, so that a failure names its field.
    for (auto it = data.begin(); it != data.end(); ++it)
        EXPECT_EQ(valueKind(s.data().value(it.key())), valueKind(it.value()))
            << it.key().toStdString();
    // Text cut short at its zero character would show up as a smaller size.
    EXPECT_EQ(s.data().value(k("text")).toString().size(), data.value(k("text")).toString().size());
    // A QDateTime goes in as a timestamp.
    wait(doc.set({ { k("when"), QDateTime::fromMSecsSinceEpoch(1'700'000'000'123LL, Qt::UTC) } }));
    // 1,700,000,000,123 ms splits into 1,700,000,000 whole seconds and 123 ms, which is
    // 123,000,000 ns.
    EXPECT_EQ(read(doc.path()).value(k("when")).value<Timestamp>(),
        (Timestamp { 1'700'000'000, 123'000'000 }));
}

// The server's time when it handled the write, in milliseconds, the same for every field of it.
TEST_F(FirestoreFieldValues, ServerTimestampIsTheTimeOfTheWrite)
{
    const auto doc = db->document(k("jobs/j1"));
    // The bounds come from this machine's clock and the stored time from the server's, so the test
    // needs the two to agree to the millisecond.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    wait(doc.set({ { k("createdAt"), FieldValue::serverTimestamp() },
        { k("nested"),
            QVariantMap { { k("at"), FieldValue::serverTimestamp() }, { k("n"), 1 } } } }));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    const DocumentSnapshot s = wait(doc.get());
    const QVariant at = s.data().value(k("createdAt"));
    ASSERT_EQ(valueKind(at), ValueKind::Timestamp);
    const Timestamp t = at.value<Timestamp>();
    // A time of 123,000,000 ns passes, one of 123,456,000 ns fails. Whole milliseconds also make
    // the divisions below exact.
    EXPECT_EQ(t.nanos % 1'000'000, 0);
    EXPECT_GE(t.seconds * 1000 + t.nanos / 1'000'000, before);
    EXPECT_LE(t.seconds * 1000 + t.nanos / 1'000'000, after);
    EXPECT_LE(t, s.updateTime());
    // Both markers belong to one write, so the nested one must hold the very same time, and its
    // plain neighbour must be stored untouched.
    EXPECT_EQ(valueAt(s.data(), { k("nested"), k("at") })->value<Timestamp>(), t);
    EXPECT_EQ(valueAt(s.data(), { k("nested"), k("n") }), QVariant::fromValue<qint64>(1));
}

// One row of the table: the document stored first, the map merged into it, and the whole document
// expected afterwards. The name becomes part of the test's name, so it must be unique and made of
// letters and digits.
struct MarkerCase {
    const char *name;
    QVariantMap before;
    QVariantMap merge; // merged with set(..., Merge)
    QVariantMap after;
};

// The first row traced: 2 is already in [1, 2] and the second 3 repeats the first, so only one 3
// is added. Elements compare by value, so a map with id 1.0 counts as the stored one with id 1. A
// missing number counts as zero (0 - 3 = -3), whereas a field of the wrong type is dropped: "x"
// incremented by 4 becomes 4. An empty map in the first place stores a document with no fields.
const MarkerCase kMarkerCases[] = {
    { "ArrayUnionAddsOnlyMissingElements", { { k("a"), QVariantList { 1, 2 } } },
        { { k("a"), FieldValue::arrayUnion({ 2, 3, 3 }) } },
        { { k("a"), QVariantList { 1, 2, 3 } } } },
    { "ArrayUnionOfAMissingFieldMakesTheArray", {},
        { { k("a"), FieldValue::arrayUnion({ k("x") }) } },
        { { k("a"), QVariantList { k("x") } } } },
    { "ArrayUnionComparesMapsByValue",
        { { k("a"), QVariantList { QVariantMap { { k("id"), 1 } } } } },
        { { k("a"),
            FieldValue::arrayUnion(
                { QVariantMap { { k("id"), 1.0 } }, QVariantMap { { k("id"), 2 } } }) } },
        { { k("a"),
            QVariantList { QVariantMap { { k("id"), 1 } }, QVariantMap { { k("id"), 2 } } } } } },
    { "ArrayUnionOverAFieldThatIsNoArrayReplacesIt", { { k("a"), k("text") } },
        { { k("a"), FieldValue::arrayUnion({ 1 }) } }, { { k("a"), QVariantList { 1 } } } },
    { "ArrayRemoveTakesOutEveryCopy", { { k("a"), QVariantList { 1, 2, 3, 2 } } },
        { { k("a"), FieldValue::arrayRemove({ 2, 9 }) } }, { { k("a"), QVariantList { 1, 3 } } } },
    { "ArrayRemoveOfAMissingFieldLeavesAnEmptyArray", {},
        { { k("a"), FieldValue::arrayRemove({ 1 }) } }, { { k("a"), QVariantList {} } } },
    { "IncrementAddsToAnInteger", { { k("n"), 5 } }, { { k("n"), FieldValue::increment(2) } },
        { { k("n"), QVariant::fromValue<qint64>(7) } } },
    { "IncrementByADoubleMakesADouble", { { k("n"), 5 } },
        { { k("n"), FieldValue::increment(1.5) } }, { { k("n"), 6.5 } } },
    { "IncrementOfAMissingFieldStartsFromZero", {}, { { k("n"), FieldValue::increment(-3) } },
        { { k("n"), QVariant::fromValue<qint64>(-3) } } },
    { "IncrementOfAFieldThatIsNoNumberSetsTheOperand", { { k("n"), k("x") } },
        { { k("n"), FieldValue::increment(4) } }, { { k("n"), QVariant::fromValue<qint64>(4) } } },
    { "MarkersInNestedMapsLeaveTheOtherKeys",
        { { k("stats"), QVariantMap { { k("views"), 1 }, { k("keep"), true } } } },
        { { k("stats"),
            QVariantMap { { k("views"), FieldValue::increment(1) },
                { k("tags"), FieldValue::arrayUnion({ k("t") }) } } } },
        { { k("stats"),
            QVariantMap { { k("views"), 2 }, { k("keep"), true },
                { k("tags"), QVariantList { k("t") } } } } } },
    { "DeleteFieldBesideOtherMarkers", { { k("gone"), 1 }, { k("n"), 1 } },
        { { k("gone"), FieldValue::deleteField() }, { k("n"), FieldValue::increment(1) },
            { k("new"), k("v") } },
        { { k("n"), 2 }, { k("new"), k("v") } } },
};

// GoogleTest finds this through the argument's namespace, so it must stay beside MarkerCase.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const MarkerCase &c, std::ostream *os)
{
    *os << c.name;
}

// EmulatorTest carries no parameter of its own; the second base adds GetParam() to it.
class FirestoreMarkers : public EmulatorTest, public ::testing::WithParamInterface<MarkerCase>
{
};

TEST_P(FirestoreMarkers, WorkOnTheStoredValue)
{
    const MarkerCase &c = GetParam();
    const auto doc = db->document(k("things/t1"));
    // A set without Merge replaces the whole document, so nothing left at this shared path by
    // another row can leak in. The next set must merge, or the stored values that the markers work
    // on would be gone.
    wait(doc.set(c.before));
    wait(doc.set(c.merge, SetOption::Merge));
    EXPECT_TRUE(sameMap(read(doc.path()), c.after));
}

// Names each test after its row instead of its index in the table.
INSTANTIATE_TEST_SUITE_P(Firestore, FirestoreMarkers, ::testing::ValuesIn(kMarkerCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FirestoreFieldValues, MarkersWorkInUpdateAndInSetWithoutMerge)
{
    // The first set finds no stored values, so the increment gives 0 + 1 = 1 and the union makes a
    // new array.
    const auto doc = db->document(k("transfers/f1"));
    wait(doc.set({ { k("errorCount"), FieldValue::increment(1) },
        { k("tags"), FieldValue::arrayUnion({ k("a") }) } }));
    EXPECT_TRUE(sameMap(
        read(doc.path()), { { k("errorCount"), 1 }, { k("tags"), QVariantList { k("a") } } }));
    // In an update a dotted key is a path: "meta.seenAt" creates the map meta with seenAt inside
    // it, where a set would take the dot as part of the key.
    wait(doc.update({ { k("errorCount"), FieldValue::increment(1) },
        { k("tags"), FieldValue::arrayRemove({ k("a") }) },
        { k("meta.seenAt"), FieldValue::serverTimestamp() } }));
    const DocumentSnapshot s = wait(doc.get());
    EXPECT_EQ(s.data().value(k("errorCount")), QVariant::fromValue<qint64>(2));
    // The kind is checked first because toList() on a missing field is empty too, and would hide
    // an array that had vanished.
    EXPECT_EQ(valueKind(s.data().value(k("tags"))), ValueKind::Array);
    EXPECT_TRUE(s.data().value(k("tags")).toList().isEmpty());
    EXPECT_EQ(valueKind(*valueAt(s.data(), { k("meta"), k("seenAt") })), ValueKind::Timestamp);
}

TEST_F(FirestoreFieldValues, ConcurrentIncrementsAllCount)
{
    const auto doc = db->document(k("counters/c"));
    wait(doc.set({ { k("n"), 0 } }));
    // Started together, not one after the other: the server adds them up atomically.
    std::vector<QCoro::Task<void>> writes;
    // A QCoro task starts running when it is called, so all 20 updates are under way before the
    // first is waited for. A client that read the number and wrote back the sum would lose some of
    // them and end below 20.
    for (int i = 0; i < 20; ++i)
        writes.push_back(doc.update({ { k("n"), FieldValue::increment(1) } }));
    // Tasks can only be moved, and each must finish before the read below.
    for (auto &w : writes)
        wait(std::move(w));
    EXPECT_EQ(read(doc.path()).value(k("n")), QVariant::fromValue<qint64>(20));
}

} // namespace
} // namespace kestrane::firebase
