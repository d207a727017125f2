#include "features/settings/settings_documents.h"

#include "firebase/firestore/conditional_update.h"
#include "firebase/firestore/firestore_exception.h"
#include "repositories/document_store.h"

#include <stdexcept>

namespace kestrane::settings
{
namespace
{

const QString kLock = QStringLiteral("silverstackLockToUuid");

// "projects/<id>"; an id that names no single project document is refused.
QString projectPath(const QString &projectId)
{
    if (projectId.isEmpty() || projectId.contains(QLatin1Char('/')))
        throw std::invalid_argument("A project id names no project document");
    return QStringLiteral("projects/") + projectId;
}

} // namespace

SettingsDocuments::SettingsDocuments() = default;

SettingsDocuments::SettingsDocuments(firebase::Firestore db)
    : m_db(std::move(db))
{
}

firebase::Firestore SettingsDocuments::db() const
{
    return m_db ? *m_db : repositories::defaultFirestore();
}

QCoro::Task<void> SettingsDocuments::mergeProject(QString projectId, QVariantMap fields)
{
    auto write = db().document(projectPath(projectId)).set(fields, firebase::SetOption::Merge);
    co_await std::move(write);
}

// Read, then write only onto the version read: a claim in between changes the document, and the
// write fails its precondition; the next round reads the claim and gives up.
QCoro::Task<bool> SettingsDocuments::restoreSilverstackLock(QString projectId, QString uuid)
{
    const firebase::Firestore store = db();
    const QString path = projectPath(projectId);
    const firebase::DocumentReference project = store.document(path);
    for (int attempt = 0;; ++attempt) {
        const firebase::DocumentSnapshot snapshot = co_await project.get();
        if (!snapshot.exists())
            co_return false;
        const QVariant lock = snapshot.data().value(kLock);
        if (!lock.isNull() && lock.isValid())
            co_return lock.toString() == uuid;
        try {
            QVariantMap fields;
            fields.insert(kLock, uuid);
            co_await firebase::updateUnchangedSince(store, path, fields, snapshot.updateTime());
            co_return true;
        } catch (const firebase::FirestoreException &e) {
            if (e.code() != firebase::FirestoreException::Code::FailedPrecondition || attempt >= 4)
                throw;
        }
    }
}

} // namespace kestrane::settings
