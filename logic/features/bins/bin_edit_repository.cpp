/*
 * Reads a project's members and writes its bin documents in Firestore. Reader changes are sent as
 * array removals and unions rather than as a whole list, so they apply to the array as stored and
 * leave other people's changes to it in place. The coroutines take their arguments by value, which
 * keeps them alive across suspension, and use no member after their await.
 */
#include "features/bins/bin_edit_repository.h"

#include "firebase/firestore/write_batch.h"
#include "repositories/document_store.h"
#include "utils/record_reader.h"
#include "utils/snapshot_parsing.h"

namespace kestrane::bins
{

BinEditRepository::BinEditRepository()
    : BinEditRepository(repositories::defaultFirestore())
{
}

BinEditRepository::BinEditRepository(firebase::Firestore db)
    : m_db(std::move(db))
{
}

firebase::DocumentReference BinEditRepository::binDocument(
    const QString &projectId, const QString &binId) const
{
    // The two-argument form fills both places in one pass, so a "%2" inside the project id would
    // not be replaced.
    return m_db.document(QStringLiteral("projects/%1/bins/%2").arg(projectId, binId));
}

QCoro::Task<QList<users::UserInfo>> BinEditRepository::getUsers(QString projectId)
{
    auto reading = m_db.collection(QStringLiteral("projects/%1/users").arg(projectId)).get();
    const firebase::QuerySnapshot snapshot = co_await std::move(reading);
    QList<users::UserInfo> members;
    members.reserve(snapshot.documents.size());
    // A document's id isn't part of its data, so it is passed in separately for the parser; the
    // cubit matches readers by it.
    for (const firebase::DocumentSnapshot &document : snapshot.documents)
        members.append(users::UserInfo::fromJson(
            utils::SnapshotParsing::withId(document.data(), document.id())));
    co_return members;
}

QCoro::Task<void> BinEditRepository::updateBin(QString projectId, QString binId, QString name,
    QString description, QStringList removedReaders, QStringList addedReaders)
{
    const firebase::DocumentReference bin = binDocument(projectId, binId);
    QVariantMap fields { { QStringLiteral("name"), name },
        { QStringLiteral("description"), description } };
    // Without removals the field is left out, and this write changes just the name and the
    // description.
    if (!removedReaders.isEmpty())
        fields.insert(QStringLiteral("readers"),
            QVariant::fromValue(
                firebase::FieldValue::arrayRemove(utils::listOfTexts(removedReaders))));
    // A batch commits as a whole: the fields, the removals and the additions are stored together
    // or not at all. Removing u9 and adding u3 makes two updates of the same document.
    firebase::WriteBatch batch = m_db.batch();
    batch.update(bin, fields);
    // A field takes one transform per write: the additions are a second write of the commit.
    if (!addedReaders.isEmpty())
        batch.update(bin,
            QVariantMap { { QStringLiteral("readers"),
                QVariant::fromValue(
                    firebase::FieldValue::arrayUnion(utils::listOfTexts(addedReaders))) } });
    auto committing = batch.commit();
    co_await std::move(committing);
}

QCoro::Task<void> BinEditRepository::addUser(QString projectId, QString binId, QString userId)
{
    // A union adds the id only if it is absent, so inviting an existing reader leaves the list
    // unchanged.
    auto updating = binDocument(projectId, binId)
                        .update(QVariantMap { { QStringLiteral("readers"),
                            QVariant::fromValue(firebase::FieldValue::arrayUnion({ userId })) } });
    co_await std::move(updating);
}

QCoro::Task<void> BinEditRepository::deleteBin(QString projectId, QString binId)
{
    auto removing = binDocument(projectId, binId).remove();
    co_await std::move(removing);
}

} // namespace kestrane::bins
