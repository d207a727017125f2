#pragma once
// Where the importer stores the LUT files of the grades: the object store, under the signed-in
// user's id and the project's id ("<uid>/<project id>/LUTs/<file name>").

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

namespace kestrane::firebase
{
class FirebaseAuth;
class FirebaseStorage;
} // namespace kestrane::firebase
namespace kestrane::http
{
class HttpClient;
}

namespace kestrane::colourlab
{

class ILutStore
{
public:
    virtual ~ILutStore() = default;
    // Stores the file's bytes as the project's LUT of that file name; true when the store answered
    // 200. Failures of the request are answered false (and logged), never thrown.
    virtual QCoro::Task<bool> store(QString projectId, QString fileName, QByteArray bytes) = 0;
};

// The storage upload with a fresh ID token of the signed-in user and no content type.
class StorageLutStore : public ILutStore
{
public:
    StorageLutStore(firebase::FirebaseAuth &auth, firebase::FirebaseStorage &storage,
        http::HttpClient &http);
    QCoro::Task<bool> store(QString projectId, QString fileName, QByteArray bytes) override;

    // "<uid>/<project id>/LUTs/<file name>"
    static QString objectName(const QString &uid, const QString &projectId, const QString &fileName);

private:
    firebase::FirebaseAuth &m_auth;
    firebase::FirebaseStorage &m_storage;
    http::HttpClient &m_http;
};

} // namespace kestrane::colourlab
