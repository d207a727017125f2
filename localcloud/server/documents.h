#pragma once
// What kestrane-cloud does on the documents of the Firestore emulator, as their administrator
// ("authorization: Bearer owner"):
//   - the server functions "create_new_project", "leave_project" and "invite_user";
//   - keeping each project's "clips_basic" in step with its "clips": for every clip document a
//     list-item document of the same name with the keys "name", "scene", "shot", "take",
//     "thumb", "still", "date", "camera", "circled", "hidden", "timecode", "librarypath",
//     "reelname" (those the clip has) and "hasVideo" (whether "h264" is a non-empty text); a
//     list item whose clip is gone is deleted.

#include "accounts.h"
#include "functions.h"
#include "storage_service.h"

#include "firebase/firestore/document_id.h"
#include "firebase/firestore/firestore.h"

#include <QObject>
#include <QVariantMap>

#include <map>
#include <memory>

namespace kestrane::cloud
{

// The list item of a clip document (id: the document's id).
QVariantMap clipListItem(const QString &id, const QVariantMap &clip);

// What a server function over the document store answers: its result, or for a failure of the
// store a CallableError, "UNAVAILABLE" (the documents cannot be reached) or, with
// StoreRefusal::InvalidArgument, "INVALID_ARGUMENT" for an argument the store refused.
enum class StoreRefusal { Unavailable, InvalidArgument };
QCoro::Task<QJsonValue> storeAnswer(
    QCoro::Task<QJsonValue> running, StoreRefusal refusal = StoreRefusal::Unavailable);

// The membership of a project as the object storage asks for it: whether
// "projects/<project>/users/<uid>" exists.
StorageService::Membership projectMembership(firebase::Firestore &db);

// The permission names of a project member.
const QStringList &permissionNames();

// The functions on documents; "invite_user" finds or makes the invited person's account.
void addDocumentFunctions(Functions &functions, firebase::Firestore &db, AccountStore &accounts);

class ClipsBasicFollower : public QObject
{
    Q_OBJECT
public:
    explicit ClipsBasicFollower(firebase::Firestore &db, QObject *parent = nullptr);
    ~ClipsBasicFollower() override;

    void start();
    // Projects whose list is up to date with the last snapshots seen (tests, diagnostics).
    int syncedProjects() const;

private:
    struct Project;
    void followProjects();
    void follow(const QString &projectId);
    static QCoro::Task<> sync(std::shared_ptr<Project> project);

    firebase::Firestore &m_db;
    firebase::ListenerRegistration m_projects;
    std::map<QString, std::shared_ptr<Project>> m_followed;
};

} // namespace kestrane::cloud
