// The Listen protocol's bookkeeping in cases the emulator does not produce (it answers every
// change with a reset and the whole result): incremental changes, a stream that breaks between
// consistent points, an existence filter, a removed target; and the positions of the changes.
#include "firebase/firestore/internal/watch.h"
#include "firebase/firestore/testing/query_text.h"

#include <gtest/gtest.h>

namespace kestrane::firebase::detail
{
namespace
{

using TC = v1::TargetChange;
using Type = DocumentChange::Type;

DocumentSnapshot doc(const char *id, qint64 rank, qint64 version)
{
    return DocumentSnapshot::existing(QStringLiteral("c/") + QString::fromUtf8(id),
        { { QStringLiteral("rank"), rank } }, Timestamp { 1, 0 }, Timestamp { version, 0 });
}

WatchEvent target(int change, std::string token = {}, bool global = false)
{
    WatchEvent e;
    e.type = WatchEvent::Type::TargetChange;
    e.change = change;
    if (!global)
        e.targetIds = { 1 };
    e.resumeToken = std::move(token);
    if (global)
        e.readTime = Timestamp { 5, 0 };
    return e;
}
WatchEvent consistent(std::string token)
{
    return target(TC::NO_CHANGE, std::move(token), true);
}
WatchEvent upsert(const DocumentSnapshot &d)
{
    WatchEvent e;
    e.type = WatchEvent::Type::DocumentUpsert;
    e.document = d;
    e.path = d.path();
    e.targetIds = { 1 };
    return e;
}
WatchEvent gone(const char *id)
{
    WatchEvent e;
    e.type = WatchEvent::Type::DocumentGone;
    e.path = QStringLiteral("c/") + QString::fromUtf8(id);
    e.removedTargetIds = { 1 };
    return e;
}

// Feeds events; returns the deltas of the consistent points reached.
std::vector<std::vector<DocumentDelta>> feed(WatchTarget &t, const std::vector<WatchEvent> &events)
{
    std::vector<std::vector<DocumentDelta>> out;
    for (const auto &e : events) {
        if (t.apply(e) == WatchTarget::Outcome::Consistent)
            out.push_back(t.commit());
    }
    return out;
}

QStringList describe(const std::vector<DocumentDelta> &deltas)
{
    QStringList s;
    for (const auto &d : deltas) {
        const QString path = d.after ? d.after->path() : d.before->path();
        s << (d.before ? (d.after ? QStringLiteral("mod ") : QStringLiteral("del "))
                       : QStringLiteral("add "))
                + path;
    }
    s.sort();
    return s;
}

TEST(FirestoreWatchTarget, NothingShowsBeforeTheTargetIsCurrent)
{
    WatchTarget t;
    t.streamStarted(false);
    auto points = feed(t, { target(TC::ADD), upsert(doc("a", 1, 1)), consistent("t0") });
    EXPECT_TRUE(points.empty()); // not current yet
    points = feed(t, { target(TC::CURRENT, "t1"), consistent("t2") });
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(describe(points[0]), QStringList { QStringLiteral("add c/a") });
    EXPECT_EQ(t.resumeToken(), "t2");
}

TEST(FirestoreWatchTarget, ABrokenStreamDropsUnconfirmedPiecesAndResumesFromTheLastConsistentPoint)
{
    WatchTarget t;
    t.streamStarted(false);
    feed(t,
        { upsert(doc("a", 1, 1)), upsert(doc("b", 2, 1)), target(TC::CURRENT), consistent("t1") });
    // Pieces of a change arrive, then the stream breaks before they are consistent.
    feed(t, { gone("a"), upsert(doc("c", 3, 2)) });
    t.streamStarted(true);
    EXPECT_EQ(t.resumeToken(), "t1");
    // The resumed stream sends the same change again, incrementally, plus one more.
    const auto points = feed(t,
        { target(TC::ADD), gone("a"), upsert(doc("c", 3, 2)), upsert(doc("b", 2, 3)),
            target(TC::CURRENT), consistent("t2") });
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(describe(points[0]),
        (QStringList {
            QStringLiteral("add c/c"), QStringLiteral("del c/a"), QStringLiteral("mod c/b") }));
    EXPECT_EQ(t.documents().size(), 2);
}

TEST(FirestoreWatchTarget, AResetOrAFreshStreamSendingEverythingAgainChangesNothingTwice)
{
    WatchTarget t;
    t.streamStarted(false);
    feed(t,
        { upsert(doc("a", 1, 1)), upsert(doc("b", 2, 1)), target(TC::CURRENT), consistent("t1") });
    // As the emulator does after each commit: reset, the whole result, current.
    auto points = feed(t,
        { target(TC::RESET), upsert(doc("a", 1, 1)), upsert(doc("b", 2, 7)), target(TC::CURRENT),
            consistent("t2") });
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(describe(points[0]), QStringList { QStringLiteral("mod c/b") });
    // A fresh stream (no token) that finds b deleted meanwhile.
    t.forgetResumeToken();
    t.streamStarted(false);
    points = feed(t, { upsert(doc("a", 1, 1)), target(TC::CURRENT), consistent("t3") });
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(describe(points[0]), QStringList { QStringLiteral("del c/b") });
}

TEST(FirestoreWatchTarget, ExistenceFilterAndRemovalAreReported)
{
    WatchTarget t;
    t.streamStarted(false);
    feed(t,
        { upsert(doc("a", 1, 1)), upsert(doc("b", 2, 1)), target(TC::CURRENT), consistent("t1") });
    WatchEvent filter;
    filter.type = WatchEvent::Type::ExistenceFilter;
    filter.targetIds = { 1 };
    filter.count = 2;
    EXPECT_EQ(t.apply(filter), WatchTarget::Outcome::None);
    t.apply(gone("a"));
    EXPECT_EQ(t.apply(filter), WatchTarget::Outcome::Mismatch); // 1 pending, server says 2

    WatchEvent removed = target(TC::REMOVE);
    removed.causeCode = 7;
    removed.causeMessage = QStringLiteral("Missing or insufficient permissions.");
    EXPECT_EQ(t.apply(removed), WatchTarget::Outcome::Removed);
    EXPECT_EQ(t.error().code(), FirestoreException::Code::PermissionDenied);
    EXPECT_EQ(t.error().message(), removed.causeMessage);
}

TEST(FirestoreWatchTarget, AnOutdatedVersionOfADocumentIsIgnored)
{
    WatchTarget t;
    t.streamStarted(false);
    feed(t, { upsert(doc("a", 1, 3)), target(TC::CURRENT), consistent("t1") });
    // A reset whose result holds an older version of a, and an incremental older one.
    auto points = feed(t,
        { target(TC::RESET), upsert(doc("a", 1, 2)), upsert(doc("b", 2, 1)), target(TC::CURRENT),
            consistent("t2") });
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(describe(points[0]), QStringList { QStringLiteral("add c/b") });
    points = feed(t, { upsert(doc("a", 1, 1)), consistent("t3") });
    ASSERT_EQ(points.size(), 1u);
    EXPECT_TRUE(points[0].empty());
    EXPECT_EQ(t.documents().value(QStringLiteral("c/a")).updateTime(), (Timestamp { 3, 0 }));
}

// "a@3": the documents held and their versions, sorted.
QStringList versions(const WatchTarget &t)
{
    QStringList s;
    for (auto it = t.documents().begin(); it != t.documents().end(); ++it)
        s << QStringLiteral("%1@%2").arg(it->id()).arg(it->updateTime().seconds);
    s.sort();
    return s;
}

// The emulator answers each commit with a reset, the whole result and current; the answers of
// commits that run at the same time come interleaved on the stream. A document never goes back
// to an older version, whichever of its versions came last; a reset that comes before the state
// of the one before it is current drops that state's pieces (as the protocol has it) and is
// counted, since the emulator then may call current a state still missing pieces.
TEST(FirestoreWatchTarget, InterleavedAnswersOfConcurrentCommits)
{
    struct Case {
        const char *name;
        std::vector<WatchEvent> events; // after a, b and c at version 1
        QStringList points; // each one's changes, sorted
        QStringList after;
        int cutShort;
    } cases[] = {
        { "the later answer's version of a before the earlier one's",
            { target(TC::RESET), target(TC::RESET), upsert(doc("a", 1, 3)), upsert(doc("a", 1, 2)),
                upsert(doc("b", 2, 2)), upsert(doc("c", 3, 1)), target(TC::CURRENT),
                consistent("t2"), upsert(doc("b", 2, 3)), upsert(doc("c", 3, 1)),
                target(TC::CURRENT), consistent("t3") },
            { QStringLiteral("mod c/a, mod c/b"), QStringLiteral("mod c/b") },
            { QStringLiteral("a@3"), QStringLiteral("b@3"), QStringLiteral("c@1") }, 0 },
        { "the later answer's reset among the earlier one's pieces",
            { target(TC::RESET), upsert(doc("a", 1, 2)), target(TC::RESET), upsert(doc("b", 2, 2)),
                upsert(doc("c", 3, 2)), target(TC::CURRENT), consistent("t2"),
                upsert(doc("a", 1, 3)), upsert(doc("b", 2, 3)), upsert(doc("c", 3, 3)),
                target(TC::CURRENT), consistent("t3") },
            { QStringLiteral("del c/a, mod c/b, mod c/c"),
                QStringLiteral("add c/a, mod c/b, mod c/c") },
            { QStringLiteral("a@3"), QStringLiteral("b@3"), QStringLiteral("c@3") }, 1 },
        { "one answer after the other: what the later one leaves out is gone",
            { target(TC::RESET), upsert(doc("a", 1, 2)), upsert(doc("b", 2, 2)),
                target(TC::CURRENT), target(TC::RESET), upsert(doc("a", 1, 3)), target(TC::CURRENT),
                consistent("t3") },
            { QStringLiteral("del c/b, del c/c, mod c/a") }, { QStringLiteral("a@3") }, 0 },
    };
    for (const auto &c : cases) {
        WatchTarget t;
        t.streamStarted(false);
        feed(t,
            { upsert(doc("a", 1, 1)), upsert(doc("b", 2, 1)), upsert(doc("c", 3, 1)),
                target(TC::CURRENT), consistent("t1") });
        QStringList points;
        for (const auto &p : feed(t, c.events))
            points << describe(p).join(QStringLiteral(", "));
        EXPECT_EQ(points.join(QStringLiteral(" | ")).toStdString(),
            c.points.join(QStringLiteral(" | ")).toStdString())
            << c.name;
        EXPECT_EQ(versions(t).join(QStringLiteral(" ")).toStdString(),
            c.after.join(QStringLiteral(" ")).toStdString())
            << c.name;
        EXPECT_EQ(t.cutShortResets(), c.cutShort) << c.name;
    }
}

QList<Query::Order> byRank()
{
    return { { FieldPath({ QStringLiteral("rank") }), Query::Direction::Ascending },
        { FieldPath::documentId(), Query::Direction::Ascending } };
}

QStringList ids(const QList<DocumentSnapshot> &docs)
{
    QStringList s;
    for (const auto &d : docs)
        s << d.id();
    return s;
}

// Applying the changes one after the other at their indices turns the old list into the new.
void expectIndicesReplay(const QStringList &before, const QuerySnapshot &s)
{
    QStringList list = before;
    for (const auto &c : s.changes) {
        if (c.oldIndex >= 0) {
            ASSERT_LT(c.oldIndex, list.size());
            EXPECT_EQ(list.at(c.oldIndex), c.document.id());
            list.removeAt(c.oldIndex);
        }
        if (c.newIndex >= 0) {
            ASSERT_LE(c.newIndex, list.size());
            list.insert(c.newIndex, c.document.id());
        }
    }
    EXPECT_EQ(list, ids(s.documents));
}

TEST(FirestoreQueryView, KeepsTheQueryOrderAndReportsReplayableChanges)
{
    QueryView view(byRank());
    auto s = view.apply({ { std::nullopt, doc("b", 2, 1) }, { std::nullopt, doc("a", 2, 1) },
                            { std::nullopt, doc("c", 1, 1) }, { std::nullopt, doc("d", 5, 1) } },
        {});
    // Ties on rank fall back to the document name.
    EXPECT_EQ(ids(s.documents),
        (QStringList {
            QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d") }));
    ASSERT_EQ(s.changes.size(), 4);
    for (const auto &c : s.changes)
        EXPECT_EQ(c.type, Type::Added);
    expectIndicesReplay({}, s);

    const QStringList before = ids(s.documents);
    // c moves to the end, d to the front, a goes, e comes between.
    s = view.apply({ { doc("c", 1, 1), doc("c", 9, 2) }, { doc("d", 5, 1), doc("d", 0, 2) },
                       { doc("a", 2, 1), std::nullopt }, { std::nullopt, doc("e", 3, 1) } },
        {});
    EXPECT_EQ(ids(s.documents),
        (QStringList {
            QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("e"), QStringLiteral("c") }));
    int added = 0, modified = 0, removed = 0;
    for (const auto &c : s.changes) {
        added += c.type == Type::Added;
        modified += c.type == Type::Modified;
        removed += c.type == Type::Removed;
    }
    EXPECT_EQ(added, 1);
    EXPECT_EQ(modified, 2);
    EXPECT_EQ(removed, 1);
    expectIndicesReplay(before, s);
}

// "removed b@1", "added x@0", "modified e@4>1", in the snapshot's order.
QStringList inOrder(const QuerySnapshot &s)
{
    return test_support::changesText(s.changes);
}

// Removals first, then additions, then modifications, each in the query's order, with indexes
// right for a list that applies them one after the other.
TEST(FirestoreQueryView, OrdersTheChangesRemovalsAdditionsModificationsEachInQueryOrder)
{
    struct Rank {
        const char *id;
        qint64 rank;
    };
    struct Case {
        const char *name;
        std::vector<Rank> before;
        std::vector<Rank> removed;
        std::vector<Rank> added;
        std::vector<Rank> modified; // new ranks
        QStringList changes;
        QStringList after;
    } cases[] = {
        { "all three kinds, several of each",
            { { "a", 10 }, { "b", 20 }, { "c", 30 }, { "d", 40 }, { "e", 50 } },
            { { "d", 40 }, { "b", 20 } }, { { "y", 35 }, { "x", 0 } },
            { { "a", 60 }, { "c", 30 }, { "e", 5 } },
            { QStringLiteral("removed b@1"), QStringLiteral("removed d@2"),
                QStringLiteral("added x@0"), QStringLiteral("added y@3"),
                QStringLiteral("modified e@4>1"), QStringLiteral("modified c@3>3"),
                QStringLiteral("modified a@2>4") },
            { QStringLiteral("x"), QStringLiteral("e"), QStringLiteral("c"), QStringLiteral("y"),
                QStringLiteral("a") } },
        { "two documents changing places", { { "a", 1 }, { "b", 2 } }, {}, {},
            { { "a", 3 }, { "b", 0 } },
            { QStringLiteral("modified b@1>0"), QStringLiteral("modified a@1>1") },
            { QStringLiteral("b"), QStringLiteral("a") } },
        { "an addition where a removal was", { { "a", 1 }, { "b", 2 }, { "c", 3 } }, { { "b", 2 } },
            { { "z", 2 } }, {}, { QStringLiteral("removed b@1"), QStringLiteral("added z@1") },
            { QStringLiteral("a"), QStringLiteral("z"), QStringLiteral("c") } },
        { "the last one removed, the first one modified to the end",
            { { "a", 1 }, { "b", 2 }, { "c", 3 } }, { { "c", 3 } }, { { "d", 0 } }, { { "a", 9 } },
            { QStringLiteral("removed c@2"), QStringLiteral("added d@0"),
                QStringLiteral("modified a@1>2") },
            { QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("a") } },
    };
    for (const auto &c : cases) {
        QueryView view(byRank());
        std::vector<DocumentDelta> first;
        for (const auto &r : c.before)
            first.push_back({ std::nullopt, doc(r.id, r.rank, 1) });
        view.apply(std::move(first), {});
        const QStringList before = ids(view.documents());
        std::vector<DocumentDelta> deltas;
        // Given in an order of their own, as a target's pieces come.
        for (const auto &r : c.modified) {
            const auto old = std::find_if(c.before.begin(), c.before.end(),
                [&](const Rank &b) { return std::string(b.id) == r.id; });
            deltas.push_back({ doc(old->id, old->rank, 1), doc(r.id, r.rank, 2) });
        }
        for (const auto &r : c.added)
            deltas.push_back({ std::nullopt, doc(r.id, r.rank, 1) });
        for (const auto &r : c.removed)
            deltas.push_back({ doc(r.id, r.rank, 1), std::nullopt });
        const QuerySnapshot s = view.apply(std::move(deltas), {});
        EXPECT_EQ(inOrder(s), c.changes)
            << c.name << ": " << inOrder(s).join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(ids(s.documents), c.after) << c.name;
        expectIndicesReplay(before, s);
    }
}

} // namespace
} // namespace kestrane::firebase::detail
