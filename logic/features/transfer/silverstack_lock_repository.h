#pragma once
// The Silverstack lock of a cloud project: the machine whose Silverstack project the cloud
// project follows ("silverstackLockToUuid" of "projects/<id>").

#include "firebase/firestore/firestore.h"

#include <QCoroTask>
#include <QString>

namespace kestrane::transfer
{

class ISilverstackLocks
{
public:
    virtual ~ISilverstackLocks() = default;
    // Takes the lock for the machine `uuid` in a transaction that writes only while nobody holds
    // it ("silverstackLockToUuid" missing, null or empty). True when the machine holds the lock
    // afterwards; false when another one does or the project is gone.
    virtual QCoro::Task<bool> claim(QString uuid, QString projectId) = 0;
};

class SilverstackLockRepository : public ISilverstackLocks
{
public:
    SilverstackLockRepository(); // on the application's document store
    explicit SilverstackLockRepository(firebase::Firestore db);

    QCoro::Task<bool> claim(QString uuid, QString projectId) override;

private:
    firebase::Firestore m_db;
};

} // namespace kestrane::transfer
