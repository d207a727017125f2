#pragma once
// The object-storage client.
//
//   FirebaseStorage &storage = FirebaseStorage::instance();
//   StorageReference ref = storage.ref(uid + u"/" + projectId + u"/thumbs/A001.jpg"_s);
//   co_await ref.putData(bytes, u"application/octet-stream"_s);
//   QUrl url = co_await ref.getDownloadURL();   // .../o/<name>?alt=media&token=<token>
//
// Uploads use the REST path "/v0/b/<bucket>/o?name=<name>": a POST of the bytes with
// "authorization: Firebase <ID token>", "content-length" and, when given, "content-type".
// uploadRequest() builds that request for callers that send it through their own HTTP client.
// With FIREBASE_STORAGE_EMULATOR_HOST=host:port the service is http://host:port, else
// https://firebasestorage.googleapis.com (the host a setting, "storage.host").

#include "firebase/core/firebase_app.h"
#include "firebase/core/remote_error.h"
#include "http/http_request.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <stdexcept>

namespace kestrane::firebase
{

class StorageException : public RemoteError
{
public:
    // code: "object-not-found", "unauthenticated", "unauthorized", "invalid-url",
    // "retry-limit-exceeded" (no answer), "unknown".
    StorageException(QString code, QString message, int httpStatus = 0);
    // A code whose remote status is not the code's own: "retry-limit-exceeded" after a time-out.
    StorageException(QString code, QString message, int httpStatus, RemoteStatus status);
    const QString &code() const { return m_code; }
    int httpStatus() const { return m_httpStatus; }

    // "retry-limit-exceeded" is Network, "unauthenticated" Unauthenticated, "object-not-found"
    // NotFound, "unauthorized" and "invalid-url" Refused; the rest Other.
    static RemoteStatus statusOfCode(const QString &code);

private:
    QString m_code;
    int m_httpStatus;
};

struct StorageMetadata {
    QString bucket;
    QString fullPath;
    qint64 size = 0;
    QString contentType;
    QString md5Hash;
    QString downloadTokens;
    QJsonObject raw;

    static StorageMetadata fromJson(const QJsonObject &object);
};

struct StorageOptions {
    QString bucket;
    QString emulatorHost;
    QString productionHost = QStringLiteral("firebasestorage.googleapis.com");
    std::function<QCoro::Task<QString>()> tokenProvider;

    // The app's bucket, FIREBASE_STORAGE_EMULATOR_HOST, the setting "storage.host" and the
    // default authentication client's ID token.
    static StorageOptions forApp(const FirebaseApp &app);
};

class StorageReference;

class FirebaseStorage
{
public:
    FirebaseStorage(FirebaseApp &app, StorageOptions options);
    static FirebaseStorage &instance();

    const QString &bucket() const;
    StorageReference ref(const QString &path) const;
    // A reference from "gs://<bucket>/<path>" or from a download address of this service;
    // StorageException "invalid-url" for anything else.
    StorageReference refFromUrl(const QString &url) const;

    // ".../v0/b/<bucket>/o?name=<name>"
    QUrl uploadUrl(const QString &name, const QString &bucket = QString()) const;
    // ".../v0/b/<bucket>/o/<name, percent-encoded with "/" as %2F>"
    QUrl objectUrl(const QString &name, const QString &bucket = QString()) const;
    // objectUrl + "?alt=media&token=<token>"
    QUrl downloadUrl(
        const QString &name, const QString &token, const QString &bucket = QString()) const;
    // The upload POST with its headers; contentType empty sends none.
    http::HttpRequest uploadRequest(const QString &name, QByteArray bytes, const QString &idToken,
        const QString &contentType = QString()) const;

private:
    friend class StorageReference;
    struct Impl;
    std::shared_ptr<Impl> d;
};

class StorageReference
{
public:
    const QString &bucket() const { return m_bucket; }
    const QString &fullPath() const { return m_path; }
    QString name() const;
    StorageReference child(const QString &path) const;

    QCoro::Task<StorageMetadata> putData(QByteArray bytes, QString contentType = QString()) const;
    QCoro::Task<StorageMetadata> getMetadata() const;
    // The address with the object's download token.
    QCoro::Task<QUrl> getDownloadURL() const;
    // The bytes, through the download address (the metadata's token).
    QCoro::Task<QByteArray> getData() const;
    QCoro::Task<> deleteObject() const;

private:
    friend class FirebaseStorage;
    StorageReference(std::shared_ptr<FirebaseStorage::Impl> storage, QString bucket, QString path);

    std::shared_ptr<FirebaseStorage::Impl> m_storage;
    QString m_bucket;
    QString m_path;
};

} // namespace kestrane::firebase
