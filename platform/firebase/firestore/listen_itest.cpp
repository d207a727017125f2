// Live listeners against the emulator: the first snapshot, one snapshot per change with the
// changes and their positions, missing documents, errors, removal, and a stream that breaks
// for real (through a TCP proxy that drops the connection) and resumes without losing or
// doubling a change.
#include "firebase/firestore/internal/listener.h"
#include "firebase/firestore/itest_fixture.h"
#include "firebase/firestore/testing/tcp_proxy.h"
#include "firebase/firestore/write_batch.h"

namespace kestrane::firebase
{
namespace
{

QString k(const char *s)
{
    return QString::fromUtf8(s);
}
using Op = Query::Operator;
using Type = DocumentChange::Type;

QStringList ids(const QList<DocumentSnapshot> &docs)
{
    QStringList out;
    for (const auto &d : docs)
        out << d.id();
    return out;
}

// "added d@2", "modified b@1>0", "removed c@2", sorted.
QStringList describe(const QList<DocumentChange> &changes)
{
    QStringList out;
    for (const auto &c : changes) {
        switch (c.type) {
        case Type::Added:
            out << QStringLiteral("added %1@%2").arg(c.document.id()).arg(c.newIndex);
            break;
        case Type::Modified:
            out << QStringLiteral("modified %1@%2>%3")
                       .arg(c.document.id())
                       .arg(c.oldIndex)
                       .arg(c.newIndex);
            break;
        case Type::Removed:
            out << QStringLiteral("removed %1@%2").arg(c.document.id()).arg(c.oldIndex);
            break;
        }
    }
    out.sort();
    return out;
}

QStringList list(std::initializer_list<const char *> l)
{
    QStringList out;
    for (const char *s : l)
        out << k(s);
    return out;
}

struct QueryRecorder {
    std::vector<QuerySnapshot> snapshots;
    std::optional<FirestoreException> error;
    QueryListener next()
    {
        return [this](const QuerySnapshot &s) { snapshots.push_back(s); };
    }
    ErrorListener failed()
    {
        return [this](const FirestoreException &e) { error = e; };
    }
    bool waitFor(size_t n)
    {
        return testing::processEventsUntil([&] { return snapshots.size() >= n || error; })
            && snapshots.size() >= n;
    }
    const QuerySnapshot &last() const { return snapshots.back(); }
};

struct DocumentRecorder {
    std::vector<DocumentSnapshot> snapshots;
    std::optional<FirestoreException> error;
    DocumentListener next()
    {
        return [this](const DocumentSnapshot &s) { snapshots.push_back(s); };
    }
    ErrorListener failed()
    {
        return [this](const FirestoreException &e) { error = e; };
    }
    bool waitFor(size_t n)
    {
        return testing::processEventsUntil([&] { return snapshots.size() >= n || error; })
            && snapshots.size() >= n;
    }
};

using FirestoreListen = EmulatorTest;

TEST_F(FirestoreListen, ADocumentListenerSeesItMissingThenEachChange)
{
    const auto doc = db->document(k("users/u1"));
    DocumentRecorder r;
    auto reg = doc.addSnapshotListener(r.next(), r.failed());
    ASSERT_TRUE(r.waitFor(1));
    EXPECT_FALSE(r.snapshots[0].exists());
    EXPECT_EQ(r.snapshots[0].path(), doc.path());

    struct Step {
        std::function<QCoro::Task<void>()> write;
        std::optional<QVariantMap> seen;
    } steps[] = {
        { [&] {
             return doc.set({ { k("name"), k("Ada") } });
         },
            QVariantMap { { k("name"), k("Ada") } } },
        { [&] {
             return doc.update({ { k("name"), k("Bea") } });
         },
            QVariantMap { { k("name"), k("Bea") } } },
        { [&] { return doc.remove(); }, std::nullopt },
        { [&] {
             return doc.set({ { k("n"), 1 } }, SetOption::Merge);
         },
            QVariantMap { { k("n"), 1 } } },
    };
    size_t expected = 1;
    for (auto &step : steps) {
        wait(step.write());
        ASSERT_TRUE(r.waitFor(++expected));
        const DocumentSnapshot &s = r.snapshots.back();
        ASSERT_EQ(s.exists(), step.seen.has_value());
        if (step.seen) {
            EXPECT_TRUE(sameMap(s.data(), *step.seen));
        }
    }
    EXPECT_EQ(r.snapshots.size(), expected);
    EXPECT_FALSE(r.error);
}

TEST_F(FirestoreListen, AQueryListenerSeesAddModifyAndRemoveInOrder)
{
    const auto clips = db->collection(k("projects/p1/clips_basic"));
    WriteBatch batch = db->batch();
    batch.set(clips.document(k("a")), { { k("hasVideo"), true }, { k("rank"), 1 } });
    batch.set(clips.document(k("b")), { { k("hasVideo"), true }, { k("rank"), 2 } });
    batch.set(clips.document(k("c")), { { k("hasVideo"), true }, { k("rank"), 3 } });
    batch.set(clips.document(k("x")), { { k("hasVideo"), false }, { k("rank"), 0 } });
    wait(batch.commit());

    QueryRecorder r;
    auto reg = clips.where(k("hasVideo"), Op::Equal, true)
                   .orderBy(k("rank"))
                   .addSnapshotListener(r.next(), r.failed());
    ASSERT_TRUE(r.waitFor(1));
    EXPECT_EQ(ids(r.last().documents), list({ "a", "b", "c" }));
    EXPECT_EQ(describe(r.last().changes), list({ "added a@0", "added b@1", "added c@2" }));

    struct Step {
        const char *name;
        std::function<QCoro::Task<void>()> write;
        QStringList documents;
        QStringList changes;
    } steps[] = {
        { "add",
            [&] {
                return clips.document(k("d")).set({ { k("hasVideo"), true }, { k("rank"), 2.5 } });
            },
            list({ "a", "b", "d", "c" }), list({ "added d@2" }) },
        { "modify in place",
            [&] {
                return clips.document(k("b")).update({ { k("name"), k("B") } });
            },
            list({ "a", "b", "d", "c" }), list({ "modified b@1>1" }) },
        { "modify and move",
            [&] {
                return clips.document(k("a")).update({ { k("rank"), 9 } });
            },
            list({ "b", "d", "c", "a" }), list({ "modified a@0>3" }) },
        { "stop matching",
            [&] {
                return clips.document(k("d")).update({ { k("hasVideo"), false } });
            },
            list({ "b", "c", "a" }), list({ "removed d@1" }) },
        { "start matching",
            [&] {
                return clips.document(k("x")).update({ { k("hasVideo"), true } });
            },
            list({ "x", "b", "c", "a" }), list({ "added x@0" }) },
        { "delete", [&] { return clips.document(k("c")).remove(); }, list({ "x", "b", "a" }),
            list({ "removed c@2" }) },
    };
    size_t expected = 1;
    for (auto &step : steps) {
        // A write the query does not see comes first: it must not produce a snapshot.
        wait(db->document(k("projects/p1/clips_basic/other"))
                 .set({ { k("hasVideo"), false }, { k("step"), k(step.name) } }));
        wait(step.write());
        ASSERT_TRUE(r.waitFor(++expected)) << step.name;
        EXPECT_EQ(ids(r.last().documents), step.documents) << step.name;
        EXPECT_EQ(describe(r.last().changes), step.changes) << step.name;
    }
    EXPECT_EQ(r.snapshots.size(), expected);
}

TEST_F(FirestoreListen, ALimitedQueryListenerSeesDocumentsEnterAndLeaveTheWindow)
{
    const auto jobs = db->collection(k("jobs"));
    WriteBatch batch = db->batch();
    for (int i = 1; i <= 3; ++i)
        batch.set(jobs.document(QStringLiteral("j%1").arg(i)), { { k("at"), i * 10 } });
    wait(batch.commit());
    QueryRecorder r;
    auto reg = jobs.orderBy(k("at"), Query::Direction::Descending)
                   .limit(2)
                   .addSnapshotListener(r.next(), r.failed());
    ASSERT_TRUE(r.waitFor(1));
    EXPECT_EQ(ids(r.last().documents), list({ "j3", "j2" }));
    wait(jobs.document(k("j4")).set({ { k("at"), 40 } }));
    ASSERT_TRUE(r.waitFor(2));
    EXPECT_EQ(ids(r.last().documents), list({ "j4", "j3" }));
    EXPECT_EQ(describe(r.last().changes), list({ "added j4@0", "removed j2@1" }));
    wait(jobs.document(k("j4")).remove());
    ASSERT_TRUE(r.waitFor(3));
    EXPECT_EQ(ids(r.last().documents), list({ "j3", "j2" }));
    EXPECT_EQ(describe(r.last().changes), list({ "added j2@1", "removed j4@0" }));
}

TEST_F(FirestoreListen, ARefusedListenerGetsTheErrorAndEnds)
{
    wait(testing::setProjectRules(projectId,
        k("rules_version='2';service cloud.firestore{match "
          "/databases/{db}/documents{match /{d=**}{allow read, "
          "write: if false;}}}")));
    QueryRecorder q;
    auto queryReg = db->collection(k("projects")).addSnapshotListener(q.next(), q.failed());
    DocumentRecorder d;
    auto docReg = db->document(k("projects/p1")).addSnapshotListener(d.next(), d.failed());
    ASSERT_TRUE(testing::processEventsUntil([&] { return q.error && d.error; }));
    EXPECT_EQ(q.error->code(), FirestoreException::Code::PermissionDenied);
    EXPECT_EQ(d.error->code(), FirestoreException::Code::PermissionDenied);
    EXPECT_FALSE(q.error->message().isEmpty());
    EXPECT_TRUE(q.snapshots.empty());
    EXPECT_TRUE(d.snapshots.empty());
    EXPECT_FALSE(queryReg.isActive());
    EXPECT_FALSE(docReg.isActive());
}

TEST_F(FirestoreListen, ARemovedListenerHearsNothingMore)
{
    const auto col = db->collection(k("comments"));
    QueryRecorder removed, removedInCallback, dropped, witness;
    auto reg1 = col.addSnapshotListener(removed.next());
    ListenerRegistration reg2;
    reg2 = col.addSnapshotListener([&](const QuerySnapshot &s) {
        removedInCallback.snapshots.push_back(s);
        reg2.remove();
    });
    std::optional<ListenerRegistration> reg3(col.addSnapshotListener(dropped.next()));
    auto reg4 = col.addSnapshotListener(witness.next());
    ASSERT_TRUE(removed.waitFor(1) && removedInCallback.waitFor(1) && dropped.waitFor(1)
        && witness.waitFor(1));
    reg1.remove();
    reg3.reset();
    EXPECT_FALSE(reg1.isActive());
    EXPECT_FALSE(reg2.isActive());
    wait(col.document(k("c1")).set({ { k("text"), k("hi") } }));
    wait(col.document(k("c2")).set({ { k("text"), k("ho") } }));
    ASSERT_TRUE(witness.waitFor(3));
    EXPECT_EQ(removed.snapshots.size(), 1u);
    EXPECT_EQ(removedInCallback.snapshots.size(), 1u);
    EXPECT_EQ(dropped.snapshots.size(), 1u);
}

// The listeners' client goes through a proxy whose connections the test drops; their
// reconnections wait on a scheduler the test runs by hand, so that writes can be made while
// they are cut off. The writes go straight to the emulator.
class FirestoreBrokenStream : public EmulatorTest
{
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        const QString host = testing::firestoreEmulatorHost();
        proxy.emplace(
            host.section(QLatin1Char(':'), 0, 0), host.section(QLatin1Char(':'), 1).toUShort());
        ASSERT_TRUE(proxy->listen());
        FirestoreOptions options = testing::emulatorOptions(projectId, proxy->address());
        options.scheduler = [this](std::chrono::milliseconds delay, std::function<void()> task) {
            delays.push_back(delay);
            retries.push_back(std::move(task));
        };
        viaProxy.emplace(options);
    }
    void runRetries()
    {
        auto tasks = std::move(retries);
        retries.clear();
        for (auto &t : tasks)
            t();
    }
    // Runs the listeners' reconnections as they ask for them (a first attempt right after a
    // break may fail too), until done() holds.
    bool reconnectUntil(const std::function<bool()> &done)
    {
        return testing::processEventsUntil([&] {
            if (!retries.empty())
                runRetries();
            return done();
        });
    }
    // A write straight to the emulator. While the emulator is still taking note of a connection
    // that broke under a listener, it may fail a commit with "cancelled" (the write may have been
    // made or not); these writes set absolute values, so writing again is safe.
    void directWrite(const std::function<QCoro::Task<void>()> &write)
    {
        for (int attempt = 1;; ++attempt) {
            try {
                wait(write());
                return;
            } catch (const FirestoreException &e) {
                if (e.code() != FirestoreException::Code::Cancelled || attempt == 5)
                    throw;
            }
        }
    }
    std::optional<testing::TcpProxy> proxy;
    std::optional<Firestore> viaProxy;
    std::vector<std::function<void()>> retries;
    std::vector<std::chrono::milliseconds> delays;
};

TEST_F(FirestoreBrokenStream, ListenersResumeWithoutALostOrDoubledChange)
{
    const auto clips = db->collection(k("projects/p1/clips"));
    WriteBatch batch = db->batch();
    for (const char *id : { "a", "b", "c" })
        batch.set(clips.document(k(id)), { { k("v"), 1 } });
    wait(batch.commit());

    QueryRecorder q;
    auto queryReg = viaProxy->collection(clips.path()).addSnapshotListener(q.next(), q.failed());
    DocumentRecorder d;
    auto docReg
        = viaProxy->document(k("projects/p1/clips/b")).addSnapshotListener(d.next(), d.failed());
    ASSERT_TRUE(q.waitFor(1) && d.waitFor(1));
    EXPECT_EQ(ids(q.last().documents), list({ "a", "b", "c" }));

    // 1. The connection breaks; while the listeners are cut off, four writes make three changes.
    size_t firstDelay = delays.size();
    proxy->dropConnections();
    ASSERT_TRUE(testing::processEventsUntil([&] { return !retries.empty(); }));
    const auto doc = [&](const char *id) { return clips.document(k(id)); };
    directWrite([&] { return doc("d").set({ { k("v"), 1 } }); });
    directWrite([&] { return doc("b").update({ { k("v"), 2 } }); });
    directWrite([&] { return doc("b").update({ { k("v"), 3 } }); });
    directWrite([&] { return doc("c").remove(); });
    ASSERT_TRUE(reconnectUntil([&] { return q.snapshots.size() >= 2 && d.snapshots.size() >= 2; }));
    EXPECT_EQ(ids(q.last().documents), list({ "a", "b", "d" }));
    EXPECT_EQ(describe(q.last().changes), list({ "added d@2", "modified b@1>1", "removed c@2" }));
    EXPECT_EQ(d.snapshots.back().data().value(k("v")), QVariant::fromValue<qint64>(3));
    // The reconnection waited the first back-off step: the stream had worked before.
    ASSERT_GT(delays.size(), firstDelay);
    EXPECT_LE(delays[firstDelay], std::chrono::milliseconds(12));

    // 2. It breaks again with nothing changing meanwhile: no snapshot; the next change is the
    //    only one reported, once.
    proxy->dropConnections();
    ASSERT_TRUE(testing::processEventsUntil([&] { return !retries.empty(); }));
    directWrite([&] { return doc("a").update({ { k("v"), 5 } }); });
    ASSERT_TRUE(reconnectUntil([&] { return q.snapshots.size() >= 3; }));
    EXPECT_EQ(describe(q.last().changes), list({ "modified a@0>0" }));
    // 3. And the stream works on: one more change, one more snapshot.
    directWrite([&] { return doc("e").set({ { k("v"), 1 } }); });
    ASSERT_TRUE(reconnectUntil([&] { return q.snapshots.size() >= 4; }));
    EXPECT_EQ(describe(q.last().changes), list({ "added e@3" }));

    // Both listeners shared one stream; it broke twice (at least: a first attempt to listen
    // again may fail too) and every time the targets resumed from their last consistent state.
    EXPECT_GE(viaProxy->client()->watch().stats().brokenStreams, 2);
    for (const auto *reg : { &queryReg, &docReg }) {
        const auto &stats = reg->listener()->stats();
        EXPECT_EQ(stats.resumedWithToken, stats.targetsAdded - 1);
        EXPECT_GE(stats.resumedWithToken, 2);
    }
    EXPECT_EQ(q.snapshots.size(), 4u);
    EXPECT_EQ(d.snapshots.size(), 2u);
    EXPECT_FALSE(q.error);
    EXPECT_FALSE(d.error);
    EXPECT_GE(proxy->acceptedConnections(), 3);
}

} // namespace
} // namespace kestrane::firebase
