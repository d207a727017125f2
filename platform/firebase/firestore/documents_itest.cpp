// Documents against the emulator: set, set with merge, update by field paths, delete, add, and
// paths of any depth.
#include "firebase/firestore/itest_fixture.h"

#include <QRegularExpression>

namespace kestrane::firebase
{
namespace
{

// One row of the write table: the document's state beforehand, the call under test, and the state
// and error code it must lead to.
struct WriteCase {
    const char *name;
    std::optional<QVariantMap> before; // none: the document does not exist
    // Returns the task instead of waiting for it, so that the test can turn a failure into an
    // error code.
    std::function<QCoro::Task<void>(const DocumentReference &)> write;
    std::optional<QVariantMap> after; // none: the document does not exist afterwards
    FirestoreException::Code error = FirestoreException::Code::Ok;
};

// The starting document of many rows. Its permissions map has two entries so that a merge, which
// keeps the entry not mentioned, can be told from a replacement, which drops it.
const QVariantMap kUser {
    { k("name"), k("Ada") },
    { k("notificationTokens"), QVariantMap { { k("dev-1"), k("t1") } } },
    { k("permissions"), QVariantMap { { k("admin"), true }, { k("metadata"), true } } },
    { k("tags"), QVariantList { k("a"), k("b") } },
};

// Takes the map by value, so a row can derive its expected state from kUser without changing it.
// An existing key is overwritten.
QVariantMap with(QVariantMap m, const QString &key, const QVariant &value)
{
    m.insert(key, value);
    return m;
}

const WriteCase kWriteCases[] = {
    { "SetReplacesTheWholeDocument", kUser,
        [](const DocumentReference &d) {
            // The tokens, permissions and tags of kUser must all be gone afterwards.
            return d.set({ { k("name"), k("Bob") } });
        },
        QVariantMap { { k("name"), k("Bob") } } },
    { "SetCreatesAMissingDocument", std::nullopt,
        [](const DocumentReference &d) {
            return d.set({ { k("n"), 1 } });
        },
        QVariantMap { { k("n"), 1 } } },
    { "MergeOfANestedKeyKeepsTheOtherEntries", kUser,
        [](const DocumentReference &d) {
            return d.set({ { k("notificationTokens"), QVariantMap { { k("dev-2"), k("t2") } } } },
                SetOption::Merge);
        },
        with(kUser, k("notificationTokens"),
            QVariantMap { { k("dev-1"), k("t1") }, { k("dev-2"), k("t2") } }) },
    { "MergeReplacesTheGivenKeyOnly", kUser,
        [](const DocumentReference &d) {
            // Only admin is given, yet metadata must survive, because nested maps are merged entry
            // by entry.
            return d.set(
                { { k("permissions"), QVariantMap { { k("admin"), false } } } }, SetOption::Merge);
        },
        with(kUser, k("permissions"),
            QVariantMap { { k("admin"), false }, { k("metadata"), true } }) },
    { "MergeCreatesAMissingDocument", std::nullopt,
        [](const DocumentReference &d) {
            return d.set({ { k("a"), QVariantMap { { k("b"), 1 } } } }, SetOption::Merge);
        },
        QVariantMap { { k("a"), QVariantMap { { k("b"), 1 } } } } },
    { "MergeOfAnEmptyMapCreatesAnEmptyDocument", std::nullopt,
        [](const DocumentReference &d) { return d.set({}, SetOption::Merge); }, QVariantMap {} },
    { "MergeReplacesArraysWhole", kUser,
        [](const DocumentReference &d) {
            // Starting from a and b, the result is c alone: arrays are neither appended to nor
            // merged by position.
            return d.set({ { k("tags"), QVariantList { k("c") } } }, SetOption::Merge);
        },
        with(kUser, k("tags"), QVariantList { k("c") }) },
    { "MergeOfAnEmptyNestedMapEmptiesThatMap", kUser,
        [](const DocumentReference &d) {
            // An empty nested map counts as a value of its own, so both old entries go. Merging
            // key by key would have found no key and changed nothing.
            return d.set({ { k("permissions"), QVariantMap {} } }, SetOption::Merge);
        },
        with(kUser, k("permissions"), QVariantMap {}) },
    { "MergeWithDeleteFieldRemovesTheField",
        with(kUser, k("deletedOn"), k("2024-01-01T00:00:00.000Z")),
        [](const DocumentReference &d) {
            // The document starts with one field more than kUser and must end as kUser, so the row
            // fails both if the marker is ignored and if it is stored as a value.
            return d.set({ { k("deletedOn"), FieldValue::deleteField() } }, SetOption::Merge);
        },
        kUser },
    { "MergeOfKeysThatAreNoIdentifiers", std::nullopt,
        [](const DocumentReference &d) {
            // The keys of a map given to set() are literal names: "a.b" must come back as one
            // top-level key, not as b inside a, and the space, backtick and umlaut must survive as
            // well.
            return d.set({ { k("a.b"), QVariantMap { { k("x y`z"), 1 }, { k("ü"), 2 } } } },
                SetOption::Merge);
        },
        QVariantMap { { k("a.b"), QVariantMap { { k("x y`z"), 1 }, { k("ü"), 2 } } } } },
    { "UpdateOfADottedPathChangesOneNestedEntry", kUser,
        [](const DocumentReference &d) {
            // The dotted key reaches into the map, so metadata stays, just as with a merge.
            return d.update({ { k("permissions.admin"), false } });
        },
        with(kUser, k("permissions"),
            QVariantMap { { k("admin"), false }, { k("metadata"), true } }) },
    { "UpdateOfAMapReplacesTheWholeMap", kUser,
        [](const DocumentReference &d) {
            // The same nested map as in the merge row above, but here metadata is lost: an update
            // replaces whatever stands at the path it names.
            return d.update({ { k("permissions"), QVariantMap { { k("admin"), false } } } });
        },
        with(kUser, k("permissions"), QVariantMap { { k("admin"), false } }) },
    { "UpdateBySegmentsReachesKeysWithDotsAndDashes", kUser,
        [](const DocumentReference &d) {
            // Parsed as a dotted path, "odd.key" would mean key inside odd. A FieldPath built from
            // segments takes each one as it is.
            return d.update(
                FieldUpdates { { FieldPath({ k("notificationTokens"), k("dev-1") }), k("t9") },
                    { FieldPath({ k("odd.key") }), 1 } });
        },
        with(with(kUser, k("notificationTokens"), QVariantMap { { k("dev-1"), k("t9") } }),
            k("odd.key"), 1) },
    { "UpdateCreatesMissingIntermediateMaps", kUser,
        [](const DocumentReference &d) {
            // kUser has no stats field, so both stats and views must be created around total.
            return d.update({ { k("stats.views.total"), 3 } });
        },
        with(
            kUser, k("stats"), QVariantMap { { k("views"), QVariantMap { { k("total"), 3 } } } }) },
    { "UpdateWithDeleteFieldRemovesANestedEntry", kUser,
        [](const DocumentReference &d) {
            // Only the entry at the path goes; the permissions map stays with admin in it.
            return d.update({ { k("permissions.metadata"), FieldValue::deleteField() } });
        },
        with(kUser, k("permissions"), QVariantMap { { k("admin"), true } }) },
    { "UpdateOfAMissingDocumentFailsAndCreatesNothing", std::nullopt,
        [](const DocumentReference &d) {
            // Unlike a merge, an update needs an existing document. The expected state of none
            // shows that the failed call left nothing behind.
            return d.update({ { k("a"), 1 } });
        },
        std::nullopt, FirestoreException::Code::NotFound },
    { "DeleteRemovesTheDocument", kUser, [](const DocumentReference &d) { return d.remove(); },
        std::nullopt },
    { "DeleteOfAMissingDocumentSucceeds", std::nullopt,
        [](const DocumentReference &d) { return d.remove(); }, std::nullopt },
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name
// instead of its raw bytes.
void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.name;
}

class FirestoreWrites : public EmulatorTest, public ::testing::WithParamInterface<WriteCase>
{
};

// Every row uses the same path, so a row without a before state relies on users/u1 being absent
// when its test starts.
TEST_P(FirestoreWrites, LeaveTheDocumentAsExpected)
{
    const WriteCase &c = GetParam();
    const DocumentReference doc = db->document(QStringLiteral("users/u1"));
    if (c.before)
        wait(doc.set(*c.before));
    // A wrong code does not end the test, so the state of the document is still checked and
    // reported.
    EXPECT_EQ(errorOf(c.write(doc)), c.error) << lastError.toStdString();
    const DocumentSnapshot s = wait(doc.get());
    // Stops here on a mismatch, since comparing the fields only makes sense once existence agrees.
    ASSERT_EQ(s.exists(), c.after.has_value());
    if (c.after) {
        EXPECT_TRUE(sameMap(s.data(), *c.after));
    }
}

// The row names become test names, so they must be unique and consist of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Firestore, FirestoreWrites, ::testing::ValuesIn(kWriteCases),
    [](const auto &info) { return std::string(info.param.name); });

using FirestoreDocuments = EmulatorTest;

TEST_F(FirestoreDocuments, GetOfAMissingDocumentIsASnapshotWithoutData)
{
    const DocumentSnapshot s = wait(db->document(QStringLiteral("users/nobody")).get());
    EXPECT_FALSE(s.exists());
    EXPECT_EQ(s.path(), QStringLiteral("users/nobody"));
    EXPECT_EQ(s.id(), QStringLiteral("nobody"));
    // For a missing document data() returns an empty map; it throws only for an unreadable one.
    EXPECT_TRUE(s.data().isEmpty());
}

TEST_F(FirestoreDocuments, GetReportsTheStoredTimes)
{
    const auto doc = db->document(QStringLiteral("users/u1"));
    wait(doc.set({ { k("a"), 1 } }));
    const auto first = wait(doc.get());
    // Writing to an existing document must move its update time forward and leave its create time
    // alone.
    wait(doc.set({ { k("a"), 2 } }, SetOption::Merge));
    const auto second = wait(doc.get());
    EXPECT_EQ(second.createTime(), first.createTime());
    EXPECT_LT(first.updateTime(), second.updateTime());
}

TEST_F(FirestoreDocuments, AddWritesANewDocumentUnderAGeneratedId)
{
    const CollectionReference views = db->collection(QStringLiteral("projects/p1/clipViews"));
    const DocumentReference a = wait(views.add({ { k("clip"), k("A001") } }));
    const DocumentReference b = wait(views.add({ { k("clip"), k("A002") } }));
    static const QRegularExpression id(QStringLiteral("^[A-Za-z0-9]{20}$"));
    EXPECT_TRUE(id.match(a.id()).hasMatch()) << a.id().toStdString();
    EXPECT_NE(a.id(), b.id());
    EXPECT_EQ(a.path(), QStringLiteral("projects/p1/clipViews/") + a.id());
    EXPECT_TRUE(sameMap(read(a.path()), { { k("clip"), k("A001") } }));
    // Two documents in the collection show that the second add did not overwrite the first.
    const QuerySnapshot all = wait(views.get());
    EXPECT_EQ(all.size(), 2);
}

TEST_F(FirestoreDocuments, PathsOfAnyDepthAndTheirCollectionsStayApart)
{
    const DocumentReference clip = db->document(QStringLiteral("projects/p1/clips/A001_C002"));
    const DocumentReference comment
        = clip.collection(QStringLiteral("comments")).document(QStringLiteral("c1"));
    EXPECT_EQ(comment.path(), QStringLiteral("projects/p1/clips/A001_C002/comments/c1"));
    EXPECT_EQ(comment.parent().path(), QStringLiteral("projects/p1/clips/A001_C002/comments"));
    // Eight segments, alternating between collection and document. An even count names a document,
    // an odd one a collection.
    const DocumentReference deep
        = db->document(QStringLiteral("projects/p1/transfers/u1@m1/files/f1/parts/p1"));
    wait(clip.set({ { k("name"), k("A001_C002") } }));
    wait(comment.set({ { k("text"), k("nice") } }));
    // The documents above this one, such as projects/p1 and files/f1, are never written: a
    // document can be stored without its ancestors.
    wait(deep.set({ { k("bytes"), 10 } }));

    EXPECT_TRUE(sameMap(read(comment.path()), { { k("text"), k("nice") } }));
    EXPECT_TRUE(sameMap(read(deep.path()), { { k("bytes"), 10 } }));
    // A query of a collection sees its own documents only, not those of collections below.
    EXPECT_EQ(wait(db->collection(QStringLiteral("projects/p1/clips")).get()).size(), 1);
    // Deleting the clip leaves its comments.
    wait(clip.remove());
    // Both reads are needed: the first shows that the removal took effect, the second that it did
    // not reach the collection below.
    EXPECT_FALSE(wait(clip.get()).exists());
    EXPECT_TRUE(wait(comment.get()).exists());
}

} // namespace
} // namespace kestrane::firebase
