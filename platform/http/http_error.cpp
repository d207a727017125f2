/*
 * Sorts Qt's network error codes into a few kinds and keeps the kind together with the message,
 * URL and original code.
 */
#include "http/http_error.h"

namespace kestrane::http
{

// Bases are initialised first, so the message is read for what() before the member takes it by
// move.
HttpError::HttpError(Kind kind, QString message, QUrl url, QNetworkReply::NetworkError networkError)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
    , m_message(std::move(message))
    , m_url(std::move(url))
    , m_networkError(networkError)
{
}

// Yields Connection, Cancelled or Other. Qt's TimeoutError counts as Connection, so Kind::Timeout
// is set through the constructor.
HttpError::Kind HttpError::kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return Kind::Connection;
    case QNetworkReply::OperationCanceledError:
        return Kind::Cancelled;
    default:
        return Kind::Other;
    }
}

} // namespace kestrane::http
