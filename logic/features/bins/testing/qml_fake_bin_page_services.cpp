/*
 * Sets up a working bin page for QML tests on top of fakes. Asking for the page makes the state
 * holder, feeds it a bin and the current clips, and then builds the page model over it. Other
 * methods let a test change comments, clips and admin rights while the page lives, or read back
 * what the page did to the fakes. The model refers to the state holder, so it is always destroyed
 * first.
 */
#include "features/bins/testing/qml_fake_bin_page_services.h"

#include "features/bins/bin_page_model.h"
#include "features/bins/testing/fake_bin_edit_repository.h"

#include <QCoreApplication>
#include <QQmlEngine>

namespace kestrane::test_support
{
namespace
{

// A clip page's comments repository: hands every call on to the services' one fake.
class ForwardedComments : public bins::ICommentsRepository
{
public:
    explicit ForwardedComments(FakeCommentsRepository &target)
        : m_target(target)
    {
    }
    async::Stream<QList<bins::Comment>> getComments(
        const bins::MovieClip &clip, const QString &projectId) override
    {
        return m_target.getComments(clip, projectId);
    }
    QCoro::Task<void> addComment(bins::Comment comment, QString projectId) override
    {
        return m_target.addComment(std::move(comment), std::move(projectId));
    }
    QCoro::Task<void> updateComment(bins::Comment comment, QString projectId) override
    {
        return m_target.updateComment(std::move(comment), std::move(projectId));
    }
    QCoro::Task<void> deleteComment(bins::Comment comment, QString projectId) override
    {
        return m_target.deleteComment(std::move(comment), std::move(projectId));
    }

private:
    // Not owned. Forwarders can come and go with their pages while the log stays in the one fake.
    FakeCommentsRepository &m_target;
};

} // namespace

QmlFakeBinPageServices::QmlFakeBinPageServices(QObject *parent)
    : RecordingScreens(parent)
{
}

// The page's face goes before the state holder it reads, and the state holder's last news
// reaches nobody.
QmlFakeBinPageServices::~QmlFakeBinPageServices()
{
    // The page's owner may have destroyed the model already; the pointer is then null and the
    // delete does nothing.
    delete m_model.data();
    if (m_cubit) {
        disconnect(m_cubit.get(), nullptr, this, nullptr);
        m_cubit.reset();
    }
}

bins::BinPageModel *QmlFakeBinPageServices::binPage(QObject *owner, QObject *)
{
    // One page at a time: an earlier page's face goes with its state holder.
    delete m_model.data();
    // The old state holder lives until the new one has been built and assigned, so its signals are
    // cut off beforehand.
    if (m_cubit)
        disconnect(m_cubit.get(), nullptr, this, nullptr);
    m_cubit = std::make_unique<bins::BinCubit>(QStringLiteral("b1"), m_fullScreen, std::nullopt,
        QStringLiteral("p1"), QStringLiteral("u1"), m_bins, [this](const QUrl &address) {
            // The caller owns the player; only a pointer is kept here, under its address. A second
            // player for the same address takes over the entry.
            auto made = std::make_unique<test_support::QmlFakeVideoController>();
            m_players.insert(address.toString(), made.get());
            return made;
        });
    // Connected before the bin and clips are fed, so that state changes they cause are announced.
    connect(m_cubit.get(), &state::CubitBase::stateChanged, this, &QmlFakeBinPageServices::changed);
    bins::Bin bin = test_support::sampleBin(QStringLiteral("Selects day 1"));
    bin.description = QStringLiteral("The circled takes of the first day");
    bin.thumbnailUrl = m_thumbnail;
    m_bins.bin.add(bin);
    QList<bins::MovieClip> clips = m_clips;
    for (bins::MovieClip &clip : clips)
        clip.thumbnailUrl = m_thumbnail;
    m_bins.clips.add(clips);

    bins::BinPageModel::Sources sources;
    sources.cubit = m_cubit.get();
    sources.fullScreen = &m_fullScreen;
    // Built anew at each call, so the admin flag is read at that moment and a change needs only a
    // notification, not a new page.
    sources.project = [this] {
        projects::Project project = projects::Project::empty();
        project.id = QStringLiteral("p1");
        project.name = QStringLiteral("Night Shoot");
        if (m_admin)
            project.permissions = { users::Permission::admin };
        return project;
    };
    sources.projectChanges = &m_projectChanges;
    sources.user = [] {
        users::UserInfo me;
        me.id = QStringLiteral("u1");
        me.email = QStringLiteral("ann@example.com");
        return me;
    };
    // Shares ownership of nothing: the pointer is made from an empty owner and this object, so
    // releasing it never deletes the services.
    sources.navigator = std::shared_ptr<navigation::INavigator>(std::shared_ptr<void>(), this);
    sources.commentsRepository = [this]() -> std::unique_ptr<bins::ICommentsRepository> {
        return std::make_unique<ForwardedComments>(m_comments);
    };
    sources.commentSettings.commentsOpen = [] { return true; };
    // Each request gets its own fake with no members. Its log ends with it and is not part of
    // calls().
    sources.binEditRepository = [] { return std::make_unique<FakeBinEditRepository>(); };
    m_model = new bins::BinPageModel(std::move(sources), owner);
    return m_model;
}

QStringList QmlFakeBinPageServices::calls() const
{
    // Clip changes come first, then the recorded screens, so positions across the two groups do
    // not show which happened earlier.
    return m_bins.changes + recorded();
}

QStringList QmlFakeBinPageServices::commentCalls() const
{
    QStringList out;
    // A comment without an id is shown with a dash: adding "Nice" gives "add - Nice", deleting the
    // stored m1 with that text gives "delete m1 Nice".
    for (int i = 0; i < m_comments.calls.size() && i < m_comments.written.size(); ++i)
        out.append(m_comments.calls[i] + QLatin1Char(' ')
            + m_comments.written[i].id.value_or(QStringLiteral("-")) + QLatin1Char(' ')
            + m_comments.written[i].text);
    return out;
}

void QmlFakeBinPageServices::setComments(const QVariantList &comments)
{
    QList<bins::Comment> list;
    for (const QVariant &entry : comments) {
        const QVariantMap map = entry.toMap();
        // A key missing from the map yields an empty string, so the comment's id is then present
        // but empty.
        list.append(sampleComment(map.value(QStringLiteral("id")).toString(),
            map.value(QStringLiteral("userId")).toString(),
            map.value(QStringLiteral("text")).toString()));
    }
    m_comments.comments.add(list);
}

void QmlFakeBinPageServices::setAdmin(bool admin)
{
    if (admin == m_admin)
        return;
    // Set before notifying, because listeners that fetch the project again read this flag.
    m_admin = admin;
    m_projectChanges.notifyListeners();
    Q_EMIT changed();
}

QStringList QmlFakeBinPageServices::playerCalls(const QString &clipId) const
{
    // Goes from clip id to signed address to player. Without a page, a signed address or a player
    // for it, the result is an empty list. The address passes through QUrl so that it is spelled
    // like the key used when the player was made.
    const std::optional<QString> address = m_cubit ? m_cubit->signedUrl(clipId) : std::nullopt;
    const auto player = address ? m_players.value(QUrl(*address).toString()) : nullptr;
    return player ? player->calls : QStringList();
}

void QmlFakeBinPageServices::loadClips(int count)
{
    QList<bins::MovieClip> clips;
    for (int i = 0; i < count; ++i) {
        // Names count ten clips to a group, both parts starting at one: for i = 12 the id is "c12"
        // and the name "A002C003", from 12 / 10 + 1 and 12 % 10 + 1.
        bins::MovieClip clip = test_support::sampleClip(QStringLiteral("c%1").arg(i),
            QStringLiteral("A%1C%2")
                .arg(i / 10 + 1, 3, 10, QLatin1Char('0'))
                .arg(i % 10 + 1, 3, 10, QLatin1Char('0')));
        clip.thumbnailUrl = m_thumbnail;
        clips.append(clip);
    }
    // Kept for a page made later; a page that already exists gets the clips through its stream as
    // well.
    m_clips = clips;
    if (m_cubit)
        m_bins.clips.add(clips);
}

} // namespace kestrane::test_support

static void registerFakeBinPageServices()
{
    qmlRegisterType<kestrane::test_support::QmlFakeBinPageServices>(
        "KestraneTesting", 1, 0, "FakeBinPageServices");
}
// Runs when the application object is created, so the type is known before QML loaded after that
// imports it.
Q_COREAPP_STARTUP_FUNCTION(registerFakeBinPageServices)
