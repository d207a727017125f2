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

// A project document that the seed has placed while it writes what lies below it holds the
// field kSeedingField, true; the project's own fields replace it once the seed is done. The
// clip-list follower leaves such a project alone.
inline constexpr const char *kSeedingField = "seeding";
bool isBeingSeeded(const QVariantMap &project);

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

// Follows the projects and, in each, its "clips" and "clips_basic" live. Each snapshot's
// document changes go into the follower's view of the two collections, and only the list items of
// the documents that changed are compared with their clips and written where they differ: the work
// of a change is in proportion to the documents it touched, however large the project. Once both
// collections of a small project (a new one, whose first clips come while its listeners are set
// up) have their first state, they are read once more, since the emulator does not tell a
// listener of a write made while its target is being added. A list item is deleted only once its
// clip is read as gone.
class ClipsBasicFollower : public QObject
{
    Q_OBJECT
public:
    explicit ClipsBasicFollower(firebase::Firestore &db, QObject *parent = nullptr);
    ~ClipsBasicFollower() override;

    void start();
    // Projects whose list is up to date with the last snapshots seen (tests, diagnostics).
    int syncedProjects() const;

    // What the follower has done since it was made (tests, diagnostics): the list items it
    // compared with their clips, and those it wrote or deleted.
    struct Work {
        qint64 itemsProcessed = 0;
        qint64 itemsWritten = 0;
    };
    Work work() const { return *m_work; }

private:
    struct Project;
    void followProjects();
    void follow(const QString &projectId);
    static QCoro::Task<> sync(std::shared_ptr<Project> project);
    static QCoro::Task<> check(std::shared_ptr<Project> project);

    firebase::Firestore &m_db;
    firebase::ListenerRegistration m_projects;
    std::map<QString, std::shared_ptr<Project>> m_followed;
    std::shared_ptr<Work> m_work = std::make_shared<Work>();
};

} // namespace kestrane::cloud
