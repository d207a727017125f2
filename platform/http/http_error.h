#pragma once
// A request that got no HTTP answer. (An answer with any status, 404 or 500 included, is an
// HttpResponse, not an error: the caller decides what a status means.)

#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include <stdexcept>

namespace kestrane::http
{

class HttpError : public std::runtime_error
{
public:
    enum class Kind {
        Connection, // the connection could not be made or broke (refused, reset, host not found)
        Timeout, // the request's time limit passed
        Cancelled, // its cancel token was cancelled
        BodyFile, // the body file could not be opened
        Other, // any other failure of the transport (TLS, protocol, proxy)
    };

    HttpError(Kind kind, QString message, QUrl url,
        QNetworkReply::NetworkError networkError = QNetworkReply::UnknownNetworkError);

    Kind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    const QUrl &url() const { return m_url; }
    QNetworkReply::NetworkError networkError() const { return m_networkError; }

    // True for the failures a retry after the connection comes back can mend.
    bool isConnectionError() const { return m_kind == Kind::Connection; }

    static Kind kindOf(QNetworkReply::NetworkError error);

private:
    Kind m_kind;
    QString m_message;
    QUrl m_url;
    QNetworkReply::NetworkError m_networkError;
};

} // namespace kestrane::http
