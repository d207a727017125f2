#pragma once
// The paths of the transfers: the project folders below the upload and download roots, the
// upload filter and order, the renames before an upload, and the checks that keep every path
// made from a cloud document or a project's name inside its folder.

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrane::transfer
{

// A project's name as one folder name: its NFKC form with "/", "\" and control characters
// replaced by "_" and blanks trimmed; a name that leaves nothing, "." or ".." becomes fallback.
QString folderSegment(const QString &name, const QString &fallback);

// The project's folder below root (made with its parents). The folder is named after the project
// and carries the project's id in a hidden file, ".kestrane-project"; when a folder of that name
// already belongs to another project, this one's is "<name> (<id>)". Empty when the folder cannot
// be made or its path would leave root.
QString claimProjectFolder(const QString &root, const QString &projectName, const QString &projectId);

// Whether path lies strictly inside folder (both made absolute and clean).
bool isInside(const QString &folder, const QString &path);

// The target of a relative path from a cloud document below folder; none when the path is empty,
// absolute, holds an empty, "." or ".." segment, a "\" or a control character, or would leave the
// folder.
std::optional<QString> targetInside(const QString &folder, const QString &relativePath);

// The first segment of path relative to folder ("" for a path outside it or for folder itself).
QString firstSegmentBelow(const QString &folder, const QString &path);

// What the upload filter says of a path below the project folder.
struct FilterVerdict {
    bool admitted = false;
    // For a refused path: the line logged at info ("Ignoring " + path), or empty when the refusal
    // goes unlogged (a path with a "_done" segment, a directory, ".DS_Store", the folder's
    // marker).
    QString logLine;
};
FilterVerdict uploadFilter(const QString &projectFolder, const QString &path);

// The upload order: extension rank, folder rank of the first segment below the project folder,
// then the path (code units).
int extensionRank(const QString &path);
int folderRank(const QString &projectFolder, const QString &path);
bool uploadsBefore(const QString &projectFolder, const QString &a, const QString &b);

// "Scene 12 3.mxf" is "Scene.mxf", "Day1/A001 2.mp4" is "Day1/A001.mp4"; a name whose last word
// is no finite number is returned as it is.
QString removeAppendedNumbers(const QString &name);

// A free path for a file moved to wanted: wanted itself, or "<base> (n).<ext>" beside it when that
// is taken.
QString freePath(const QString &wanted);

// Moves from to to, never replacing a file: when to is taken, the move goes to a free name beside
// it. The path the file went to, or empty when it could not be moved.
QString moveWithoutReplacing(const QString &from, const QString &to);

} // namespace kestrane::transfer
