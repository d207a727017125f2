// A looping clip whose server stops answering: a stand-in HTTP server on a thread of its own
// serves a short clip made by ffmpeg with byte ranges and, when told, holds the next answer for
// 30 s, as a server does that has not read the player's request. The clip loops in a real
// window (under Xvfb) meanwhile: the window's thread keeps handling what is posted to it within
// 2 s through the whole stall, and the clip plays on once the answer comes; likewise for a paused
// seek and a new source.

#include "features/player/media_player_controller.h"
#include "features/player/testing/player_display_test.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace kestrane::player
{
namespace
{

using namespace std::chrono_literals;

// Serves one file at every path, as "bytes=a-" and "bytes=a-b" ranges ask, one answer per
// connection. holdNext makes it keep the next request it gets unanswered for a while.
class RangeServer : public QObject
{
public:
    explicit RangeServer(QByteArray body)
        : m_body(std::move(body))
    {
        m_anchor.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_anchor,
            [this] {
                m_server = new QTcpServer;
                m_server->listen(QHostAddress::LocalHost, 0);
                m_port = m_server->serverPort();
                QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
                    while (QTcpSocket *socket = m_server->nextPendingConnection())
                        serve(socket);
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~RangeServer() override
    {
        QMetaObject::invokeMethod(
            &m_anchor, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/clip.mp4").arg(m_port)); }
    // The next request is answered only `hold` after it came.
    void holdNext(std::chrono::milliseconds hold) { m_holdNext = int(hold.count()); }
    // A request is held now.
    bool holding() const { return m_holding; }
    // Requests held so far.
    int held() const { return m_held; }
    int requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            QByteArray &head = m_heads[socket];
            head += socket->readAll();
            if (!head.contains("\r\n\r\n"))
                return;
            const QByteArray request = std::exchange(head, {});
            m_heads.remove(socket);
            ++m_requests;
            const int hold = m_holdNext.exchange(0);
            if (hold <= 0) {
                answer(socket, request);
                return;
            }
            ++m_held;
            m_holding = true;
            QTimer::singleShot(hold, socket, [this, socket, request] {
                m_holding = false;
                answer(socket, request);
            });
        });
    }
    void answer(QTcpSocket *socket, const QByteArray &request)
    {
        const qint64 size = m_body.size();
        qint64 from = 0;
        qint64 to = size - 1;
        bool ranged = false;
        for (const QByteArray &line : request.split('\n')) {
            const QByteArray field = line.trimmed();
            if (!field.toLower().startsWith("range: bytes="))
                continue;
            const QList<QByteArray> ends = field.mid(13).split('-');
            from = ends.value(0).toLongLong();
            if (!ends.value(1).isEmpty())
                to = std::min(to, ends.value(1).toLongLong());
            ranged = true;
        }
        QByteArray reply;
        if (from >= size) {
            reply = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */"
                + QByteArray::number(size) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else {
            reply = ranged
                ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from)
                    + '-' + QByteArray::number(to) + '/' + QByteArray::number(size) + "\r\n"
                : QByteArray("HTTP/1.1 200 OK\r\n");
            reply += "Content-Type: video/mp4\r\nAccept-Ranges: bytes\r\nContent-Length: "
                + QByteArray::number(to - from + 1) + "\r\nConnection: close\r\n\r\n";
            reply += m_body.mid(from, to - from + 1);
        }
        socket->write(reply);
        socket->disconnectFromHost();
    }

    const QByteArray m_body;
    QThread m_thread;
    // Lives on the server's thread: what runs there is invoked on it.
    struct Anchor : QObject {
    } m_anchor;
    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_heads;
    quint16 m_port = 0;
    std::atomic<int> m_holdNext { 0 };
    std::atomic<bool> m_holding { false };
    std::atomic<int> m_held { 0 };
    std::atomic<int> m_requests { 0 };
};

// Whether the window's thread handles an event posted to it now within the bound.
bool answersWithin(std::chrono::milliseconds bound)
{
    QObject probe;
    const QDeadlineTimer deadline(bound);
    bool inTime = false;
    bool handled = false;
    QMetaObject::invokeMethod(
        &probe,
        [&] {
            handled = true;
            inTime = !deadline.hasExpired();
        },
        Qt::QueuedConnection);
    // Waited for past the bound (the handling comes late when the thread was held): the
    // posted call must not outlive the flags.
    const bool came = QTest::qWaitFor([&] { return handled; }, int(bound.count()) * 30);
    return came && inTime;
}

class PlayerStallItest : public test_support::PlayerDisplayTest
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a display that draws video (ctest runs it under xvfb-run)";
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        ASSERT_FALSE(ffmpeg.isEmpty()) << "ffmpeg is not installed";
        ASSERT_TRUE(dir.isValid());
        // As the demo data's proxies are made: 3 s of H.264 at 25 frames per second, its index
        // at the start.
        const QString path = dir.filePath(QStringLiteral("clip.mp4"));
        QProcess process;
        process.start(ffmpeg,
            { QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc2=size=640x360:rate=25:duration=3"), QStringLiteral("-c:v"),
                QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-movflags"),
                QStringLiteral("+faststart"), path });
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        body = file.readAll();
    }

    // The clip from the server, looping, in a window of its own.
    void show(const QUrl &proxy)
    {
        QQmlComponent component(&engine);
        component.setData(QByteArrayLiteral(R"(
import QtQuick
import QtMultimedia
import Kestrane
Window {
    id: window
    width: 640; height: 360; visible: true; color: "black"
    property url proxy
    property alias controller: player
    property alias output: output
    MediaPlayerController { id: player; source: window.proxy; videoOutput: output; looping: true }
    VideoOutput { id: output; anchors.fill: parent }
}
)"),
            QUrl(QStringLiteral("qrc:/test/StalledPlayerWindow.qml")));
        window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({ { QStringLiteral("proxy"), proxy } })));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        controller = qobject_cast<MediaPlayerController *>(
            window->property("controller").value<QObject *>());
        auto *output = qobject_cast<QQuickItem *>(window->property("output").value<QObject *>());
        ASSERT_TRUE(controller && output);
        sink = output->property("videoSink").value<QVideoSink *>();
        ASSERT_TRUE(sink);
    }

    // Plays the clip until it is half a second in.
    void playIn()
    {
        controller->play();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return controller->value().playing && controller->currentPosition() > 500ms; },
            20000))
            << controller->value().errorDescription.toStdString();
    }

    // The server holds the next request for `hold` once cause() has run, and the window's
    // thread is probed until the answer comes.
    void probeThroughStall(
        RangeServer &server, std::chrono::milliseconds hold, const std::function<void()> &cause)
    {
        const int held = server.held();
        const int before = server.requests();
        server.holdNext(hold);
        cause();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.held() == held + 1; }, 20000))
            << "no request came; requests: " << server.requests() << " after " << before;
        ASSERT_TRUE(server.holding()) << "the window's thread came back only after the stall";
        int probes = 0;
        while (server.holding()) {
            ASSERT_TRUE(answersWithin(2s))
                << "the window's thread was held during the stall, probe " << probes;
            ++probes;
        }
        EXPECT_GT(probes, 3);
    }

    bool shows(qint64 ms) const
    {
        const QVideoFrame frame = sink->videoFrame();
        return frame.isValid() && std::abs(frame.startTime() / 1000 - ms) < 40;
    }

    QTemporaryDir dir;
    QByteArray body;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    MediaPlayerController *controller = nullptr;
    QVideoSink *sink = nullptr;
};

TEST_F(PlayerStallItest, TheWindowAnswersWhileTheServerHoldsTheLoopsRestartAndTheClipPlaysOn)
{
    RangeServer server(body);
    ASSERT_NO_FATAL_FAILURE(show(server.url()));
    ASSERT_NO_FATAL_FAILURE(playIn());
    EXPECT_NEAR(double(controller->value().duration.count()), 3000.0, 100.0);

    // The next request (the loop's return to the start reads anew from the server) stays
    // unanswered for 30 s.
    ASSERT_NO_FATAL_FAILURE(probeThroughStall(server, 30s, [] {}));

    // Once the answer comes, the clip plays on: new frames, and it loops again.
    const qint64 seen = sink->videoFrame().startTime();
    bool passedStart = false;
    qint64 last = controller->currentPosition().count();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const qint64 now = controller->currentPosition().count();
            passedStart = passedStart || now + 1000 < last;
            last = now;
            return controller->value().playing && passedStart && now > 1000
                && sink->videoFrame().isValid() && sink->videoFrame().startTime() != seen;
        },
        30000))
        << "playing " << controller->value().playing << " at " << last << " frame "
        << sink->videoFrame().startTime() << " "
        << controller->value().errorDescription.toStdString();
    EXPECT_FALSE(controller->value().hasError());
}

TEST_F(PlayerStallItest, TheWindowAnswersWhileTheServerHoldsAPausedSeekAndANewSource)
{
    RangeServer server(body);
    ASSERT_NO_FATAL_FAILURE(show(server.url()));
    ASSERT_NO_FATAL_FAILURE(playIn());
    controller->pause();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->value().playing; }, 5000));

    // Far from where the player reads (well beyond what it keeps read), so that it asks the
    // server anew; within the frame that starts at the target.
    const qint64 target = controller->currentPosition() < 1500ms ? 2800 : 0;
    ASSERT_NO_FATAL_FAILURE(
        probeThroughStall(server, 10s, [&] { controller->seekTo(Milliseconds(target + 10)); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(target); }, 10000))
        << sink->videoFrame().startTime() << " for " << target;
    // Paused, the seek lands on the start of that frame (2.8 s and 0 s start frames).
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return controller->currentPosition().count() == target; }, 10000))
        << controller->currentPosition().count() << " for " << target;
    EXPECT_FALSE(controller->value().playing);

    // Another source: opening it waits on the server.
    QUrl other = server.url();
    other.setPath(QStringLiteral("/again.mp4"));
    ASSERT_NO_FATAL_FAILURE(
        probeThroughStall(server, 10s, [&] { window->setProperty("proxy", other); }));
    ASSERT_NO_FATAL_FAILURE(playIn());
    EXPECT_EQ(controller->source(), other);
}

} // namespace
} // namespace kestrane::player
