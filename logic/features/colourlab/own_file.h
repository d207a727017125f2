#pragma once
// Reading a file from a folder that every local user may write to (the grading application's
// export folder): only a regular file that the reading user owns is read, never through a
// symbolic link, never a pipe or a device, and only up to a size limit. The checks and the read
// are made on one open descriptor, so the file cannot be swapped in between.

#include <QByteArray>
#include <QString>

#include <variant>

namespace kestrane::colourlab
{

struct OwnFile {
    QByteArray bytes;
    qint64 changeTimeNs = 0; // status change time (ctime), nanoseconds since 1970
};

// The file's bytes, or the reason it was not read.
std::variant<OwnFile, QString> readOwnFile(const QString &path, qint64 maxBytes);

} // namespace kestrane::colourlab
