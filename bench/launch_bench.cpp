// Launch to the first drawn page: the program KESTRANE up to its first frame that shows its own
// page instead of the launch screen (the router's first page, over which the login page then
// fades in), in turns with the smallest Qt Quick window of the same Qt, style and login picture
// (bench/minimal_quick_window), each launched afresh and timed from its start to the line it
// prints at that frame. KESTRANE starts as on a machine where nobody is signed in, with a home
// folder of its own. Needs a display and the local stack (so that nothing leaves the machine):
//
//   scripts/local-cloud --exec xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/launch_bench
#include "bench_main.h"
#include "median.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

// Milliseconds from the start of the program to its line `marker`; negative when it did not
// come within a minute. The program is stopped afterwards.
double launchUntil(const QString &program, const QProcessEnvironment &environment,
    const QByteArray &marker, QString *output)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer took;
    took.start();
    process.start(program, {});
    QByteArray seen;
    double ms = -1;
    while (took.elapsed() < 60'000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        seen += process.readAll();
        if (seen.contains(marker)) {
            ms = double(took.nsecsElapsed()) / 1e6;
            break;
        }
    }
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished(5'000);
    }
    seen += process.readAll();
    if (output)
        *output = QString::fromLocal8Bit(seen.right(4000));
    return ms;
}

void BM_LaunchToFirstFrameInTurns(benchmark::State &state)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("DISPLAY"))) {
        state.SkipWithError("no display: run it under xvfb-run");
        return;
    }
    if (!environment.value(QStringLiteral("FIRESTORE_EMULATOR_HOST"))
             .startsWith(QStringLiteral("127.0.0.1:"))) {
        state.SkipWithError("run it against the local stack (scripts/local-cloud --exec)");
        return;
    }
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("KESTRANE_QUIT_AT_FIRST_FRAME"), QStringLiteral("1"));
    const QString binaries = QCoreApplication::applicationDirPath();
    const QString minimal = binaries + QStringLiteral("/minimal_quick_window");
    const QString kestrane = binaries + QStringLiteral("/../shell/KESTRANE");

    std::vector<double> reference;
    std::vector<double> program;
    QString output;
    const auto run = [&](bool timed) {
        // A home of its own each time: nobody is signed in, nothing is cached.
        QTemporaryDir home;
        QProcessEnvironment own = environment;
        own.insert(QStringLiteral("HOME"), home.path());
        own.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        own.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
        own.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
        const double r = launchUntil(minimal, own, "first frame", &output);
        if (r < 0)
            return QStringLiteral("the minimal window drew no frame:\n") + output;
        const double p = launchUntil(kestrane, own, "The first page was drawn", &output);
        if (p < 0)
            return QStringLiteral("KESTRANE drew no page:\n") + output;
        if (timed) {
            reference.push_back(r);
            program.push_back(p);
        }
        return QString();
    };
    // Once before the timing: the files the programs load are in the page cache for both.
    if (const QString failure = run(false); !failure.isEmpty()) {
        state.SkipWithError(failure.toUtf8().constData());
        return;
    }
    for (auto _ : state) {
        if (const QString failure = run(true); !failure.isEmpty()) {
            state.SkipWithError(failure.toUtf8().constData());
            return;
        }
    }
    state.counters["minimal_window_ms"] = median(reference);
    state.counters["kestrane_ms"] = median(program);
    state.counters["ratio"] = median(program) / median(reference);
}
BENCHMARK(BM_LaunchToFirstFrameInTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kestrane::bench::iterations(7));

} // namespace

int main(int argc, char **argv)
{
    return kestrane::bench::run<QCoreApplication>(argc, argv);
}
