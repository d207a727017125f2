#pragma once
// Saving a clip's H.264 proxy into the Downloads folder. The file's name comes from the clip's
// name but is checked: one plain file name inside the folder (no path separators, no "." or ".."
// parts, no control characters), never replacing a file that is there ("A001 (1).mp4" beside
// "A001.mp4"). The body goes to a temporary file in the folder as it arrives and takes its name
// only when it is whole; a refused answer or a failed transfer leaves no file.

#include <QCoroTask>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace kestrane::browser
{

struct DownloadOutcome {
    enum class Kind { Saved, Refused, Failed };
    Kind kind = Kind::Failed;
    QString path; // Saved: the file written
    int status = 0; // Refused: the HTTP status
    QString error; // Failed: what went wrong
};

// The clip's name made safe as one file name, with ".mp4" appended.
QString downloadFileName(const QString &clipName);
// fileName in folder, or with " (n)" before its extension where that name is taken.
QString freeFileName(const QString &folder, const QString &fileName);

// One plain GET of address; the body streamed into folder (which must exist). At most
// kDownloadBufferBytes of the body are held in memory at any time.
inline constexpr qint64 kDownloadBufferBytes = 256 * 1024;
QCoro::Task<DownloadOutcome> downloadToFolder(
    QNetworkAccessManager &network, QUrl address, QString folder, QString clipName);

// The platform's Downloads folder (the path provider's, else the standard one).
QString downloadsFolder();

} // namespace kestrane::browser
