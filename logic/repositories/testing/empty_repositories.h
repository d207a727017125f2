/*
 * Implements three repository interfaces with stubs that keep no state and look at no argument, so
 * calls may come in any order and any number. Reading methods hand back a default-made stream, and
 * the writing ones are coroutines that run straight to their end, so code awaiting them goes on at
 * once. Each class overrides what its interface leaves pure; a new pure method there needs a stub
 * here too, or the class and the fakes derived from it can no longer be created.
 */
#pragma once
// Repositories that answer every call with nothing, for tests that use a few of their calls: a
// stream that never delivers, a write that ends at once; what answers a document reference fails
// with "not used". A fake derives from one and overrides only what its test looks at.

#include "repositories/clips_repository.h"
#include "repositories/database_repository.h"
#include "repositories/projects_repository.h"

#include <stdexcept>

namespace kestrane::test_support
{

class EmptyDatabaseRepository : public repositories::IDatabaseRepository
{
public:
    async::Stream<users::UserInfo> userInfo(const QString &) override { return {}; }
    // The co_return is what makes the empty body a coroutine; without it the function would have
    // no Task to return.
    QCoro::Task<void> setNotificationToken(QString, QString, QString) override { co_return; }
    QCoro::Task<std::optional<settings::UserSettingsData>> getSettings(QString, QString) override
    {
        // No value at all, which a caller can tell apart from settings left at their defaults.
        co_return std::nullopt;
    }
    QCoro::Task<void> setSettings(QString, QString, settings::UserSettingsData) override
    {
        co_return;
    }
    QCoro::Task<void> setSettingsByKey(QString, QString, QString, QVariant) override { co_return; }
    // There is no co_return or co_await in the body, so this is a plain function: the exception
    // leaves the call itself, before there is a task to await.
    QCoro::Task<firebase::DocumentReference> logClipView(QString, QVariantMap) override
    {
        throw std::logic_error("not used");
    }
    async::Stream<QList<users::UserInfo>> users(const QString &) override { return {}; }
    async::Stream<QList<browser::Comment>> comments(const QString &, const QString &) override
    {
        return {};
    }
    QCoro::Task<void> createOrEditComment(
        QString, QString, browser::Comment, std::optional<QString>) override
    {
        co_return;
    }
    QCoro::Task<void> deleteComment(QString, QString, QString) override { co_return; }
    async::Stream<QList<settings::ApiToken>> apiTokens(const QString &) override { return {}; }
    QCoro::Task<firebase::DocumentReference> addApiToken(QString, settings::ApiToken) override
    {
        // Thrown at the call, as in logClipView.
        throw std::logic_error("not used");
    }
    QCoro::Task<void> deleteApiToken(QString, settings::ApiToken) override { co_return; }
    QCoro::Task<void> setUserPermissions(QString, QString, users::Permission, bool) override
    {
        co_return;
    }
    QCoro::Task<void> removeUser(QString, QString) override { co_return; }
};

class EmptyClipsRepository : public repositories::IClipsRepository
{
public:
    async::Stream<QList<browser::ClipBasic>> clips(const projects::Project &) override
    {
        return {};
    }
    async::Stream<QList<browser::ClipWithDetails>> clipsWithDetails(const QString &) override
    {
        return {};
    }
    // Not even an empty optional is delivered, so a subscriber stays in its waiting state and does
    // not learn that the clip is missing.
    async::Stream<std::optional<browser::ClipWithDetails>> clip(
        const QString &, const QString &) override
    {
        return {};
    }
    QCoro::Task<void> setClipData(QString, QString, QVariantMap) override { co_return; }
    QCoro::Task<void> deleteClips(QString, QList<browser::ClipBasic>) override { co_return; }
};

// memberPermissions is not overridden: the interface's default takes the rights from project(), so
// a fake that overrides project() changes both.
class EmptyProjectsRepository : public repositories::IProjectsRepository
{
public:
    async::Stream<QList<projects::Project>> projectsOfUser(const QString &) override { return {}; }
    async::Stream<projects::Project> project(const QString &, const QString &) override
    {
        return {};
    }
    async::Stream<QList<projects::Project>> projectsOfCompany(const QString &) override
    {
        return {};
    }
    QCoro::Task<void> createProject(const silverstack::SilverstackProjectBase &, QString) override
    {
        co_return;
    }
    QCoro::Task<void> setSilverstackLockUuid(std::optional<QString>, QString) override
    {
        co_return;
    }
    QCoro::Task<void> archive(const projects::Project &) override { co_return; }
    QCoro::Task<void> restore(const projects::Project &) override { co_return; }
    QCoro::Task<void> leave(const projects::Project &) override { co_return; }
    QCoro::Task<void> remove(const projects::Project &) override { co_return; }
};

} // namespace kestrane::test_support
