/*
 * Stands in for everything the clip detail page reads from or writes to. One object passes itself
 * to the page as both clip source and database, so reads return fixed values and writes end up as
 * text in the recorded calls. Writes never change what is read: the comment list moves only when
 * showOwnComments() is called.
 */
#include "features/browser/testing/qml_fake_clip_detail_services.h"

#include "features/browser/clip_detail_page_model.h"
#include "features/browser/clip_with_details.h"
#include "features/projects/project.h"
#include "features/users/user_info.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QQmlEngine>

namespace kestrane::test_support
{
namespace
{

const QString kProjectId = QStringLiteral("p1");

settings::UserIdentity signedIn()
{
    settings::UserIdentity identity;
    // The same id is given to the page's user and to the author in showOwnComments(), which makes
    // those comments the user's own.
    identity.currentUserId = [] { return QStringLiteral("u1"); };
    identity.deviceId = [] { return QStringLiteral("device-1"); };
    return identity;
}

QString clipName(int index)
{
    // Counts from one, padded to at least three digits: index 0 gives A001C001, index 11 gives
    // A001C012.
    return QStringLiteral("A001C%1").arg(index + 1, 3, 10, QLatin1Char('0'));
}

} // namespace

// m_settings is built from m_currentProject and m_projects, so both must stay declared before it:
// members are initialised in declaration order.
QmlFakeClipDetailServices::QmlFakeClipDetailServices(QObject *parent)
    : RecordingScreens(parent)
    , m_settings(m_currentProject, m_projects, *this, signedIn())
{
    Services services;
    services.userSettings = &m_settings;
    setServices(std::move(services));
}

QmlFakeClipDetailServices::~QmlFakeClipDetailServices() = default;

// The sources point back at this object and its m_fullScreen, so it must outlive every page made
// here, and all those pages share one full-screen state.
browser::ClipDetailPageModel *QmlFakeClipDetailServices::clipDetailPage(QObject *owner)
{
    browser::ClipDetailPageModel::Sources sources;
    sources.project = [] {
        projects::Project project = projects::Project::empty();
        project.id = kProjectId;
        project.name = QStringLiteral("Night Shoot");
        project.permissions = { users::Permission::metadata, users::Permission::comments };
        return project;
    };
    sources.user = [] {
        users::UserInfo me;
        me.id = QStringLiteral("u1");
        me.firstName = QStringLiteral("Ada");
        me.email = QStringLiteral("ada@example.com");
        return me;
    };
    sources.clips = this;
    sources.database = this;
    // Reads as open whatever was set, and drops what is written, so toggling a panel through it
    // leaves no recorded call.
    const browser::ClipDetailPageModel::Setting open { [] { return true; }, [](bool) {} };
    sources.metadataOpen = sources.commentsOpen = open;
    sources.fullScreen = &m_fullScreen;
    sources.playerSettings = playerSettings();
    return new browser::ClipDetailPageModel(std::move(sources), owner);
}

QVariantList QmlFakeClipDetailServices::clipItems(int count) const
{
    QVariantList items;
    for (int i = 0; i < count; ++i) {
        browser::ClipBasic clip;
        clip.name = clipName(i);
        clip.date = QStringLiteral("20230315");
        clip.timecode = QStringLiteral("10:00:00:00");
        items.append(clip.toJson());
    }
    return items;
}

// Any name gets a record, even one clipItems() never listed; the result is never an empty
// optional.
async::Stream<std::optional<browser::ClipWithDetails>> QmlFakeClipDetailServices::clip(
    const QString &, const QString &name)
{
    browser::ClipWithDetails clip;
    clip.name = name;
    clip.date = QStringLiteral("20230315");
    clip.timecode = QStringLiteral("10:00:00:00");
    clip.h264 = QStringLiteral("http://127.0.0.1:9/") + name + QStringLiteral(".mp4");
    clip.lens = QStringLiteral("Signature Prime");
    clip.focalLength = 35;
    return async::Stream<std::optional<browser::ClipWithDetails>>::value(clip);
}

QCoro::Task<void> QmlFakeClipDetailServices::setSettingsByKey(
    QString, QString, QString key, QVariant value)
{
    record(QStringLiteral("settings:") + key + QLatin1Char('=') + value.toString());
    co_return;
}

// Each call sends a whole new list with ids starting again at c1, one day apart from 1 May; zero
// sends an empty list.
void QmlFakeClipDetailServices::showOwnComments(int count)
{
    QList<browser::Comment> list;
    for (int i = 0; i < count; ++i) {
        browser::CommentFields fields;
        fields.id = QStringLiteral("c%1").arg(i + 1);
        fields.userId = QStringLiteral("u1");
        fields.firstName = QStringLiteral("Ada");
        fields.date = utils::DateTime::utc(2024, 5, 1 + i, 12);
        fields.text = QStringLiteral("Comment %1").arg(i + 1);
        list.append(browser::Comment(std::move(fields)));
    }
    m_comments.add(list);
}

async::Stream<QList<browser::Comment>> QmlFakeClipDetailServices::comments(
    const QString &, const QString &)
{
    return m_comments.stream();
}

// The flag is read once, on entry: clearing it later does not wake a waiting write, only the
// signal does. One signal ends all the waiting writes and leaves the flag as it was.
QCoro::Task<void> QmlFakeClipDetailServices::held()
{
    if (m_holdWrites)
        co_await qCoro(this, &QmlFakeClipDetailServices::writesReleased);
}

QCoro::Task<void> QmlFakeClipDetailServices::createOrEditComment(
    QString, QString, browser::Comment comment, std::optional<QString> commentId)
{
    // Recorded before the wait, so a test can see a write that is still held. Text "Hi" gives
    // "comment:Hi", or "comment:Hi@c2" when editing c2.
    record(QStringLiteral("comment:") + comment.text()
        + (commentId ? QLatin1Char('@') + *commentId : QString()));
    co_await held();
}

QCoro::Task<void> QmlFakeClipDetailServices::deleteComment(QString, QString, QString commentId)
{
    record(QStringLiteral("delete:") + commentId);
    co_await held();
}

} // namespace kestrane::test_support

static void registerFakeClipDetailServices()
{
    qmlRegisterType<kestrane::test_support::QmlFakeClipDetailServices>(
        "KestraneTesting", 1, 0, "FakeClipDetailServices");
}
// Runs as the QCoreApplication is constructed, so the type is registered before test QML is
// loaded.
Q_COREAPP_STARTUP_FUNCTION(registerFakeClipDetailServices)
