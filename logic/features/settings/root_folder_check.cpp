/*
 * Looks at the parent's permission bits to decide whether a root folder needs checking, and if so
 * makes a missing one and examines its type and owner. The answer is an empty string or a sentence
 * for the person.
 */
#include "features/settings/root_folder_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrane::settings
{
namespace
{

// Whether users other than this one may create entries in the folder.
bool sharedFolder(const QString &folder)
{
    // stat() follows links, so a linked parent is judged by the folder it leads to. Mode 01777 has
    // both write bits tested below and counts as shared; 0755 has neither.
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

QString refused(const QString &path, const QString &why)
{
    return QStringLiteral("The folder ") + path + QStringLiteral(" can not be used: ") + why
        + QStringLiteral(". Please choose another folder.");
}

} // namespace

QString prepareRootFolder(const QString &path)
{
    // "/tmp/KestraneUpload/" loses its last slash here. With it, the parent would come out as the
    // folder itself, and lstat() would follow a link instead of showing it.
    const QString clean = QDir::cleanPath(path);
    const QString parent = QFileInfo(clean).absolutePath();
    if (clean.isEmpty() || !sharedFolder(parent))
        return QString();
    const QByteArray name = QFile::encodeName(clean);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        if (errno != ENOENT)
            return refused(path, QStringLiteral("it can not be read"));
        // Made owner-only; when someone else made it first, the checks below refuse it.
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return refused(path, QStringLiteral("it can not be created"));
        // Needed whether the folder was made here or turned up meanwhile (EEXIST): the first
        // lstat() failed, so info holds nothing yet for the checks below.
        if (::lstat(name.constData(), &info) != 0)
            return refused(path, QStringLiteral("it can not be read"));
    }
    if (S_ISLNK(info.st_mode))
        return refused(path, QStringLiteral("it is a link"));
    if (!S_ISDIR(info.st_mode))
        return refused(path, QStringLiteral("it is no folder"));
    if (info.st_uid != ::getuid())
        return refused(path, QStringLiteral("it belongs to another user"));
    return QString();
}

} // namespace kestrane::settings
