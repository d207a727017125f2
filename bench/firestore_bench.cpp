// The document store client with a project's clip list: 20,000 documents shaped like clip list
// items (the thirteen list keys, "hasVideo" and "fps").
//
//   scripts/local-cloud --exec build/bench/firestore_bench
//
// From the emulator: the first snapshot of a live query and a one-shot query over the whole
// list. Without a stack: decoding such a snapshot once received (the protocol's bytes parsed,
// the values converted, the documents put in query order with their changes), in parts.
#include "bench_main.h"
#include "emulator_project.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/internal/client.h"
#include "firebase/firestore/internal/codec.h"
#include "firebase/firestore/internal/listener.h"
#include "firebase/firestore/internal/watch.h"
#include "firebase/firestore/testing/cancelled_write_retry.h"
#include "firebase/firestore/testing/firestore_emulator.h"
#include "firebase/firestore/testing/tcp_proxy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrane::firebase
{
namespace
{

// The size of the clip list (a small one in the short run).
const int kClips = bench::sized(20'000, 500);

QVariantMap clipListItem(int i)
{
    const QString name = QStringLiteral("A%1C%2_%3")
                             .arg(i / 1000 + 1, 3, 10, QLatin1Char('0'))
                             .arg(i % 1000, 3, 10, QLatin1Char('0'))
                             .arg(QStringLiteral("220514"));
    return {
        { QStringLiteral("name"), name },
        { QStringLiteral("scene"), QString::number(i / 40 + 1) },
        { QStringLiteral("shot"), QString::number(i % 40 / 8 + 1) },
        { QStringLiteral("take"), QString::number(i % 8 + 1) },
        { QStringLiteral("thumb"),
            QStringLiteral("https://storage.example.com/v0/b/bucket/o/thumbs%2F") + name
                + QStringLiteral(".jpg") },
        { QStringLiteral("still"), QString() },
        { QStringLiteral("date"), QStringLiteral("202205%1").arg(i / 2000 + 10) },
        { QStringLiteral("camera"), QStringLiteral("A") },
        { QStringLiteral("circled"), i % 3 == 0 },
        { QStringLiteral("hidden"), false },
        { QStringLiteral("timecode"),
            QStringLiteral("14:%1:%2:00")
                .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                .arg(i % 60, 2, 10, QLatin1Char('0')) },
        { QStringLiteral("librarypath"),
            QStringLiteral("Day %1/Card A%2").arg(i / 2000 + 1).arg(i / 1000 + 1) },
        { QStringLiteral("reelname"),
            QStringLiteral("A%1").arg(i / 1000 + 1, 3, 10, QLatin1Char('0')) },
        { QStringLiteral("hasVideo"), true },
        { QStringLiteral("fps"), 25.0 },
    };
}

QString clipId(int i)
{
    return QStringLiteral("clip%1").arg(i, 5, 10, QLatin1Char('0'));
}

// ---- decoding, without a server --------------------------------------------------------------

const detail::DatabasePath &db()
{
    static const detail::DatabasePath path(QStringLiteral("bench"), QStringLiteral("(default)"));
    return path;
}

// What the emulator sends for the first snapshot, as bytes on the wire.
const std::vector<std::string> &wireMessages()
{
    static const std::vector<std::string> messages = [] {
        std::vector<std::string> out;
        out.reserve(kClips + 3);
        auto target = [](int type, std::string token, bool global) {
            detail::v1::ListenResponse r;
            auto *tc = r.mutable_target_change();
            tc->set_target_change_type(
                static_cast<detail::v1::TargetChange::TargetChangeType>(type));
            if (!global)
                tc->add_target_ids(1);
            tc->set_resume_token(token);
            tc->mutable_read_time()->set_seconds(1'700'000'000);
            return r.SerializeAsString();
        };
        out.push_back(target(detail::v1::TargetChange::ADD, {}, false));
        for (int i = 0; i < kClips; ++i) {
            detail::v1::ListenResponse r;
            auto *doc = r.mutable_document_change()->mutable_document();
            doc->set_name(
                db().documentName(QStringLiteral("projects/p1/clips_basic/") + clipId(i)));
            doc->mutable_create_time()->set_seconds(1'700'000'000);
            doc->mutable_update_time()->set_seconds(1'700'000'000 + i);
            const QVariantMap item = clipListItem(i);
            for (auto it = item.begin(); it != item.end(); ++it)
                detail::encodeValue(
                    it.value(), &(*doc->mutable_fields())[it.key().toStdString()], db());
            r.mutable_document_change()->add_target_ids(1);
            out.push_back(r.SerializeAsString());
        }
        out.push_back(target(detail::v1::TargetChange::CURRENT, "t1", false));
        out.push_back(target(detail::v1::TargetChange::NO_CHANGE, "t2", true));
        return out;
    }();
    return messages;
}

std::vector<detail::v1::ListenResponse> parsedMessages()
{
    std::vector<detail::v1::ListenResponse> parsed(wireMessages().size());
    for (size_t i = 0; i < parsed.size(); ++i)
        parsed[i].ParseFromString(wireMessages()[i]);
    return parsed;
}

std::vector<detail::WatchEvent> decodedEvents(const std::vector<detail::v1::ListenResponse> &parsed)
{
    std::vector<detail::WatchEvent> events;
    events.reserve(parsed.size());
    for (const auto &r : parsed)
        detail::appendEvents(r, db(), events);
    return events;
}

QuerySnapshot viewOf(const std::vector<detail::WatchEvent> &events)
{
    detail::WatchTarget target;
    target.streamStarted(false);
    detail::QueryView view(
        QList<Query::Order> { { FieldPath::documentId(), Query::Direction::Ascending } });
    QuerySnapshot snapshot;
    for (const auto &e : events) {
        if (target.apply(e) == detail::WatchTarget::Outcome::Consistent)
            snapshot = view.apply(target.commit(), {});
    }
    return snapshot;
}

// Protobuf parsing of the wire bytes, into one message used again and again as the stream's
// reader does (gRPC does this on its own threads).
void BM_ParseWire(benchmark::State &state)
{
    const auto &wire = wireMessages();
    detail::v1::ListenResponse response;
    for (auto _ : state) {
        for (const auto &bytes : wire) {
            response.Clear();
            response.ParseFromString(bytes);
            benchmark::DoNotOptimize(response.response_type_case());
        }
    }
    state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_ParseWire)->Unit(benchmark::kMillisecond);

// Conversion of the values into field maps (also on gRPC's threads).
void BM_DecodeDocuments(benchmark::State &state)
{
    const auto parsed = parsedMessages();
    for (auto _ : state) {
        auto events = decodedEvents(parsed);
        benchmark::DoNotOptimize(events.data());
    }
    state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_DecodeDocuments)->Unit(benchmark::kMillisecond);

// The listener's part on the event loop: the consistent state, the documents in query order and
// the list of changes.
void BM_BuildSnapshot(benchmark::State &state)
{
    const auto events = decodedEvents(parsedMessages());
    for (auto _ : state) {
        QuerySnapshot s = viewOf(events);
        if (s.size() != kClips)
            state.SkipWithError("wrong size");
        benchmark::DoNotOptimize(s.documents.data());
    }
    state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_BuildSnapshot)->Unit(benchmark::kMillisecond);

// All of it, as a listener does it: bytes parsed and converted message by message, then the
// snapshot in query order with its changes.
void BM_DecodeSnapshot(benchmark::State &state)
{
    const auto &wire = wireMessages();
    detail::v1::ListenResponse response;
    for (auto _ : state) {
        std::vector<detail::WatchEvent> events;
        events.reserve(wire.size());
        for (const auto &bytes : wire) {
            response.Clear();
            response.ParseFromString(bytes);
            detail::appendEvents(response, db(), events);
        }
        QuerySnapshot s = viewOf(events);
        benchmark::DoNotOptimize(s.documents.data());
    }
    state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_DecodeSnapshot)->Unit(benchmark::kMillisecond);

// The emulator answers each change with the whole result again: the cost of finding the one
// changed document among 20,000 resent ones.
void BM_ResentSnapshotWithOneChange(benchmark::State &state)
{
    const auto events = decodedEvents(parsedMessages());
    detail::WatchTarget target;
    target.streamStarted(false);
    detail::QueryView view(
        QList<Query::Order> { { FieldPath::documentId(), Query::Direction::Ascending } });
    for (const auto &e : events) {
        if (target.apply(e) == detail::WatchTarget::Outcome::Consistent)
            view.apply(target.commit(), {});
    }
    detail::WatchEvent reset;
    reset.type = detail::WatchEvent::Type::TargetChange;
    reset.change = detail::v1::TargetChange::RESET;
    reset.targetIds = { 1 };
    std::vector<detail::WatchEvent> resent { reset };
    resent.insert(resent.end(), events.begin() + 1, events.end() - 2);
    resent.push_back(events[events.size() - 2]);
    resent.push_back(events.back());
    qint64 version = 2'000'000'000;
    for (auto _ : state) {
        resent[1 + kClips / 2].document
            = DocumentSnapshot::existing(resent[1 + kClips / 2].document.path(), clipListItem(1),
                {}, Timestamp { ++version, 0 });
        QuerySnapshot s;
        for (const auto &e : resent) {
            if (target.apply(e) == detail::WatchTarget::Outcome::Consistent)
                s = view.apply(target.commit(), {});
        }
        if (s.changes.size() != 1)
            state.SkipWithError("expected one change");
    }
}
BENCHMARK(BM_ResentSnapshotWithOneChange)->Unit(benchmark::kMillisecond);

// ---- from the emulator -----------------------------------------------------------------------

using Seeded = bench::EmulatorProject;

// Made on first use, dropped by main() before the application object goes.
std::optional<Seeded> g_seeded;

Seeded *seeded(benchmark::State &state)
{
    return bench::emulatorFixture(state, g_seeded, QStringLiteral("bench"), [](Seeded &s) {
        const auto clips = s.db->collection(QStringLiteral("projects/p1/clips_basic"));
        for (int start = 0; start < kClips; start += WriteBatch::kMaxWrites) {
            WriteBatch batch = s.db->batch();
            for (int i = start; i < start + WriteBatch::kMaxWrites && i < kClips; ++i)
                batch.set(clips.document(clipId(i)), clipListItem(i));
            test_support::wait(batch.commit());
        }
    });
}

void BM_FirstSnapshotFromEmulator(benchmark::State &state)
{
    Seeded *s = seeded(state);
    if (!s)
        return;
    const auto query = s->db->collection(QStringLiteral("projects/p1/clips_basic"));
    for (auto _ : state) {
        std::optional<QuerySnapshot> first;
        auto reg = query.addSnapshotListener([&](const QuerySnapshot &snap) { first = snap; });
        if (!test_support::processEventsUntil(
                [&] { return first.has_value(); }, std::chrono::minutes(5))
            || first->size() != kClips) {
            state.SkipWithError("no complete first snapshot");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_FirstSnapshotFromEmulator)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kestrane::bench::iterations(5));

void BM_QueryGetFromEmulator(benchmark::State &state)
{
    Seeded *s = seeded(state);
    if (!s)
        return;
    const auto query = s->db->collection(QStringLiteral("projects/p1/clips_basic"));
    for (auto _ : state) {
        const QuerySnapshot snap = test_support::wait(query.get(), std::chrono::minutes(5));
        if (snap.size() != kClips) {
            state.SkipWithError("incomplete result");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_QueryGetFromEmulator)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kestrane::bench::iterations(5));

// Writes n = 1, 2, ... to doc until *stop, each once acknowledged (then *acked = n). A commit
// that the emulator cancels (a listen stream of the process ended meanwhile) is made again.
QCoro::Task<void> writeOnAndOn(DocumentReference doc, std::shared_ptr<qint64> acked,
    std::shared_ptr<bool> stop, std::shared_ptr<QString> error)
{
    for (qint64 n = 1; !*stop; ++n) {
        const std::optional<QString> failure
            = co_await test_support::setRetryingCancelled(doc, [n](int) {
                  return QVariantMap { { QString::fromLatin1("n"), n } };
              });
        if (failure) {
            *error = *failure;
            co_return;
        }
        *acked = n;
    }
}

// The catch-up after a burst of unreadable answers, with the program's own listen settings: two
// writers go on straight to the emulator, while a proxy between a second client and the emulator
// makes ten answers in a row unreadable (each ends that client's stream, which listens again).
// "caught_up_ms" runs from the last unreadable answer until that client's listeners of both
// documents show what was acknowledged then; "direct_ms", the reference, is the same for the
// listeners of a client straight to the emulator, which lost nothing.
void BM_CatchUpAfterUnreadableAnswers(benchmark::State &state)
{
    Seeded *s = seeded(state);
    if (!s)
        return;
    const QString host = test_support::firestoreEmulatorHost();
    test_support::TcpProxy proxy(
        host.section(QLatin1Char(':'), 0, 0), host.section(QLatin1Char(':'), 1).toUShort());
    if (!proxy.listen()) {
        state.SkipWithError("the proxy found no port");
        return;
    }
    FirestoreOptions options;
    options.projectId = s->projectId;
    options.emulatorHost = proxy.address();
    Firestore viaProxy(options);

    constexpr int kWriters = 2;
    constexpr int kBreaks = 10;
    auto stop = std::make_shared<bool>(false);
    std::vector<std::shared_ptr<qint64>> acked;
    std::vector<std::shared_ptr<QString>> errors;
    std::vector<QCoro::Task<void>> writers;
    // The last n each listener saw, proxied ones first.
    std::vector<qint64> seen(2 * kWriters, 0);
    std::vector<ListenerRegistration> listeners;
    for (int w = 0; w < kWriters; ++w) {
        const QString path = QStringLiteral("burst/w%1").arg(w);
        acked.push_back(std::make_shared<qint64>(0));
        errors.push_back(std::make_shared<QString>());
        writers.push_back(writeOnAndOn(s->db->document(path), acked[w], stop, errors[w]));
        for (Firestore *client : { &viaProxy, &*s->db }) {
            const size_t slot = (client == &viaProxy ? 0 : kWriters) + w;
            listeners.push_back(client->document(path).addSnapshotListener(
                [&seen, slot](const DocumentSnapshot &snap) {
                    if (snap.exists())
                        seen[slot] = snap.data().value(QStringLiteral("n")).toLongLong();
                }));
        }
    }
    const auto shows = [&](size_t first, const std::vector<qint64> &writes) {
        for (int w = 0; w < kWriters; ++w) {
            if (seen[first + w] < writes[w])
                return false;
        }
        return true;
    };
    const auto ackedNow = [&] {
        std::vector<qint64> out;
        for (const auto &a : acked)
            out.push_back(*a);
        return out;
    };
    const auto failed = [&] {
        return std::any_of(errors.begin(), errors.end(), [](const auto &e) { return !e->isEmpty(); });
    };
    std::vector<double> caughtUp;
    std::vector<double> direct;
    for (auto _ : state) {
        // Every listener current and following the writes.
        const std::vector<qint64> before = ackedNow();
        if (!test_support::processEventsUntil(
                [&] {
                    const std::vector<qint64> want { before[0] + 3, before[1] + 3 };
                    return failed() || (shows(0, want) && shows(kWriters, want));
                },
                std::chrono::minutes(2))
            || failed()) {
            state.SkipWithError("the listeners did not follow the writes");
            break;
        }
        const int spoiledBefore = proxy.spoiledAnswers();
        proxy.spoilAnswers(kBreaks);
        if (!test_support::processEventsUntil(
                [&] { return proxy.spoiledAnswers() - spoiledBefore >= kBreaks; },
                std::chrono::minutes(2))) {
            state.SkipWithError("the answers were not spoiled");
            break;
        }
        proxy.spoilAnswers(0);
        const std::vector<qint64> atLastBreak = ackedNow();
        QElapsedTimer since;
        since.start();
        double proxiedMs = -1;
        double directMs = -1;
        test_support::processEventsUntil(
            [&] {
                const double ms = static_cast<double>(since.nsecsElapsed()) / 1e6;
                if (proxiedMs < 0 && shows(0, atLastBreak))
                    proxiedMs = ms;
                if (directMs < 0 && shows(kWriters, atLastBreak))
                    directMs = ms;
                return proxiedMs >= 0 && directMs >= 0;
            },
            std::chrono::minutes(2));
        if (proxiedMs < 0 || directMs < 0) {
            state.SkipWithError("the listeners did not catch up");
            break;
        }
        caughtUp.push_back(proxiedMs);
        direct.push_back(directMs);
        state.SetIterationTime(proxiedMs / 1000.0);
    }
    *stop = true;
    test_support::processEventsUntil(
        [&] {
            return std::all_of(writers.begin(), writers.end(), [](auto &t) { return t.isReady(); });
        },
        std::chrono::minutes(1));
    if (caughtUp.empty())
        return;
    std::sort(caughtUp.begin(), caughtUp.end());
    std::sort(direct.begin(), direct.end());
    state.counters["caught_up_ms"] = caughtUp[caughtUp.size() / 2];
    state.counters["caught_up_worst_ms"] = caughtUp.back();
    state.counters["direct_ms"] = direct[direct.size() / 2];
    state.counters["broken_streams"] = viaProxy.client()->watch().stats().brokenStreams;
}
BENCHMARK(BM_CatchUpAfterUnreadableAnswers)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kestrane::bench::iterations(5));

} // namespace
} // namespace kestrane::firebase

int main(int argc, char **argv)
{
    return kestrane::bench::run<QCoreApplication>(
        argc, argv, [] { kestrane::bench::dropEmulatorFixture(kestrane::firebase::g_seeded); });
}
