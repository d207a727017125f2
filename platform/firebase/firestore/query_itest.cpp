// Queries against the emulator: every condition, order and limit, ties included. Each case is
// run once and followed live; both must give the same documents in the same order.
#include "firebase/firestore/itest_fixture.h"
#include "firebase/firestore/testing/query_text.h"
#include "firebase/firestore/write_batch.h"

#include <cmath>
#include <limits>

namespace kestrane::firebase
{
namespace
{

using Op = Query::Operator;
using Dir = Query::Direction;

using test_support::idsOf;
using test_support::textList;

// One row of the table below. build receives the collection instead of a finished query, so the
// table can be a constant that exists before any database is open. expected holds the document ids
// in result order, because the test compares whole lists.
struct QueryCase {
    const char *name;
    std::function<Query(const CollectionReference &)> build;
    QStringList expected;
};

// googletest finds this overload through the namespace of QueryCase and prints the name for a
// failing case; without it the parameter would be shown as raw bytes. It has to stay in the same
// namespace as the struct.
void PrintTo(const QueryCase &c, std::ostream *os)
{
    *os << c.name;
}

class FirestoreQueries : public EmulatorTest, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void seed();
};

// A small collection with numbers (integers and doubles, ties, a null, a missing one), texts,
// arrays and a nested field.
void FirestoreQueries::seed()
{
    Firestore &db = *this->db;
    struct Row {
        const char *id;
        QVariantMap fields;
    };
    // Sorted by n the rows read i07 (null), i02 and i08 (1), i03 and i04 (2 and 2.0), i05 (2.5),
    // i01 (3), while i06 has no n at all. The expected lists of the table are worked out from
    // these values, so a changed or added row means checking all of them.
    const Row rows[] = {
        { "i01",
            { { k("n"), 3 }, { k("tag"), k("b") }, { k("tags"), QVariantList { k("x"), k("y") } },
                { k("meta"), QVariantMap { { k("rank"), 2 } } } } },
        { "i02",
            { { k("n"), 1 }, { k("tag"), k("a") }, { k("tags"), QVariantList { k("y") } },
                { k("meta"), QVariantMap { { k("rank"), 1 } } } } },
        { "i03",
            { { k("n"), 2 }, { k("tag"), k("c") }, { k("tags"), QVariantList {} },
                { k("meta"), QVariantMap { { k("rank"), 3 } } } } },
        { "i04",
            { { k("n"), 2.0 }, { k("tag"), k("a") }, { k("tags"), QVariantList { k("x") } } } },
        { "i05",
            { { k("n"), 2.5 }, { k("tag"), k("b") }, { k("tags"), QVariantList { k("z") } } } },
        { "i06", { { k("tag"), k("a") } } },
        { "i07", { { k("n"), QVariant() }, { k("tag"), k("d") } } },
        { "i08", { { k("n"), 1 }, { k("tag"), k("b") }, { k("tags"), QVariantList { k("x") } } } },
    };
    // One batch makes the rows appear together, and waiting for its commit means that a query made
    // after seed() finds them all.
    WriteBatch batch = db.batch();
    for (const auto &r : rows)
        batch.set(db.document(k("items/") + k(r.id)), r.fields);
    wait(batch.commit());
}

// An inequality on a field also sorts by it, with ties broken by document id: n != 2 leaves 1, 1,
// 2.5 and 3, hence i02, i08, i05, i01. With tag ascending and then n descending, tag "a" gives i04
// (2.0) before i02 (1), "b" gives i01, i05, i08, and i06 drops out because it has no n. Comparing
// tag with the number 0 matches nothing, since the tags are texts.
const QueryCase kQueryCases[] = {
    { "EqualMatchesIntegersAndDoubles", [](auto c) { return c.where(k("n"), Op::Equal, 2); },
        textList({ "i03", "i04" }) },
    { "EqualWithADouble", [](auto c) { return c.where(k("n"), Op::Equal, 2.0); },
        textList({ "i03", "i04" }) },
    { "NotEqualOrdersByTheFieldAndSkipsMissingAndNull",
        [](auto c) { return c.where(k("n"), Op::NotEqual, 2); },
        textList({ "i02", "i08", "i05", "i01" }) },
    { "LessThanWithTiesByName", [](auto c) { return c.where(k("n"), Op::LessThan, 2); },
        textList({ "i02", "i08" }) },
    { "LessThanOrEqual", [](auto c) { return c.where(k("n"), Op::LessThanOrEqual, 2); },
        textList({ "i02", "i08", "i03", "i04" }) },
    { "GreaterThan", [](auto c) { return c.where(k("n"), Op::GreaterThan, 2); },
        textList({ "i05", "i01" }) },
    { "GreaterThanOrEqual", [](auto c) { return c.where(k("n"), Op::GreaterThanOrEqual, 2); },
        textList({ "i03", "i04", "i05", "i01" }) },
    { "ComparisonsStayWithinTheValuesKind",
        [](auto c) { return c.where(k("tag"), Op::GreaterThan, 0); }, QStringList() },
    { "ArrayContains", [](auto c) { return c.where(k("tags"), Op::ArrayContains, k("x")); },
        textList({ "i01", "i04", "i08" }) },
    { "In",
        [](auto c) {
            // Tag "a" is on i02, i04 and i06, and "d" on i07, so the order by id and the order by
            // tag are the same here.
            return c.where(k("tag"), Op::In, QVariantList { k("a"), k("d") });
        },
        textList({ "i02", "i04", "i06", "i07" }) },
    { "NotInOrdersByTheField",
        [](auto c) {
            // Leaves "c" (i03) and "d" (i07). Every row has a tag, so none is left out for missing
            // the field.
            return c.where(k("tag"), Op::NotIn, QVariantList { k("a"), k("b") });
        },
        textList({ "i03", "i07" }) },
    { "NestedFieldPath", [](auto c) { return c.where(k("meta.rank"), Op::GreaterThan, 1); },
        textList({ "i01", "i03" }) },
    { "EqualNull", [](auto c) { return c.where(k("n"), Op::Equal, QVariant()); },
        textList({ "i07" }) },
    { "NotEqualNull", [](auto c) { return c.where(k("n"), Op::NotEqual, QVariant()); },
        textList({ "i02", "i08", "i03", "i04", "i05", "i01" }) },
    { "TwoConditions",
        [](auto c) { return c.where(k("tag"), Op::Equal, k("b")).where(k("n"), Op::LessThan, 3); },
        textList({ "i08", "i05" }) },
    { "OrderAscendingPutsNullFirstAndBreaksTiesByName", [](auto c) { return c.orderBy(k("n")); },
        textList({ "i07", "i02", "i08", "i03", "i04", "i05", "i01" }) },
    { "OrderDescendingBreaksTiesByNameDescending",
        [](auto c) { return c.orderBy(k("n"), Dir::Descending); },
        textList({ "i01", "i05", "i04", "i03", "i08", "i02", "i07" }) },
    { "TwoOrdersLeaveOutDocumentsWithoutTheSecondField",
        [](auto c) { return c.orderBy(k("tag")).orderBy(k("n"), Dir::Descending); },
        textList({ "i04", "i02", "i01", "i05", "i08", "i03", "i07" }) },
    { "LimitTakesTheFirstInOrder",
        [](auto c) { return c.orderBy(k("n"), Dir::Descending).limit(3); },
        textList({ "i01", "i05", "i04" }) },
    { "LimitWithoutOrderTakesTheFirstByName", [](auto c) { return c.limit(2); },
        textList({ "i01", "i02" }) },
    { "ConditionAndOrderOnAnotherField",
        [](auto c) {
            // The equality picks i01, i05 and i08; their n of 3, 2.5 and 1 then decides the order,
            // which happens to be that of the ids too.
            return c.where(k("tag"), Op::Equal, k("b")).orderBy(k("n"), Dir::Descending);
        },
        textList({ "i01", "i05", "i08" }) },
    { "ConditionOnTheDocumentName",
        [](auto c) {
            // The name is compared with a reference value, not with a text. i06 is in the result
            // although it lacks n, because each document has a name.
            return c.where(k("__name__"), Op::GreaterThan,
                QVariant::fromValue(DocumentReferenceValue { k("items/i05") }));
        },
        textList({ "i06", "i07", "i08" }) },
};

// The one-time result is checked first, then the listener's first snapshot is held against the
// same list. A case that expects no documents still needs a snapshot to arrive: an empty result is
// an answer, silence is not.
TEST_P(FirestoreQueries, ReturnTheMatchingDocumentsInOrderOnceAndLive)
{
    seed();
    const Query q = GetParam().build(db->collection(k("items")));
    const QuerySnapshot once = wait(q.get());
    EXPECT_EQ(idsOf(once.documents), GetParam().expected);

    // Both are declared before reg because the callbacks write to them by reference; locals are
    // destroyed in reverse order, so the registration goes first.
    std::optional<QuerySnapshot> live;
    std::optional<FirestoreException> error;
    auto reg = q.addSnapshotListener(
        [&](const QuerySnapshot &s) { live = s; }, [&](const FirestoreException &e) { error = e; });
    // Waiting for either outcome lets a refused query fail at once with its own message instead of
    // running into the time limit. These are ASSERTs because live is dereferenced below.
    ASSERT_TRUE(test_support::processEventsUntil([&] { return live || error; }));
    ASSERT_FALSE(error) << error->what();
    EXPECT_EQ(idsOf(live->documents), GetParam().expected);
    // A first snapshot has nothing to differ from, so each document must be reported as added, at
    // its own position in the result.
    ASSERT_EQ(live->changes.size(), live->documents.size());
    for (int i = 0; i < live->changes.size(); ++i) {
        EXPECT_EQ(live->changes.at(i).type, DocumentChange::Type::Added);
        EXPECT_EQ(live->changes.at(i).newIndex, i);
    }
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Firestore, FirestoreQueries, ::testing::ValuesIn(kQueryCases),
    [](const auto &info) { return std::string(info.param.name); });

using FirestoreValueOrder = EmulatorTest;

// The client sorts live results itself: its order of values must be the store's, across kinds.
TEST_F(FirestoreValueOrder, TheClientsOrderIsTheStores)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Several neighbours differ only under the right comparison. 9007199254740993 and
    // 9007199254740992.0 become equal if the integer is turned into a double. U+FF5E comes before
    // U+1F600 in UTF-8 but after its surrogates in UTF-16. Byte 0x80 sorts before 0x01 if chars
    // are taken as signed. "a/b/c/d" precedes "a/b-c" by path segments, though '-' is less than
    // '/' as a character.
    const QVariant values[] = {
        QVariant(),
        true,
        false,
        nan,
        -std::numeric_limits<double>::infinity(),
        QVariant::fromValue<qint64>(-5),
        -4.5,
        0,
        0.25,
        QVariant::fromValue<qint64>(9007199254740993LL),
        9007199254740992.0,
        QVariant::fromValue(Timestamp { 0, 1 }),
        QVariant::fromValue(Timestamp { -1, 0 }),
        k(""),
        k("B"),
        k("a"),
        QString::fromUtf16(u"\uFF5E"),
        QString::fromUtf16(u"\U0001F600"),
        QByteArray("\x80", 1),
        QByteArray("\x01", 1),
        QVariant::fromValue(DocumentReferenceValue { k("a/b-c") }),
        QVariant::fromValue(DocumentReferenceValue { k("a/b/c/d") }),
        QVariant::fromValue(GeoPoint { 1, -1 }),
        QVariant::fromValue(GeoPoint { -1, 1 }),
        QVariantList { 1, 2 },
        QVariantList { 1 },
        QVariantList { k("a") },
        QVariantMap { { k("b"), 1 } },
        QVariantMap { { k("a"), 2 } },
        QVariantMap { { k("a"), 1 }, { k("c"), 1 } },
    };
    WriteBatch batch = db->batch();
    // The index becomes a two-digit id, v00 to v29, so an id in a failure message leads straight
    // back to its place in values.
    int i = 0;
    for (const QVariant &v : values)
        batch.set(db->document(QStringLiteral("mixed/v%1").arg(i++, 2, 10, QLatin1Char('0'))),
            { { k("v"), v } });
    wait(batch.commit());

    for (const Dir dir : { Dir::Ascending, Dir::Descending }) {
        const Query q = db->collection(k("mixed")).orderBy(k("v"), dir);
        const QuerySnapshot server = wait(q.get());
        // Documents without the ordered field would be left out; here each has v, the null one
        // included, so all must come back.
        ASSERT_EQ(server.size(), static_cast<qsizetype>(std::size(values)));
        std::optional<QuerySnapshot> live;
        auto reg = q.addSnapshotListener([&](const QuerySnapshot &s) { live = s; });
        ASSERT_TRUE(test_support::processEventsUntil([&] { return live.has_value(); }));
        EXPECT_EQ(idsOf(live->documents), idsOf(server.documents));
        for (qsizetype j = 1; j < server.size(); ++j) {
            // Besides comparing the two lists, each pair of neighbours in the store's order goes
            // through compareValues directly, so a disagreement names the two documents.
            // Descending order turns the expected sign round, and 0 is accepted both ways.
            const auto c = compareValues(server.documents.at(j - 1).data().value(k("v")),
                server.documents.at(j).data().value(k("v")));
            EXPECT_TRUE(dir == Dir::Ascending ? c <= 0 : c >= 0)
                << server.documents.at(j - 1).id().toStdString() << " before "
                << server.documents.at(j).id().toStdString();
        }
    }
}

} // namespace
} // namespace kestrane::firebase
