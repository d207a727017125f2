/*
 * Merges fields into a user's document; the path is built first, so an id it rejects ends the task
 * before a store is chosen.
 */
#include "features/onboarding/user_document_writer.h"

#include "repositories/document_store.h"

namespace kestrane::onboarding
{

DocumentStoreUserWriter::DocumentStoreUserWriter() = default;

DocumentStoreUserWriter::DocumentStoreUserWriter(firebase::Firestore db)
    : m_db(std::move(db))
{
}

QCoro::Task<void> DocumentStoreUserWriter::mergeUserDocument(
    const QString &uid, const QVariantMap &fields)
{
    const QString path = userDocumentPath(uid);
    const firebase::Firestore &db = m_db ? *m_db : repositories::defaultFirestore();
    // Merge keeps the document's fields that the map does not name.
    auto write = db.document(path).set(fields, firebase::SetOption::Merge);
    co_await std::move(write);
}

} // namespace kestrane::onboarding
