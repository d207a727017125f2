/*
 * Reads a whole file into memory through a single descriptor: it opens the path, checks type,
 * owner and size on the descriptor, then reads until the end. The first step that fails ends the
 * call with its reason as text, and no partial content is returned.
 */
#include "features/colourlab/own_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrane::colourlab
{
namespace
{

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Closes the descriptor on every return path. The reason text is built before this destructor
// runs, so close() cannot change the errno it reports.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::variant<OwnFile, QString> readOwnFile(const QString &path, qint64 maxBytes)
{
    // O_NOFOLLOW refuses a link as the last part of the path, O_NONBLOCK keeps a pipe from
    // blocking the open.
    Descriptor file;
    file.fd = ::open(QFile::encodeName(path).constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file.fd < 0)
        return QStringLiteral("cannot be opened (") + lastError() + QLatin1Char(')');
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        return QStringLiteral("cannot be examined (") + lastError() + QLatin1Char(')');
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("is no regular file");
    if (info.st_uid != ::geteuid())
        return QStringLiteral("belongs to another user");
    if (info.st_size > maxBytes)
        return QStringLiteral("is larger than %1 bytes").arg(maxBytes);
    OwnFile result;
#if defined(__APPLE__)
    result.changeTimeNs = qint64(info.st_ctimespec.tv_sec) * 1'000'000'000 + info.st_ctimespec.tv_nsec;
#else
    result.changeTimeNs = qint64(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
#endif
    result.bytes.reserve(qsizetype(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before it delivered anything, which is no failure.
            if (errno == EINTR)
                continue;
            return QStringLiteral("cannot be read (") + lastError() + QLatin1Char(')');
        }
        if (n == 0)
            break;
        // The file may grow after fstat, so the limit is counted again here: with maxBytes 100000,
        // a first read of 65536 is kept and a second of 40000 would make 105536, which is refused.
        if (result.bytes.size() + n > maxBytes)
            return QStringLiteral("is larger than %1 bytes").arg(maxBytes);
        result.bytes.append(buffer, n);
    }
    return result;
}

} // namespace kestrane::colourlab
