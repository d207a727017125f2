#pragma once
// The project fields that the settings write: single fields merged into "projects/<id>", and the
// Silverstack machine lock written back after a migration while no machine claimed it meanwhile.

#include "firebase/firestore/firestore.h"

#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>

namespace kestrane::settings
{

class ISettingsDocuments
{
public:
    virtual ~ISettingsDocuments() = default;
    // Merges the fields into the project's document; fails with the store's error.
    virtual QCoro::Task<void> mergeProject(QString projectId, QVariantMap fields) = 0;
    // Writes "silverstackLockToUuid" back while the project holds no lock; false, with nothing
    // written, when a machine claimed the project since it was unlinked.
    virtual QCoro::Task<bool> restoreSilverstackLock(QString projectId, QString uuid) = 0;
};

class SettingsDocuments : public ISettingsDocuments
{
public:
    // The application's document store, taken at each write.
    SettingsDocuments();
    explicit SettingsDocuments(firebase::Firestore db);

    QCoro::Task<void> mergeProject(QString projectId, QVariantMap fields) override;
    QCoro::Task<bool> restoreSilverstackLock(QString projectId, QString uuid) override;

private:
    firebase::Firestore db() const;
    std::optional<firebase::Firestore> m_db;
};

} // namespace kestrane::settings
