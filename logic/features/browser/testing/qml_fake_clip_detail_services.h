#pragma once
// The clip detail pager's services for Qt Quick Tests, handed to the page as its screens: the
// clips of a project whose user may see metadata and comments, each clip's record with a proxy
// address on this machine where nobody answers (so the page has a player, and no network), the
// full-screen switch, and the user's settings over a database that records what is stored.
// The comments of every clip are one list the test fills; their writes are recorded and, while
// the test holds them, end only when it releases them.
// Every page made gets the same settings, as the program's pages do. Registered as
// FakeClipDetailServices in the QML module "KestraneTesting".

#include "app/testing/recording_screens.h"
#include "change_notifiers/current_project.h"
#include "features/player/full_screen_notifier.h"
#include "features/settings/user_settings.h"
#include "repositories/testing/empty_repositories.h"
#include "repositories/testing/stream_controllers.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>

namespace kestrane::test_support
{

class QmlFakeClipDetailServices : public RecordingScreens,
                                  public EmptyClipsRepository,
                                  public EmptyDatabaseRepository
{
    Q_OBJECT
    // What the database was asked to store: "settings:<key>=<value>".
    Q_PROPERTY(QStringList calls READ recorded NOTIFY changed)
    Q_PROPERTY(QObject *fullScreenNotifier READ fullScreenNotifier CONSTANT)
    // Comment writes and deletions wait for releaseWrites() while this is set.
    Q_PROPERTY(bool holdWrites MEMBER m_holdWrites)

public:
    explicit QmlFakeClipDetailServices(QObject *parent = nullptr);
    ~QmlFakeClipDetailServices() override;

    browser::ClipDetailPageModel *clipDetailPage(QObject *owner) override;

    // The list items of `count` clips A001C001...: the field maps the clips page hands the pager.
    Q_INVOKABLE QVariantList clipItems(int count) const;
    QObject *fullScreenNotifier() { return &m_fullScreen; }
    // The comments of every clip: `count` comments of the signed-in user, "Comment 1"...
    Q_INVOKABLE void showOwnComments(int count);
    // Ends the writes held so far.
    Q_INVOKABLE void releaseWrites() { Q_EMIT writesReleased(); }

    async::Stream<std::optional<browser::ClipWithDetails>> clip(
        const QString &projectId, const QString &clipName) override;
    QCoro::Task<void> setSettingsByKey(
        QString uid, QString deviceId, QString key, QVariant value) override;
    async::Stream<QList<browser::Comment>> comments(const QString &, const QString &) override;
    // Recorded as "comment:<text>" (with "@<id>" for an edit) and "delete:<id>".
    QCoro::Task<void> createOrEditComment(QString projectId, QString clipId,
        browser::Comment comment, std::optional<QString> commentId) override;
    QCoro::Task<void> deleteComment(QString projectId, QString clipId, QString commentId) override;

Q_SIGNALS:
    void writesReleased();

private:
    QCoro::Task<void> held();

    EmptyProjectsRepository m_projects;
    change_notifiers::CurrentProject m_currentProject { m_projects };
    settings::UserSettings m_settings;
    player::FullScreenNotifier m_fullScreen;
    async::StreamController<QList<browser::Comment>> m_comments;
    bool m_holdWrites = false;
};

} // namespace kestrane::test_support
