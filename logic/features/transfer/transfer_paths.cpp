/*
 * Turns project names, cloud document paths and local files into paths that stay inside their
 * folder, and decides what is uploaded and in which order. claimProjectFolder cleans a name into
 * one segment, checks it with isInside and then reads or writes the marker file that ties a folder
 * to one project id. targetInside and firstSegmentBelow rest on the same isInside check. The
 * upload side is separate: uploadFilter inspects the file on disk, while uploadsBefore ranks paths
 * by their text alone. No state is kept in memory, so ownership survives a restart through the
 * marker.
 */
#include "features/transfer/transfer_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace kestrane::transfer
{
namespace
{

// The leading dot matters to uploadFilter too: its rule on dot names refuses the marker, and its
// quiet list keeps that refusal out of the log.
const QString kMarkerFile = QStringLiteral(".kestrane-project");

bool isControl(QChar c)
{
    // Format characters, such as zero-width and text direction marks, count as well because they
    // are invisible in a name.
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
}

QString absoluteClean(const QString &path)
{
    // Works on the path's text, so a folder or file that does not exist yet can be compared too.
    return QDir::cleanPath(QDir(path).absolutePath());
}

// Which project the folder belongs to: the id in its marker, empty when it has none.
QString ownerOf(const QString &folder)
{
    QFile marker(folder + QLatin1Char('/') + kMarkerFile);
    if (!marker.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(marker.readAll()).trimmed();
}

// True when the folder is now this project's: either its marker already holds the id, or it had no
// owner and the marker could be written.
bool claim(const QString &folder, const QString &projectId)
{
    // mkpath also succeeds for a folder that exists, so a repeated claim gets as far as the
    // marker.
    if (!QDir().mkpath(folder))
        return false;
    const QString owner = ownerOf(folder);
    if (!owner.isEmpty())
        return owner == projectId;
    // QSaveFile puts the marker in place only on commit, so a failed write leaves no half-written
    // id that would later read as another owner.
    QSaveFile marker(folder + QLatin1Char('/') + kMarkerFile);
    return marker.open(QIODevice::WriteOnly) && marker.write(projectId.toUtf8() + '\n') >= 0
        && marker.commit();
}

} // namespace

QString folderSegment(const QString &name, const QString &fallback)
{
    // Normalizing has to come before the replacement: NFKC turns a fullwidth slash into a plain
    // "/", which the loop then makes "_".
    QString segment = name.normalized(QString::NormalizationForm_KC);
    for (QChar &c : segment) {
        if (c == u'/' || c == u'\\' || isControl(c))
            c = u'_';
    }
    // Trimming comes before the dot check, so " .. " ends as the fallback too.
    segment = segment.trimmed();
    if (segment.isEmpty() || segment == QStringLiteral(".") || segment == QStringLiteral(".."))
        return fallback;
    return segment;
}

bool isInside(const QString &folder, const QString &path)
{
    const QString root = absoluteClean(folder);
    const QString inner = absoluteClean(path);
    // The added slash keeps "/up/Project2" from counting as inside "/up/Project".
    return inner.startsWith(root + QLatin1Char('/')) && inner.size() > root.size() + 1;
}

QString claimProjectFolder(
    const QString &root, const QString &projectName, const QString &projectId)
{
    const QString id = folderSegment(projectId, QStringLiteral("project"));
    const QString name = folderSegment(projectName, id);
    // The plain name is tried first on each call, so a project that owns it gets the same folder
    // again; the name with the id is reached only when that claim fails.
    for (const QString &candidate :
        { name, name + QStringLiteral(" (") + id + QLatin1Char(')') }) {
        const QString folder = QDir::cleanPath(root + QLatin1Char('/') + candidate);
        if (!isInside(root, folder))
            return QString();
        // The marker holds the id as given, not the cleaned form used in the folder name.
        if (claim(folder, projectId))
            return folder;
    }
    return QString();
}

std::optional<QString> targetInside(const QString &folder, const QString &relativePath)
{
    if (relativePath.isEmpty() || relativePath.startsWith(QLatin1Char('/'))
        || relativePath.contains(QLatin1Char('\\')))
        return std::nullopt;
    // split keeps empty parts, so "Day1//A001.mov" and a trailing slash both give an empty segment
    // and are refused.
    for (const QString &segment : relativePath.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QStringLiteral(".") || segment == QStringLiteral(".."))
            return std::nullopt;
        for (const QChar c : segment) {
            if (isControl(c))
                return std::nullopt;
        }
    }
    const QString target = QDir::cleanPath(folder + QLatin1Char('/') + relativePath);
    if (!isInside(folder, target))
        return std::nullopt;
    return target;
}

QString firstSegmentBelow(const QString &folder, const QString &path)
{
    if (!isInside(folder, path))
        return QString();
    // For folder "/up/P" and path "/up/P/Day1/A001.mov" the relative path is "Day1/A001.mov",
    // which gives "Day1".
    return QDir(absoluteClean(folder)).relativeFilePath(absoluteClean(path)).section(u'/', 0, 0);
}

FilterVerdict uploadFilter(const QString &projectFolder, const QString &path)
{
    const QFileInfo info(path);
    const QString base = info.fileName();
    const QString relative = QDir(projectFolder).relativeFilePath(path);
    static const QStringList extensions { QStringLiteral("mp4"), QStringLiteral("mov"),
        QStringLiteral("ale"), QStringLiteral("fdx"), QStringLiteral("mxf"), QStringLiteral("wav"),
        QStringLiteral("avb"), QStringLiteral("xml"), QStringLiteral("csv") };
    // Only the extension ignores case. "_done" and "_error" are compared as prefixes of the
    // relative path, so "_done_old/A001.mp4" is refused, while a "_done" folder further down
    // refuses nothing by itself and only silences a refusal made for another reason.
    const bool admitted = !path.contains(QStringLiteral("pnfrender"))
        && !base.startsWith(QStringLiteral("__tmp"))
        && extensions.contains(info.suffix().toLower())
        && !relative.startsWith(QStringLiteral("_done"))
        && !relative.startsWith(QStringLiteral("_error")) && !relative.startsWith(u'.')
        && !base.startsWith(u'.') && info.isFile() && info.size() != 0
        && isInside(projectFolder, path);
    if (admitted)
        return { true, QString() };
    // The folder's own marker is no file of the data manager's.
    const bool quiet = relative.split(u'/').contains(QStringLiteral("_done")) || info.isDir()
        || base == QStringLiteral(".DS_Store") || relative == kMarkerFile;
    return { false, quiet ? QString() : QStringLiteral("Ignoring ") + path };
}

int extensionRank(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("ale"))
        return 1;
    if (suffix == QStringLiteral("avb"))
        return 2;
    if (suffix == QStringLiteral("mp4"))
        return 6;
    if (suffix == QStringLiteral("mov"))
        return 7;
    if (suffix == QStringLiteral("mxf"))
        return 8;
    return 10;
}

int folderRank(const QString &projectFolder, const QString &path)
{
    const QString first = QDir(projectFolder).relativeFilePath(path).section(u'/', 0, 0);
    if (!QDir(projectFolder).relativeFilePath(path).contains(u'/'))
        return 10; // a file directly in the project folder
    if (first == QStringLiteral("_stills"))
        return 1;
    if (first == QStringLiteral("_graded"))
        return 2;
    if (first == QStringLiteral("_bins"))
        return 3;
    if (first == QStringLiteral("_log"))
        return 4;
    if (first == QStringLiteral("_proxy"))
        return 5;
    return 10;
}

// A strict order for std::sort: comparing the whole path last means that two different paths never
// tie.
bool uploadsBefore(const QString &projectFolder, const QString &a, const QString &b)
{
    const int ea = extensionRank(a);
    const int eb = extensionRank(b);
    if (ea != eb)
        return ea < eb;
    const int fa = folderRank(projectFolder, a);
    const int fb = folderRank(projectFolder, b);
    if (fa != fb)
        return fa < fb;
    return a < b;
}

QString removeAppendedNumbers(const QString &name)
{
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QStringList words = base.split(u' ');
    bool ok = false;
    const double number = words.last().toDouble(&ok);
    if (words.size() < 2 || !ok || !std::isfinite(number))
        return name;
    const QString folder = QFileInfo(name).path();
    // Only the first word is kept, so "Scene 12 3" loses the 12 as well.
    const QString stripped = words.first() + suffix;
    // path() gives "." for a bare name; dropping it returns a bare name again.
    return folder == QStringLiteral(".") ? stripped : folder + u'/' + stripped;
}

QString freePath(const QString &wanted)
{
    if (!QFileInfo::exists(wanted))
        return wanted;
    const QFileInfo info(wanted);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 1;; ++n) {
        const QString candidate
            = info.path() + u'/' + QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString moveWithoutReplacing(const QString &from, const QString &to)
{
    // A rename never replaces a file, so one that appears meanwhile makes it try the next name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The free name is looked up anew on each attempt, since another file may have taken the
        // last one before the rename.
        const QString target = freePath(to);
        if (QFile::rename(from, target))
            return target;
        // With the source gone no further name can help; other failures end after 100 attempts.
        if (!QFileInfo::exists(from))
            return QString();
    }
    return QString();
}

} // namespace kestrane::transfer
