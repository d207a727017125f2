/*
 * Presents the cubit's state to QML as plain lists and forwards the user's actions to it. A
 * member's index in the loaded state is the shared key: rows, search results, selection and
 * toggling all use it, so a search result can be passed straight to `toggle`. Writes are started
 * detached, and the cubit's state changes come back as `stateChanged`, on which QML reads the
 * lists again.
 */
#include "features/bins/bin_edit_model.h"

#include "async/tasks.h"

namespace kestrane::bins
{

QString userSearchValue(const users::UserInfo &user)
{
    // No separator is put between the parts, so "annlee" finds Ann Lee.
    return user.firstName + user.lastName + user.email;
}

QList<int> searchUsers(const QList<users::UserInfo> &members, const QString &query)
{
    QList<int> found;
    for (int i = 0; i < members.size(); ++i) {
        if (query.isEmpty() || userSearchValue(members[i]).contains(query, Qt::CaseInsensitive))
            found.append(i);
    }
    return found;
}

BinEditModel::BinEditModel(
    std::unique_ptr<IBinEditRepository> repository, Bin bin, QString projectId, QObject *parent)
    : QObject(parent)
    , m_repository(std::move(repository))
{
    // The cubit keeps a reference to the repository. The repository is declared before it in the
    // class and therefore destroyed after it.
    m_cubit = std::make_unique<BinEditCubit>(std::move(bin), std::move(projectId), *m_repository);
    // A state emitted while the cubit was being constructed isn't signalled, but the getters read
    // the current state and so already show it.
    connect(m_cubit.get(), &state::CubitBase::stateChanged, this, &BinEditModel::stateChanged);
}

BinEditModel::~BinEditModel()
{
    // Expired first, so an `addInvited` still waiting for its write won't emit on a destroyed
    // model.
    m_alive.reset();
    m_cubit->close();
}

bool BinEditModel::loaded() const
{
    return m_cubit->state().is<BinEditState::Loaded>();
}

QVariantList BinEditModel::users() const
{
    QVariantList rows;
    const auto *state = m_cubit->state().as<BinEditState::Loaded>();
    if (!state)
        return rows;
    for (int i = 0; i < state->projectUsers.size(); ++i) {
        const users::UserInfo &user = state->projectUsers[i];
        rows.append(QVariantMap {
            { QStringLiteral("title"), user.firstName + QLatin1Char(' ') + user.lastName },
            { QStringLiteral("email"), user.email },
            { QStringLiteral("selected"), state->selectedUserIndexes.contains(i) } });
    }
    return rows;
}

QVariantList BinEditModel::selectedIndexes() const
{
    QVariantList indexes;
    if (const auto *state = m_cubit->state().as<BinEditState::Loaded>()) {
        for (int i : state->selectedUserIndexes)
            indexes.append(i);
    }
    return indexes;
}

QVariantList BinEditModel::search(const QString &query) const
{
    QVariantList found;
    if (const auto *state = m_cubit->state().as<BinEditState::Loaded>()) {
        for (int i : searchUsers(state->projectUsers, query))
            found.append(i);
    }
    return found;
}

void BinEditModel::setSelectedIndexes(const QVariantList &indexes)
{
    QList<int> list;
    for (const QVariant &i : indexes)
        list.append(i.toInt());
    m_cubit->updateSelectedUsers(list);
}

void BinEditModel::toggle(int index)
{
    const auto *state = m_cubit->state().as<BinEditState::Loaded>();
    if (!state)
        return;
    // Works on a copy and appends at the end: from 3, 1, toggling 1 gives 3 and toggling 0 gives
    // 3, 1, 0.
    QList<int> list = state->selectedUserIndexes;
    if (list.contains(index))
        list.removeAll(index);
    else
        list.append(index);
    m_cubit->updateSelectedUsers(list);
}

void BinEditModel::save(const QString &name, const QString &description)
{
    // The cubit takes the description before the name; both are strings, so the compiler wouldn't
    // notice a swap.
    async::startDetached(m_cubit->updateBin(description, name));
}

void BinEditModel::deleteBin()
{
    async::startDetached(m_cubit->deleteBin(m_cubit->bin()));
}

void BinEditModel::addInvited(const QString &userId)
{
    const std::weak_ptr<int> alive = m_alive;
    auto adding = [this, alive, userId]() -> QCoro::Task<void> {
        // If the write throws, the coroutine ends here and `readerAdded` isn't emitted.
        co_await m_cubit->addUser(userId);
        if (!alive.expired())
            Q_EMIT readerAdded();
    };
    // Captures live in the lambda object, not in the coroutine's frame, so the lambda itself is
    // handed over rather than a task made from this local.
    async::startDetached(adding);
}

} // namespace kestrane::bins
