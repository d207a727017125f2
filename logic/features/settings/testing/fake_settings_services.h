#pragma once
// Fakes for the settings' tests: the machine-local settings in memory, root folders and an
// update service that record what they are asked, a folder chooser that answers as the test
// says, the project and user documents' writes recorded, a projects repository that delivers the
// current project the test sets, and a database repository with the API tokens in memory.

#include "change_notifiers/current_project.h"
#include "change_notifiers/current_user.h"
#include "embedding/platform_services.h"
#include "features/authentication/scaffold_messenger.h"
#include "features/onboarding/consent_document.h"
#include "features/projects/testing/fake_projects_repository.h"
#include "features/settings/folder_dialog.h"
#include "features/settings/local_settings_repository.h"
#include "features/settings/settings_cubit.h"
#include "features/settings/settings_documents.h"
#include "features/settings/settings_page_model.h"
#include "features/transfer/root_folder_check.h"
#include "features/transfer/root_folders.h"
#include "features/users/testing/fake_members_repository.h"
#include "repositories/testing/stream_controllers.h"

#include <QCoreApplication>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kestrane::test_support
{

class InMemoryLocalSettings : public settings::ILocalSettingsRepository
{
public:
    QCoro::Task<QString> uploadRootFolder() override
    {
        co_return upload.value_or(QStringLiteral("/tmp/KestraneUpload"));
    }
    QCoro::Task<void> setUploadRootFolder(QString folder) override
    {
        upload = folder;
        co_return;
    }
    QCoro::Task<QString> downloadRootFolder() override
    {
        co_return download.value_or(QStringLiteral("/tmp/KestraneDownload"));
    }
    QCoro::Task<void> setDownloadRootFolder(QString folder) override
    {
        download = folder;
        co_return;
    }
    QCoro::Task<bool> betaEnabled() override { co_return beta.value_or(false); }
    QCoro::Task<void> setBetaEnabled(bool enabled) override
    {
        beta = enabled;
        co_return;
    }
    std::optional<QString> upload;
    std::optional<QString> download;
    std::optional<bool> beta;
};

// "upload /x", "download /y" in the order asked. A path in refused is turned down as the
// transfer manager turns down overlapping roots, with the text given.
class RecordingRootFolders : public transfer::IRootFolders
{
public:
    QCoro::Task<void> setUploadRootFolder(QString path) override
    {
        calls.append(QStringLiteral("upload ") + path);
        refuseIfListed(path);
        co_return;
    }
    QCoro::Task<void> setDownloadRootFolder(QString path) override
    {
        calls.append(QStringLiteral("download ") + path);
        refuseIfListed(path);
        co_return;
    }
    QStringList calls;
    std::map<QString, QString> refused;

private:
    void refuseIfListed(const QString &path) const
    {
        const auto found = refused.find(path);
        if (found != refused.end())
            throw transfer::RootFolderError(found->second);
    }
};

// Answers each question with the next answer (none: cancelled).
class ScriptedFolderDialog : public settings::IFolderDialog
{
public:
    QCoro::Task<std::optional<QString>> chooseFolder() override
    {
        ++asked;
        std::optional<QString> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }
    std::deque<std::optional<QString>> answers;
    int asked = 0;
};

// "channels beta", "channels " (empty), "check" in the order asked.
class RecordingUpdateService : public embedding::IUpdateService
{
public:
    void setFeedUrl(const QString &) override { }
    void setAllowedChannels(const QStringList &list) override
    {
        channels = list;
        calls.append(QStringLiteral("channels ") + list.join(QLatin1Char(',')));
    }
    QStringList allowedChannels() const override { return channels; }
    int addEventHandler(EventHandler) override { return 0; }
    void removeEventHandler(int) override { }
    void checkForUpdates() override { calls.append(QStringLiteral("check")); }
    QStringList channels;
    QStringList calls;
};

// The project writes and the lock written back; `claimedBy` set: a machine claimed the project.
class RecordingSettingsDocuments : public settings::ISettingsDocuments
{
public:
    QCoro::Task<void> mergeProject(QString projectId, QVariantMap fields) override
    {
        merges.append({ projectId, fields });
        co_return;
    }
    QCoro::Task<bool> restoreSilverstackLock(QString projectId, QString uuid) override
    {
        if (claimedBy)
            co_return false;
        restored.append(projectId + QLatin1Char(' ') + uuid);
        co_return true;
    }
    QList<QPair<QString, QVariantMap>> merges;
    QStringList restored;
    std::optional<QString> claimedBy;
};

class RecordingUserDocumentWriter : public onboarding::IUserDocumentWriter
{
public:
    QCoro::Task<void> mergeUserDocument(const QString &uid, const QVariantMap &fields) override
    {
        merges.append({ uid, fields });
        co_return;
    }
    QList<QPair<QString, QVariantMap>> merges;
};

// The current project as the test sets it, and the unlinking of the Silverstack lock recorded
// ("lock p1 none").
class SettableProjectsRepository : public test_support::FakeProjectsRepository
{
public:
    QCoro::Task<void> setSilverstackLockUuid(std::optional<QString> uuid, QString projectId) override
    {
        locks.append(QStringLiteral("lock ") + projectId + QLatin1Char(' ')
            + uuid.value_or(QStringLiteral("none")));
        co_return;
    }
    QStringList locks;
};

// The API tokens of each project in memory, delivered live; the writes recorded ("add p1 <token>",
// "delete p1 <id>").
class InMemoryApiTokens : public test_support::FakeMembersRepository
{
public:
    async::Stream<QList<settings::ApiToken>> apiTokens(const QString &projectId) override
    {
        return feed(projectId).stream();
    }
    QCoro::Task<firebase::DocumentReference> addApiToken(
        QString projectId, settings::ApiToken token) override
    {
        token.id = QStringLiteral("t%1").arg(++m_next);
        calls.append(QStringLiteral("add ") + projectId + QLatin1Char(' ') + token.token);
        m_tokens[projectId].append(token);
        feed(projectId).add(m_tokens[projectId]);
        co_return firebase::DocumentReference();
    }
    QCoro::Task<void> deleteApiToken(QString projectId, settings::ApiToken token) override
    {
        calls.append(QStringLiteral("delete ") + projectId + QLatin1Char(' ') + token.id);
        QList<settings::ApiToken> &list = m_tokens[projectId];
        list.removeIf([&](const settings::ApiToken &t) { return t.id == token.id; });
        feed(projectId).add(list);
        co_return;
    }
    void setTokens(const QString &projectId, QList<settings::ApiToken> tokens)
    {
        m_tokens[projectId] = tokens;
        feed(projectId).add(tokens);
    }
    async::StreamController<QList<settings::ApiToken>> &feed(const QString &projectId)
    {
        return m_feeds[projectId];
    }
    QStringList calls;

private:
    int m_next = 0;
    std::map<QString, QList<settings::ApiToken>> m_tokens;
    StreamControllers<QList<settings::ApiToken>> m_feeds;
};

// The settings page's model over these fakes, as its tests set it up: the state holder on a fake
// clock with the local settings in memory, for the user "me" in the project "p1".
struct SettingsPageStage {
    // The state holder; prepareFolder answers its folder checks.
    void startCubit(std::function<QString(const QString &)> prepareFolder)
    {
        settings::SettingsCubit::Environment environment;
        environment.clock = &clock;
        environment.documents = documents;
        environment.prepareFolder = std::move(prepareFolder);
        environment.updates = [] { return std::shared_ptr<embedding::IUpdateService>(); };
        cubit = std::make_unique<settings::SettingsCubit>(rootFolders, company, local, environment);
        current.setCurrentUserId(QStringLiteral("me"));
        current.setCurrentProjectId(QStringLiteral("p1"));
    }
    // The model, with me as the signed-in user; with pageChooser, the page's own folder chooser
    // answers the state holder.
    void startModel(const users::UserInfo &me, bool pageChooser = false)
    {
        user.setValue(me);
        settings::SettingsPageModel::Sources sources;
        sources.cubit = cubit.get();
        sources.currentProject = &current;
        sources.currentUser = &user;
        sources.projects = &projectsRepository;
        sources.documents = documents;
        sources.userDocuments = userDocuments;
        sources.messenger = &messenger;
        if (!pageChooser)
            sources.folderDialog = std::make_shared<ScriptedFolderDialog>();
        model = std::make_unique<settings::SettingsPageModel>(sources);
        QCoreApplication::processEvents();
    }

    async::FakeClock clock;
    InMemoryLocalSettings local;
    change_notifiers::CurrentCompany company;
    std::shared_ptr<RecordingRootFolders> rootFolders = std::make_shared<RecordingRootFolders>();
    SettableProjectsRepository projectsRepository;
    change_notifiers::CurrentProject current { projectsRepository };
    change_notifiers::CurrentUser user;
    std::shared_ptr<RecordingSettingsDocuments> documents
        = std::make_shared<RecordingSettingsDocuments>();
    std::shared_ptr<RecordingUserDocumentWriter> userDocuments
        = std::make_shared<RecordingUserDocumentWriter>();
    authentication::ScaffoldMessenger messenger { &clock };
    std::unique_ptr<settings::SettingsCubit> cubit;
    std::unique_ptr<settings::SettingsPageModel> model;
};

} // namespace kestrane::test_support
