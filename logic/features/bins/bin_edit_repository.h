#pragma once
// What the bin editor reads and writes: the project's members ("projects/<id>/users") and the
// bin's document. A save writes the change of the readers, not a whole new list, so that readers
// that someone else added or removed since the editor opened stay as they are.

#include "features/users/user_info.h"
#include "firebase/firestore/firestore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace kestrane::bins
{

class IBinEditRepository
{
public:
    virtual ~IBinEditRepository() = default;
    // Every member, read from the server, in its order; one unreadable member fails the read.
    virtual QCoro::Task<QList<users::UserInfo>> getUsers(QString projectId) = 0;
    // One commit: "name" and "description", and "readers" without `removedReaders` and with
    // `addedReaders` (each once).
    virtual QCoro::Task<void> updateBin(QString projectId, QString binId, QString name,
        QString description, QStringList removedReaders, QStringList addedReaders)
        = 0;
    // Adds the user to "readers" unless it is there.
    virtual QCoro::Task<void> addUser(QString projectId, QString binId, QString userId) = 0;
    // Deletes the bin's document; the server removes its clips and their comments.
    virtual QCoro::Task<void> deleteBin(QString projectId, QString binId) = 0;
};

class BinEditRepository : public IBinEditRepository
{
public:
    BinEditRepository();
    explicit BinEditRepository(firebase::Firestore db);

    QCoro::Task<QList<users::UserInfo>> getUsers(QString projectId) override;
    QCoro::Task<void> updateBin(QString projectId, QString binId, QString name,
        QString description, QStringList removedReaders, QStringList addedReaders) override;
    QCoro::Task<void> addUser(QString projectId, QString binId, QString userId) override;
    QCoro::Task<void> deleteBin(QString projectId, QString binId) override;

private:
    firebase::DocumentReference binDocument(const QString &projectId, const QString &binId) const;
    firebase::Firestore m_db;
};

} // namespace kestrane::bins
