#pragma once
// The storage REST subset: upload ("POST /v0/b/<bucket>/o?name=<name>" with the bytes as body and
// "authorization: Firebase <ID token>"), metadata ("GET /v0/b/<bucket>/o/<name>"), download
// ("...?alt=media&token=<download token>") and deletion. Objects lie in "storage/" of the data
// folder under the hash of their bucket and name.
//
// Who may do what: a signed-in user writes and deletes objects whose name begins with the user's
// id and reads every object's metadata; whoever holds an object's download token reads its bytes;
// the administrator ("authorization: Bearer owner") may do everything.

#include "data_folder.h"
#include "http_types.h"
#include "identity_toolkit.h"
#include "server_clock.h"

#include <QJsonObject>

namespace kestrane::cloud
{

class StorageService
{
public:
    StorageService(const DataFolder &folder, const ServerClock &clock, IdentityToolkit &identity);

    void addRoutes(Router &router);

    // Stores an object directly (the seed); its metadata, with a download token.
    QJsonObject put(const QString &bucket, const QString &name, const QByteArray &bytes,
        const QString &contentType);

private:
    QCoro::Task<Response> upload(Request request);
    QCoro::Task<Response> get(Request request);
    QCoro::Task<Response> remove(Request request);

    QString objectKey(const QString &bucket, const QString &name) const;
    std::optional<QJsonObject> metadata(const QString &bucket, const QString &name) const;
    // The caller's uid ("" for the administrator); an error answer when the caller is unknown.
    std::variant<QString, Response> caller(const Request &request);

    const DataFolder &m_folder;
    const ServerClock &m_clock;
    IdentityToolkit &m_identity;
};

} // namespace kestrane::cloud
