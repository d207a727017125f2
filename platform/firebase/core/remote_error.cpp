/*
 * Gives each remote status its fixed text and builds the base exception, which keeps the bare
 * message apart from the client's own text form in what().
 */
#include "firebase/core/remote_error.h"

namespace kestrane::firebase
{

QString remoteStatusName(RemoteStatus status)
{
    switch (status) {
    case RemoteStatus::Network:
        return QStringLiteral("network");
    case RemoteStatus::Timeout:
        return QStringLiteral("timeout");
    case RemoteStatus::Unauthenticated:
        return QStringLiteral("unauthenticated");
    case RemoteStatus::NotFound:
        return QStringLiteral("not-found");
    case RemoteStatus::Refused:
        return QStringLiteral("refused");
    case RemoteStatus::Other:
        break;
    }
    // Also reached by a value outside the enumerators. Leaving out a default label lets compilers
    // warn when a new enumerator has no case.
    return QStringLiteral("other");
}

RemoteError::RemoteError(RemoteStatus status, QString message, const QString &what)
    : std::runtime_error(what.toStdString())
    , m_status(status)
    , m_message(std::move(message))
{
}

} // namespace kestrane::firebase
