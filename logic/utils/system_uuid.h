#pragma once
// The machine's hardware identity. It keys per-device settings and notification tokens and owns
// the Silverstack lock of a project.
//
// Where "/usr/sbin/ioreg" exists (macOS) the identity is its "IOPlatformUUID"; elsewhere (Linux)
// it is the machine UUID from /sys/class/dmi/id/product_uuid or, when that cannot be read,
// /etc/machine-id. It is read once per process and kept; a failed read keeps nothing.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace kestrane::utils
{

class SystemUuidError : public std::runtime_error
{
public:
    explicit SystemUuidError(const QString &message);
};

// The identity, synchronous (runs a system command on macOS the first time). Throws
// SystemUuidError when it cannot be read.
QString getSystemUUID();

// Where the identity comes from; the defaults are the system's.
struct SystemUuidSources {
    QString ioregPath = QStringLiteral("/usr/sbin/ioreg");
    QStringList idFiles
        = { QStringLiteral("/sys/class/dmi/id/product_uuid"), QStringLiteral("/etc/machine-id") };
};

// One uncached read from the given sources.
QString readSystemUuid(const SystemUuidSources &sources);

// The value of the first output line of "ioreg -d2 -c IOPlatformExpertDevice" that contains
// "IOPlatformUUID": the last piece after "= ", double quotes removed. Throws SystemUuidError when
// no line holds it.
QString parseIoregPlatformUuid(const QByteArray &output);

} // namespace kestrane::utils
