#pragma once
// The user-document writer of the running application: merges into "users/<uid>" of the
// document store that the database repository uses.

#include "features/onboarding/consent_document.h"
#include "firebase/firestore/firestore.h"

#include <optional>

namespace kestrane::onboarding
{

class DocumentStoreUserWriter : public IUserDocumentWriter
{
public:
    // The application's document store (repositories::defaultFirestore()), taken at each write
    // so that the writer does not keep the store alive past the application's teardown.
    DocumentStoreUserWriter();
    explicit DocumentStoreUserWriter(firebase::Firestore db);

    // Refuses an id that would name another document (std::invalid_argument) before anything is
    // sent; a refused or failed write throws firebase::FirestoreException.
    QCoro::Task<void> mergeUserDocument(const QString &uid, const QVariantMap &fields) override;

private:
    std::optional<firebase::Firestore> m_db;
};

} // namespace kestrane::onboarding
