/*
 * Loads a project's members at construction, tracks which of them are chosen as readers, and turns
 * that choice into removals and additions when saving. The choice is held as positions in the
 * sorted member list, so positions and list must change together; `at` turns positions back into
 * users for both the emitted state and the save. The coroutines suspend in repository calls, and
 * the one that uses the cubit afterwards first checks that it still exists.
 */
#include "features/bins/bin_edit_cubit.h"

#include "async/tasks.h"
#include "utils/text_form.h"

#include <QHashFunctions>
#include <QSet>

#include <algorithm>

namespace kestrane::bins
{

QString BinEditState::toString() const
{
    if (const auto *s = as<Loaded>())
        return QStringLiteral("BinEditState.loaded(bin: ") + s->bin.toString()
            + QStringLiteral(", selectedUserIndexes: ") + utils::textOf(s->selectedUserIndexes)
            + QStringLiteral(", selectedUsers: ") + utils::textOf(s->selectedUsers)
            + QStringLiteral(", projectUsers: ") + utils::textOf(s->projectUsers)
            + QLatin1Char(')');
    return QStringLiteral("BinEditState.initial()");
}

size_t qHash(const BinEditState &state, size_t seed)
{
    // The selected users are left out although equality compares them: equal states still hash
    // alike, and in the cubit's own states they follow from the positions and the members.
    seed = qHashMulti(seed, state.value.index());
    if (const auto *s = state.as<BinEditState::Loaded>()) {
        seed = qHash(s->bin, seed);
        for (int i : s->selectedUserIndexes)
            seed = qHashMulti(seed, i);
        for (const users::UserInfo &u : s->projectUsers)
            seed = qHash(u, seed);
    }
    return seed;
}

QList<users::UserInfo> sortedByFirstName(QList<users::UserInfo> members)
{
    std::stable_sort(members.begin(), members.end(),
        [](const users::UserInfo &a, const users::UserInfo &b) { return a.firstName < b.firstName; });
    return members;
}

// Readers u2, u9, u1 against members u3, u1, u4, u2 give 3, 1: u9 matches nobody and is dropped.
QList<int> readerIndexes(const QStringList &readers, const QList<users::UserInfo> &members)
{
    QList<int> indexes;
    for (const QString &reader : readers) {
        for (qsizetype i = 0; i < members.size(); ++i) {
            if (members[i].id == reader) {
                indexes.append(static_cast<int>(i));
                break;
            }
        }
    }
    return indexes;
}

QStringList chosenReaders(const QList<users::UserInfo> &chosen, const QString &createdBy)
{
    QStringList readers;
    for (const users::UserInfo &user : chosen) {
        // Positions such as 1, 1 yield the same user twice, so repeats are skipped here.
        if (!readers.contains(user.id))
            readers.append(user.id);
    }
    // Keeps the creator a reader even when nobody is chosen.
    if (!readers.contains(createdBy))
        readers.append(createdBy);
    return readers;
}

namespace
{

QList<users::UserInfo> at(const QList<users::UserInfo> &members, const QList<int> &indexes)
{
    QList<users::UserInfo> users;
    for (int i : indexes) {
        // Positions outside the list are skipped, so the result can be shorter than the indexes.
        if (i >= 0 && i < members.size())
            users.append(members[i]);
    }
    return users;
}

} // namespace

BinEditCubit::BinEditCubit(Bin bin, QString projectId, IBinEditRepository &repository)
    : state::Cubit<BinEditState>(BinEditState::initial())
    , m_bin(std::move(bin))
    , m_projectId(std::move(projectId))
    , m_repository(repository)
{
    async::startDetached(initUserList());
}

BinEditCubit::~BinEditCubit()
{
    // Expires the weak pointer held by a suspended initUserList, which then returns without using
    // this object.
    m_alive.reset();
    close();
}

QCoro::Task<QList<users::UserInfo>> BinEditCubit::getUsers()
{
    QList<users::UserInfo> members = co_await m_repository.getUsers(m_projectId);
    co_return sortedByFirstName(std::move(members));
}

QCoro::Task<void> BinEditCubit::initUserList()
{
    const std::weak_ptr<int> alive = m_alive;
    QList<users::UserInfo> members = co_await getUsers();
    // The expiry test comes first because isClosed() reads the cubit, which may be gone by now.
    if (alive.expired() || isClosed())
        co_return;
    m_projectUsers = std::move(members);
    // Needs the sorted list stored just above; positions in the repository's order would point at
    // other users.
    m_selectedUserIndexes = readerIndexes(m_bin.readers, m_projectUsers);
    emit(BinEditState::loaded(m_bin, m_selectedUserIndexes,
        at(m_projectUsers, m_selectedUserIndexes), m_projectUsers));
}

void BinEditCubit::updateSelectedUsers(QList<int> indexes)
{
    m_selectedUserIndexes = std::move(indexes);
    emit(BinEditState::loaded(m_bin, m_selectedUserIndexes,
        at(m_projectUsers, m_selectedUserIndexes), m_projectUsers));
}

QCoro::Task<void> BinEditCubit::updateBin(QString description, QString name)
{
    const QStringList readers
        = chosenReaders(at(m_projectUsers, m_selectedUserIndexes), m_bin.createdBy);
    // With u2, u9, u1 stored, u1 the creator and u3, u2 chosen, the readers become u3, u2, u1: u9
    // is removed and u3 added. A stored reader who is no member can't be chosen, so lands here
    // unless they are the creator.
    QStringList removed;
    for (const QString &reader : m_bin.readers) {
        if (!readers.contains(reader) && !removed.contains(reader))
            removed.append(reader);
    }
    QStringList added;
    for (const QString &reader : readers) {
        if (!m_bin.readers.contains(reader))
            added.append(reader);
    }
    co_await m_repository.updateBin(m_projectId, m_bin.id, name, description, removed, added);
}

QCoro::Task<void> BinEditCubit::addUser(QString userId)
{
    co_await m_repository.addUser(m_projectId, m_bin.id, userId);
}

QCoro::Task<void> BinEditCubit::deleteBin(Bin bin)
{
    co_await m_repository.deleteBin(m_projectId, bin.id);
}

} // namespace kestrane::bins
