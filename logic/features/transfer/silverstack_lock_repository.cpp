/*
 * Claims a project's lock by reading and writing its document in one Firestore transaction, so two
 * machines claiming at once cannot both find it free. The transaction's body reports through a
 * local of claim(), which is returned once the transaction has been awaited.
 */
#include "features/transfer/silverstack_lock_repository.h"

#include "firebase/firestore/transaction.h"
#include "repositories/document_store.h"

namespace kestrane::transfer
{

SilverstackLockRepository::SilverstackLockRepository()
    : SilverstackLockRepository(repositories::defaultFirestore())
{
}

SilverstackLockRepository::SilverstackLockRepository(firebase::Firestore db)
    : m_db(std::move(db))
{
}

QCoro::Task<bool> SilverstackLockRepository::claim(QString uuid, QString projectId)
{
    const firebase::DocumentReference document
        = m_db.document(QStringLiteral("projects/") + projectId);
    bool held = false;
    auto claiming = firebase::runTransaction(m_db.client(),
        [document, uuid, &held](firebase::Transaction &transaction) -> QCoro::Task<void> {
            const firebase::DocumentSnapshot project = co_await transaction.get(document);
            // Firestore runs the body again when the document changes under it, so the result of
            // an earlier attempt must be cleared.
            held = false;
            if (!project.exists())
                co_return;
            // A lock of another type than text is somebody's too: it is left alone.
            const QVariant lock = project.data().value(QStringLiteral("silverstackLockToUuid"));
            const bool free = !lock.isValid() || lock.isNull()
                || (lock.typeId() == QMetaType::QString && lock.toString().isEmpty());
            if (!free) {
                // A repeated claim by the holder gives true without a write.
                held = lock.typeId() == QMetaType::QString && lock.toString() == uuid;
                co_return;
            }
            QVariantMap data;
            data.insert(QStringLiteral("silverstackLockToUuid"), uuid);
            // Merge keeps the project's other fields, which a plain set would drop.
            transaction.set(document, data, firebase::SetOption::Merge);
            held = true;
        });
    co_await std::move(claiming);
    co_return held;
}

} // namespace kestrane::transfer
