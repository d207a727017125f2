#pragma once
// Documents of a user and of a project's membership that no more specific repository owns: the
// user's document and notification tokens, per-device view settings, project members and their
// permissions, clip comments, API tokens and clip views.

#include "async/stream.h"
#include "features/browser/comment.h"
#include "features/settings/api_token.h"
#include "features/settings/user_settings_data.h"
#include "features/users/permission.h"
#include "features/users/user_info.h"
#include "firebase/firestore/firestore.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <optional>

namespace kestrane::repositories
{

class IDatabaseRepository
{
public:
    virtual ~IDatabaseRepository() = default;

    // "users/<uid>" followed live; unreadable snapshots are logged and skipped.
    virtual async::Stream<users::UserInfo> userInfo(const QString &uid) = 0;
    // Merges {"notificationTokens": {deviceId: token}}; a failed write is logged, not raised.
    virtual QCoro::Task<void> setNotificationToken(QString uid, QString deviceId, QString token)
        = 0;
    // Absent when there is no document or it cannot be read (logged).
    virtual QCoro::Task<std::optional<settings::UserSettingsData>> getSettings(
        QString uid, QString deviceId)
        = 0;
    virtual QCoro::Task<void> setSettings(
        QString uid, QString deviceId, settings::UserSettingsData data)
        = 0;
    virtual QCoro::Task<void> setSettingsByKey(
        QString uid, QString deviceId, QString key, QVariant value)
        = 0;
    virtual QCoro::Task<firebase::DocumentReference> logClipView(
        QString projectId, QVariantMap view)
        = 0;
    virtual async::Stream<QList<users::UserInfo>> users(const QString &projectId) = 0;
    virtual async::Stream<QList<browser::Comment>> comments(
        const QString &projectId, const QString &clipId)
        = 0;
    // Without a comment id a new document is written; with one, the comment's document is
    // merged into and the write fails when it no longer exists.
    virtual QCoro::Task<void> createOrEditComment(QString projectId, QString clipId,
        browser::Comment comment, std::optional<QString> commentId)
        = 0;
    virtual QCoro::Task<void> deleteComment(QString projectId, QString clipId, QString commentId)
        = 0;
    virtual async::Stream<QList<settings::ApiToken>> apiTokens(const QString &projectId) = 0;
    virtual QCoro::Task<firebase::DocumentReference> addApiToken(
        QString projectId, settings::ApiToken token)
        = 0;
    virtual QCoro::Task<void> deleteApiToken(QString projectId, settings::ApiToken token) = 0;
    // Merges {"permissions": {name: value}} into the member's document; for "admin" the member's
    // id joins or leaves the project's "admins" in the same write.
    virtual QCoro::Task<void> setUserPermissions(
        QString projectId, QString userId, users::Permission permission, bool value)
        = 0;
    // Deletes the member's document and takes the id out of the project's "users" and "admins"
    // in the same write.
    virtual QCoro::Task<void> removeUser(QString projectId, QString userId) = 0;
};

class DatabaseRepository : public IDatabaseRepository
{
public:
    DatabaseRepository();
    explicit DatabaseRepository(firebase::Firestore db);

    async::Stream<users::UserInfo> userInfo(const QString &uid) override;
    QCoro::Task<void> setNotificationToken(QString uid, QString deviceId, QString token) override;
    QCoro::Task<std::optional<settings::UserSettingsData>> getSettings(
        QString uid, QString deviceId) override;
    QCoro::Task<void> setSettings(
        QString uid, QString deviceId, settings::UserSettingsData data) override;
    QCoro::Task<void> setSettingsByKey(
        QString uid, QString deviceId, QString key, QVariant value) override;
    QCoro::Task<firebase::DocumentReference> logClipView(
        QString projectId, QVariantMap view) override;
    async::Stream<QList<users::UserInfo>> users(const QString &projectId) override;
    async::Stream<QList<browser::Comment>> comments(
        const QString &projectId, const QString &clipId) override;
    QCoro::Task<void> createOrEditComment(QString projectId, QString clipId,
        browser::Comment comment, std::optional<QString> commentId) override;
    QCoro::Task<void> deleteComment(QString projectId, QString clipId, QString commentId) override;
    async::Stream<QList<settings::ApiToken>> apiTokens(const QString &projectId) override;
    QCoro::Task<firebase::DocumentReference> addApiToken(
        QString projectId, settings::ApiToken token) override;
    QCoro::Task<void> deleteApiToken(QString projectId, settings::ApiToken token) override;
    QCoro::Task<void> setUserPermissions(
        QString projectId, QString userId, users::Permission permission, bool value) override;
    QCoro::Task<void> removeUser(QString projectId, QString userId) override;

private:
    firebase::Firestore m_db;
};

} // namespace kestrane::repositories
