// Write batches against the emulator: up to 500 writes committed at once, all or nothing.
#include "firebase/firestore/itest_fixture.h"
#include "firebase/firestore/write_batch.h"

#include <QPoint>

namespace kestrane::firebase
{
namespace
{

using Code = FirestoreException::Code;

using FirestoreBatches = EmulatorTest;

TEST_F(FirestoreBatches, FiveHundredWritesAreCommittedAtOnce)
{
    const auto clips = db->collection(k("projects/p1/clips"));
    // Listen while the batch lands: the writes must arrive together, in one snapshot.
    std::vector<QuerySnapshot> seen;
    auto reg = clips.addSnapshotListener([&](const QuerySnapshot &s) { seen.push_back(s); });
    ASSERT_TRUE(test_support::processEventsUntil([&] { return !seen.empty(); }));

    WriteBatch batch = db->batch();
    for (int i = 0; i < WriteBatch::kMaxWrites; ++i) {
        const auto doc = clips.document(QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')));
        switch (i % 3) {
        case 0:
            batch.set(doc, { { k("i"), i } });
            break;
        case 1:
            batch.set(
                doc, { { k("i"), i }, { k("n"), FieldValue::increment(1) } }, SetOption::Merge);
            break;
        case 2:
            batch.set(doc, { { k("i"), i }, { k("at"), FieldValue::serverTimestamp() } });
            break;
        }
    }
    EXPECT_EQ(batch.size(), 500);
    wait(batch.commit());
    ASSERT_TRUE(test_support::processEventsUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.back().size(), 500);
    EXPECT_EQ(seen.back().changes.size(), 500);
    EXPECT_EQ(wait(clips.get()).size(), 500);
    // One commit: every document has the same update time.
    const QuerySnapshot all = wait(clips.get());
    for (const auto &d : all.documents)
        EXPECT_EQ(d.updateTime(), all.documents.first().updateTime()) << d.id().toStdString();
}

TEST_F(FirestoreBatches, FiveHundredAndOneWritesAreRefusedBeforeAnythingIsSent)
{
    // Rules that refuse everything: were the batch sent, the error would be a refusal.
    wait(test_support::setProjectRules(projectId,
        k("rules_version='2';service cloud.firestore{match "
          "/databases/{db}/documents{match /{d=**}{allow read, "
          "write: if false;}}}")));
    WriteBatch batch = db->batch();
    for (int i = 0; i <= WriteBatch::kMaxWrites; ++i)
        batch.remove(db->document(QStringLiteral("c/%1").arg(i)));
    EXPECT_EQ(batch.size(), 501);
    EXPECT_EQ(errorOf(batch.commit()), Code::InvalidArgument);
    EXPECT_TRUE(lastError.contains(QStringLiteral("501"))) << lastError.toStdString();
    // The same batch less one write is sent, and refused by the rules.
    WriteBatch fits = db->batch();
    for (int i = 0; i < WriteBatch::kMaxWrites; ++i)
        fits.remove(db->document(QStringLiteral("c/%1").arg(i)));
    EXPECT_EQ(errorOf(fits.commit()), Code::PermissionDenied);
}

TEST_F(FirestoreBatches, AFailedCommitWritesNothing)
{
    const auto col = db->collection(k("items"));
    wait(col.document(k("keep")).set({ { k("v"), 1 } }));
    WriteBatch batch = db->batch();
    batch.set(col.document(k("new")), { { k("v"), 1 } });
    batch.update(col.document(k("keep")), { { k("v"), 2 } });
    batch.update(col.document(k("missing")), { { k("v"), 1 } }); // fails: no such document
    EXPECT_EQ(errorOf(batch.commit()), Code::NotFound);
    EXPECT_FALSE(wait(col.document(k("new")).get()).exists());
    EXPECT_TRUE(sameMap(read(k("items/keep")), { { k("v"), 1 } }));
}

TEST_F(FirestoreBatches, AnEmptyBatchCommitsAndABatchCommitsOnce)
{
    WriteBatch empty = db->batch();
    EXPECT_EQ(errorOf(empty.commit()), Code::Ok);
    EXPECT_EQ(errorOf(empty.commit()), Code::FailedPrecondition);
    WriteBatch batch = db->batch();
    batch.set(db->document(k("a/b")), { { k("v"), 1 } });
    wait(batch.commit());
    EXPECT_THROW(batch.set(db->document(k("a/c")), {}), FirestoreException);
    // A bad value is refused when it is added, and the batch stays usable.
    WriteBatch other = db->batch();
    EXPECT_THROW(other.set(db->document(k("a/d")), { { k("p"), QVariant::fromValue(QPoint()) } }),
        FirestoreException);
    other.set(db->document(k("a/d")), { { k("v"), 2 } });
    EXPECT_EQ(other.size(), 1);
    wait(other.commit());
    EXPECT_TRUE(sameMap(read(k("a/d")), { { k("v"), 2 } }));
}

} // namespace
} // namespace kestrane::firebase
