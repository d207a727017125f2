// Four proxies of 256 MB each through the uploader (and back through the downloader) against the
// local stack's kestrane-cloud, beside curl doing the same four transfers at once to the same
// server and addresses: the wall time of each, their ratio ("vs_curl": curl's time divided by
// ours, so 1.0 is as fast) and the growth of the resident memory while ours ran. The uploads are
// timed from the start of the first (after the 3 seconds in which the files must stand still).
//
// Needs the local stack:
//   scripts/local-cloud --exec build/bench/transfers_bench

#include "async/tasks.h"
#include "bench_main.h"
#include "features/transfer/downloader.h"
#include "features/transfer/testing/transfer_member.h"
#include "features/transfer/transfer_paths.h"
#include "features/transfer/transfers_repository.h"
#include "features/transfer/uploader.h"
#include "logging/logger.h"
#include "utils/loggers.h"

#include "firebase/firestore/testing/firestore_emulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "resident_memory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

namespace
{

using namespace kestrane;
using test_support::LocalStack;

constexpr qint64 kFileBytes = qint64(256) * 1024 * 1024;
constexpr int kFiles = 4;

using bench::resetPeak;
using bench::statusKb;

// Writes size random bytes to path; the reason when a write failed (a full disk: the file is
// removed, never taken for a whole one).
std::optional<QString> writeRandomFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (qint64 written = 0; written < size; written += block.size()) {
        for (qsizetype i = 0; i < block.size(); i += 8)
            *reinterpret_cast<quint64 *>(block.data() + i) = QRandomGenerator::global()->generate64();
        // A short write tells no reason; the write of the rest does (ENOSPC).
        for (qsizetype done = 0; done < block.size();) {
            const qint64 n = file.write(block.constData() + done, block.size() - done);
            if (n <= 0 || !file.flush()) {
                const QString reason
                    = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
                file.remove();
                return reason;
            }
            done += qsizetype(n);
        }
    }
    return std::nullopt;
}

// The first failure that the uploader's or the downloader's log tells of while this object
// lives: a failed transfer ends the run with its reason instead of a wait for files that never
// come.
class TransferFailures
{
public:
    TransferFailures() { logging::Logger::root().addAppender(m_appender); }
    ~TransferFailures() { logging::Logger::root().removeAppender(m_appender); }
    TransferFailures(const TransferFailures &) = delete;
    TransferFailures &operator=(const TransferFailures &) = delete;
    std::optional<QString> first() const
    {
        const std::lock_guard lock(m_appender->mutex);
        return m_appender->first;
    }

private:
    struct Recorder : logging::Appender {
        void append(const logging::LogRecord &record) override
        {
            const bool ours = record.loggerName == QLatin1String(utils::kUploaderLogger)
                || record.loggerName == QLatin1String(utils::kDownloaderLogger);
            const bool failed = record.message.contains(QStringLiteral("failed"))
                || record.message.contains(QStringLiteral("answered with"));
            const std::lock_guard lock(mutex);
            if (ours && failed && record.level >= logging::Level::Warning && !first)
                first = record.loggerName + QStringLiteral(": ") + record.message;
        }
        mutable std::mutex mutex;
        std::optional<QString> first;
    };
    std::shared_ptr<Recorder> m_appender = std::make_shared<Recorder>();
};

// The signed download addresses of names, asked for all at once.
QCoro::Task<QStringList> signedDownloadUrls(
    transfer::ITransfersRepository &repository, QString projectId, QStringList names)
{
    std::vector<QCoro::Task<QString>> asked; // each runs from its call on
    for (const QString &name : names)
        asked.push_back(repository.getSignedDownloadUrl(projectId, name));
    QStringList urls;
    for (QCoro::Task<QString> &url : asked)
        urls.append(co_await std::move(url));
    co_return urls;
}

// The same four transfers with four curl processes at once; the wall time in seconds, or the
// first curl's failure (a full disk among them) in failure.
double curlTime(const QStringList &urls, const QStringList &files, bool upload, QString &failure)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<QProcess>> running;
    for (int i = 0; i < urls.size(); ++i) {
        auto p = std::make_unique<QProcess>();
        QStringList args { QStringLiteral("-sS"), QStringLiteral("-f") };
        if (upload)
            args << QStringLiteral("-X") << QStringLiteral("PUT") << QStringLiteral("-H")
                 << QStringLiteral("content-type: application/octet-stream")
                 << QStringLiteral("--data-binary") << QLatin1Char('@') + files[i];
        else
            args << QStringLiteral("-o") << files[i];
        args << urls[i];
        p->start(QStringLiteral("curl"), args);
        running.push_back(std::move(p));
    }
    for (auto &p : running) {
        p->waitForFinished(-1);
        if ((p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) && failure.isEmpty())
            failure = QStringLiteral("curl failed (%1): %2")
                          .arg(p->exitCode())
                          .arg(QString::fromLocal8Bit(p->readAllStandardError()).trimmed());
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

// The signed-up member "bench" of a project of their own, with the permission "transfers".
struct Stack : test_support::TransferMember {
    Stack()
        : TransferMember(QStringLiteral("bench"))
    {
        admin.emplace(test_support::emulatorOptions(LocalStack::get().projectId()),
            firebase::fixedToken(QStringLiteral("owner")));
        projectId = QStringLiteral("bench-") + QString::number(QRandomGenerator::global()->generate64(), 16);
        test_support::wait(admin->document(QStringLiteral("projects/") + projectId)
                                    .set({ { QStringLiteral("name"), QStringLiteral("Bench") } }));
        test_support::wait(
            admin->document(QStringLiteral("projects/%1/users/%2").arg(projectId, uid))
                .set({ { QStringLiteral("permissions"),
                    QVariantMap { { QStringLiteral("transfers"), true } } } }));
    }
    transfer::SyncProject project() const
    {
        projects::Project p = projects::Project::empty();
        p.id = projectId;
        p.name = QStringLiteral("Bench");
        return transfer::SyncProject(p);
    }
    std::optional<firebase::Firestore> admin;
    QString projectId;
};

void BM_FourProxyUploadsAndDownloads(benchmark::State &state)
{
    Stack stack;
    QTemporaryDir uploads;
    QTemporaryDir downloads;
    QTemporaryDir curlDir;
    const QString folder = transfer::claimProjectFolder(uploads.path(), QStringLiteral("Bench"), stack.projectId);
    QStringList names;
    for (int i = 0; i < kFiles; ++i)
        names.append(QStringLiteral("Day1/P%1.mov").arg(i));
    for (auto _ : state) {
        state.PauseTiming();
        QStringList sources;
        for (const QString &name : names) {
            sources.append(curlDir.path() + QLatin1Char('/') + QString(name).replace(u'/', u'_'));
            if (const std::optional<QString> failed = writeRandomFile(sources.last(), kFileBytes)) {
                state.SkipWithError(qPrintable(*failed));
                return;
            }
        }
        // curl's uploads, to addresses of their own.
        QStringList putUrls;
        for (const QString &name : names)
            putUrls.append(test_support::wait(
                stack.repository->getSignedUploadUrl(stack.projectId, QStringLiteral("curl/") + name)));
        QString curlFailure;
        const double curlUp = curlTime(putUrls, sources, true, curlFailure);
        if (!curlFailure.isEmpty()) {
            state.SkipWithError(qPrintable(curlFailure));
            return;
        }
        for (int i = 0; i < kFiles; ++i) {
            const QString target = folder + QStringLiteral("/_proxy/") + names[i];
            QDir().mkpath(QFileInfo(target).path());
            if (!QFile::rename(sources[i], target)) {
                state.SkipWithError("the files cannot be moved into the upload folder");
                return;
            }
        }
        state.ResumeTiming();

        // Ours: from the moment the first upload starts until all are in "_done". The uploader
        // takes a file only once it has stood still for 3 seconds; that wait is no part of the
        // transfer and is left out (up_settle_s).
        resetPeak();
        const long before = statusKb("VmRSS");
        QElapsedTimer timer;
        timer.start();
        transfer::Uploader up(*stack.token, http::HttpClient(), stack.project(), *stack.repository,
            uploads.path(), stack.uid);
        std::optional<qint64> started;
        std::optional<TransferFailures> failures(std::in_place);
        const bool uploaded = test_support::processEventsUntil(
            [&] {
                if (!started && up.runningWorkers() > 0)
                    started = timer.nsecsElapsed();
                if (failures->first())
                    return true;
                for (const QString &name : names)
                    if (!QFile::exists(folder + QStringLiteral("/_done/_proxy/") + name))
                        return false;
                return true;
            },
            std::chrono::seconds(600));
        if (!uploaded || failures->first()) {
            state.SkipWithError(qPrintable(
                failures->first().value_or(QStringLiteral("the uploads did not end in 600 s"))));
            test_support::wait(up.dispose());
            return;
        }
        const double settleUp = double(started.value_or(0)) / 1e9;
        const double oursUp = double(timer.nsecsElapsed() - started.value_or(0)) / 1e9;
        const long upGrowth = statusKb("VmHWM") - before;
        test_support::wait(up.dispose());

        // Downloads: curl first, then the downloader of this machine.
        QStringList targets;
        for (const QString &name : names)
            targets.append(curlDir.path() + QStringLiteral("/got-") + QString(name).replace(u'/', u'_'));
        timer.restart();
        const QStringList getUrls
            = test_support::wait(signedDownloadUrls(*stack.repository, stack.projectId, names));
        const double curlSign = double(timer.nsecsElapsed()) / 1e9;
        const double curlDown = curlSign + curlTime(getUrls, targets, false, curlFailure);
        if (!curlFailure.isEmpty()) {
            state.SkipWithError(qPrintable(curlFailure));
            return;
        }
        for (const QString &t : targets)
            QFile::remove(t);
        QList<transfer::TransferFile> listed = test_support::wait(
            async::firstValue(stack.repository->allFiles(stack.projectId)));
        test_support::wait(
            stack.repository->distributeFiles(listed, stack.projectId, QStringLiteral("BENCH"), stack.uid));
        // Machines are switched on by the project's administrators.
        test_support::wait(stack.admin->document(
            QStringLiteral("projects/%1/transfers/%2@BENCH").arg(stack.projectId, stack.uid))
                               .set({ { QStringLiteral("enabled"), true } },
                                   firebase::SetOption::Merge));
        resetPeak();
        const long beforeDown = statusKb("VmRSS");
        timer.restart();
        transfer::DownloaderOptions options;
        options.machineId = QStringLiteral("BENCH");
        transfer::Downloader down(downloads.path(), stack.project(),
            *stack.repository, stack.uid, options);
        std::optional<qint64> firstDownload;
        failures.emplace();
        const bool downloaded = test_support::processEventsUntil(
            [&] {
                if (!firstDownload && down.runningWorkers() > 0)
                    firstDownload = timer.nsecsElapsed();
                if (failures->first())
                    return true;
                for (const QString &name : names)
                    if (QFileInfo(down.projectDownloadDir() + QLatin1Char('/') + name).size()
                        != kFileBytes)
                        return false;
                return true;
            },
            std::chrono::seconds(600));
        if (!downloaded || failures->first()) {
            state.SkipWithError(qPrintable(
                failures->first().value_or(QStringLiteral("the downloads did not end in 600 s"))));
            test_support::wait(down.dispose());
            return;
        }
        failures.reset();
        const double downTotal = double(timer.nsecsElapsed()) / 1e9;
        const double downStartup = double(firstDownload.value_or(0)) / 1e9;
        const double oursDown = downTotal - downStartup;
        const long downGrowth = statusKb("VmHWM") - beforeDown;
        test_support::wait(down.dispose());

        state.counters["up_s"] = oursUp;
        state.counters["up_settle_s"] = settleUp;
        state.counters["up_curl_s"] = curlUp;
        state.counters["up_vs_curl"] = curlUp / oursUp;
        state.counters["up_rss_growth_MB"] = double(upGrowth) / 1024.0;
        state.counters["down_s"] = oursDown;
        state.counters["down_startup_s"] = downStartup;
        state.counters["down_total_s"] = downTotal;
        state.counters["down_curl_s"] = curlDown;
        state.counters["down_curl_sign_s"] = curlSign;
        state.counters["down_vs_curl"] = curlDown / oursDown;
        state.counters["down_rss_growth_MB"] = double(downGrowth) / 1024.0;
        state.PauseTiming();
        QDir(folder + QStringLiteral("/_done")).removeRecursively();
        QDir(down.projectDownloadDir()).removeRecursively();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FourProxyUploadsAndDownloads)->Iterations(kestrane::bench::iterations(1))->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    if (!test_support::loadLocalStack(&error)) {
        std::fprintf(stderr, "transfers_bench needs the local stack: %s\n", qPrintable(error));
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    return bench::runBenchmarks();
}
