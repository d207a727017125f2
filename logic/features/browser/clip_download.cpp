/*
 * Saves a clip's video into a folder under a name made from the clip's name, and finds the folder
 * to offer for it. The download streams into a hidden temporary file in the target folder, which
 * gets its final name only after a complete answer with status 200. On earlier exits the temporary
 * file removes itself, so a partial video does not appear under a final name.
 */
#include "features/browser/clip_download.h"

#include "channels/plugin_registry.h"
#include "embedding/platform_services.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace kestrane::browser
{
namespace
{

// Longest name kept of the clip's name, in characters (file systems allow 255 bytes).
constexpr int kMaxStemLength = 120;

} // namespace

// Turns "..a/b: c" into "a_b_ c.mp4": separators, colons and control or format characters become
// underscores, then leading dots go. A name with nothing left becomes "clip.mp4".
QString downloadFileName(const QString &clipName)
{
    QString stem;
    stem.reserve(clipName.size());
    for (const QChar c : clipName) {
        const bool unsafe = c == u'/' || c == u'\\' || c == u':'
            || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
        stem.append(unsafe ? u'_' : c);
    }
    stem = stem.trimmed();
    // No hidden file and no "." or ".." part: leading dots go.
    while (stem.startsWith(u'.'))
        stem.remove(0, 1);
    // Trimmed again, because the cut can leave a space at the end.
    stem = stem.left(kMaxStemLength).trimmed();
    if (stem.isEmpty())
        stem = QStringLiteral("clip");
    return stem + QStringLiteral(".mp4");
}

// Only looks and reserves nothing, so another file may take the name before it is used. With
// "a.b.mp4" taken it gives "a.b (1).mp4", then "a.b (2).mp4".
QString freeFileName(const QString &folder, const QString &fileName)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(fileName)))
        return fileName;
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        if (!QFileInfo::exists(dir.filePath(candidate)))
            return candidate;
    }
}

// The address, folder and name are taken by value because they must survive the suspension; the
// network manager is a reference and has to live until the task ends.
QCoro::Task<DownloadOutcome> downloadToFolder(
    QNetworkAccessManager &network, QUrl address, QString folder, QString clipName)
{
    DownloadOutcome outcome;
    const QString fileName = downloadFileName(clipName);
    // Placed in the target folder, so the final rename stays within one file system and needs no
    // copy.
    QTemporaryFile part(QDir(folder).filePath(u'.' + fileName + QStringLiteral(".XXXXXX.part")));
    if (!part.open()) {
        outcome.error = QStringLiteral("Cannot write into ") + folder + QStringLiteral(": ")
            + part.errorString();
        co_return outcome;
    }
    QNetworkRequest request(address);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QPointer<QNetworkReply> reply = network.get(request);
    // Bounds what Qt holds in memory, so a long video is not buffered whole when writing is slower
    // than the network.
    reply->setReadBufferSize(kDownloadBufferBytes);
    bool refused = false;
    bool writeFailed = false;
    const auto status
        = [&reply] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const int code = status();
        // Runs when the headers arrive, so an answer such as 404 is dropped before its body is
        // stored. Redirects pass, and 0 means there is no status yet.
        if (code != 0 && code != 200 && !(code >= 300 && code < 400)) {
            refused = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (refused || writeFailed)
            return;
        const QByteArray chunk = reply->readAll();
        if (part.write(chunk) != chunk.size()) {
            writeFailed = true;
            reply->abort();
        }
    });
    if (!reply->isFinished())
        co_await qCoro(reply.data()).waitForFinished();
    // Picks up data still buffered at the end, or the whole body if the reply had finished before
    // the wait.
    if (!refused && !writeFailed && reply->bytesAvailable() > 0) {
        const QByteArray rest = reply->readAll();
        writeFailed = part.write(rest) != rest.size();
    }
    const int code = status();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();

    // Checked before the general error, because abort() sets an error of its own that would hide
    // the refusal or the failed write.
    if (refused || (code != 0 && code != 200)) {
        outcome.kind = DownloadOutcome::Kind::Refused;
        outcome.status = code;
        co_return outcome;
    }
    if (writeFailed) {
        outcome.error = QStringLiteral("Cannot write ") + part.fileName() + QStringLiteral(": ")
            + part.errorString();
        co_return outcome;
    }
    if (error != QNetworkReply::NoError || code != 200) {
        outcome.error = errorText;
        co_return outcome;
    }
    // Writes are buffered, so a full disk may show only here, before the file gets its final name.
    if (!part.flush()) {
        outcome.error = part.errorString();
        co_return outcome;
    }
    // The whole body is there: it takes a free name. A rename never replaces a file, so a file
    // that appears meanwhile under the chosen name makes it try the next one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString target = QDir(folder).filePath(freeFileName(folder, fileName));
        if (part.rename(target)) {
            // The object now stands for the renamed file and would delete the finished video on
            // destruction.
            part.setAutoRemove(false);
            outcome.kind = DownloadOutcome::Kind::Saved;
            outcome.path = target;
            co_return outcome;
        }
    }
    outcome.error = QStringLiteral("Cannot name the file in ") + folder + QStringLiteral(": ")
        + part.errorString();
    co_return outcome;
}

QString downloadsFolder()
{
    // Without a registry, a provider or a non-empty path from it, Qt's own download location is
    // used.
    if (channels::PluginRegistry *registry = channels::PluginRegistry::current())
        if (auto paths = registry->lookup<embedding::IPathProvider>())
            if (const QString path = paths->downloadsPath(); !path.isEmpty())
                return path;
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

} // namespace kestrane::browser
