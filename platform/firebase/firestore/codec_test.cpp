// Conversion between field maps and the protocol's values: every kind both ways, malformed
// values read as an unreadable document (never a crash), values the store cannot hold refused.
#include "firebase/firestore/field_path.h"
#include "firebase/firestore/firestore_exception.h"
#include "firebase/firestore/internal/codec.h"
#include "firebase/firestore/value.h"

#include <QPoint>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrane::firebase::detail
{
namespace
{

const DatabasePath kDb(QStringLiteral("p1"), QStringLiteral("(default)"));

// One field per kind of value; the round-trip test looks up int, null and ref by these keys. The
// integer is -(2^53 + 1), which a double cannot hold, so a codec that passed integers through
// double would change it. The byte array gives its length because it starts with a zero byte,
// where a C string would end.
QVariantMap everyKind()
{
    return {
        { QStringLiteral("null"), QVariant::fromValue(nullptr) },
        { QStringLiteral("bool"), true },
        { QStringLiteral("int"), QVariant::fromValue<qint64>(-9007199254740993LL) },
        { QStringLiteral("double"), 2.5 },
        { QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN() },
        { QStringLiteral("ts"), QVariant::fromValue(Timestamp { 1700000000, 123456789 }) },
        { QStringLiteral("text"), QString::fromUtf8("Grüße \xF0\x9F\x8E\xAC") },
        { QStringLiteral("bytes"), QByteArray("\x00\xff\x10", 3) },
        { QStringLiteral("ref"),
            QVariant::fromValue(
                DocumentReferenceValue { QStringLiteral("projects/p1/clips/c1") }) },
        { QStringLiteral("geo"), QVariant::fromValue(GeoPoint { 52.5, 13.4 }) },
        { QStringLiteral("array"),
            QVariantList {
                1, QStringLiteral("two"), QVariantMap { { QStringLiteral("x"), false } } } },
        { QStringLiteral("map"),
            QVariantMap {
                { QStringLiteral("inner"), QVariantMap { { QStringLiteral("deep"), 1.0 } } },
                { QStringLiteral("empty"), QVariantMap {} } } },
    };
}

TEST(FirestoreCodec, EveryKindSurvivesTheRoundTrip)
{
    const QVariantMap in = everyKind();
    v1::Document doc;
    doc.set_name(kDb.documentName(QStringLiteral("projects/p1")));
    for (auto it = in.begin(); it != in.end(); ++it)
        encodeValue(it.value(), &(*doc.mutable_fields())[it.key().toStdString()], kDb);
    const DocumentSnapshot out = decodeDocument(doc, kDb);
    ASSERT_TRUE(out.isReadable()) << out.error().toStdString();
    EXPECT_EQ(out.path(), QStringLiteral("projects/p1"));
    const QVariantMap &data = out.data();
    ASSERT_EQ(data.size(), in.size());
    for (auto it = in.begin(); it != in.end(); ++it) {
        // A plain == would fail for the nan field, as NaN is not equal to itself; valuesEqual has
        // to count two NaNs as the same value.
        EXPECT_TRUE(valuesEqual(data.value(it.key()), it.value())) << it.key().toStdString();
        // The reader's types are those of the convention.
        EXPECT_EQ(valueKind(data.value(it.key())), valueKind(it.value())) << it.key().toStdString();
    }
    // The exact C++ types count here: a reader gets a qint64 for an integer, and for null a
    // QVariant holding nullptr, which differs from the invalid QVariant that value() gives for a
    // missing key.
    EXPECT_EQ(data.value(QStringLiteral("int")).metaType(), QMetaType::fromType<qint64>());
    EXPECT_EQ(data.value(QStringLiteral("null")).metaType(), QMetaType::fromType<std::nullptr_t>());
    // The value holds a path relative to the database, and the wire holds the full resource name.
    // The first projects/p1 names the cloud project; the second is a collection and a document
    // that are spelled the same.
    EXPECT_EQ(doc.fields().at("ref").reference_value(),
        "projects/p1/databases/(default)/documents/projects/p1/clips/c1");
}

// Builds a value from raw wire bytes, for what the generated setters cannot produce. Protobuf
// parses a field number it does not know without an error, so such a value arrives with no kind
// set.
v1::Value parsed(const std::string &bytes)
{
    v1::Value v;
    EXPECT_TRUE(v.ParseFromString(bytes));
    return v;
}

// Puts each bad value into an otherwise good document, at three depths, and expects the whole
// document to be marked unreadable while it still exists and keeps its path. The decoder records
// the problem in the snapshot, and the exception comes when data() is called.
TEST(FirestoreCodec, AMalformedOrUnknownValueMakesOnlyItsDocumentUnreadable)
{
    v1::Value noType;
    // Field 99 (varint 1): a value type this client does not know, as a newer server might send.
    const v1::Value unknownType = parsed(std::string("\x98\x06\x01", 3));
    v1::Value badNanos;
    // Nanos run from 0 to 999999999, so this is the first value above the range.
    badNanos.mutable_timestamp_value()->set_nanos(1'000'000'000);
    v1::Value tooEarly;
    // Year 1 starts at -62135596800 seconds; this is one second earlier.
    tooEarly.mutable_timestamp_value()->set_seconds(-62135596801LL);
    v1::Value badRef;
    badRef.set_reference_value("clips/c1");
    v1::Value oddRef;
    // A full name in the right database, but with one segment after documents/, which names a
    // collection; a document needs an even number.
    oddRef.set_reference_value("projects/p1/databases/(default)/documents/clips");
    v1::Value badGeo;
    badGeo.mutable_geo_point_value()->set_latitude(91);
    v1::Value function;
    function.mutable_function_value()->set_name("sum");

    struct Case {
        const char *name;
        v1::Value value;
    } cases[] = {
        { "no type", noType },
        { "unknown type", unknownType },
        { "nanos", badNanos },
        { "before year 1", tooEarly },
        { "reference", badRef },
        { "odd reference", oddRef },
        { "geo", badGeo },
        { "function", function },
    };
    for (const auto &c : cases) {
        // Depth 0 uses the value as the field itself, 1 puts it second in an array after a good
        // integer, 2 puts it in a map under inner. The decoder must therefore look inside
        // containers and past a good first element.
        for (int depth = 0; depth < 3; ++depth) {
            v1::Document doc;
            doc.set_name(kDb.documentName(QStringLiteral("clips/c1")));
            (*doc.mutable_fields())["fine"].set_string_value("ok");
            v1::Value holder = c.value;
            if (depth == 1) { // inside an array
                v1::Value a;
                a.mutable_array_value()->add_values()->set_integer_value(1);
                *a.mutable_array_value()->add_values() = holder;
                holder = a;
            } else if (depth == 2) { // inside a map
                v1::Value m;
                (*m.mutable_map_value()->mutable_fields())["inner"] = holder;
                holder = m;
            }
            (*doc.mutable_fields())["bad"] = holder;
            const DocumentSnapshot s = decodeDocument(doc, kDb);
            EXPECT_TRUE(s.exists()) << c.name;
            EXPECT_FALSE(s.isReadable()) << c.name << " at depth " << depth;
            EXPECT_TRUE(s.error().contains(QStringLiteral("\"bad\""))) << s.error().toStdString();
            EXPECT_EQ(s.path(), QStringLiteral("clips/c1"));
            // Reading must throw rather than return a partial map, although the field fine could
            // be decoded. The message carries the path so that the document can be found.
            try {
                (void)s.data();
                ADD_FAILURE() << c.name << ": data() of an unreadable document returned";
            } catch (const FirestoreException &e) {
                EXPECT_EQ(e.code(), FirestoreException::Code::DataLoss);
                EXPECT_TRUE(e.message().contains(QStringLiteral("clips/c1")));
            }
        }
    }
    // The name is well formed but belongs to project other, while kDb is p1; a document from
    // another database is not decoded.
    v1::Document foreign;
    foreign.set_name("projects/other/databases/(default)/documents/clips/c1");
    EXPECT_FALSE(decodeDocument(foreign, kDb).isReadable());
}

// Runs f and expects a FirestoreException with InvalidArgument. ADD_FAILURE records the failure
// without leaving the caller, so one accepted value does not hide the checks after it. An
// exception of another type is not caught here and ends the test.
void expectRefused(const std::function<void()> &f, const char *what)
{
    try {
        f();
        ADD_FAILURE() << what << ": accepted";
    } catch (const FirestoreException &e) {
        EXPECT_EQ(e.code(), FirestoreException::Code::InvalidArgument) << what;
    }
}

TEST(FirestoreCodec, RefusesWhatTheStoreCannotHold)
{
    const QString doc = QStringLiteral("clips/c1");
    // The inner lambda copies its captures because m and o are parameters of the outer one and are
    // gone when expectRefused runs it.
    const auto set = [&](QVariantMap m, SetOption o = SetOption::Overwrite) {
        return [=] { encodeSet(kDb, doc, m, o); };
    };
    const auto update = [&](FieldUpdates u) { return [=] { encodeUpdate(kDb, doc, u); }; };
    const auto k = [](const char *s) { return QString::fromUtf8(s); };

    expectRefused(
        set({ { k("p"), QVariant::fromValue(QPoint(1, 2)) } }), "a type outside the model");
    expectRefused(
        set({ { k("p"), QVariantMap { { k("q"), QVariant::fromValue(QPoint()) } } } }), "nested");
    expectRefused(set({ { k("u"), QVariant::fromValue(std::numeric_limits<quint64>::max()) } }),
        "an unsigned integer above 2^63-1");
    expectRefused(set({ { k("a"), QVariantList { QVariantList { 1 } } } }), "an array in an array");
    expectRefused(set({ { k("a"), QVariantList { FieldValue::serverTimestamp() } } }),
        "a marker in an array");
    // 253402300799 is the last second of year 9999, so this is the first one past the range.
    expectRefused(
        set({ { k("t"), QVariant::fromValue(Timestamp { 253402300800LL, 0 }) } }), "year 10000");
    // Nanos count forward even before 1970: this instant would be written as -1 seconds and
    // 999999999 nanos.
    expectRefused(set({ { k("t"), QVariant::fromValue(Timestamp { 0, -1 }) } }), "negative nanos");
    expectRefused(set({ { k("g"), QVariant::fromValue(GeoPoint { 0, 181 }) } }), "longitude 181");
    expectRefused(set({ { k("r"), QVariant::fromValue(DocumentReferenceValue { k("clips") }) } }),
        "a reference to a collection");
    expectRefused(set({ { k(""), 1 } }), "an empty field name");
    expectRefused(set({ { k("m"), QVariantMap { { k(""), 1 } } } }), "an empty key in a map");
    // A plain set sends no mask, so it could not express a deletion; with merge the field goes
    // into the mask without a value.
    expectRefused(set({ { k("d"), FieldValue::deleteField() } }), "deleteField() without merge");
    expectRefused(update({ { FieldPath({ k("m") }),
                      QVariantMap { { k("x"), FieldValue::deleteField() } } } }),
        "deleteField() below the top of an update");
    // n.x lies inside n, so the two entries would compete for the same data; the check has to
    // compare paths by prefix, not just for equality.
    expectRefused(update({ { FieldPath({ k("n") }), FieldValue::increment(1) },
                      { FieldPath({ k("n"), k("x") }), 1 } }),
        "an update naming a field and a field inside it");
    expectRefused(
        set({ { k("n"), QVariant::fromValue(FieldValue::arrayUnion({ QVariantList {} })) } }),
        "an array in arrayUnion()");
    // The target is null, so the refusal has to come before anything is written to it.
    expectRefused(
        [&] { encodeValue(FieldValue::increment(1), nullptr, kDb); }, "a marker as an argument");
    expectRefused([&] { normalizeDocumentPath(k("clips")); }, "a collection as a document");
    expectRefused([&] { normalizeDocumentPath(k("a//b")); }, "an empty segment");
    expectRefused([&] { normalizeCollectionPath(k("a/b")); }, "a document as a collection");
    EXPECT_EQ(normalizeDocumentPath(k("/projects/p1/")), k("projects/p1"));
}

// Explicit orderings come first, then the fields with an inequality that are not ordered yet,
// sorted by name, then __name__ unless it was given. The added entries take the direction of the
// last explicit ordering, or ascending when there is none.
TEST(FirestoreCodec, QueryOrderNamesInequalityFieldsAndTheDocumentLast)
{
    using Op = Query::Operator;
    using Dir = Query::Direction;
    struct Case {
        std::function<Query(Query)> build;
        QStringList order; // field:direction
    } cases[] = {
        { [](Query q) { return q; }, { QStringLiteral("__name__:asc") } },
        { [](Query q) { return q.where(QStringLiteral("a"), Op::Equal, 1); },
            { QStringLiteral("__name__:asc") } },
        { [](Query q) { return q.where(QStringLiteral("a"), Op::GreaterThan, 1); },
            { QStringLiteral("a:asc"), QStringLiteral("__name__:asc") } },
        { [](Query q) { return q.where(QStringLiteral("a"), Op::NotEqual, QVariant()); },
            { QStringLiteral("a:asc"), QStringLiteral("__name__:asc") } },
        { [](Query q) {
             // NotIn counts as an inequality. z was added before b, yet b comes first because the
             // added fields are sorted; both of them and __name__ descend like c.
             return q.where(QStringLiteral("z"), Op::NotIn, QVariantList { 1 })
                 .where(QStringLiteral("b"), Op::LessThan, 1)
                 .orderBy(QStringLiteral("c"), Dir::Descending);
         },
            { QStringLiteral("c:desc"), QStringLiteral("b:desc"), QStringLiteral("z:desc"),
                QStringLiteral("__name__:desc") } },
        { [](Query q) {
             return q.where(QStringLiteral("a"), Op::LessThan, 1)
                 .orderBy(QStringLiteral("a"), Dir::Descending);
         },
            { QStringLiteral("a:desc"), QStringLiteral("__name__:desc") } },
        { [](Query q) { return q.orderBy(QStringLiteral("__name__"), Dir::Descending); },
            { QStringLiteral("__name__:desc") } },
    };
    for (const auto &c : cases) {
        const Query q = c.build(Query());
        QStringList got;
        for (const auto &o : q.effectiveOrder())
            got << o.field.canonical()
                    + (o.direction == Dir::Ascending ? QStringLiteral(":asc")
                                                     : QStringLiteral(":desc"));
        EXPECT_EQ(got, c.order) << got.join(QLatin1Char(' ')).toStdString();
    }
    // Conditions on null and NaN go out as the protocol's unary filters.
    const auto where = [](Op op, QVariant v) {
        return encodeQuery(Query().where(QStringLiteral("f"), op, v), kDb).where();
    };
    using UF = v1::StructuredQuery::UnaryFilter;
    EXPECT_EQ(where(Op::Equal, QVariant()).unary_filter().op(), UF::IS_NULL);
    EXPECT_EQ(
        where(Op::NotEqual, QVariant::fromValue(nullptr)).unary_filter().op(), UF::IS_NOT_NULL);
    EXPECT_EQ(where(Op::Equal, std::nan("")).unary_filter().op(), UF::IS_NAN);
    EXPECT_EQ(where(Op::NotEqual, std::nan("")).unary_filter().op(), UF::IS_NOT_NAN);
    expectRefused(
        [] { Query().where(QStringLiteral("f"), Op::LessThan, QVariant()); }, "null with <");
    expectRefused([] { Query().where(QStringLiteral("f"), Op::In, 1); }, "in without a list");
    expectRefused(
        [] { Query().where(QStringLiteral("f"), Op::NotIn, QVariantList {}); }, "empty not-in");
    expectRefused([] { Query().limit(0); }, "limit 0");
}

// What a write sends: the fields, the mask in order, the transforms. A map whose entries are all
// markers is not sent as an empty map; an update still replaces the field it names.
TEST(FirestoreCodec, WritesSendTheFieldsTheMaskInOrderAndTheTransforms)
{
    const auto k = [](const char *s) { return QString::fromUtf8(s); };
    const QVariant st = QVariant::fromValue(FieldValue::serverTimestamp());
    const QVariant del = QVariant::fromValue(FieldValue::deleteField());
    const QVariant unite = QVariant::fromValue(FieldValue::arrayUnion({ 1 }));
    const QVariant drop = QVariant::fromValue(FieldValue::arrayRemove({ 2 }));
    const auto map = [](std::initializer_list<std::pair<const QString, QVariant>> l) {
        return QVariant(QVariantMap(l));
    };
    // Set and Merge go through encodeSet, Update and UpdateMap through encodeUpdate. UpdateMap
    // takes the dotted keys of a QVariantMap, which iterates sorted by key; Update takes a list,
    // so a case can give its fields in another order.
    enum class Kind { Set, Merge, Update, UpdateMap };
    struct Case {
        const char *name;
        Kind kind;
        QVariantMap data; // Set, Merge, UpdateMap (keys dotted)
        FieldUpdates updates; // Update
        // The values the write carries, with markers taken out and maps that held nothing else
        // dropped. A map that was empty to begin with stays.
        QVariantMap fields;
        QStringList mask; // for Set: none is sent
        QStringList transforms; // path=kind, in the order sent
    } cases[] = {
        { "set: a nested timestamp", Kind::Set,
            { { k("a"), 1 }, { k("b"), map({ { k("c"), st } }) } }, {}, { { k("a"), 1 } }, {},
            { k("b.c=time") } },
        { "set: only markers, two levels down", Kind::Set,
            { { k("a"), map({ { k("b"), map({ { k("c"), st }, { k("d"), unite } }) } }) } }, {}, {},
            {}, { k("a.b.c=time"), k("a.b.d=union") } },
        { "set: an empty map beside a marker stays", Kind::Set,
            { { k("a"), map({ { k("b"), QVariantMap() }, { k("c"), st } }) } }, {},
            { { k("a"), map({ { k("b"), QVariantMap() } }) } }, {}, { k("a.c=time") } },
        { "merge: a nested timestamp", Kind::Merge,
            { { k("a"), 1 }, { k("b"), map({ { k("c"), st } }) } }, {}, { { k("a"), 1 } },
            { k("a") }, { k("b.c=time") } },
        { "merge: a nested delete and union", Kind::Merge,
            { { k("b"), map({ { k("c"), del }, { k("d"), unite } }) }, { k("a"), 2 } }, {},
            { { k("a"), 2 } }, { k("a"), k("b.c") }, { k("b.d=union") } },
        { "merge: only deletes", Kind::Merge,
            { { k("x"), map({ { k("y"), del } }) }, { k("w"), del } }, {}, {}, { k("w"), k("x.y") },
            {} },
        { "merge: an empty map is written", Kind::Merge, { { k("e"), QVariantMap() } }, {},
            { { k("e"), QVariantMap() } }, { k("e") }, {} },
        { "update: timestamps at the top and nested", Kind::UpdateMap,
            { { k("a"), 1 }, { k("b"), st }, { k("c"), map({ { k("d"), st } }) } }, {},
            { { k("a"), 1 } }, { k("a"), k("c") }, { k("b=time"), k("c.d=time") } },
        { "update: a map of only a removal", Kind::UpdateMap,
            { { k("a"), map({ { k("b"), drop } }) } }, {}, {}, { k("a") }, { k("a.b=remove") } },
        { "update: a dotted path to a map of markers", Kind::UpdateMap,
            { { k("a.b"), map({ { k("c"), st } }) } }, {}, {}, { k("a.b") }, { k("a.b.c=time") } },
        { "update: a delete", Kind::UpdateMap, { { k("a"), del }, { k("b"), 1 } }, {},
            { { k("b"), 1 } }, { k("a"), k("b") }, {} },
        { "update: the mask sorted by segments", Kind::UpdateMap,
            { { k("a.b"), 1 }, { k("a-"), 2 } }, {},
            { { k("a"), map({ { k("b"), 1 } }) }, { k("a-"), 2 } }, { k("a.b"), k("`a-`") }, {} },
        { "update: fields given out of order", Kind::Update, {},
            { { FieldPath({ k("z") }), 1 }, { FieldPath({ k("m"), k("n") }), 2 },
                { FieldPath({ k("b") }), del } },
            { { k("m"), map({ { k("n"), 2 } }) }, { k("z"), 1 } }, { k("b"), k("m.n"), k("z") },
            {} },
    };
    const QString doc = QStringLiteral("clips/c1");
    for (const auto &c : cases) {
        v1::Write w;
        switch (c.kind) {
        case Kind::Set:
            w = encodeSet(kDb, doc, c.data, SetOption::Overwrite);
            break;
        case Kind::Merge:
            w = encodeSet(kDb, doc, c.data, SetOption::Merge);
            break;
        case Kind::Update:
            w = encodeUpdate(kDb, doc, c.updates);
            break;
        case Kind::UpdateMap: {
            FieldUpdates updates;
            for (auto it = c.data.begin(); it != c.data.end(); ++it)
                updates.append({ FieldPath::fromDotted(it.key()), it.value() });
            // A marker at the top of an update goes into the transforms alone. A map with a marker
            // inside is named in the mask too, so the old map is replaced and does not merge with
            // the new timestamp.
            w = encodeUpdate(kDb, doc, updates);
            break;
        }
        }
        const QVariantMap fields = decodeFields(w.update().fields());
        EXPECT_TRUE(valuesEqual(fields, c.fields) && fields.keys() == c.fields.keys())
            << c.name << ": " << w.update().ShortDebugString();
        // In the merge with a nested delete and union, a is in both the fields and the mask, b.c
        // only in the mask, which deletes it, and b.d only in the transforms, so the rest of b is
        // left alone.
        QStringList mask;
        for (const auto &p : w.update_mask().field_paths())
            mask << QString::fromStdString(p);
        // An absent mask replaces the whole document, and a present one limits the write to the
        // fields it names. Both can read as an empty list, so presence is checked on its own.
        EXPECT_EQ(w.has_update_mask(), c.kind != Kind::Set) << c.name;
        // The mask is ordered segment by segment: a.b is [a, b] and the other path is [a-], and a
        // sorts before the longer a-. Compared as dotted text, a- would come first, since the
        // hyphen sorts before the dot.
        EXPECT_EQ(mask, c.mask) << c.name << ": " << mask.join(QLatin1Char(' ')).toStdString();
        QStringList transforms;
        for (const auto &t : w.update_transforms()) {
            // Whatever matches none of the three tests is labelled time, so a new kind of
            // transform needs its own test here.
            const char *kind = t.has_append_missing_elements() ? "union"
                : t.has_remove_all_from_array()                ? "remove"
                : t.has_increment()                            ? "increment"
                                                               : "time";
            transforms << QString::fromStdString(t.field_path()) + QLatin1Char('=')
                    + QString::fromUtf8(kind);
        }
        EXPECT_EQ(transforms, c.transforms) << c.name;
        // Updates carry the precondition that the document exists. For a set exists() reads false,
        // as it does when no precondition is sent.
        EXPECT_EQ(
            w.current_document().exists(), c.kind == Kind::Update || c.kind == Kind::UpdateMap)
            << c.name;
    }
}

// Dotted text may not contain the characters in this table, while a segment given on its own may.
// The refusal must name the character and repeat the text, so that the error can be traced to the
// path that caused it.
TEST(FirestoreCodec, RefusesDottedPathsWithReservedCharactersAndEmptyUpdates)
{
    // Where a text has several reserved characters the first is named: list[0] holds both brackets
    // and reports the opening one.
    struct Case {
        const char *dotted;
        const char *character;
    } refused[] = {
        { "a~b", "~" },
        { "*", "*" },
        { "clips/c1", "/" },
        { "list[0]", "[" },
        { "a.b]", "]" },
    };
    for (const auto &c : refused) {
        try {
            FieldPath::fromDotted(QString::fromUtf8(c.dotted));
            ADD_FAILURE() << c.dotted << ": accepted";
        } catch (const FirestoreException &e) {
            EXPECT_EQ(e.code(), FirestoreException::Code::InvalidArgument) << c.dotted;
            // The character is sought in quotes, since the bare one would also be found in the
            // path that the message repeats.
            EXPECT_TRUE(
                e.message().contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.character))))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.dotted)))
                << e.message().toStdString();
        }
    }
    // The same keys are fine as segments, and ordinary dotted paths stay fine.
    EXPECT_EQ(FieldPath({ QStringLiteral("a~b") }).canonical(), QStringLiteral("`a~b`"));
    for (const char *fine : { "a.b", "a-b", "a b", "Grüße.x_1", "`" }) {
        EXPECT_NO_THROW(FieldPath::fromDotted(QString::fromUtf8(fine))) << fine;
    }
    // Where the application gives dotted text: conditions of a query.
    expectRefused([] { Query().where(QStringLiteral("a/b"), Query::Operator::Equal, 1); },
        "a condition on a/b");
    // An update with nothing in it is refused rather than sent as an empty write.
    expectRefused([] { encodeUpdate(kDb, QStringLiteral("clips/c1"), {}); }, "an empty update");
}

} // namespace
} // namespace kestrane::firebase::detail
