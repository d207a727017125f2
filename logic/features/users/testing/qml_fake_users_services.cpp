/*
 * Lets QML tests run the users page with its page model and state holder over fake data sources.
 * setMembers() feeds the fake repository's stream for project "p", the cubit made in usersPage()
 * turns it into page states, and what the page asks for is recorded and merged by calls().
 * Repository, server functions, messenger and current user are shared by the pages made here, so
 * records carry over from one page to the next until clear().
 */
#include "features/users/testing/qml_fake_users_services.h"

#include <QCoreApplication>
#include <QQmlEngine>

namespace kestrane::test_support
{

QmlFakeUsersServices::QmlFakeUsersServices(QObject *parent)
    : RecordingScreens(parent)
{
    m_messenger.setMounted(true);
    // changed() notifies for both properties, so a new notice also makes QML read calls again.
    connect(&m_messenger, &authentication::ScaffoldMessenger::currentChanged, this,
        &QmlFakeUsersServices::changed);
    users::UserInfo me;
    // The cubit compares members with this id: a member "me" passed to setMembers() brings out its
    // refusals to change oneself.
    me.id = QStringLiteral("me");
    m_currentUser.setValue(me);
}

QmlFakeUsersServices::~QmlFakeUsersServices()
{
    // Closed here, while the repository and the functions it works with still exist.
    if (m_cubit)
        m_cubit->close();
}

users::UsersPageModel *QmlFakeUsersServices::usersPage(QObject *owner, QObject *)
{
    // A new holder for each page, as the settings page makes one.
    if (m_cubit)
        m_cubit->close();
    projects::Project project = projects::Project::empty();
    // Must match the id that setMembers() feeds, or the page would get no members.
    project.id = QStringLiteral("p");
    project.name = QStringLiteral("Night Shoot");
    // The cubit takes its own copy of the user's record, while the page model below gets a pointer
    // to the holder.
    m_cubit = std::make_unique<users::UsersCubit>(
        project, m_currentUser.value(), m_repository, m_functions);
    users::UsersPageModel::Sources sources;
    sources.cubit = m_cubit.get();
    sources.currentUser = &m_currentUser;
    sources.messenger = &m_messenger;
    sources.avatarOf = [](const QString &) { return QString(); }; // no traffic in tests
    sources.openInvitation = [this] { record(QStringLiteral("invite")); };
    return new users::UsersPageModel(std::move(sources), owner);
}

users::InviteUserModel *QmlFakeUsersServices::inviteUser(QObject *owner, bool external)
{
    // The functions object reads its answer when a call comes, so this has to be set before the
    // model calls.
    m_functions->answer = { { QStringLiteral("userId"), QStringLiteral("new-member") } };
    return new users::InviteUserModel(QStringLiteral("p"), QStringLiteral("Night Shoot"), external,
        m_functions, &m_messenger, owner);
}

void QmlFakeUsersServices::popPage(const QVariant &result)
{
    record(QStringLiteral("pop:") + result.toString());
}

QStringList QmlFakeUsersServices::calls() const
{
    // Joined by source, not by time: repository writes, then server calls, then screen records.
    // The order across the three groups can't be read from the result.
    QStringList out = m_repository.calls;
    for (const auto &[name, arguments] : m_functions->calls) {
        // Missing keys become empty maps, so a call without "userInfo" still gives a line, with an
        // empty e-mail and admin=false.
        const QVariantMap info = arguments.value(QStringLiteral("userInfo")).toMap();
        const bool admin = info.value(QStringLiteral("permissions"))
                               .toMap()
                               .value(QStringLiteral("admin"))
                               .toBool();
        out.append(name + QLatin1Char(' ') + info.value(QStringLiteral("email")).toString()
            + (admin ? QStringLiteral(" admin=true") : QStringLiteral(" admin=false")));
    }
    return out + recorded();
}

void QmlFakeUsersServices::setMembers(const QVariantList &members)
{
    QList<users::UserInfo> list;
    for (const QVariant &entry : members) {
        const QVariantMap map = entry.toMap();
        users::UserInfo u;
        u.id = map.value(QStringLiteral("id")).toString();
        u.firstName = map.value(QStringLiteral("firstName")).toString();
        u.lastName = map.value(QStringLiteral("lastName")).toString();
        u.email = map.value(QStringLiteral("email")).toString();
        QList<users::Permission> held;
        // Names that match no permission are dropped. Without a "permissions" key the member gets
        // an empty list, not an absent one.
        for (const QVariant &name : map.value(QStringLiteral("permissions")).toList())
            if (const auto p = users::permissionFromName(name.toString()))
                held.append(*p);
        u.permissions = held;
        list.append(u);
    }
    // Replaces the whole list on the page, since the cubit emits each list it receives as its new
    // state.
    m_repository.members(QStringLiteral("p")).add(list);
}

void QmlFakeUsersServices::clear()
{
    m_repository.calls.clear();
    m_functions->calls.clear();
    forgetRecord();
    // Emptying the two call lists sends no signal, so QML bindings have to be told here.
    Q_EMIT changed();
}

void QmlFakeUsersServices::hideNotice()
{
    while (m_messenger.showing())
        m_messenger.hideCurrentSnackBar();
}

} // namespace kestrane::test_support

static void registerFakeUsersServices()
{
    qmlRegisterType<kestrane::test_support::QmlFakeUsersServices>(
        "KestraneTesting", 1, 0, "FakeUsersServices");
}
// Registers the type when the application object is created, so that tests can import the module
// without a call of their own.
Q_COREAPP_STARTUP_FUNCTION(registerFakeUsersServices)
