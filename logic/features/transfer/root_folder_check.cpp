/*
 * Reduces both roots to comparable absolute paths, then throws at the first rule they break:
 * blank, equal, nested. A normal return is the only sign of approval.
 */
#include "features/transfer/root_folder_check.h"

#include <QDir>
#include <QFileInfo>

namespace kestrane::transfer
{
namespace
{

QString normalized(const QString &path)
{
    // canonicalFilePath() gives an empty string for a path that does not exist, so a folder not
    // made yet is compared by its cleaned absolute path: "/a/b/../c" becomes "/a/c".
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool inside(const QString &inner, const QString &outer)
{
    // Appending a slash to "/" would search for "//", which no normalized path here begins with.
    if (outer == QLatin1String("/"))
        return true;
    // The added slash keeps siblings apart: "/media/uploads" does not begin with "/media/up/".
    return inner.startsWith(outer + QLatin1Char('/'));
}

} // namespace

RootFolderError::RootFolderError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

void checkRootFolders(const QString &uploadRoot, const QString &downloadRoot)
{
    if (uploadRoot.trimmed().isEmpty() || downloadRoot.trimmed().isEmpty())
        throw RootFolderError(QStringLiteral("Choose a folder for the uploads and the downloads."));
    const QString upload = normalized(uploadRoot);
    const QString download = normalized(downloadRoot);
    if (upload == download)
        throw RootFolderError(
            QStringLiteral("The upload folder and the download folder must not be the same "
                           "folder: ")
            + upload);
    if (inside(upload, download) || inside(download, upload))
        throw RootFolderError(
            QStringLiteral("The upload folder and the download folder must not lie inside one "
                           "another: ")
            + upload + QStringLiteral(" and ") + download);
}

} // namespace kestrane::transfer
