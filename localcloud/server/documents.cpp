#include "documents.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <optional>

namespace kestrane::cloud
{

using firebase::DocumentSnapshot;
using firebase::FieldValue;
using firebase::Firestore;
using firebase::QuerySnapshot;

namespace
{

const QStringList kListKeys { QStringLiteral("name"), QStringLiteral("scene"),
    QStringLiteral("shot"), QStringLiteral("take"), QStringLiteral("thumb"),
    QStringLiteral("still"), QStringLiteral("date"), QStringLiteral("camera"),
    QStringLiteral("circled"), QStringLiteral("hidden"), QStringLiteral("timecode"),
    QStringLiteral("librarypath"), QStringLiteral("reelname") };

QStringList textList(const QVariant &v)
{
    QStringList out;
    for (const QVariant &e : v.toList())
        out.append(e.toString());
    return out;
}

CallableError denied(const QString &message)
{
    return CallableError(QStringLiteral("PERMISSION_DENIED"), message);
}

// A text argument that names a document of a collection: one path segment that the store takes
// as a document id.
QString documentIdArgument(const CallContext &call, const QString &key, const QString &what)
{
    const QString id = call.text(key);
    if (!firebase::isDocumentId(id))
        throw CallableError(QStringLiteral("INVALID_ARGUMENT"),
            QStringLiteral("The argument \"%1\" must name %2.").arg(key, what));
    return id;
}

// The Silverstack projects whose cloud project is being created ("<store project>/<company>/
// <Silverstack id>"); all calls run on the one event loop.
QSet<QString> &silverstackCreations()
{
    static QSet<QString> keys;
    return keys;
}

// Holds a key in silverstackCreations() for its lifetime.
struct SilverstackClaim {
    explicit SilverstackClaim(QString k)
        : key(std::move(k))
    {
        silverstackCreations().insert(key);
    }
    ~SilverstackClaim() { silverstackCreations().remove(key); }
    SilverstackClaim(const SilverstackClaim &) = delete;
    SilverstackClaim &operator=(const SilverstackClaim &) = delete;
    QString key;
};

QCoro::Task<QJsonValue> createNewProject(Firestore *db, CallContext call)
{
    const QString uid = call.requireUid();
    const QJsonObject args = call.object();
    const QString name = call.text(QStringLiteral("name")).trimmed();
    const QString companyId
        = documentIdArgument(call, QStringLiteral("companyId"), QStringLiteral("a company"));
    if (name.isEmpty())
        throw CallableError(
            QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("The project needs a name."));
    const QJsonValue client = args.value(QStringLiteral("client"));
    if (!client.isUndefined() && !client.isNull() && !client.isString())
        throw CallableError(QStringLiteral("INVALID_ARGUMENT"),
            QStringLiteral("The argument \"client\" must be a text."));
    const QString createdOnText = call.text(QStringLiteral("createdOn"));
    if (!QDateTime::fromString(createdOnText, Qt::ISODateWithMs).isValid())
        throw CallableError(QStringLiteral("INVALID_ARGUMENT"),
            QStringLiteral("The argument \"createdOn\" must be an ISO 8601 date and time."));
    const QJsonValue aspect = args.value(QStringLiteral("aspectRatio"));
    if (!aspect.isUndefined() && !aspect.isNull() && (!aspect.isDouble() || aspect.toDouble() <= 0))
        throw CallableError(QStringLiteral("INVALID_ARGUMENT"),
            QStringLiteral("The argument \"aspectRatio\" must be a positive number."));
    for (const char *key : { "silverstackProjectId", "silverstackLockToUuid" }) {
        const QJsonValue v = args.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull() && !v.isString())
            throw CallableError(QStringLiteral("INVALID_ARGUMENT"),
                QStringLiteral("The argument \"%1\" must be a text.").arg(QLatin1String(key)));
    }

    QCoro::Task<DocumentSnapshot> readingCompany
        = db->document(QStringLiteral("companies/") + companyId).get();
    const DocumentSnapshot company = co_await std::move(readingCompany);
    if (!company.exists())
        throw CallableError(
            QStringLiteral("NOT_FOUND"), QStringLiteral("There is no company %1.").arg(companyId));
    // Membership is what the company itself holds: its lists of administrators and staff, and
    // its own "users" collection. The user can write none of these; the company id in the user's
    // own record proves nothing.
    const QVariantMap companyData = company.data();
    bool belongs = textList(companyData.value(QStringLiteral("admins"))).contains(uid)
        || textList(companyData.value(QStringLiteral("staff"))).contains(uid);
    if (!belongs) {
        QCoro::Task<DocumentSnapshot> readingListed
            = db->document(QStringLiteral("companies/%1/users/%2").arg(companyId, uid)).get();
        belongs = (co_await std::move(readingListed)).exists();
    }
    if (!belongs)
        throw denied(QStringLiteral("Only members of the company create its projects."));
    // One project per Silverstack project in a company: a request while another for the same
    // Silverstack project is under way, or once its project exists, is refused.
    const QJsonValue silverstackId = args.value(QStringLiteral("silverstackProjectId"));
    std::optional<SilverstackClaim> silverstackClaim;
    if (silverstackId.isString() && !silverstackId.toString().isEmpty()) {
        const QString key = db->options().projectId + QLatin1Char('/') + companyId
            + QLatin1Char('/') + silverstackId.toString();
        if (silverstackCreations().contains(key))
            throw CallableError(QStringLiteral("ALREADY_EXISTS"),
                QStringLiteral("The project of this Silverstack project is being created."));
        silverstackClaim.emplace(key);
        QCoro::Task<QuerySnapshot> readingLinked
            = db->collection(QStringLiteral("projects"))
                  .where(QStringLiteral("silverstackProjectId"), firebase::Query::Operator::Equal,
                      silverstackId.toString())
                  .get();
        const QuerySnapshot linked = co_await std::move(readingLinked);
        for (const DocumentSnapshot &d : linked.documents) {
            if (d.isReadable()
                && d.data().value(QStringLiteral("company")).toMap().value(QStringLiteral("id"))
                    == companyId)
                throw CallableError(QStringLiteral("ALREADY_EXISTS"),
                    QStringLiteral("The company has a project of this Silverstack project: %1.")
                        .arg(d.id()));
        }
    }
    QCoro::Task<DocumentSnapshot> readingUser = db->document(QStringLiteral("users/") + uid).get();
    const DocumentSnapshot user = co_await std::move(readingUser);
    const QVariantMap userData = user.exists() ? user.data() : QVariantMap();

    const firebase::DocumentReference project
        = db->collection(QStringLiteral("projects")).document();
    QVariantMap embedded { { QStringLiteral("id"), companyId },
        { QStringLiteral("name"), companyData.value(QStringLiteral("name"), QString()) },
        { QStringLiteral("logo"), companyData.value(QStringLiteral("logo"), QString()) },
        { QStringLiteral("admins"), companyData.value(QStringLiteral("admins"), QVariantList()) },
        { QStringLiteral("staff"), companyData.value(QStringLiteral("staff"), QVariantList()) } };
    QVariantMap data { { QStringLiteral("name"), name },
        { QStringLiteral("client"), client.isString() ? client.toString() : QString() },
        { QStringLiteral("createdOn"), createdOnText },
        { QStringLiteral("aspectRatio"), aspect.isDouble() ? aspect.toDouble() : 1.77778 },
        { QStringLiteral("users"), QVariantList { uid } },
        { QStringLiteral("admins"), QVariantList { uid } },
        { QStringLiteral("permissions"), QVariantList() },
        { QStringLiteral("disabledDates"), QVariantList() },
        { QStringLiteral("addWatermark"), false }, { QStringLiteral("mfaRequired"), false },
        { QStringLiteral("company"), embedded } };
    for (const char *key : { "silverstackProjectId", "silverstackLockToUuid" }) {
        const QJsonValue v = args.value(QLatin1String(key));
        if (v.isString())
            data.insert(QLatin1String(key), v.toString());
    }
    QVariantMap permissions;
    for (const QString &p : permissionNames())
        permissions.insert(p, true);
    QVariantMap member { { QStringLiteral("firstName"),
                             userData.value(QStringLiteral("firstName"), QString()) },
        { QStringLiteral("lastName"), userData.value(QStringLiteral("lastName"), QString()) },
        { QStringLiteral("email"),
            userData.value(
                QStringLiteral("email"), call.auth->value(QStringLiteral("email")).toString()) },
        { QStringLiteral("avatar"), userData.value(QStringLiteral("avatar"), QString()) },
        { QStringLiteral("permissions"), permissions } };
    firebase::WriteBatch batch = db->batch();
    batch.set(project, data);
    batch.set(project.collection(QStringLiteral("users")).document(uid), member);
    QCoro::Task<void> committing = batch.commit();
    co_await std::move(committing);
    qInfo("kestrane-cloud: project %s (%s) created by %s", qPrintable(project.id()),
        qPrintable(name), qPrintable(uid));
    co_return QJsonObject { { QStringLiteral("projectId"), project.id() } };
}

QCoro::Task<QJsonValue> leaveProject(Firestore *db, CallContext call)
{
    const QString uid = call.requireUid();
    const QString projectId
        = documentIdArgument(call, QStringLiteral("projectId"), QStringLiteral("a project"));
    const firebase::DocumentReference project
        = db->document(QStringLiteral("projects/") + projectId);
    QCoro::Task<DocumentSnapshot> reading = project.get();
    const DocumentSnapshot snapshot = co_await std::move(reading);
    if (!snapshot.exists())
        throw CallableError(
            QStringLiteral("NOT_FOUND"), QStringLiteral("There is no project %1.").arg(projectId));
    const QStringList users = textList(snapshot.data().value(QStringLiteral("users")));
    const QStringList admins = textList(snapshot.data().value(QStringLiteral("admins")));
    if (!users.contains(uid))
        throw CallableError(QStringLiteral("FAILED_PRECONDITION"),
            QStringLiteral("You are not a member of this project."));
    if (admins.contains(uid) && admins.size() == 1)
        throw CallableError(QStringLiteral("FAILED_PRECONDITION"),
            QStringLiteral("The last administrator cannot leave the project."));
    firebase::WriteBatch batch = db->batch();
    batch.update(project,
        QVariantMap { { QStringLiteral("users"), QVariant(FieldValue::arrayRemove({ uid })) },
            { QStringLiteral("admins"), QVariant(FieldValue::arrayRemove({ uid })) } });
    batch.remove(project.collection(QStringLiteral("users")).document(uid));
    QCoro::Task<void> committing = batch.commit();
    co_await std::move(committing);
    co_return QJsonObject();
}

// "invite_user": an administrator of the project makes a person a member. The person's account is
// found by its e-mail address or made without a password; the member document gets the names, the
// address in lower case and the permissions, the project's "users" the account's id and, with the
// permission "admin", its "admins" too. A new member has every permission that is not given off.
// A member invited again keeps their names and every permission they hold: the invitation adds
// the permissions it gives and takes none away. Nobody turns on a right of their own this way.
// A person without a user record gets one with the address and the names given, as at sign-up.
// Answers the member's {"userId"}.
QCoro::Task<QJsonValue> inviteUser(Firestore *db, AccountStore *accounts, CallContext call)
{
    const QString uid = call.requireUid();
    const QJsonObject args = call.object();
    const QString projectId
        = documentIdArgument(call, QStringLiteral("projectId"), QStringLiteral("a project"));
    const QJsonValue infoValue = args.value(QStringLiteral("userInfo"));
    if (!infoValue.isObject())
        throw CallableError(QStringLiteral("INVALID_ARGUMENT"),
            QStringLiteral("The argument \"userInfo\" must be a map."));
    const QJsonObject info = infoValue.toObject();
    const QString email = info.value(QStringLiteral("email")).toString().trimmed().toLower();
    if (email.isEmpty() || !email.contains(QLatin1Char('@')))
        throw CallableError(QStringLiteral("INVALID_ARGUMENT"),
            QStringLiteral("The argument \"userInfo.email\" must be an e-mail address."));
    const QJsonValue given = info.value(QStringLiteral("permissions"));
    if (!given.isUndefined() && !given.isNull() && !given.isObject())
        throw CallableError(QStringLiteral("INVALID_ARGUMENT"),
            QStringLiteral("The argument \"userInfo.permissions\" must be a map."));
    const QJsonObject givenMap = given.toObject();
    for (auto it = givenMap.begin(); it != givenMap.end(); ++it) {
        if (!permissionNames().contains(it.key()) || !it.value().isBool())
            throw CallableError(QStringLiteral("INVALID_ARGUMENT"),
                QStringLiteral("\"%1\" is not a permission that can be given.").arg(it.key()));
    }

    const firebase::DocumentReference project
        = db->document(QStringLiteral("projects/") + projectId);
    QCoro::Task<DocumentSnapshot> readingProject = project.get();
    const DocumentSnapshot projectSnapshot = co_await std::move(readingProject);
    if (!projectSnapshot.exists())
        throw CallableError(
            QStringLiteral("NOT_FOUND"), QStringLiteral("There is no project %1.").arg(projectId));
    QCoro::Task<DocumentSnapshot> readingCaller
        = project.collection(QStringLiteral("users")).document(uid).get();
    const DocumentSnapshot caller = co_await std::move(readingCaller);
    // The caller's member document is the one truth of the right: the project's "admins" is a
    // list for reading, which a script or an older client may have left behind.
    const bool isAdmin = caller.exists()
        && caller.data()
               .value(QStringLiteral("permissions"))
               .toMap()
               .value(QStringLiteral("admin"))
               .toBool();
    if (!isAdmin)
        throw denied(QStringLiteral("Only administrators of the project invite users."));

    const QString firstName = info.value(QStringLiteral("firstName")).toString();
    const QString lastName = info.value(QStringLiteral("lastName")).toString();
    Account *account = accounts->byEmail(email);
    if (!account) {
        account = &accounts->create(email, std::nullopt);
        account->displayName = (firstName + QLatin1Char(' ') + lastName).trimmed();
        accounts->save();
    }
    const QString memberId = account->localId;
    const firebase::DocumentReference memberDoc
        = project.collection(QStringLiteral("users")).document(memberId);
    QCoro::Task<DocumentSnapshot> readingMember = memberDoc.get();
    const DocumentSnapshot existing = co_await std::move(readingMember);
    // What the member holds now (nothing for a new member), with the given permissions over it.
    const QVariantMap held = existing.exists()
        ? existing.data().value(QStringLiteral("permissions")).toMap()
        : QVariantMap();
    QVariantMap permissions;
    for (const QString &p : permissionNames()) {
        const QVariant now = held.value(p);
        permissions.insert(p, now.typeId() == QMetaType::Bool && now.toBool());
    }
    for (auto it = givenMap.begin(); it != givenMap.end(); ++it) {
        if (memberId == uid && it.value().toBool() && !permissions.value(it.key()).toBool())
            throw denied(QStringLiteral("Nobody gives themselves a permission."));
        permissions.insert(it.key(), it.value().toBool());
    }
    const QJsonValue external = args.value(QStringLiteral("externalUser"));
    QVariantMap member;
    QVariantMap projectChange { { QStringLiteral("users"),
        QVariant(FieldValue::arrayUnion({ memberId })) } };
    if (existing.exists()) {
        // A member invited again (from a bin, say) keeps what they had: the permissions are
        // added to theirs, and a member stays internal once internal.
        const QVariantMap had = existing.data().value(QStringLiteral("permissions")).toMap();
        for (auto it = permissions.begin(); it != permissions.end(); ++it)
            it.value() = it.value().toBool() || had.value(it.key()).toBool();
        if (external.isBool() && !external.toBool())
            member.insert(QStringLiteral("externalUser"), false);
        if (permissions.value(QStringLiteral("admin")).toBool())
            projectChange.insert(
                QStringLiteral("admins"), QVariant(FieldValue::arrayUnion({ memberId })));
    } else {
        member.insert(QStringLiteral("firstName"), firstName);
        member.insert(QStringLiteral("lastName"), lastName);
        member.insert(QStringLiteral("email"), email);
        if (external.isBool())
            member.insert(QStringLiteral("externalUser"), external.toBool());
        projectChange.insert(QStringLiteral("admins"),
            QVariant(permissions.value(QStringLiteral("admin")).toBool()
                    ? FieldValue::arrayUnion({ memberId })
                    : FieldValue::arrayRemove({ memberId })));
    }
    member.insert(QStringLiteral("permissions"), permissions);
    // A person without a user record (one invited before they ever signed up) gets one as the
    // sign-up writes it, with the address and the names of the invitation; a record the person
    // has is theirs and stays as it is.
    const firebase::DocumentReference userDoc = db->document(QStringLiteral("users/") + memberId);
    QCoro::Task<DocumentSnapshot> readingUser = userDoc.get();
    const bool hasRecord = (co_await std::move(readingUser)).exists();
    firebase::WriteBatch batch = db->batch();
    batch.set(memberDoc, member, firebase::SetOption::Merge);
    batch.update(project, projectChange);
    if (!hasRecord)
        batch.set(userDoc,
            { { QStringLiteral("firstName"), firstName }, { QStringLiteral("lastName"), lastName },
                { QStringLiteral("email"), email } },
            firebase::SetOption::Merge);
    QCoro::Task<void> committing = batch.commit();
    co_await std::move(committing);
    qInfo("kestrane-cloud: %s invited to project %s by %s", qPrintable(memberId),
        qPrintable(projectId), qPrintable(uid));
    co_return QJsonObject { { QStringLiteral("userId"), memberId } };
}

// Store errors reach the caller as the functions' errors; the store refuses an argument that got
// past the checks: the caller's fault.
template <typename F> CallableFunction storeErrors(Firestore *db, F f)
{
    return [db, f](CallContext call) -> QCoro::Task<QJsonValue> {
        co_return co_await storeAnswer(f(db, std::move(call)), StoreRefusal::InvalidArgument);
    };
}

} // namespace

QCoro::Task<QJsonValue> storeAnswer(QCoro::Task<QJsonValue> running, StoreRefusal refusal)
{
    std::optional<firebase::FirestoreException> failure;
    QJsonValue result;
    try {
        result = co_await std::move(running);
    } catch (const firebase::FirestoreException &e) {
        failure = e;
    }
    if (failure && refusal == StoreRefusal::InvalidArgument
        && failure->code() == firebase::FirestoreException::Code::InvalidArgument)
        throw CallableError(QStringLiteral("INVALID_ARGUMENT"), failure->message());
    if (failure)
        throw CallableError(QStringLiteral("UNAVAILABLE"),
            QStringLiteral("The documents cannot be reached: ")
                + QString::fromUtf8(failure->what()));
    co_return result;
}

StorageService::Membership projectMembership(Firestore &db)
{
    return [db = &db](QString projectId, QString uid) -> QCoro::Task<bool> {
        if (!firebase::isDocumentId(projectId) || !firebase::isDocumentId(uid))
            co_return false;
        bool member = false;
        try {
            QCoro::Task<DocumentSnapshot> reading
                = db->document(QStringLiteral("projects/%1/users/%2").arg(projectId, uid)).get();
            member = (co_await std::move(reading)).exists();
        } catch (const firebase::FirestoreException &e) {
            qWarning("kestrane-cloud: cannot read the members of project %s: %s",
                qPrintable(projectId), e.what());
        }
        co_return member;
    };
}

const QStringList &permissionNames()
{
    static const QStringList names { QStringLiteral("user"), QStringLiteral("dailies"),
        QStringLiteral("admin"), QStringLiteral("advancedVideoOptions"),
        QStringLiteral("uncircled"), QStringLiteral("metadata"), QStringLiteral("comments"),
        QStringLiteral("hiddenTag"), QStringLiteral("hideWatermark"), QStringLiteral("transfers"),
        QStringLiteral("download") };
    return names;
}

bool isBeingSeeded(const QVariantMap &project)
{
    return project.value(QString::fromLatin1(kSeedingField)).toBool();
}

QVariantMap clipListItem(const QString &id, const QVariantMap &clip)
{
    QVariantMap item;
    for (const QString &key : kListKeys) {
        if (clip.contains(key))
            item.insert(key, clip.value(key));
    }
    if (!item.contains(QStringLiteral("name")) || item.value(QStringLiteral("name")).isNull())
        item.insert(QStringLiteral("name"), id);
    const QVariant h264 = clip.value(QStringLiteral("h264"));
    item.insert(QStringLiteral("hasVideo"),
        h264.typeId() == QMetaType::QString && !h264.toString().isEmpty());
    return item;
}

void addDocumentFunctions(Functions &functions, Firestore &db, AccountStore &accounts)
{
    functions.add(QStringLiteral("create_new_project"), storeErrors(&db, createNewProject));
    functions.add(QStringLiteral("leave_project"), storeErrors(&db, leaveProject));
    functions.add(QStringLiteral("invite_user"),
        storeErrors(&db, [&accounts](Firestore *store, CallContext call) {
            return inviteUser(store, &accounts, std::move(call));
        }));
}

struct ClipsBasicFollower::Project {
    Firestore *db = nullptr;
    QString id;
    std::shared_ptr<Work> work;
    firebase::ListenerRegistration clips;
    firebase::ListenerRegistration basic;
    // The latest version of every document of the two collections, by id, as the snapshots'
    // changes brought them (shared with the listeners' own copies).
    QHash<QString, DocumentSnapshot> clipDocs;
    QHash<QString, DocumentSnapshot> itemDocs;
    bool clipsSeen = false;
    bool basicSeen = false;
    // The ids whose list item is to be compared with its clip.
    QSet<QString> pending;
    bool syncing = false;
    bool stopped = false;
    bool synced = false;
    bool checked = false; // the one read of both collections after their first state
    bool retrying = false; // a failed write waits for its next attempt
};

namespace
{

using Documents = QHash<QString, DocumentSnapshot>;

// The projects whose two collections hold at most this many documents when they are first followed
// are read once more (see ClipsBasicFollower): a project that has just been made and gets its first
// clips while its listeners are set up. The read costs the emulator and the follower as much as the
// first state itself, which for a large project is many seconds.
constexpr qsizetype kCheckedDocuments = 5000;

// Takes a snapshot's changes into docs; the ids they touch become pending.
void takeChanges(const QuerySnapshot &snapshot, Documents &docs, QSet<QString> &pending)
{
    for (const firebase::DocumentChange &change : snapshot.changes) {
        const QString id = change.document.id();
        if (change.type == firebase::DocumentChange::Type::Removed)
            docs.remove(id);
        else
            docs.insert(id, change.document);
        pending.insert(id);
    }
}

// Takes a read of the whole collection into docs where it holds what the changes did not bring:
// a document not held, a newer version, or the absence of one held from before the read.
void takeRead(const QuerySnapshot &read, Documents &docs, QSet<QString> &pending)
{
    QSet<QString> seen;
    for (const DocumentSnapshot &doc : read.documents) {
        const QString id = doc.id();
        seen.insert(id);
        const auto held = docs.constFind(id);
        if (held == docs.constEnd() || held->updateTime() < doc.updateTime()) {
            docs.insert(id, doc);
            pending.insert(id);
        }
    }
    for (auto it = docs.begin(); it != docs.end();) {
        if (!seen.contains(it.key()) && it->updateTime() < read.readTime) {
            pending.insert(it.key());
            it = docs.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

ClipsBasicFollower::ClipsBasicFollower(Firestore &db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
}

ClipsBasicFollower::~ClipsBasicFollower()
{
    for (auto &[id, p] : m_followed)
        p->stopped = true;
}

void ClipsBasicFollower::start()
{
    followProjects();
}

int ClipsBasicFollower::syncedProjects() const
{
    int n = 0;
    for (const auto &[id, p] : m_followed)
        n += p->synced ? 1 : 0;
    return n;
}

void ClipsBasicFollower::followProjects()
{
    QPointer<ClipsBasicFollower> self(this);
    m_projects
        = m_db.collection(QStringLiteral("projects"))
              .addSnapshotListener(
                  [self](const QuerySnapshot &snapshot) {
                      if (!self)
                          return;
                      // The projects are few: each snapshot's whole list says which are there.
                      QSet<QString> present;
                      for (const DocumentSnapshot &d : snapshot.documents) {
                          present.insert(d.id());
                          if (!d.isReadable() || !isBeingSeeded(d.data()))
                              self->follow(d.id());
                      }
                      for (auto it = self->m_followed.begin(); it != self->m_followed.end();) {
                          if (!present.contains(it->first)) {
                              it->second->stopped = true;
                              it = self->m_followed.erase(it);
                          } else {
                              ++it;
                          }
                      }
                  },
                  [self](const firebase::FirestoreException &e) {
                      qWarning("kestrane-cloud: following the projects failed (%s); again in 2 s",
                          e.what());
                      QTimer::singleShot(2000, self, [self] {
                          if (self)
                              self->followProjects();
                      });
                  });
}

void ClipsBasicFollower::follow(const QString &projectId)
{
    if (m_followed.count(projectId))
        return;
    auto project = std::make_shared<Project>();
    project->db = &m_db;
    project->id = projectId;
    project->work = m_work;
    std::weak_ptr<Project> weak = project;
    QPointer<ClipsBasicFollower> self(this);
    auto onError = [self, weak, projectId](const firebase::FirestoreException &e) {
        qWarning("kestrane-cloud: following the clips of %s failed (%s); again in 2 s",
            qPrintable(projectId), e.what());
        if (auto p = weak.lock())
            p->stopped = true;
        QTimer::singleShot(2000, self, [self, weak, projectId] {
            if (!self)
                return;
            // Followed again from scratch, unless the project went meanwhile (or is followed
            // anew already).
            const auto it = self->m_followed.find(projectId);
            if (it == self->m_followed.end() || it->second != weak.lock())
                return;
            self->m_followed.erase(it);
            self->follow(projectId);
        });
    };
    const QString base = QStringLiteral("projects/") + projectId;
    const auto listen
        = [&](const QString &collection, Documents Project::*docs, bool Project::*seen) {
              return m_db.collection(base + collection)
                  .addSnapshotListener(
                      [weak, docs, seen](const QuerySnapshot &s) {
                          auto p = weak.lock();
                          if (!p || p->stopped)
                              return;
                          takeChanges(s, (*p).*docs, p->pending);
                          (*p).*seen = true;
                          static_cast<void>(sync(p));
                      },
                      onError);
          };
    project->clips = listen(QStringLiteral("/clips"), &Project::clipDocs, &Project::clipsSeen);
    project->basic
        = listen(QStringLiteral("/clips_basic"), &Project::itemDocs, &Project::basicSeen);
    m_followed.emplace(projectId, project);
}

QCoro::Task<> ClipsBasicFollower::check(std::shared_ptr<Project> project)
{
    const QString base = QStringLiteral("projects/") + project->id;
    try {
        QCoro::Task<QuerySnapshot> readingClips
            = project->db->collection(base + QStringLiteral("/clips")).get();
        const QuerySnapshot clips = co_await std::move(readingClips);
        QCoro::Task<QuerySnapshot> readingItems
            = project->db->collection(base + QStringLiteral("/clips_basic")).get();
        const QuerySnapshot items = co_await std::move(readingItems);
        if (project->stopped)
            co_return;
        takeRead(clips, project->clipDocs, project->pending);
        takeRead(items, project->itemDocs, project->pending);
    } catch (const std::exception &e) {
        // The listeners still bring every later change; the read is not tried again.
        qWarning("kestrane-cloud: reading the clips of %s again failed: %s",
            qPrintable(project->id), e.what());
    }
}

QCoro::Task<> ClipsBasicFollower::sync(std::shared_ptr<Project> project)
{
    if (project->syncing || project->retrying)
        co_return;
    project->syncing = true;
    while (!project->stopped && project->clipsSeen && project->basicSeen) {
        if (project->pending.isEmpty()) {
            if (project->checked)
                break;
            project->checked = true;
            if (project->clipDocs.size() + project->itemDocs.size() > kCheckedDocuments)
                break;
            QCoro::Task<> checking = check(project);
            co_await std::move(checking);
            continue;
        }
        project->synced = false;
        const QSet<QString> ids = std::exchange(project->pending, {});
        const QString base
            = QStringLiteral("projects/") + project->id + QStringLiteral("/clips_basic/");
        // A list item goes only once its clip is read as gone: a listener's state after a reset
        // may lack a document for a moment.
        QSet<QString> unsure;
        for (const QString &id : ids) {
            if (project->clipDocs.contains(id) || !project->itemDocs.contains(id))
                continue;
            try {
                QCoro::Task<DocumentSnapshot> reading
                    = project->db
                          ->document(QStringLiteral("projects/%1/clips/%2").arg(project->id, id))
                          .get();
                const DocumentSnapshot clip = co_await std::move(reading);
                if (clip.exists() && !project->clipDocs.contains(id))
                    project->clipDocs.insert(id, clip);
            } catch (const std::exception &e) {
                qWarning("kestrane-cloud: reading the clip %s of %s failed: %s", qPrintable(id),
                    qPrintable(project->id), e.what());
                unsure.insert(id);
            }
            if (project->stopped)
                break;
        }
        if (project->stopped)
            break;
        // Each batch with the ids it writes, to be tried again when it fails.
        std::vector<std::pair<firebase::WriteBatch, QStringList>> batches;
        const auto room = [&]() -> std::pair<firebase::WriteBatch, QStringList> & {
            if (batches.empty() || batches.back().first.size() >= firebase::WriteBatch::kMaxWrites)
                batches.emplace_back(project->db->batch(), QStringList());
            return batches.back();
        };
        bool failed = false;
        for (const QString &id : ids) {
            if (unsure.contains(id)) {
                project->pending.insert(id);
                failed = true;
                continue;
            }
            ++project->work->itemsProcessed;
            const auto clip = project->clipDocs.constFind(id);
            const auto item = project->itemDocs.constFind(id);
            if (clip != project->clipDocs.constEnd() && !clip->isReadable()) {
                // A clip that cannot be read keeps the list item it has.
                qWarning("kestrane-cloud: skipping the unreadable clip %s: %s",
                    qPrintable(clip->path()), qPrintable(clip->error()));
                continue;
            }
            const bool listed = item != project->itemDocs.constEnd();
            if (clip != project->clipDocs.constEnd()) {
                const QVariantMap wanted = clipListItem(id, clip->data());
                if (listed && item->isReadable() && item->data() == wanted)
                    continue;
                auto &[batch, written] = room();
                batch.set(project->db->document(base + id), wanted);
                written.append(id);
            } else if (listed) {
                auto &[batch, written] = room();
                batch.remove(project->db->document(base + id));
                written.append(id);
            } else {
                continue;
            }
            ++project->work->itemsWritten;
        }
        for (auto &[batch, written] : batches) {
            try {
                QCoro::Task<void> committing = batch.commit();
                co_await std::move(committing);
            } catch (const std::exception &e) {
                qWarning("kestrane-cloud: updating the clip list of %s failed: %s; again in 2 s",
                    qPrintable(project->id), e.what());
                for (const QString &id : written)
                    project->pending.insert(id);
                failed = true;
            }
        }
        if (failed) {
            project->retrying = true;
            std::weak_ptr<Project> weak = project;
            QTimer::singleShot(2000, [weak] {
                if (auto p = weak.lock()) {
                    p->retrying = false;
                    static_cast<void>(sync(p));
                }
            });
            break;
        }
    }
    project->synced
        = !project->stopped && project->checked && project->pending.isEmpty() && !project->retrying;
    project->syncing = false;
}

} // namespace kestrane::cloud
