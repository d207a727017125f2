#pragma once
// The backup agent's part of the demo data: the backup state of the demo project (every file on
// enough backups) and a second project of the demo company, "Backup Demo", whose reported files
// partly lack backups, with its destinations and files; the demo user administers it. The
// destination ids are the Base64 of their names, as the agent writes them.

#include "firebase/firestore/firestore.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace kestrane::cloud
{

inline const QString kBackupDemoProjectId = QStringLiteral("kestrane-backup-demo-project");

// Adds the writes to the batch. demoProject is the demo project's document, company the company
// record as projects embed it, member the demo user's member document without permissions.
void addBackupSeed(firebase::Firestore &db, firebase::WriteBatch &batch,
    const firebase::DocumentReference &demoProject, const QString &uid, const QVariantMap &company,
    const QVariantMap &member, const QDateTime &now);

} // namespace kestrane::cloud
