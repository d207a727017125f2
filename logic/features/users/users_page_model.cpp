/*
 * Shows the members held by a UsersCubit as the rows of a list model and hands the page's actions
 * back to that cubit. Lists come in through onState, which brings the rows up to date by user id,
 * while the cubit's errors and messages leave the rows alone and go to a snack bar. Actions on a
 * member start as detached tasks, so their effect is seen as a later list or notice and not as a
 * return value. A removal takes two steps: remove() keeps a copy of the member, and
 * confirmRemoval() or cancelRemoval() clears it.
 */
#include "features/users/users_page_model.h"

#include "async/tasks.h"
#include "generated/l10n/l10n.h"
#include "state/set_if_changed.h"
#include "utils/avatar.h"

#include <algorithm>
#include <chrono>

namespace kestrane::users
{
namespace
{

constexpr auto kPageNoticeDuration = std::chrono::seconds(4);

// The text is kept as a member function of the texts and not as a string, so the list can be built
// once while chips() still reads the wording of the current language at each call.
struct Chip {
    Permission permission;
    QString (l10n::S::*text)() const;
    QString icon;
    const char *font;
};

// The chips in the page's order. The advanced video options have the application's own icon,
// which the Material font stands in for.
const QList<Chip> &chipList()
{
    static const QList<Chip> list {
        { Permission::uncircled, &l10n::S::permission_uncircled, QStringLiteral("\ue3e2"),
            "Material Icons" },
        { Permission::metadata, &l10n::S::permission_metadata, QStringLiteral("\ue85d"),
            "Material Icons" },
        { Permission::advancedVideoOptions, &l10n::S::permission_advanced_video_options,
            QStringLiteral("\ue429"), "Material Icons" },
        { Permission::hiddenTag, &l10n::S::permission_hidden, QStringLiteral("\ue8a7"),
            "Material Icons" },
        { Permission::comments, &l10n::S::permission_comments, QStringLiteral("\ue0b9"),
            "Material Icons" },
        { Permission::transfers, &l10n::S::permission_transfers, QStringLiteral("\ue2c0"),
            "Material Icons" },
        { Permission::download, &l10n::S::permissions_download, QStringLiteral("\ue2c4"),
            "Material Icons" },
        { Permission::admin, &l10n::S::permission_dailies_manager, QStringLiteral("\ue85e"),
            "Material Icons" },
    };
    return list;
}

} // namespace

UsersPageModel::UsersPageModel(Sources sources, QObject *parent)
    : utils::KeyedListModel(parent)
    , m_sources(std::move(sources))
{
    if (UsersCubit *cubit = m_sources.cubit) {
        // A list that came before this model existed is not signalled again, so it is taken over
        // here. A notice standing at this moment is not shown, and the rows then wait for the next
        // list.
        if (const auto *loaded = cubit->state().as<UsersState::Loaded>()) {
            m_loaded = true;
            syncRows(m_members, loaded->users, [](const UserInfo &u) { return u.id; });
        }
        m_stateConnection
            = connect(cubit, &state::CubitBase::stateChanged, this, &UsersPageModel::onState);
    }
}

UsersPageModel::~UsersPageModel()
{
    // Cut here, while the rows still exist; QObject's own destructor would end the connection only
    // after the members of this class are gone.
    disconnect(m_stateConnection);
}

void UsersPageModel::onState()
{
    UsersCubit *cubit = m_sources.cubit;
    if (!cubit)
        return;
    // A copy, because the pointers below point into it and must hold even if a slot called from
    // here changes the cubit's state.
    const UsersState state = cubit->state();
    if (const auto *loaded = state.as<UsersState::Loaded>()) {
        syncRows(m_members, loaded->users, [](const UserInfo &u) { return u.id; });
        // True only for the first list, and after the rows are in place, so whoever hears
        // loadedChanged finds them there.
        if (state::setIfChanged(m_loaded, true))
            Q_EMIT loadedChanged();
    } else if (const auto *error = state.as<UsersState::Error>()) {
        messenger().showSnackBar(error->message, kPageNoticeDuration);
    } else if (const auto *message = state.as<UsersState::Message>()) {
        messenger().showSnackBar(message->message, kPageNoticeDuration);
    }
}

authentication::ScaffoldMessenger &UsersPageModel::messenger() const
{
    return m_sources.messenger ? *m_sources.messenger : authentication::rootScaffoldMessengerKey();
}

// With three rows, 0 to 2 give a member, and -1 and 3 give null. The pointer leads into m_members,
// so it must not be kept beyond the next list.
const UserInfo *UsersPageModel::member(int row) const
{
    return row >= 0 && row < m_members.size() ? &m_members[row] : nullptr;
}

int UsersPageModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a row has no rows beneath it.
    return parent.isValid() ? 0 : int(m_members.size());
}

QVariant UsersPageModel::data(const QModelIndex &index, int role) const
{
    const UserInfo *u = index.isValid() ? member(index.row()) : nullptr;
    if (!u)
        return {};
    switch (role) {
    case UserIdRole:
        return u->id;
    case Qt::DisplayRole:
    case NameRole:
        return u->firstName + QLatin1Char(' ') + u->lastName;
    case EmailRole:
        return u->email;
    case AvatarRole:
        return m_sources.avatarOf ? m_sources.avatarOf(u->email) : utils::getAvatar(u->email);
    case PermissionsRole: {
        QStringList names;
        // Permissions that are not set read as none.
        for (Permission p : u->permissions.value_or(QList<Permission>()))
            names.append(permissionName(p));
        return names;
    }
    }
    return {};
}

QHash<int, QByteArray> UsersPageModel::roleNames() const
{
    return { { UserIdRole, "userId" }, { NameRole, "name" }, { EmailRole, "email" },
        { AvatarRole, "avatar" }, { PermissionsRole, "permissions" } };
}

QString UsersPageModel::removalTitle() const
{
    return m_pendingRemoval ? QStringLiteral("Remove ") + m_pendingRemoval->firstName
            + QLatin1Char(' ') + m_pendingRemoval->lastName
                            : QString();
}

QVariantList UsersPageModel::chips() const
{
    const auto s = l10n::S::current();
    QVariantList out;
    for (const Chip &chip : chipList())
        out.append(QVariantMap { { QStringLiteral("permission"), permissionName(chip.permission) },
            { QStringLiteral("text"), ((*s).*chip.text)() }, { QStringLiteral("icon"), chip.icon },
            { QStringLiteral("font"), QLatin1String(chip.font) } });
    return out;
}

// A width of exactly 800 still counts as narrow.
bool UsersPageModel::wideLayout(qreal width)
{
    return width > 800;
}

// Centres a column of 900 but keeps at least 16 at each side: a width of 1000 gives 50, while 900
// would give 0 and so gets 16. The narrow layout has no margin.
qreal UsersPageModel::sideMargin(qreal width)
{
    return wideLayout(width) ? std::max<qreal>(16, (width - 900) / 2) : 0;
}

void UsersPageModel::setPermission(int row, const QString &permission, bool value)
{
    // A row that has gone or a permission name that is unknown is ignored without a notice.
    const UserInfo *u = member(row);
    const std::optional<Permission> p = permissionFromName(permission);
    if (!u || !p || !m_sources.cubit)
        return;
    // The id goes in by value, so the task does not depend on the row, which a new list may
    // replace while the write is under way.
    async::startDetached(m_sources.cubit->setPermission(u->id, *p, value));
}

void UsersPageModel::reInvite(int row)
{
    if (const UserInfo *u = member(row); u && m_sources.cubit)
        async::startDetached(m_sources.cubit->reInviteUser(*u));
}

void UsersPageModel::remove(int row)
{
    const UserInfo *u = member(row);
    if (!u)
        return;
    const QString me = m_sources.currentUser ? m_sources.currentUser->value().id : QString();
    // Refused before the question is put; deleteUser() makes the same check again for its other
    // callers.
    if (u->id == me) {
        // Fixed English, as the page has it.
        messenger().showSnackBar(QStringLiteral("Can't delete current user"), kPageNoticeDuration);
        return;
    }
    // Keeps the member and not the row number, since a list that arrives while the question is
    // open may move the rows.
    m_pendingRemoval = *u;
    Q_EMIT confirmationChanged();
}

void UsersPageModel::confirmRemoval()
{
    if (!m_pendingRemoval)
        return;
    // Copied and cleared before the removal starts, so a second confirmation finds nothing pending
    // and does not remove twice.
    const UserInfo u = *m_pendingRemoval;
    m_pendingRemoval.reset();
    Q_EMIT confirmationChanged();
    if (m_sources.cubit)
        async::startDetached(m_sources.cubit->deleteUser(u));
}

void UsersPageModel::cancelRemoval()
{
    // With nothing pending there is no change, and so no signal.
    if (!m_pendingRemoval)
        return;
    m_pendingRemoval.reset();
    Q_EMIT confirmationChanged();
}

void UsersPageModel::invite()
{
    if (m_sources.openInvitation)
        m_sources.openInvitation();
}

} // namespace kestrane::users
