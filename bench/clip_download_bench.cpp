// A clip's download into a folder from a local server that streams the body in chunks: the time
// per download and the peak resident memory above the level before it, for bodies of 8, 64 and
// 256 MB. The peak stays the same whatever the size: the body goes to the file as it comes.

#include "bench_main.h"
#include "features/browser/clip_download.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "resident_memory.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <string>

namespace
{

using namespace kestrane;

using bench::resetPeak;
using bench::statusKb;

// Answers every request with `size` bytes, written in chunks as the socket drains.
class StreamingServer : public QObject
{
public:
    explicit StreamingServer(qint64 size)
        : m_size(size)
    {
        // No port is given, so the system picks a free one; url() reads it back from the server.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/clip.mp4").arg(m_server.serverPort()));
    }

private:
    void serve(QTcpSocket *socket)
    {
        // The count of body bytes still to send is shared by the three handlers below, so it lives
        // on the heap until the socket disconnects.
        auto *left = new qint64(m_size);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, left] {
            if (!socket->readAll().contains("\r\n\r\n"))
                return;
            socket->write(QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n"
                                         "Content-Length: %1\r\nConnection: close\r\n\r\n")
                              .arg(m_size)
                              .toLatin1());
            pump(socket, left);
        });
        // Each time the socket drains a little, pump() tops it up again; the body advances only
        // while the event loop turns.
        connect(socket, &QTcpSocket::bytesWritten, socket,
            [this, socket, left] { pump(socket, left); });
        connect(socket, &QTcpSocket::disconnected, socket, [socket, left] {
            delete left;
            socket->deleteLater();
        });
    }
    // Queues chunks only while under 256 KB wait in the socket. Server and download share one
    // process, so a body queued whole would count in the measured peak.
    void pump(QTcpSocket *socket, qint64 *left)
    {
        static const QByteArray chunk(64 * 1024, 'k');
        while (*left > 0 && socket->bytesToWrite() < 4 * chunk.size()) {
            const qint64 n = std::min<qint64>(*left, chunk.size());
            socket->write(chunk.constData(), n);
            *left -= n;
        }
        // Closing waits for both the last chunk to be queued and the buffer to be empty; the final
        // bytesWritten brings control here.
        if (*left == 0 && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    }

    QTcpServer m_server;
    qint64 m_size;
};

// Turns the event loop until the task has its result. The server runs on this same thread, so a
// blocking wait would stall the download too.
template <typename T> T wait(QCoro::Task<T> task)
{
    std::optional<T> result;
    // The lambda captures nothing: the task and the reference are parameters, which the coroutine
    // keeps across its suspensions.
    auto runner = [](QCoro::Task<T> t, std::optional<T> &r) -> QCoro::Task<void> {
        r.emplace(co_await std::move(t));
    };
    auto running = runner(std::move(task), result);
    QDeadlineTimer deadline(std::chrono::minutes(5));
    while (!result && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return std::move(*result);
}

void downloadPeakMemory(benchmark::State &state)
{
    // The argument is in MB: 8 gives 8,388,608 bytes, which the server sends as 128 chunks.
    const qint64 size = state.range(0) * 1024 * 1024;
    StreamingServer server(size);
    QNetworkAccessManager network;
    QTemporaryDir folder;
    long peakAbove = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The peak is reset and the level read anew for each download, outside the timing, so an
        // earlier run's peak does not carry over.
        resetPeak();
        const long before = statusKb("VmRSS");
        state.ResumeTiming();
        const browser::DownloadOutcome outcome = wait(browser::downloadToFolder(
            network, server.url(), folder.path(), QStringLiteral("A001")));
        state.PauseTiming();
        peakAbove = std::max(peakAbove, statusKb("VmHWM") - before);
        // The outcome alone is not enough: a file shorter or longer than the body counts as a
        // failure.
        const bool saved = outcome.kind == browser::DownloadOutcome::Kind::Saved
            && QFile(outcome.path).size() == size;
        // Removed before the check below, so a failed run that names a file also leaves none
        // behind.
        if (!outcome.path.isEmpty())
            QFile::remove(outcome.path);
        if (!saved) {
            // A skipped run may not resume its timing: it ends here, with the reason.
            const std::string reason = "the download failed: " + outcome.error.toStdString();
            state.SkipWithError(reason.c_str());
            break;
        }
        state.ResumeTiming();
    }
    // The largest rise of all iterations, not their mean, turned from KB to MB.
    state.counters["peak_rss_above_start_MB"] = double(peakAbove) / 1024.0;
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(downloadPeakMemory)
    ->Arg(8)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kestrane::bench::iterations(3));

} // namespace

int main(int argc, char **argv)
{
    return kestrane::bench::run<QCoreApplication>(argc, argv);
}
