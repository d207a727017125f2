#include "http/file_fetcher.h"

#include "http/http_error.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFile>
#include <QFuture>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QThread>

#include <atomic>
#include <stdexcept>

namespace kestrane::http
{
namespace
{

// What a fetch ended with, handed from the fetcher's thread to the caller's. The promise finishes
// without an ending when the thread ended before the fetch began.
struct Ending {
    bool ended = false;
    QVariant status;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    std::optional<QString> writeError;
};

} // namespace

struct FileFetcher::Impl {
    QThread thread;
    // Lives on the thread; parent of the manager and of every reply.
    QObject *home = nullptr;
    QNetworkAccessManager *manager = nullptr; // made on the thread at the first fetch
    QPointer<QNetworkReply> running;
    QByteArray buffer; // used on the thread only
    std::atomic<qint64> received { 0 }; // written on the thread
    QMetaObject::Connection quitting;

    // On the thread: starts the GET; the promise gets the ending when it finishes.
    void start(QUrl address, QString path, std::shared_ptr<Ending> ending,
        std::shared_ptr<QPromise<void>> promise)
    {
        auto file = std::make_shared<QFile>(path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            ending->ended = true;
            ending->writeError = file->errorString();
            promise->finish();
            return;
        }
        received = 0;
        if (!manager)
            manager = new QNetworkAccessManager(home);
        QNetworkReply *reply = manager->get(QNetworkRequest(address));
        reply->setReadBufferSize(kBufferBytes);
        running = reply;
        auto writeError = std::make_shared<std::optional<QString>>();
        auto drain = [this, reply, file, writeError] {
            while (!writeError->has_value() && reply->bytesAvailable() > 0) {
                const qint64 n = reply->read(buffer.data(), buffer.size());
                if (n <= 0)
                    break;
                if (file->write(buffer.constData(), n) != n) {
                    *writeError = file->errorString();
                    reply->abort();
                } else {
                    received += n;
                }
            }
        };
        QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);
        QObject::connect(reply, &QNetworkReply::finished, reply,
            [reply, file, writeError, ending, promise, drain] {
                drain();
                if (!writeError->has_value() && !file->flush())
                    *writeError = file->errorString();
                file->close();
                ending->ended = true;
                ending->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                ending->error = reply->error();
                ending->errorText = reply->errorString();
                ending->writeError = *writeError;
                reply->deleteLater();
                promise->finish();
            });
    }

    // From any thread: aborts the fetch under way; its reply finishes as cancelled.
    void abortRunning()
    {
        if (!thread.isRunning())
            return;
        QMetaObject::invokeMethod(
            home,
            [this] {
                if (running)
                    running->abort();
            },
            Qt::QueuedConnection);
    }

    // From the owning thread: aborts what runs and ends the thread.
    void end()
    {
        QObject::disconnect(quitting);
        if (!thread.isRunning())
            return;
        abortRunning(); // runs on the thread before what follows
        QMetaObject::invokeMethod(
            home,
            [this] {
                delete manager;
                manager = nullptr;
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
};

FileFetcher::FileFetcher()
    : d(std::make_shared<Impl>())
{
    d->thread.setObjectName(QStringLiteral("FileFetcher"));
    d->home = new QObject;
    d->home->moveToThread(&d->thread);
    d->buffer.resize(kBufferBytes);
    d->thread.start();
    if (QCoreApplication *app = QCoreApplication::instance())
        d->quitting = QObject::connect(
            app, &QCoreApplication::aboutToQuit, app, [impl = std::weak_ptr<Impl>(d)] {
                if (auto self = impl.lock())
                    self->end();
            });
}

FileFetcher::~FileFetcher()
{
    d->end();
    delete d->home;
}

void FileFetcher::abort()
{
    d->abortRunning();
}

qint64 FileFetcher::received() const
{
    return d->received.load();
}

QCoro::Task<int> FileFetcher::fetch(QUrl address, QString path)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    auto ending = std::make_shared<Ending>();
    std::shared_ptr<Impl> self = d;
    if (d->thread.isRunning())
        QMetaObject::invokeMethod(
            d->home,
            [self, address, path, ending, promise] { self->start(address, path, ending, promise); },
            Qt::QueuedConnection);
    promise.reset(); // the thread's now; it finishes the future, also when it is dropped
    co_await qCoro(future).waitForFinished();
    if (!ending->ended)
        throw HttpError(HttpError::Kind::Cancelled, QStringLiteral("The fetcher has ended"),
            address, QNetworkReply::OperationCanceledError);
    if (ending->writeError)
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(path, *ending->writeError).toStdString());
    // No answer, or one whose body broke off: the network's failure, never a whole file.
    if (!ending->status.isValid()
        || (ending->error != QNetworkReply::NoError
            && ending->error < QNetworkReply::ContentAccessDenied))
        throw HttpError(
            HttpError::kindOf(ending->error), ending->errorText, address, ending->error);
    co_return ending->status.toInt();
}

} // namespace kestrane::http
