#pragma once
// The storage REST subset: upload ("POST /v0/b/<bucket>/o?name=<name>" with the bytes as body and
// "authorization: Firebase <ID token>"), metadata ("GET /v0/b/<bucket>/o/<name>"), download
// ("...?alt=media&token=<download token>", the whole or one byte range, streamed from the
// object's file) and deletion. Objects lie in "storage/" of the data
// folder under the hash of their bucket and name; an upload's body goes to a file as it arrives.
//
// Who may do what:
//   - a signed-in user writes and deletes objects whose name begins with the user's id;
//   - a signed-in user reads the metadata of those objects and of the objects of the projects they
//     are a member of: names of the form "<uid>/<project id>/...";
//   - the bytes go to whoever holds the object's download token (which the metadata carries);
//   - the administrator ("authorization: Bearer owner") may do everything.
// Object names are 1 to 1024 bytes of UTF-8 without control characters, and not "." or "..".

#include "data_folder.h"
#include "http_types.h"
#include "identity_toolkit.h"
#include "server_clock.h"

#include <QJsonObject>

#include <functional>
#include <optional>
#include <variant>

namespace kestrane::cloud
{

// The download address of a stored object: base ("http://127.0.0.1:<port>") + "/v0/b/<bucket>/o/
// <name>?alt=media&token=<download token>", bucket and name percent-encoded.
QString storageDownloadAddress(
    const QUrl &base, const QString &bucket, const QString &name, const QString &downloadToken);

class StorageService
{
public:
    // Whether the user (uid) is a member of the project (an id taken from an object's name, not
    // checked).
    using Membership = std::function<QCoro::Task<bool>(QString projectId, QString uid)>;
    // Told of every object stored through an upload: its bucket, name and download token.
    using Stored = std::function<void(
        const QString &bucket, const QString &name, const QString &downloadToken)>;

    StorageService(const DataFolder &folder, const ServerClock &clock, IdentityToolkit &identity);

    void addRoutes(Router &router);
    // Without it only the owner of a name's first segment reads the object's metadata.
    void setMembership(Membership membership) { m_membership = std::move(membership); }
    void setStoredListener(Stored stored) { m_stored = std::move(stored); }

    static bool isValidObjectName(const QString &name);

private:
    QCoro::Task<Response> upload(Request request);
    QCoro::Task<Response> get(Request request);
    QCoro::Task<Response> remove(Request request);

    // Stores the file as the object and answers its metadata, with a download token.
    QCoro::Task<QJsonObject> store(QString bucket, QString name, QString file, QString contentType);
    QCoro::Task<bool> mayReadMetadata(QString uid, QString name) const;

    QString objectKey(const QString &bucket, const QString &name) const;
    std::optional<QJsonObject> metadata(const QString &bucket, const QString &name) const;
    // The caller's uid ("" for the administrator); an error answer when the caller is unknown.
    std::variant<QString, Response> caller(const Request &request);
    // Nothing when the caller may write the object `name`: the administrator, or a user below
    // their own folder "<uid>/"; else the error answer.
    std::optional<Response> refusedWrite(const Request &request, const QString &name);

    const DataFolder &m_folder;
    const ServerClock &m_clock;
    IdentityToolkit &m_identity;
    Membership m_membership;
    Stored m_stored;
};

} // namespace kestrane::cloud
