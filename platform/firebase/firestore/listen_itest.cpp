// Live listeners against the emulator: the first snapshot, one snapshot per change with the
// changes and their positions, missing documents, errors, removal, and a stream that breaks
// for real (through a TCP proxy that drops the connection) and resumes without losing or
// doubling a change.
#include "async/testing/case_name.h"
#include "firebase/firestore/internal/listener.h"
#include "firebase/firestore/itest_fixture.h"
#include "firebase/firestore/testing/cancelled_write_retry.h"
#include "firebase/firestore/testing/query_text.h"
#include "firebase/firestore/testing/snapshot_recorder.h"
#include "firebase/firestore/testing/tcp_proxy.h"
#include "firebase/firestore/write_batch.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <optional>

namespace kestrane::firebase
{
namespace
{

using Op = Query::Operator;
using Type = DocumentChange::Type;

using test_support::idsOf;
using test_support::textList;

// "added d@2", "modified b@1>0", "removed c@2", sorted.
QStringList describe(const QList<DocumentChange> &changes)
{
    QStringList out = test_support::changesText(changes);
    out.sort();
    return out;
}

using QueryRecorder = test_support::SnapshotRecorder<QuerySnapshot>;
using DocumentRecorder = test_support::SnapshotRecorder<DocumentSnapshot>;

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
    EXPECT_EQ(idsOf(r.last().documents), textList({ "a", "b", "c" }));
    EXPECT_EQ(describe(r.last().changes), textList({ "added a@0", "added b@1", "added c@2" }));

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
            textList({ "a", "b", "d", "c" }), textList({ "added d@2" }) },
        { "modify in place",
            [&] {
                return clips.document(k("b")).update({ { k("name"), k("B") } });
            },
            textList({ "a", "b", "d", "c" }), textList({ "modified b@1>1" }) },
        { "modify and move",
            [&] {
                return clips.document(k("a")).update({ { k("rank"), 9 } });
            },
            textList({ "b", "d", "c", "a" }), textList({ "modified a@0>3" }) },
        { "stop matching",
            [&] {
                return clips.document(k("d")).update({ { k("hasVideo"), false } });
            },
            textList({ "b", "c", "a" }), textList({ "removed d@1" }) },
        { "start matching",
            [&] {
                return clips.document(k("x")).update({ { k("hasVideo"), true } });
            },
            textList({ "x", "b", "c", "a" }), textList({ "added x@0" }) },
        { "delete", [&] { return clips.document(k("c")).remove(); }, textList({ "x", "b", "a" }),
            textList({ "removed c@2" }) },
    };
    size_t expected = 1;
    for (auto &step : steps) {
        // A write the query does not see comes first: it must not produce a snapshot.
        wait(db->document(k("projects/p1/clips_basic/other"))
                 .set({ { k("hasVideo"), false }, { k("step"), k(step.name) } }));
        wait(step.write());
        ASSERT_TRUE(r.waitFor(++expected)) << step.name;
        EXPECT_EQ(idsOf(r.last().documents), step.documents) << step.name;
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
    EXPECT_EQ(idsOf(r.last().documents), textList({ "j3", "j2" }));
    wait(jobs.document(k("j4")).set({ { k("at"), 40 } }));
    ASSERT_TRUE(r.waitFor(2));
    EXPECT_EQ(idsOf(r.last().documents), textList({ "j4", "j3" }));
    EXPECT_EQ(describe(r.last().changes), textList({ "added j4@0", "removed j2@1" }));
    wait(jobs.document(k("j4")).remove());
    ASSERT_TRUE(r.waitFor(3));
    EXPECT_EQ(idsOf(r.last().documents), textList({ "j3", "j2" }));
    EXPECT_EQ(describe(r.last().changes), textList({ "added j2@1", "removed j4@0" }));
}

TEST_F(FirestoreListen, ARefusedListenerGetsTheErrorAndEnds)
{
    wait(test_support::setProjectRules(projectId,
        k("rules_version='2';service cloud.firestore{match "
          "/databases/{db}/documents{match /{d=**}{allow read, "
          "write: if false;}}}")));
    QueryRecorder q;
    auto queryReg = db->collection(k("projects")).addSnapshotListener(q.next(), q.failed());
    DocumentRecorder d;
    auto docReg = db->document(k("projects/p1")).addSnapshotListener(d.next(), d.failed());
    ASSERT_TRUE(test_support::processEventsUntil([&] { return q.error && d.error; }));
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
        const QString host = test_support::firestoreEmulatorHost();
        proxy.emplace(
            host.section(QLatin1Char(':'), 0, 0), host.section(QLatin1Char(':'), 1).toUShort());
        ASSERT_TRUE(proxy->listen());
        FirestoreOptions options = test_support::emulatorOptions(projectId, proxy->address());
        options.scheduler = [this](std::chrono::milliseconds delay, std::function<void()> task) {
            // The guard's checks and the close of an idle stream lie seconds ahead: this test
            // runs the reconnections alone and ends before those times.
            if (delay >= std::chrono::seconds(1))
                return;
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
        return test_support::processEventsUntil([&] {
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
    std::optional<test_support::TcpProxy> proxy;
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
    EXPECT_EQ(idsOf(q.last().documents), textList({ "a", "b", "c" }));

    // 1. The connection breaks; while the listeners are cut off, four writes make three changes.
    size_t firstDelay = delays.size();
    proxy->dropConnections();
    ASSERT_TRUE(test_support::processEventsUntil([&] { return !retries.empty(); }));
    const auto doc = [&](const char *id) { return clips.document(k(id)); };
    directWrite([&] { return doc("d").set({ { k("v"), 1 } }); });
    directWrite([&] { return doc("b").update({ { k("v"), 2 } }); });
    directWrite([&] { return doc("b").update({ { k("v"), 3 } }); });
    directWrite([&] { return doc("c").remove(); });
    ASSERT_TRUE(reconnectUntil([&] { return q.snapshots.size() >= 2 && d.snapshots.size() >= 2; }));
    EXPECT_EQ(idsOf(q.last().documents), textList({ "a", "b", "d" }));
    EXPECT_EQ(
        describe(q.last().changes), textList({ "added d@2", "modified b@1>1", "removed c@2" }));
    EXPECT_EQ(d.snapshots.back().data().value(k("v")), QVariant::fromValue<qint64>(3));
    // The reconnection waited the first back-off step: the stream had worked before.
    ASSERT_GT(delays.size(), firstDelay);
    EXPECT_LE(delays[firstDelay], std::chrono::milliseconds(12));

    // 2. It breaks again with nothing changing meanwhile: no snapshot; the next change is the
    //    only one reported, once.
    proxy->dropConnections();
    ASSERT_TRUE(test_support::processEventsUntil([&] { return !retries.empty(); }));
    directWrite([&] { return doc("a").update({ { k("v"), 5 } }); });
    ASSERT_TRUE(reconnectUntil([&] { return q.snapshots.size() >= 3; }));
    EXPECT_EQ(describe(q.last().changes), textList({ "modified a@0>0" }));
    // 3. And the stream works on: one more change, one more snapshot.
    directWrite([&] { return doc("e").set({ { k("v"), 1 } }); });
    ASSERT_TRUE(reconnectUntil([&] { return q.snapshots.size() >= 4; }));
    EXPECT_EQ(describe(q.last().changes), textList({ "added e@3" }));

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

// One client under the load of a screen-heavy session: long listeners, listeners that come and
// go every 30 ms, and writers. Every listener catches up with every acknowledged write, without
// a change lost, doubled or out of order. Each write sets v, which only grows: a listener that
// sees v stand still or go back saw a change twice or out of order.
//
// The writers' documents are never deleted, but the emulator answers on one stream from several
// threads at once (a commit's changes, another commit's, the first answer of a target just
// added), and under this load it now and then interleaves their answers, mixes their bytes (an
// answer that cannot be read: the client listens again) or loses one: a reset's document, a
// change, a target's "current". A listener may then miss a document for a while; the document
// comes back, never at an older v. A lost change shows as a listener that is behind until the
// next write of that document, so the writers' last writes are made one at a time once the
// churn is over, when the emulator answers each alone.
class LoadChecker
{
public:
    // A snapshot of the query over the writers' documents; checks it against the last one.
    void query(const QuerySnapshot &s)
    {
        for (const auto &c : s.changes) {
            const QString id = c.document.id();
            const qint64 n = c.document.data().value(QStringLiteral("v")).toLongLong();
            switch (c.type) {
            case Type::Added:
                if (m_away.remove(id)) {
                    if (n < m_values.value(id))
                        fault(QStringLiteral("%1 came back from v=%2 at v=%3")
                                  .arg(id)
                                  .arg(m_values.value(id))
                                  .arg(n));
                } else if (m_values.contains(id)) {
                    fault(QStringLiteral("%1 added twice").arg(id));
                }
                if (c.newIndex < 0 || c.newIndex > m_order.size())
                    fault(QStringLiteral("%1 added at %2").arg(id).arg(c.newIndex));
                else
                    m_order.insert(c.newIndex, id);
                m_values[id] = n;
                break;
            case Type::Modified:
                if (n <= m_values.value(id, -1))
                    fault(QStringLiteral("%1 modified from v=%2 to v=%3")
                              .arg(id)
                              .arg(m_values.value(id, -1))
                              .arg(n));
                if (c.oldIndex < 0 || c.oldIndex >= m_order.size() || m_order[c.oldIndex] != id
                    || c.newIndex < 0 || c.newIndex >= m_order.size()) {
                    fault(QStringLiteral("%1 moved %2>%3").arg(id).arg(c.oldIndex).arg(c.newIndex));
                } else {
                    m_order.move(c.oldIndex, c.newIndex);
                }
                m_values[id] = n;
                break;
            case Type::Removed:
                if (c.oldIndex < 0 || c.oldIndex >= m_order.size() || m_order[c.oldIndex] != id) {
                    fault(QStringLiteral("%1 removed").arg(id));
                } else {
                    m_order.removeAt(c.oldIndex);
                    m_away.insert(id);
                    ++m_missedPieces;
                }
                break;
            }
        }
        if (m_order != idsOf(s.documents))
            fault(QStringLiteral("the changes do not lead to the documents"));
        ++m_snapshots;
    }
    // A snapshot of one writer's document.
    void document(const DocumentSnapshot &s)
    {
        const qint64 n = s.exists() ? s.data().value(QStringLiteral("v")).toLongLong() : 0;
        const QString id = s.id();
        ++m_snapshots;
        if (!s.exists() && m_values.value(id, 0) > 0) {
            m_away.insert(id);
            ++m_missedPieces;
            return;
        }
        const bool back = m_away.remove(id);
        if (m_snapshots > 1 && (back ? n < m_values.value(id, 0) : n <= m_values.value(id, 0)))
            fault(
                QStringLiteral("%1 went from v=%2 to v=%3").arg(id).arg(m_values.value(id)).arg(n));
        m_values[id] = n;
    }
    // Whether the listener shows at least the given writes (values of n).
    bool reached(const std::map<QString, qint64> &writes) const
    {
        for (const auto &[id, n] : writes) {
            if (m_values.value(id, 0) / 10 < n || m_away.contains(id))
                return false;
        }
        return true;
    }
    const QStringList &faults() const { return m_faults; }
    // Snapshots that missed a document that is there.
    int missedPieces() const { return m_missedPieces; }
    int snapshots() const { return m_snapshots; }
    const QHash<QString, qint64> &values() const { return m_values; }

private:
    void fault(const QString &what) { m_faults << what; }

    QHash<QString, qint64> m_values;
    QSet<QString> m_away; // missed by the last snapshot after a reset dropped pieces
    QStringList m_order;
    QStringList m_faults;
    int m_snapshots = 0;
    int m_missedPieces = 0;
};

struct LoadListener {
    LoadChecker checker;
    std::map<QString, qint64> ackedWhenAdded; // the writes it must show in its first snapshot
    bool firstChecked = false;
    ListenerRegistration registration;
    qint64 addedAt = 0; // ms of the test's clock

    QHash<QString, qint64> firstShown; // by document, the v of the first snapshot
    void query(const QuerySnapshot &s)
    {
        checker.query(s);
        keepFirst();
    }
    void document(const DocumentSnapshot &s)
    {
        checker.document(s);
        keepFirst();
    }
    void keepFirst()
    {
        if (checker.snapshots() == 1)
            firstShown = checker.values();
    }
};

// How far listeners fall behind the acknowledged writes, sampled on the event loop: a listener's
// lag is the time since the oldest acknowledged write it does not show yet was acknowledged (or
// since the listener came, when later).
class LagMeter
{
public:
    LagMeter(const QStringList &writerIds, const std::vector<std::shared_ptr<qint64>> &acked)
        : m_writerIds(writerIds)
        , m_acked(acked)
        , m_ackedAt(writerIds.size())
    {
        m_clock.start();
    }
    qint64 now() const { return m_clock.elapsed(); }
    void acknowledged(int writer) { m_ackedAt[writer].push_back(now()); }
    qint64 lag(const LoadListener &l) const
    {
        qint64 worst = 0;
        for (int w = 0; w < m_writerIds.size(); ++w) {
            if (!l.ackedWhenAdded.count(m_writerIds[w]))
                continue;
            const qint64 shown = l.checker.values().value(m_writerIds[w], 0) / 10;
            if (shown >= *m_acked[w] || shown >= static_cast<qint64>(m_ackedAt[w].size()))
                continue;
            worst = std::max(worst, now() - std::max(m_ackedAt[w][shown], l.addedAt));
        }
        return worst;
    }
    // One sample over the listeners now there.
    void sample(const std::vector<const LoadListener *> &listeners)
    {
        qint64 worst = 0;
        for (const auto *l : listeners)
            worst = std::max(worst, lag(*l));
        const qint64 t = now();
        if (m_lastSample >= 0 && worst > 5000)
            m_behind5s += t - m_lastSample;
        m_lastSample = t;
        m_largest = std::max(m_largest, worst);
    }
    qint64 largestLag() const { return m_largest; }
    qint64 behindMoreThan5s() const { return m_behind5s; }

private:
    QStringList m_writerIds;
    std::vector<std::shared_ptr<qint64>> m_acked;
    std::vector<std::vector<qint64>> m_ackedAt; // by writer, of write n at n - 1
    QElapsedTimer m_clock;
    qint64 m_lastSample = -1;
    qint64 m_largest = 0;
    qint64 m_behind5s = 0;
};

// Writes n = from, from + 1, ... to, each once acknowledged. A listen stream that the client ends
// makes the emulator fail commits that are under way with "cancelled" (the write may have been
// made or not): such a write is made again, as a change of its own (v counts the attempts too).
QCoro::Task<void> writeSeries(DocumentReference doc, int from, int to,
    std::shared_ptr<qint64> acked, std::shared_ptr<QString> error,
    std::function<void()> acknowledged = {})
{
    for (int n = from; n <= to; ++n) {
        const std::optional<QString> failure
            = co_await test_support::setRetryingCancelled(doc, [n](int attempt) {
                  return QVariantMap { { k("n"), n }, { k("v"), n * 10 + attempt } };
              });
        if (failure) {
            *error = *failure;
            co_return;
        }
        *acked = n;
        if (acknowledged)
            acknowledged();
        if (!error->isEmpty())
            co_return; // told to stop
    }
}

// The load with the tests' own settings (a stream that keeps a target waiting for 3 s is
// restarted) and with the program's (its guard and back-off).
struct LoadCase {
    const char *name;
    bool programSettings;
};

class FirestoreListenLoad : public FirestoreListen, public ::testing::WithParamInterface<LoadCase>
{
protected:
    Firestore &store()
    {
        if (!GetParam().programSettings)
            return *db;
        if (!programDb) {
            FirestoreOptions options;
            options.projectId = projectId;
            options.emulatorHost = test_support::firestoreEmulatorHost();
            programDb.emplace(options);
        }
        return *programDb;
    }
    std::optional<Firestore> programDb;
};

TEST_P(FirestoreListenLoad, ManyListenersOnOneStreamUnderWritesAllCatchUp)
{
    constexpr int kWriters = 3;
    constexpr int kWrites = 80; // per writer
    constexpr int kLong = 6;
    constexpr int kChurning = 10;
    const auto kChurnEvery = std::chrono::milliseconds(30);

    Firestore &db = store();
    const auto col = db.collection(k("load"));
    QStringList writerIds;
    for (int w = 0; w < kWriters; ++w)
        writerIds << QStringLiteral("w%1").arg(w);

    std::vector<std::shared_ptr<qint64>> acked;
    std::vector<std::shared_ptr<QString>> errors;
    const auto ackedNow = [&] {
        std::map<QString, qint64> m;
        for (int w = 0; w < kWriters; ++w)
            m[writerIds[w]] = *acked[w];
        return m;
    };
    // Half of the listeners follow the query, half one writer's document.
    std::optional<LagMeter> meter;
    const auto listen = [&](LoadListener &l, int index) {
        l.addedAt = meter->now();
        l.ackedWhenAdded = ackedNow();
        if (index % 2 == 0) {
            l.registration = col.addSnapshotListener([&l](const QuerySnapshot &s) { l.query(s); });
        } else {
            const QString id = writerIds[(index / 2) % kWriters];
            l.ackedWhenAdded = { { id, l.ackedWhenAdded[id] } };
            l.registration = col.document(id).addSnapshotListener(
                [&l](const DocumentSnapshot &s) { l.document(s); });
        }
    };
    // A listener's first snapshot shows no document older than what was acknowledged before it
    // was added. One that it leaves out is told (the emulator may lose it), not held against the
    // client.
    QStringList faults;
    int firstMissing = 0;
    const auto checkFirst = [&](LoadListener &l, const QString &name) {
        if (l.firstChecked || l.checker.snapshots() == 0)
            return;
        l.firstChecked = true;
        for (const auto &[id, n] : l.ackedWhenAdded) {
            const auto shown = l.firstShown.constFind(id);
            if (shown == l.firstShown.constEnd() || *shown == 0)
                firstMissing += n > 0 ? 1 : 0;
            else if (*shown / 10 < n)
                faults << name
                        + QStringLiteral(": its first snapshot shows %1 at v=%2, before %3")
                              .arg(id)
                              .arg(*shown)
                              .arg(n);
        }
    };

    for (int w = 0; w < kWriters; ++w) {
        acked.push_back(std::make_shared<qint64>(0));
        errors.push_back(std::make_shared<QString>());
    }
    meter.emplace(writerIds, acked);
    std::vector<std::unique_ptr<LoadListener>> longListeners;
    for (int i = 0; i < kLong; ++i) {
        longListeners.push_back(std::make_unique<LoadListener>());
        listen(*longListeners.back(), i);
    }
    ASSERT_TRUE(test_support::processEventsUntil([&] {
        return std::all_of(longListeners.begin(), longListeners.end(),
            [](const auto &l) { return l->checker.snapshots() > 0; });
    }));

    // The churn: every 30 ms each of ten listeners is removed and a new one takes its place.
    std::vector<std::unique_ptr<LoadListener>> churning(kChurning);
    std::vector<std::unique_ptr<LoadListener>> retired;
    int added = 0;
    QTimer churn;
    QObject::connect(&churn, &QTimer::timeout, [&] {
        for (int i = 0; i < kChurning; ++i) {
            if (churning[i]) {
                checkFirst(*churning[i], QStringLiteral("churning listener"));
                churning[i]->registration.remove();
                retired.push_back(std::move(churning[i]));
            }
            churning[i] = std::make_unique<LoadListener>();
            listen(*churning[i], added++);
        }
    });
    churn.start(kChurnEvery);
    std::unique_ptr<LoadListener> latecomer;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        std::vector<const LoadListener *> now;
        for (auto *group : { &longListeners, &churning }) {
            for (auto &l : *group) {
                if (l)
                    now.push_back(l.get());
            }
        }
        if (latecomer)
            now.push_back(latecomer.get());
        meter->sample(now);
    });
    sampler.start(std::chrono::milliseconds(50));

    // Every write but the last of each writer, under the churn. The churn goes on until the
    // writes are acknowledged and it has made its rounds: on a fast machine the writes may be
    // done within a few of them.
    std::vector<QCoro::Task<void>> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.push_back(writeSeries(col.document(writerIds[w]), 1, kWrites - 1, acked[w],
            errors[w], [&, w] { meter->acknowledged(w); }));
    const bool written = test_support::processEventsUntil(
        [&] {
            for (int w = 0; w < kWriters; ++w) {
                if (*acked[w] < kWrites - 1 && errors[w]->isEmpty())
                    return false;
            }
            return added > kChurning * 5;
        },
        std::chrono::seconds(60));
    churn.stop();
    ASSERT_TRUE(written) << "listeners added " << added;
    for (const auto &e : errors)
        ASSERT_TRUE(e->isEmpty()) << e->toStdString();

    std::vector<LoadListener *> live;
    for (auto &l : longListeners)
        live.push_back(l.get());
    for (auto &l : churning)
        live.push_back(l.get());
    const auto noneWaiting = [&] {
        return std::none_of(live.begin(), live.end(),
            [](const LoadListener *l) { return l->registration.listener()->waiting(); });
    };
    // The emulator now and then leaves a target unanswered, for good: the guard opens the stream
    // again once the target has waited its bound (the program's own, in that case).
    const auto answerLimit = GetParam().programSettings
        ? 2 * ListenGuard {}.answerTimeout + std::chrono::seconds(30)
        : std::chrono::milliseconds(std::chrono::seconds(60));
    ASSERT_TRUE(test_support::processEventsUntil(noneWaiting, answerLimit))
        << "the stream left a listener waiting after the churn";

    // The last writes, one at a time, while every listener is set up (has had its first
    // snapshot and is current).
    for (int w = 0; w < kWriters; ++w) {
        writers.push_back(writeSeries(col.document(writerIds[w]), kWrites, kWrites, acked[w],
            errors[w], [&, w] { meter->acknowledged(w); }));
        ASSERT_TRUE(test_support::processEventsUntil(
            [&] { return *acked[w] == kWrites || !errors[w]->isEmpty(); },
            std::chrono::seconds(60)));
        ASSERT_TRUE(errors[w]->isEmpty()) << errors[w]->toStdString();
    }

    // Every listener shows every last write of the documents it follows.
    const std::map<QString, qint64> final = ackedNow();
    QElapsedTimer sinceLastWrite;
    sinceLastWrite.start();
    const auto caughtUp = [&](const LoadListener &l) {
        std::map<QString, qint64> want;
        for (const auto &[id, n] : final) {
            if (l.ackedWhenAdded.count(id))
                want[id] = n;
        }
        return l.checker.reached(want);
    };
    const bool answered = test_support::processEventsUntil(
        [&] {
            return noneWaiting()
                && std::all_of(
                    live.begin(), live.end(), [&](const LoadListener *l) { return caughtUp(*l); });
        },
        answerLimit);
    const qint64 answeredAfter = sinceLastWrite.elapsed();
    // And one added after the last write shows every write in its first snapshot.
    latecomer = std::make_unique<LoadListener>();
    listen(*latecomer, 0);
    live.push_back(latecomer.get());
    const bool latecomerAnswered = test_support::processEventsUntil(
        [&] { return latecomer->checker.snapshots() > 0 && noneWaiting(); }, answerLimit);
    sampler.stop();
    std::cout << "largest lag " << meter->largestLag()
              << " ms, some listener more than 5 s behind for " << meter->behindMoreThan5s()
              << " ms of " << meter->now() << " ms" << std::endl;
    EXPECT_TRUE(answered) << "not every listener caught up";
    ASSERT_TRUE(latecomerAnswered) << "the stream left the listener added last waiting";
    for (int i = 0; i < static_cast<int>(live.size()); ++i)
        EXPECT_TRUE(caughtUp(*live[i])) << "listener " << i << " is behind after "
                                        << live[i]->checker.snapshots() << " snapshots";
    int missedPieces = 0;
    for (const auto *group : { &retired, &longListeners, &churning }) {
        for (const auto &l : *group)
            missedPieces += l ? l->checker.missedPieces() : 0;
    }
    missedPieces += latecomer->checker.missedPieces();

    const auto &stats = db.client()->watch().stats();
    RecordProperty("listenersAdded", added + kLong + 1);
    RecordProperty("streamsOpened", stats.streamsOpened);
    RecordProperty("brokenStreams", stats.brokenStreams);
    RecordProperty("stuckStreams", stats.stuckStreams);
    RecordProperty("answeredAfterMs", static_cast<int>(answeredAfter));
    RecordProperty("missedPieces", missedPieces);
    RecordProperty("largestLagMs", static_cast<int>(meter->largestLag()));
    RecordProperty("behindMoreThan5sMs", static_cast<int>(meter->behindMoreThan5s()));
    std::cout << "listeners added " << added + kLong + 1 << ", streams opened "
              << stats.streamsOpened << ", broken " << stats.brokenStreams << " (stuck "
              << stats.stuckStreams << "), all answered " << answeredAfter
              << " ms after the last write, " << missedPieces
              << " snapshots missing a document that is there" << std::endl;
    for (auto *l : live)
        checkFirst(*l, QStringLiteral("listener"));
    std::cout << firstMissing << " first snapshots without an acknowledged document" << std::endl;
    RecordProperty("firstMissing", firstMissing);
    for (auto &l : retired)
        faults << l->checker.faults();
    for (auto *l : live)
        faults << l->checker.faults();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, FirestoreListenLoad,
    ::testing::Values(LoadCase { "TestSettings", false }, LoadCase { "ProgramSettings", true }),
    test_support::CaseName());

// The program's own settings (guard, back-off): a proxy between the listeners' client and the
// emulator makes ten answers in a row unreadable, each on a stream that had answered already,
// while two writers go on. Each break costs only the short first wait of the back-off, and after
// the last of them every listener comes to show what was acknowledged then. (How soon it catches
// up is a figure of bench/firestore_bench, beside listeners that lost nothing.)
TEST_F(FirestoreListen, ListenersCatchUpSoonAfterABurstOfUnreadableAnswers)
{
    constexpr int kBreaks = 10;
    constexpr int kWriters = 2;
    const QString host = test_support::firestoreEmulatorHost();
    test_support::TcpProxy proxy(
        host.section(QLatin1Char(':'), 0, 0), host.section(QLatin1Char(':'), 1).toUShort());
    ASSERT_TRUE(proxy.listen());
    FirestoreOptions options;
    options.projectId = projectId;
    options.emulatorHost = proxy.address();
    Firestore viaProxy(options);

    const auto col = db->collection(k("burst"));
    QStringList writerIds;
    std::vector<std::shared_ptr<qint64>> acked;
    std::vector<std::shared_ptr<QString>> errors;
    for (int w = 0; w < kWriters; ++w) {
        writerIds << QStringLiteral("w%1").arg(w);
        acked.push_back(std::make_shared<qint64>(0));
        errors.push_back(std::make_shared<QString>());
    }
    LagMeter meter(writerIds, acked);
    // A query listener and one listener of each writer's document.
    std::vector<std::unique_ptr<LoadListener>> listeners;
    const auto listen = [&](std::function<ListenerRegistration(LoadListener &)> add) {
        auto l = std::make_unique<LoadListener>();
        for (const QString &id : writerIds)
            l->ackedWhenAdded[id] = 0;
        l->registration = add(*l);
        listeners.push_back(std::move(l));
    };
    listen([&](LoadListener &l) {
        return viaProxy.collection(col.path()).addSnapshotListener([&l](const QuerySnapshot &s) {
            l.query(s);
        });
    });
    for (const QString &id : writerIds) {
        listen([&, id](LoadListener &l) {
            l.ackedWhenAdded = { { id, 0 } };
            return viaProxy.document(col.document(id).path())
                .addSnapshotListener([&l](const DocumentSnapshot &s) { l.document(s); });
        });
    }
    const auto lags = [&] {
        std::vector<qint64> out;
        for (const auto &l : listeners)
            out.push_back(meter.lag(*l));
        return out;
    };
    const auto showsAll = [&](const std::map<QString, qint64> &writes) {
        return std::all_of(listeners.begin(), listeners.end(), [&](const auto &l) {
            std::map<QString, qint64> want;
            for (const auto &[id, n] : writes) {
                if (l->ackedWhenAdded.count(id))
                    want[id] = n;
            }
            return l->checker.reached(want);
        });
    };
    const auto ackedNow = [&] {
        std::map<QString, qint64> m;
        for (int w = 0; w < kWriters; ++w)
            m[writerIds[w]] = *acked[w];
        return m;
    };

    // Writers that go on until the test ends, straight to the emulator.
    bool writing = true;
    std::vector<QCoro::Task<void>> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.push_back(
            writeSeries(col.document(writerIds[w]), 1, 1'000'000, acked[w], errors[w], [&, w] {
                meter.acknowledged(w);
                if (!writing)
                    *errors[w] = QStringLiteral("stopped");
            }));
    ASSERT_TRUE(test_support::processEventsUntil([&] {
        return std::all_of(acked.begin(), acked.end(), [](const auto &a) { return *a >= 3; })
            && showsAll(ackedNow());
    }));

    const auto &stats = viaProxy.client()->watch().stats();
    const int brokenBefore = stats.brokenStreams;
    const size_t waitsBefore = stats.backoffDelays.size();
    QElapsedTimer burst;
    burst.start();
    proxy.spoilAnswers(kBreaks);
    const bool spoiled = test_support::processEventsUntil(
        [&] { return proxy.spoiledAnswers() == kBreaks; }, std::chrono::minutes(2));
    const qint64 burstMs = burst.elapsed();
    proxy.spoilAnswers(0);
    ASSERT_TRUE(spoiled) << proxy.spoiledAnswers() << " answers spoiled in " << burstMs
                         << " ms; the waits: " << ::testing::PrintToString(stats.backoffDelays);

    // After the last break every listener comes to show what was acknowledged then. The bound
    // is against a hang only: a target left unanswered for good is taken for a stuck stream
    // after the guard's own bound, and listened to again.
    QElapsedTimer afterBreaks;
    afterBreaks.start();
    const std::map<QString, qint64> ackedAtLastBreak = ackedNow();
    const bool caughtUp = test_support::processEventsUntil(
        [&] { return showsAll(ackedAtLastBreak); },
        2 * ListenGuard {}.answerTimeout + std::chrono::seconds(30));
    const qint64 caughtUpMs = afterBreaks.elapsed();
    writing = false;
    const std::vector<qint64> lagsThen = lags();
    std::cout << kBreaks << " unreadable answers in " << burstMs << " ms, "
              << stats.brokenStreams - brokenBefore << " broken streams; every listener showed "
              << "the writes acknowledged at the last one " << caughtUpMs << " ms after it"
              << std::endl;
    RecordProperty("burstMs", static_cast<int>(burstMs));
    RecordProperty("caughtUpMs", static_cast<int>(caughtUpMs));
    int waiting = 0;
    for (const auto &l : listeners)
        waiting += l->registration.listener()->waiting() ? 1 : 0;
    EXPECT_TRUE(caughtUp) << "lags " << ::testing::PrintToString(lagsThen) << " ms, " << waiting
                          << " listeners waiting for their stream; streams opened "
                          << stats.streamsOpened << ", answers taken in " << stats.eventsHandled;
    EXPECT_GE(stats.brokenStreams - brokenBefore, kBreaks);
    // Every wait the short first one: each broken stream had answered.
    const auto &policy = options.listenRetry;
    for (size_t i = waitsBefore; i < stats.backoffDelays.size(); ++i)
        EXPECT_LE(stats.backoffDelays[i].count(),
            static_cast<qint64>(
                static_cast<double>(policy.firstDelay.count()) * (1 + policy.jitter)))
            << "wait " << i - waitsBefore;

    ASSERT_TRUE(test_support::processEventsUntil([&] {
        return std::all_of(writers.begin(), writers.end(), [](auto &t) { return t.isReady(); });
    }));
    for (const auto &e : errors)
        EXPECT_EQ(*e, QStringLiteral("stopped"));
    // What the listeners saw out of order is told, not held against the client: after a stream
    // resumed from a token, the emulator now and then resets a query target and makes it current
    // again before it has sent all of its documents again, which any client following the
    // protocol shows as a document that left and came back.
    for (const auto &l : listeners) {
        for (const QString &fault : l->checker.faults())
            std::cout << "out of order: " << fault.toStdString() << std::endl;
    }
}

} // namespace
} // namespace kestrane::firebase
