/*
 * Turns Firestore documents under "projects" into live streams of projects and member rights, and
 * carries out changes to a project. Reads run from a query or document stream through a parser to
 * the subscriber; a single project is joined with the rights from its member document at
 * projects/{project}/users/{user}. Archiving, restoring, locking and removing act on the project
 * document directly, while creating and leaving go through cloud functions. Writes return no
 * updated project.
 */
#include "repositories/projects_repository.h"

#include "logging/logger.h"
#include "repositories/document_store.h"
#include "utils/loggers.h"
#include "utils/record_reader.h"
#include "utils/snapshot_parsing.h"
#include "utils/system_uuid.h"
#include "utils/write_failure.h"

#include <algorithm>

namespace kestrane::repositories
{
namespace
{

using projects::Project;

logging::Logger &projectsRepositoryLog()
{
    return utils::logger(utils::kIProjectsRepositoryLogger);
}

// The member document's "permissions": a map from names to booleans, else an error.
QList<users::Permission> readMemberPermissions(const firebase::DocumentSnapshot &member)
{
    // A member document that does not exist means no rights, not an error; one that exists without
    // a usable map throws below.
    if (!member.exists())
        return {};
    const QVariant raw = member.data().value(QStringLiteral("permissions"));
    // The type must match exactly, with no conversion. An absent or null value is reported as
    // missing, any other type as not a map.
    if (raw.typeId() != QMetaType::QVariantMap)
        throw utils::RecordReadError(QStringLiteral("UserInfo"), QStringLiteral("permissions"),
            raw.isValid() && !raw.isNull() ? QStringLiteral("is not a map")
                                           : QStringLiteral("is missing"));
    const QVariantMap map = raw.toMap();
    // Every entry is checked before parsing, so one bad value rejects the whole map: {"a": true,
    // "b": 1} throws for "permissions.b" and yields no rights, not even "a".
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() != QMetaType::Bool)
            throw utils::RecordReadError(QStringLiteral("UserInfo"),
                QStringLiteral("permissions.") + it.key(), QStringLiteral("is not a boolean"));
    }
    return users::parsePermissions(map);
}

// The member's rights, or none once the store refuses to read the member document (the member
// was removed from the project while following it): for them the project is then the
// placeholder, as a project document that cannot be read. Other errors pass on.
async::Stream<std::optional<QList<users::Permission>>> readableRights(
    async::Stream<QList<users::Permission>> rights)
{
    using Rights = std::optional<QList<users::Permission>>;
    // An empty list and no list differ here: an empty list is a member without rights who still
    // sees the project, while nullopt makes project() answer with the placeholder.
    return async::Stream<Rights>::create(
        [rights](async::StreamSink<Rights> sink) -> std::function<void()> {
            // Shared ownership lets the returned std::function, which must be copyable, hold the
            // subscription until it cancels it.
            auto subscription = std::make_shared<async::Subscription>(
                rights.subscribe(async::Observer<QList<users::Permission>> {
                    [sink](const QList<users::Permission> &list) { sink.add(list); },
                    [sink](std::exception_ptr error) {
                        if (utils::isRefusal(error))
                            sink.add(std::nullopt);
                        else
                            sink.addError(error);
                    },
                    [sink] { sink.close(); } }));
            return [subscription] { subscription->cancel(); };
        });
}

} // namespace

ProjectsRepository::ProjectsRepository(CompaniesRepository &)
    : ProjectsRepository(defaultFirestore(), getCloudFunctionRepository())
{
}

// A non-empty machineUuid takes the place of the system's UUID when createProject locks the new
// project to a machine.
ProjectsRepository::ProjectsRepository(
    firebase::Firestore db, std::shared_ptr<CloudFunctionRepository> functions, QString machineUuid)
    : m_db(std::move(db))
    , m_functions(std::move(functions))
    , m_machineUuid(std::move(machineUuid))
{
}

// Orders projects that are not archived first, then archived ones by latest deletion; equal
// deletion times fall back to newest creation first. The operands are swapped in both comparisons
// to get descending order.
void ProjectsRepository::sortProjects(QList<Project> &list)
{
    // Stands in for a missing deletedOn, so such a project compares as deleted later than any real
    // date. With deletion dates none, 2024 and 2023, the order is none, 2024, 2023.
    const utils::DateTime notArchived = utils::DateTime::local(9999, 1, 1);
    std::stable_sort(list.begin(), list.end(), [&](const Project &a, const Project &b) {
        const auto byDeletion
            = b.deletedOn.value_or(notArchived).compareInstant(a.deletedOn.value_or(notArchived));
        if (byDeletion != std::strong_ordering::equal)
            return byDeletion == std::strong_ordering::less;
        return b.createdOn.compareInstant(a.createdOn) == std::strong_ordering::less;
    });
}

// Finds projects whose "users" array holds the user id. Each snapshot is parsed and sorted afresh,
// so subscribers get a whole ordered list and not a change to the previous one.
async::Stream<QList<Project>> ProjectsRepository::projectsOfUser(const QString &userId)
{
    const auto query
        = m_db.collection(QStringLiteral("projects"))
              .where(QStringLiteral("users"), firebase::Query::Operator::ArrayContains, userId);
    return queryStream(query).map([](const firebase::QuerySnapshot &snapshot) {
        QList<Project> list = utils::SnapshotParsing::parseSnapshots(snapshot, &Project::fromJson);
        sortProjects(list);
        return list;
    });
}

// Joins the project document with the user's rights. Nothing is emitted until both sides have
// delivered a value; after that a change on either side emits a new project.
async::Stream<Project> ProjectsRepository::project(const QString &userId, const QString &projectId)
{
    const QString path = QStringLiteral("projects/") + projectId;
    async::Stream<Project> projectStream;
    // An empty id would leave a path with no document in it, so the placeholder is used without
    // asking Firestore.
    if (projectId.isEmpty()) {
        projectStream = async::Stream<Project>::value(Project::placeholder());
    } else {
        // Every failure of the project document, a missing one included, is the placeholder.
        projectStream = async::Stream<Project>::create(
            [source = documentStream(m_db.document(path))](
                async::StreamSink<Project> sink) -> std::function<void()> {
                auto subscription = std::make_shared<async::Subscription>(
                    source.subscribe(async::Observer<firebase::DocumentSnapshot> {
                        [sink](const firebase::DocumentSnapshot &snapshot) {
                            try {
                                // Thrown only to reach the catch below, which treats a missing
                                // document and a parse failure alike. The subscription stays open,
                                // so a later readable snapshot replaces the placeholder.
                                if (!snapshot.exists())
                                    throw std::runtime_error("the project document does not exist");
                                sink.add(Project::fromJson(utils::SnapshotParsing::withId(
                                    snapshot.data(), snapshot.id())));
                            } catch (const std::exception &) {
                                sink.add(Project::placeholder());
                            }
                        },
                        [sink](std::exception_ptr) { sink.add(Project::placeholder()); },
                        [sink] { sink.close(); } }));
                return [subscription] { subscription->cancel(); };
            });
    }

    return async::combineLatest(
        [](const Project &project, const std::optional<QList<users::Permission>> &permissions) {
            // Refused rights hide the project even if its own document was read.
            if (!permissions)
                return Project::placeholder();
            Project joined = project;
            joined.permissions = *permissions;
            return joined;
        },
        projectStream, readableRights(memberPermissions(userId, projectId)));
}

// Default for implementations that deliver rights as part of project(). An implementation whose
// project() calls memberPermissions(), as ProjectsRepository does, must override this, or the two
// would call each other without end.
async::Stream<QList<users::Permission>> IProjectsRepository::memberPermissions(
    const QString &userId, const QString &projectId)
{
    return project(userId, projectId).map([](const Project &p) { return p.permissions; });
}

async::Stream<QList<users::Permission>> ProjectsRepository::memberPermissions(
    const QString &userId, const QString &projectId)
{
    if (userId.isEmpty() || projectId.isEmpty())
        return async::Stream<QList<users::Permission>>::value({});
    // The two-argument arg() fills both places in one pass, so a "%2" inside the project id would
    // not be replaced by the user id.
    return documentStream(
        m_db.document(QStringLiteral("projects/%1/users/%2").arg(projectId, userId)))
        .map(&readMemberPermissions);
}

async::Stream<QList<Project>> ProjectsRepository::projectsOfCompany(const QString &companyId)
{
    // The two-part field path addresses "id" inside the "company" map. Unlike projectsOfUser, the
    // result is not sorted and keeps the order the parser returns.
    const auto query
        = m_db.collection(QStringLiteral("projects"))
              .where(firebase::FieldPath({ QStringLiteral("company"), QStringLiteral("id") }),
                  firebase::Query::Operator::Equal, companyId);
    return queryStream(query).map([](const firebase::QuerySnapshot &snapshot) {
        return utils::SnapshotParsing::parseSnapshots(snapshot, &Project::fromJson);
    });
}

// The project is taken by reference and read in full before the co_await; code added after that
// point could outlive the caller's object. A failed call reaches whoever awaits the task.
QCoro::Task<void> ProjectsRepository::createProject(
    const silverstack::SilverstackProjectBase &project, QString companyId)
{
    projectsRepositoryLog().info(QStringLiteral("Creating ") + project.name);
    QVariantMap arguments;
    arguments.insert(QStringLiteral("name"), project.name);
    arguments.insert(QStringLiteral("client"), project.production);
    arguments.insert(QStringLiteral("createdOn"), project.createdOn.toIso8601String());
    arguments.insert(QStringLiteral("aspectRatio"), projects::kDefaultAspectRatio);
    arguments.insert(QStringLiteral("silverstackProjectId"), project.id);
    arguments.insert(QStringLiteral("silverstackLockToUuid"),
        m_machineUuid.isEmpty() ? utils::getSystemUUID() : m_machineUuid);
    arguments.insert(QStringLiteral("companyId"), companyId);
    auto call = m_functions->call(QStringLiteral("create_new_project"), std::move(arguments));
    co_await std::move(call);
}

QCoro::Task<void> ProjectsRepository::setSilverstackLockUuid(
    std::optional<QString> uuid, QString projectId)
{
    QVariantMap data;
    // No uuid writes an explicit null, so the field stays in the document; restore(), by contrast,
    // deletes its field.
    data.insert(QStringLiteral("silverstackLockToUuid"),
        uuid ? QVariant(*uuid) : QVariant::fromValue(nullptr));
    // Merge limits the write to this one field; a plain set would replace the whole project
    // document. archive() and restore() rely on the same option.
    auto write = m_db.document(QStringLiteral("projects/") + projectId)
                     .set(data, firebase::SetOption::Merge);
    co_await std::move(write);
}

QCoro::Task<void> ProjectsRepository::archive(const Project &project)
{
    QVariantMap data;
    // The presence of this time is what moves the project behind the unarchived ones in
    // sortProjects. It is taken from this machine's clock, in UTC.
    data.insert(QStringLiteral("deletedOn"), utils::DateTime::nowUtc().toIso8601String());
    auto write = m_db.document(QStringLiteral("projects/") + project.id)
                     .set(data, firebase::SetOption::Merge);
    co_await std::move(write);
}

QCoro::Task<void> ProjectsRepository::restore(const Project &project)
{
    QVariantMap data;
    // Deletes the field, so the project reads as having no deletion time and sorts as unarchived
    // again. Firestore accepts this marker in a set only together with Merge.
    data.insert(QStringLiteral("deletedOn"), QVariant(firebase::FieldValue::deleteField()));
    auto write = m_db.document(QStringLiteral("projects/") + project.id)
                     .set(data, firebase::SetOption::Merge);
    co_await std::move(write);
}

QCoro::Task<void> ProjectsRepository::leave(const Project &project)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("projectId"), project.id);
    auto call = m_functions->call(QStringLiteral("leave_project"), std::move(arguments));
    co_await std::move(call);
}

// Deletes the project document itself, unlike archive(), which restore() can undo. In Firestore,
// deleting a document does not by itself delete subcollections such as "users". Streams from
// project() that still follow it then emit the placeholder.
QCoro::Task<void> ProjectsRepository::remove(const Project &project)
{
    auto removal = m_db.document(QStringLiteral("projects/") + project.id).remove();
    co_await std::move(removal);
}

} // namespace kestrane::repositories
