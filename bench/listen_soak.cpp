// A soak of the document client on the local stack (run by hand, about ten minutes:
// scripts/local-cloud --exec build/bench/listen_soak; KESTRANE_SOAK_SECONDS sets the length of
// the first part).
//
// 1. Listeners and writes on one client (one channel) with the program's settings, in rounds of
//    a minute of writes and four quiet minutes: the keepalive pings of the quiet minutes must not
//    break the server's policy (no GOAWAY, in gRPC's log or the emulator's), and after each quiet
//    spell a write reaches every listener at once.
// 2. A project creation by a kestrane-cloud of its own whose connection to the emulator is closed
//    with GOAWAY "too_many_pings" right after the commit went out: the commit is made again, and
//    the project lands once.
#include "bench_main.h"
#include "firebase/auth/firebase_auth.h"
#include "firebase/auth/session_store.h"
#include "firebase/core/firebase_app.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/internal/listener.h"
#include "firebase/firestore/testing/firestore_emulator.h"
#include "firebase/firestore/testing/tcp_proxy.h"
#include "firebase/functions/firebase_functions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTimer>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <grpc/support/log.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

namespace
{

using namespace kestrane;
using firebase::DocumentSnapshot;
using firebase::Firestore;
using firebase::FirestoreException;
using firebase::FirestoreOptions;
using firebase::QuerySnapshot;

// gRPC's log lines that tell of a GOAWAY, counted; every line still goes to stderr.
std::atomic<int> g_goAwayLines { 0 };

// gRPC can log from threads of its own, hence the atomic counter. It counts lines, not frames: one
// GOAWAY that is logged twice adds two.
void logGrpc(gpr_log_func_args *args)
{
    // A null message becomes an empty string, because std::string must not be built from a null
    // pointer.
    const std::string message = args->message ? args->message : "";
    if (message.find("GOAWAY") != std::string::npos)
        ++g_goAwayLines;
    std::fprintf(stderr, "grpc %s %s:%d] %s\n", gpr_log_severity_string(args->severity), args->file,
        args->line, message.c_str());
}

// Lines of the emulator's log (beside the stack's env file) that tell of a GOAWAY or of pings.
int emulatorGoAwayLines()
{
    const QString env = qEnvironmentVariable("KESTRANE_LOCAL_STACK_ENV");
    QFile log(QFileInfo(env).dir().filePath(QStringLiteral("firestore.log")));
    // -1 stands for a log that could not be read, to keep it apart from 0 matching lines. The test
    // for an empty variable matters because the path would otherwise point to a firestore.log in
    // the current folder.
    if (env.isEmpty() || !log.open(QIODevice::ReadOnly))
        return -1;
    int lines = 0;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine();
        // A line adds one even if it holds several of these words.
        if (line.contains("GOAWAY") || line.contains("too_many_pings")
            || line.contains("ENHANCE_YOUR_CALM"))
            ++lines;
    }
    return lines;
}

QString k(const char *s)
{
    return QString::fromUtf8(s);
}

bool ready()
{
    static QString error;
    // The static initialiser runs once, so both benchmarks share one attempt and a failure is
    // remembered. error has to be declared first, since the initialiser writes to it.
    static const bool loaded = test_support::loadLocalStack(&error);
    if (!loaded)
        std::fprintf(stderr, "listen_soak: %s\n", qPrintable(error));
    return loaded;
}

// Writes v = 1, 2, ... to one document while `writing` holds, one at a time.
QCoro::Task<void> writeWhile(firebase::DocumentReference doc, const bool &writing,
    std::shared_ptr<qint64> acked, std::shared_ptr<QString> error)
{
    // Counting goes on from the last acknowledged value: after a round that ended at 120, the next
    // starts with 121. The values of a document therefore only grow, which caughtUp relies on. The
    // flag is read again after each answer, so a writer stops between writes, never in the middle
    // of one.
    for (qint64 n = *acked + 1; writing; ++n) {
        try {
            auto written = doc.set({ { k("v"), n } });
            co_await std::move(written);
        } catch (const FirestoreException &e) {
            *error = e.message();
            // The failed value is not acknowledged, so the listeners are not expected to show it.
            // This writer is finished for the round.
            co_return;
        }
        *acked = n;
    }
}

void BM_ListenersAndWritesOnOneChannel(benchmark::State &state)
{
    if (!ready()) {
        state.SkipWithError("no local stack");
        return;
    }
    const int seconds = qEnvironmentVariableIsSet("KESTRANE_SOAK_SECONDS")
        ? qEnvironmentVariableIntValue("KESTRANE_SOAK_SECONDS")
        : 600;
    // Rounds of writes, then quiet (one minute of writes and four quiet ones in ten minutes).
    const qint64 round = seconds * 1000 / 2;
    // With the default of 600 s a round lasts 300,000 ms, of which 60,000 are writes and 240,000
    // are quiet. A length of 100 s gives 50,000, 10,000 and 40,000.
    const qint64 active = round / 5;
    const QString projectId = test_support::uniqueProjectId(k("soak"));
    test_support::wait(test_support::setProjectRules(projectId, test_support::openRules()));
    FirestoreOptions options;
    options.projectId = projectId;
    options.emulatorHost = test_support::firestoreEmulatorHost();
    Firestore db(options);
    // Both logs may already hold such lines from earlier work, so the counters report the
    // difference from these starting values.
    const int emulatorBefore = emulatorGoAwayLines();
    const int grpcBefore = g_goAwayLines;

    const QStringList ids { k("w0"), k("w1") };
    std::map<QString, qint64> shownByQuery;
    std::vector<std::map<QString, qint64>> shownByDocument(4);
    std::vector<firebase::ListenerRegistration> listeners;
    listeners.push_back(db.collection(k("soak")).addSnapshotListener([&](const QuerySnapshot &s) {
        for (const auto &d : s.documents)
            shownByQuery[d.id()] = d.data().value(k("v")).toLongLong();
    }));
    for (int i = 0; i < 4; ++i) {
        // Listeners 0 and 2 watch w0, and 1 and 3 watch w1, so each document has two listeners
        // besides the query. i is copied because the callback runs after the loop has moved on.
        listeners.push_back(db.collection(k("soak"))
                                .document(ids[i % 2])
                                .addSnapshotListener([&, i](const DocumentSnapshot &s) {
                                    shownByDocument[i][s.id()]
                                        = s.data().value(k("v")).toLongLong();
                                }));
    }
    std::vector<std::shared_ptr<qint64>> acked { std::make_shared<qint64>(0),
        std::make_shared<qint64>(0) };
    std::vector<std::shared_ptr<QString>> errors { std::make_shared<QString>(),
        std::make_shared<QString>() };
    // True when the query and both document listeners of each writer show at least its last
    // acknowledged value. The test is "less than" because a snapshot may run ahead of the
    // acknowledgement. A listener that has shown nothing reads as 0, so before the first
    // acknowledged write this is true at once.
    const auto caughtUp = [&] {
        for (int w = 0; w < 2; ++w) {
            if (shownByQuery[ids[w]] < *acked[w])
                return false;
            for (int i = w; i < 4; i += 2) {
                if (shownByDocument[i][ids[w]] < *acked[w])
                    return false;
            }
        }
        return true;
    };

    qint64 slowestCatchUp = 0; // after a round's writes
    qint64 firstWriteAfterQuiet = 0; // until every listener showed it
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        for (int r = 0; r < 2; ++r) {
            bool writing = true;
            std::vector<QCoro::Task<void>> writers;
            QElapsedTimer firstWrite;
            firstWrite.start();
            const qint64 before = *acked[0];
            for (int w = 0; w < 2; ++w)
                writers.push_back(writeWhile(
                    db.collection(k("soak")).document(ids[w]), writing, acked[w], errors[w]));
            if (r > 0) {
                // caughtUp alone would hold immediately, since everything was shown before the
                // quiet spell. Asking for a newer acknowledgement than `before` makes the wait
                // cover a write of this round. Round 0 is left out, as no quiet spell precedes it.
                test_support::processEventsUntil(
                    [&] { return *acked[0] > before && caughtUp(); }, std::chrono::seconds(60));
                firstWriteAfterQuiet = std::max(firstWriteAfterQuiet, firstWrite.elapsed());
            }
            // Deadlines count from the start of the iteration: by default the second round starts
            // at 300,000 ms and its writes end at 360,000. Time spent on catching up thus shortens
            // the quiet spell instead of delaying the next round.
            const qint64 roundStart = r * round;
            test_support::processEventsUntil([&] { return clock.elapsed() >= roundStart + active; },
                std::chrono::milliseconds(active + 1000));
            writing = false;
            // The writers hold a reference to `writing`, which lives only for this pass of the
            // loop, so they must all have finished before it ends. Their last acknowledgements
            // also fix the values that the next wait looks for.
            test_support::processEventsUntil([&] {
                return std::all_of(
                    writers.begin(), writers.end(), [](auto &t) { return t.isReady(); });
            });
            QElapsedTimer settle;
            settle.start();
            test_support::processEventsUntil(caughtUp, std::chrono::seconds(60));
            slowestCatchUp = std::max(slowestCatchUp, settle.elapsed());
            // Quiet: only the keepalive of the channel, under the listeners' open stream.
            test_support::processEventsUntil([&] { return clock.elapsed() >= roundStart + round; },
                std::chrono::milliseconds(round + 1000));
        }
        state.SetIterationTime(static_cast<double>(clock.elapsed()) / 1000);
    }
    const auto &stats = db.client()->watch().stats();
    const int emulatorAfter = emulatorGoAwayLines();
    state.counters["writes"] = static_cast<double>(*acked[0] + *acked[1]);
    // A flag for either writer having failed, not a number of failures; the messages go to stderr
    // below.
    state.counters["write_errors"] = errors[0]->isEmpty() && errors[1]->isEmpty() ? 0 : 1;
    state.counters["caught_up"] = caughtUp() ? 1 : 0;
    state.counters["slowest_catch_up_ms"] = static_cast<double>(slowestCatchUp);
    state.counters["after_quiet_ms"] = static_cast<double>(firstWriteAfterQuiet);
    state.counters["streams_opened"] = stats.streamsOpened;
    state.counters["broken_streams"] = stats.brokenStreams;
    state.counters["grpc_goaway_lines"] = g_goAwayLines - grpcBefore;
    // An unreadable log at the start is passed on as -1, so that it does not look like a run
    // without GOAWAY.
    state.counters["emulator_goaway_lines"]
        = emulatorBefore < 0 ? -1 : emulatorAfter - emulatorBefore;
    for (const auto &e : errors) {
        if (!e->isEmpty())
            std::fprintf(stderr, "listen_soak: a write failed: %s\n", qPrintable(*e));
    }
    listeners.clear();
    test_support::wait(test_support::clearProjectDocuments(projectId));
}
BENCHMARK(BM_ListenersAndWritesOnOneChannel)
    ->Iterations(kestrane::bench::iterations(1))
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_GoAwayDuringAProjectCreation(benchmark::State &state)
{
    if (!ready()) {
        state.SkipWithError("no local stack");
        return;
    }
    const QString emulator = test_support::firestoreEmulatorHost();
    test_support::TcpProxy proxy(
        emulator.section(QLatin1Char(':'), 0, 0), emulator.section(QLatin1Char(':'), 1).toUShort());
    if (!proxy.listen()) {
        state.SkipWithError("no proxy");
        return;
    }
    // Only this cloud is pointed at the proxy. The admin client below talks to the emulator
    // directly, so the broken connection does not touch the preparation or the final count.
    auto cloud = test_support::LocalStack::startPrivateCloud({ k("--firestore"), proxy.address() });
    if (!cloud) {
        state.SkipWithError("no kestrane-cloud of its own");
        return;
    }
    cloud->applyToEnvironment();
    firebase::FirebaseOptions appOptions = firebase::FirebaseOptions::currentPlatform();
    appOptions.projectId = cloud->projectId();
    firebase::FirebaseApp app(appOptions);
    firebase::AuthOptions authOptions = firebase::AuthOptions::forApp(app);
    authOptions.sessionStore = std::make_shared<firebase::MemorySessionStore>();
    firebase::FirebaseAuth auth(app, authOptions);
    test_support::wait(auth.initialize());
    firebase::FunctionsOptions functionsOptions
        = firebase::FunctionsOptions::forApp(app, k("europe-west1"));
    functionsOptions.tokenProvider = auth.tokenProvider();
    firebase::FirebaseFunctions functions(app, functionsOptions);
    const QString uid
        = test_support::wait(auth.createUserWithEmailAndPassword(
                                 test_support::LocalStack::uniqueEmail(k("soak")), k("secret-1")))
              .uid;
    FirestoreOptions adminOptions;
    adminOptions.projectId = cloud->projectId();
    adminOptions.emulatorHost = emulator;
    // The Firestore emulator accepts the token "owner" as an administrator and skips the security
    // rules, so this client can write the company and look up projects.
    Firestore admin(adminOptions, firebase::fixedToken(k("owner")));
    const QString companyId = firebase::generateDocumentId();
    test_support::wait(
        admin.document(k("companies/") + companyId)
            .set({ { k("name"), k("Soak Films") }, { k("admins"), QVariantList { uid } } }));

    // The random part makes the name unique to this run. It has two uses: the proxy recognises the
    // commit by it, and the query afterwards finds the projects that came from this call.
    const QString name = k("GOAWAY soak ") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    int created = 0;
    int landed = 0;
    QString failure;
    for (auto _ : state) {
        // The project's name goes out in the commit only.
        proxy.goAwayAfterRequestWith(name.toUtf8());
        const QJsonObject args { { k("name"), name }, { k("client"), k("Soak") },
            { k("createdOn"), k("2024-05-03T12:00:00.000Z") }, { k("aspectRatio"), 1.77778 },
            { k("companyId"), companyId } };
        // An exception is kept as text rather than ending the benchmark, so the projects are still
        // counted and removed after a failed call.
        try {
            const QJsonValue answer
                = test_support::wait(functions.httpsCallable(k("create_new_project")).call(args));
            created = answer.toObject().value(k("projectId")).toString().isEmpty() ? 0 : 1;
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    const QuerySnapshot projects
        = test_support::wait(admin.collection(k("projects"))
                                 .where(k("name"), firebase::Query::Operator::Equal, name)
                                 .get());
    // Counted in the database, apart from what the call answered: 0 means the commit was lost, 1
    // that it landed once, and 2 that the repeated commit made a second project.
    landed = static_cast<int>(projects.documents.size());
    if (!failure.isEmpty())
        std::fprintf(stderr, "listen_soak: the creation failed: %s\n", qPrintable(failure));
    // Read this one first: at 0 the connection was never cut, and the other two counters say
    // nothing about a repeated commit.
    state.counters["goaways_sent"] = proxy.goAwaysSent();
    state.counters["created"] = created;
    state.counters["projects_landed"] = landed;
    for (const auto &p : projects.documents)
        test_support::wait(admin.document(p.path()).remove());
}
BENCHMARK(BM_GoAwayDuringAProjectCreation)->Iterations(kestrane::bench::iterations(1))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Installed before the benchmarks open any channel, so that lines from the first connection
    // are counted too.
    gpr_set_log_function(logGrpc);
    return kestrane::bench::run<QCoreApplication>(argc, argv);
}
