// Transactions against the emulator: the writes land only while what was read is unchanged.
#include "firebase/firestore/itest_fixture.h"
#include "firebase/firestore/transaction.h"

namespace kestrane::firebase
{
namespace
{

using Code = FirestoreException::Code;

using FirestoreTransactions = EmulatorTest;

// Another writer: merges the field into the document (a plain function, so that no braced list
// stands inside a coroutine).
QCoro::Task<void> meddleWith(Firestore store, QString path, QString key, QVariant value)
{
    QVariantMap data;
    data.insert(key, value);
    auto writing = store.document(path).set(data, SetOption::Merge);
    co_await std::move(writing);
}

// Claims "owner" of a document while it is unset; `meddle` runs between the read and the write
// of each attempt (another writer's chance).
QCoro::Task<void> claim(const Firestore &db, QString path, QString me, int *attempts,
    std::function<QCoro::Task<void>(int attempt)> meddle, int maxAttempts = 5)
{
    // The body and the task as named variables: GCC 12 destroys a lambda that captures
    // coroutine locals twice when it is made inside the co_await expression.
    TransactionBody body = [&db, path, me, attempts, meddle](Transaction &t) -> QCoro::Task<void> {
            auto reading = t.get(db.document(path));
            const DocumentSnapshot read = co_await std::move(reading);
            ++*attempts;
            if (meddle) {
                auto meddling = meddle(*attempts);
                co_await std::move(meddling);
            }
            if (read.exists() && !read.data().value(k("owner")).isNull())
                co_return;
            QVariantMap claimed;
            claimed.insert(k("owner"), me);
            t.set(db.document(path), claimed, SetOption::Merge);
        };
    auto running = runTransaction(db.client(), body, maxAttempts);
    co_await std::move(running);
}

TEST_F(FirestoreTransactions, WritesWhatTheBodyDecidedOnTheVersionItRead)
{
    int attempts = 0;
    wait(db->document(k("projects/free")).set({ { k("name"), k("Free") } }));
    wait(claim(*db, k("projects/free"), k("me"), &attempts, {}));
    wait(claim(*db, k("projects/missing"), k("me"), &attempts, {}));
    EXPECT_EQ(attempts, 2);
    EXPECT_TRUE(sameMap(read(k("projects/free")), { { k("name"), k("Free") }, { k("owner"), k("me") } }));
    EXPECT_TRUE(sameMap(read(k("projects/missing")), { { k("owner"), k("me") } }));
}

TEST_F(FirestoreTransactions, AChangeBetweenReadAndCommitRunsTheBodyAgainOnTheNewVersion)
{
    wait(db->document(k("projects/p1")).set({ { k("name"), k("P1") } }));
    wait(db->document(k("projects/p2")).set({ { k("name"), k("P2") } }));
    const Firestore store = *db;
    // p1: another machine takes it in between: the second run sees its claim and writes nothing.
    int attempts = 0;
    wait(claim(*db, k("projects/p1"), k("me"), &attempts, [store](int attempt) -> QCoro::Task<void> {
        if (attempt == 1)
            co_await meddleWith(store, k("projects/p1"), k("owner"), k("other"));
    }));
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(read(k("projects/p1")).value(k("owner")).toString(), k("other"));
    // p2: a change of another field in between: the second run still claims it.
    attempts = 0;
    wait(claim(*db, k("projects/p2"), k("me"), &attempts, [store](int attempt) -> QCoro::Task<void> {
        if (attempt == 1)
            co_await meddleWith(store, k("projects/p2"), k("client"), k("C"));
    }));
    EXPECT_EQ(attempts, 2);
    EXPECT_TRUE(sameMap(read(k("projects/p2")),
        { { k("client"), k("C") }, { k("name"), k("P2") }, { k("owner"), k("me") } }));
    // A missing document that appears in between counts as a change too.
    attempts = 0;
    wait(claim(*db, k("projects/p3"), k("me"), &attempts, [store](int attempt) -> QCoro::Task<void> {
        if (attempt == 1)
            co_await meddleWith(store, k("projects/p3"), k("owner"), k("other"));
    }));
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(read(k("projects/p3")).value(k("owner")).toString(), k("other"));
}

TEST_F(FirestoreTransactions, GivesUpAfterTheLastAttemptWithNothingWritten)
{
    wait(db->document(k("projects/busy")).set({ { k("n"), 0 } }));
    const Firestore store = *db;
    int attempts = 0;
    const Code code = errorOf(claim(*db, k("projects/busy"), k("me"), &attempts,
        [store](int attempt) -> QCoro::Task<void> {
            co_await meddleWith(store, k("projects/busy"), k("n"), attempt);
        },
        3));
    EXPECT_TRUE(code == Code::FailedPrecondition || code == Code::Aborted) << int(code);
    EXPECT_EQ(attempts, 3);
    EXPECT_TRUE(sameMap(read(k("projects/busy")), { { k("n"), 3 } }));
}

TEST_F(FirestoreTransactions, ReadsComeBeforeWrites)
{
    const Firestore store = *db;
    QVariantMap one;
    one.insert(k("x"), 1);
    const Code code = errorOf(runTransaction(db->client(), [store, one](Transaction &t) -> QCoro::Task<void> {
        t.set(store.document(k("projects/a")), one);
        auto reading = t.get(store.document(k("projects/b")));
        co_await std::move(reading);
    }));
    EXPECT_EQ(code, Code::InvalidArgument);
    EXPECT_TRUE(read(k("projects/a")).isEmpty());
}

} // namespace
} // namespace kestrane::firebase
