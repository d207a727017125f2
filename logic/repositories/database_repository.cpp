/*
 * Reads and writes Firestore documents under "users/" and "projects/" through one handle, m_db,
 * the only state the methods share. Live reads take a document or query stream and turn its
 * snapshots into typed values; single reads and writes are coroutines that build a request and
 * then await it. A store error leaves the coroutine as an exception, except in
 * setNotificationToken, which logs it. Membership changes that touch both the member's document
 * and the project's lists go through a batch, so that both are stored or neither is.
 */
#include "repositories/database_repository.h"

#include "async/error_text.h"
#include "logging/logger.h"
#include "repositories/document_store.h"
#include "utils/loggers.h"
#include "utils/snapshot_parsing.h"

namespace kestrane::repositories
{
namespace
{

logging::Logger &databaseRepositoryLog()
{
    return utils::logger(utils::kDatabaseRepositoryLogger);
}

// Used by the reader and both writers of settings, so that they address the same document: "alice"
// and "dev1" give "users/alice/settings/dev1".
QString settingsPath(const QString &uid, const QString &deviceId)
{
    return QStringLiteral("users/") + uid + QStringLiteral("/settings/") + deviceId;
}

// A collection path, not a document path; callers add the comment's id through document().
QString commentsPath(const QString &projectId, const QString &clipId)
{
    return QStringLiteral("projects/") + projectId + QStringLiteral("/clips/") + clipId
        + QStringLiteral("/comments");
}

} // namespace

DatabaseRepository::DatabaseRepository()
    : DatabaseRepository(defaultFirestore())
{
}

DatabaseRepository::DatabaseRepository(firebase::Firestore db)
    : m_db(std::move(db))
{
}

async::Stream<users::UserInfo> DatabaseRepository::userInfo(const QString &uid)
{
    // Every failure is logged and swallowed; a later readable snapshot comes as usual.
    return async::Stream<users::UserInfo>::create(
        [source = documentStream(m_db.document(QStringLiteral("users/") + uid))](
            async::StreamSink<users::UserInfo> sink) -> std::function<void()> {
            // The shared pointer lets the copyable cancel function returned below own the
            // subscription, so that cancelling the outer stream also ends the listening on the
            // document.
            auto subscription = std::make_shared<async::Subscription>(
                source.subscribe(async::Observer<firebase::DocumentSnapshot> {
                    [sink](const firebase::DocumentSnapshot &snapshot) {
                        // A missing document is thrown into the catch just below, so it takes the
                        // same way as a malformed one: a warning, no event, and the listening goes
                        // on.
                        try {
                            if (!snapshot.exists())
                                throw std::runtime_error("The document "
                                    + snapshot.path().toStdString() + " does not exist");
                            // withId puts in the id from the document's path, which wins over an
                            // "id" field stored in the document.
                            sink.add(users::UserInfo::fromJson(
                                utils::SnapshotParsing::withId(snapshot.data(), snapshot.id())));
                        } catch (const std::exception &e) {
                            databaseRepositoryLog().warning(QStringLiteral("Error parsing user data: ")
                                + QString::fromStdString(e.what()));
                        }
                    },
                    [](std::exception_ptr error) {
                        // The error is not passed to the sink, so a listener sees neither an error
                        // event nor a value, for example when the read is refused.
                        databaseRepositoryLog().warning(QStringLiteral("Error parsing user data: ")
                            + async::errorMessage(error));
                    },
                    [sink] { sink.close(); } }));
            return [subscription] { subscription->cancel(); };
        });
}

// The parameters are taken by value, as in the other coroutines here: the coroutine frame must own
// them across the suspension, where a reference to a caller's temporary could dangle.
QCoro::Task<void> DatabaseRepository::setNotificationToken(
    QString uid, QString deviceId, QString token)
{
    try {
        QVariantMap tokens { { deviceId, token } };
        // The merge reaches into nested maps, so a token for "dev2" is added beside that of
        // "dev1", while a second token for "dev1" replaces the first.
        QVariantMap data { { QStringLiteral("notificationTokens"), tokens } };
        auto write
            = m_db.document(QStringLiteral("users/") + uid).set(data, firebase::SetOption::Merge);
        co_await std::move(write);
    } catch (const std::exception &e) {
        databaseRepositoryLog().warning(QString::fromStdString(e.what()));
    }
}

QCoro::Task<std::optional<settings::UserSettingsData>> DatabaseRepository::getSettings(
    QString uid, QString deviceId)
{
    // The read is awaited outside the try, so a store failure such as a refused read is raised to
    // the caller; only a parsing failure is turned into an absent result.
    auto read = m_db.document(settingsPath(uid, deviceId)).get();
    const firebase::DocumentSnapshot snapshot = co_await std::move(read);
    // No document is the normal state of a device that has saved nothing yet, hence no warning
    // here.
    if (!snapshot.exists())
        co_return std::nullopt;
    try {
        co_return settings::UserSettingsData::fromJson(snapshot.data());
    } catch (const std::exception &e) {
        databaseRepositoryLog().warning(
            QStringLiteral("Could not get user settings: ") + QString::fromStdString(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<void> DatabaseRepository::setSettings(
    QString uid, QString deviceId, settings::UserSettingsData data)
{
    auto write
        = m_db.document(settingsPath(uid, deviceId)).set(data.toJson(), firebase::SetOption::Merge);
    co_await std::move(write);
}

QCoro::Task<void> DatabaseRepository::setSettingsByKey(
    QString uid, QString deviceId, QString key, QVariant value)
{
    // The value is stored as it comes, without a check of its type. A string under a boolean key
    // makes the next getSettings fail to parse and return nothing at all.
    QVariantMap data { { key, value } };
    auto write = m_db.document(settingsPath(uid, deviceId)).set(data, firebase::SetOption::Merge);
    co_await std::move(write);
}

// The map is a copy, so adding "loggedAt" does not show in the caller's map; a "loggedAt" already
// in it is replaced.
QCoro::Task<firebase::DocumentReference> DatabaseRepository::logClipView(
    QString projectId, QVariantMap view)
{
    // The store's time of the write: the statistics count the records written after the latest
    // one they counted (all records of a view share its "startedAt").
    view.insert(QStringLiteral("loggedAt"),
        QVariant::fromValue(firebase::FieldValue::serverTimestamp()));
    auto add
        = m_db.collection(QStringLiteral("projects/") + projectId + QStringLiteral("/clipViews"))
              .add(view);
    co_return co_await std::move(add);
}

async::Stream<QList<users::UserInfo>> DatabaseRepository::users(const QString &projectId)
{
    return queryStream(
        m_db.collection(QStringLiteral("projects/") + projectId + QStringLiteral("/users")))
        .map([](const firebase::QuerySnapshot &snapshot) {
            // A document that cannot be parsed is left out of the list with a warning instead of
            // failing the whole list.
            return utils::SnapshotParsing::parseSnapshots(snapshot, &users::UserInfo::fromJson);
        });
}

async::Stream<QList<browser::Comment>> DatabaseRepository::comments(
    const QString &projectId, const QString &clipId)
{
    return queryStream(m_db.collection(commentsPath(projectId, clipId)))
        .map([](const firebase::QuerySnapshot &snapshot) {
            return utils::SnapshotParsing::parseSnapshots(snapshot, &browser::Comment::fromJson);
        });
}

QCoro::Task<void> DatabaseRepository::createOrEditComment(
    QString projectId, QString clipId, browser::Comment comment, std::optional<QString> commentId)
{
    const firebase::CollectionReference collection
        = m_db.collection(commentsPath(projectId, clipId));
    if (!commentId) {
        // document() without an argument makes a reference with a new generated id, so this set
        // creates a document.
        auto write = collection.document().set(comment.toJson(), firebase::SetOption::Merge);
        co_await std::move(write);
        co_return;
    }
    // An edit merges into the comment only while it exists: a comment deleted meanwhile is not
    // made anew (the write fails).
    auto edit = collection.document(*commentId).update(comment.toJson());
    co_await std::move(edit);
}

QCoro::Task<void> DatabaseRepository::deleteComment(
    QString projectId, QString clipId, QString commentId)
{
    auto removal = m_db.collection(commentsPath(projectId, clipId)).document(commentId).remove();
    co_await std::move(removal);
}

async::Stream<QList<settings::ApiToken>> DatabaseRepository::apiTokens(const QString &projectId)
{
    return queryStream(
        m_db.collection(QStringLiteral("projects/") + projectId + QStringLiteral("/apiTokens")))
        .map([](const firebase::QuerySnapshot &snapshot) {
            return utils::SnapshotParsing::parseSnapshots(snapshot, &settings::ApiToken::fromJson);
        });
}

QCoro::Task<firebase::DocumentReference> DatabaseRepository::addApiToken(
    QString projectId, settings::ApiToken token)
{
    QVariantMap data = token.toJson();
    // The id is the name of the document and is not stored as a field; readers get it back from
    // the snapshot.
    data.remove(QStringLiteral("id"));
    auto add
        = m_db.collection(QStringLiteral("projects/") + projectId + QStringLiteral("/apiTokens"))
              .add(data);
    co_return co_await std::move(add);
}

QCoro::Task<void> DatabaseRepository::deleteApiToken(QString projectId, settings::ApiToken token)
{
    // Only the id of the token is used, so it must be one that came from the store, as those of
    // apiTokens do; a token fresh from ApiToken::create has an empty id.
    auto removal = m_db.document(QStringLiteral("projects/") + projectId
                           + QStringLiteral("/apiTokens/") + token.id)
                       .remove();
    co_await std::move(removal);
}

// The project's lists "users" and "admins" go with the member's document in the same batch, so
// that a former administrator no longer counts as one and a removed member no longer reads the
// project.
QCoro::Task<void> DatabaseRepository::setUserPermissions(
    QString projectId, QString userId, users::Permission permission, bool value)
{
    const firebase::DocumentReference project = m_db.document(QStringLiteral("projects/") + projectId);
    QVariantMap permissions { { users::permissionName(permission), value } };
    // Nested and merged, so only the named permission changes: with {"comments": true} stored,
    // setting admin to false gives both entries.
    QVariantMap data { { QStringLiteral("permissions"), permissions } };
    firebase::WriteBatch batch = m_db.batch();
    batch.set(project.collection(QStringLiteral("users")).document(userId), data,
        firebase::SetOption::Merge);
    // The other permissions have no list in the project, so their batch holds the member's
    // document alone.
    if (permission == users::Permission::admin) {
        const QVariantList member { userId };
        // arrayUnion adds the id only when it is absent, so granting twice makes no duplicate. An
        // update needs an existing project document; without it the whole batch fails, the
        // member's part included.
        batch.update(project,
            QVariantMap { { QStringLiteral("admins"),
                QVariant(value ? firebase::FieldValue::arrayUnion(member)
                               : firebase::FieldValue::arrayRemove(member)) } });
    }
    auto write = batch.commit();
    co_await std::move(write);
}

QCoro::Task<void> DatabaseRepository::removeUser(QString projectId, QString userId)
{
    const firebase::DocumentReference project = m_db.document(QStringLiteral("projects/") + projectId);
    const QVariantList member { userId };
    firebase::WriteBatch batch = m_db.batch();
    batch.remove(project.collection(QStringLiteral("users")).document(userId));
    // Removing an id that a list does not hold changes nothing, so the same update serves members
    // who were never administrators.
    batch.update(project,
        QVariantMap {
            { QStringLiteral("users"), QVariant(firebase::FieldValue::arrayRemove(member)) },
            { QStringLiteral("admins"), QVariant(firebase::FieldValue::arrayRemove(member)) } });
    auto removal = batch.commit();
    co_await std::move(removal);
}

} // namespace kestrane::repositories
