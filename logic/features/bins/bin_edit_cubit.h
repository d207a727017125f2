#pragma once
// The bin editor's state holder: the project's members to choose the readers from, and the
// writes of the bin's document (save, a reader added by an invitation, delete). The bin is the
// one the editor was opened with; a save changes only what the editor changed of its readers.

#include "features/bins/bin.h"
#include "features/bins/bin_edit_repository.h"
#include "features/users/user_info.h"
#include "state/closed_state.h"
#include "state/cubit.h"

#include <QCoroTask>
#include <QList>

#include <cstddef>
#include <memory>
#include <variant>

namespace kestrane::bins
{

struct BinEditState : state::ClosedState<BinEditState> {
    using Initial = state::Initial;
    struct Loaded {
        Bin bin;
        QList<int> selectedUserIndexes;
        QList<users::UserInfo> selectedUsers;
        QList<users::UserInfo> projectUsers;
        bool operator==(const Loaded &) const = default;
    };
    using Variant = std::variant<Initial, Loaded>;
    Variant value;

    static BinEditState initial() { return { {}, Initial {} }; }
    static BinEditState loaded(Bin bin, QList<int> selectedUserIndexes,
        QList<users::UserInfo> selectedUsers, QList<users::UserInfo> projectUsers)
    {
        return { {},
            Loaded { std::move(bin), std::move(selectedUserIndexes), std::move(selectedUsers),
                std::move(projectUsers) } };
    }

    QString toString() const;
    bool operator==(const BinEditState &) const = default;
};

size_t qHash(const BinEditState &state, size_t seed = 0);

// The members sorted by first name (code units; equal names keep their order).
QList<users::UserInfo> sortedByFirstName(QList<users::UserInfo> members);
// The positions in `members` of the readers that are members, in the readers' order.
QList<int> readerIndexes(const QStringList &readers, const QList<users::UserInfo> &members);
// The readers a save gives: the chosen members' ids, then the creator, each once.
QStringList chosenReaders(const QList<users::UserInfo> &chosen, const QString &createdBy);

class BinEditCubit : public state::Cubit<BinEditState>
{
    Q_OBJECT
public:
    // Starts in initial and reads the members at once.
    BinEditCubit(Bin bin, QString projectId, IBinEditRepository &repository);
    ~BinEditCubit() override;

    QCoro::Task<void> initUserList();
    QCoro::Task<QList<users::UserInfo>> getUsers();
    void updateSelectedUsers(QList<int> indexes);
    // Writes the name, the description and the change of the readers since the editor opened.
    QCoro::Task<void> updateBin(QString description, QString name);
    QCoro::Task<void> addUser(QString userId);
    QCoro::Task<void> deleteBin(Bin bin);

    const Bin &bin() const { return m_bin; }
    const QString &projectId() const { return m_projectId; }

private:
    Bin m_bin;
    QString m_projectId;
    IBinEditRepository &m_repository;
    QList<users::UserInfo> m_projectUsers;
    QList<int> m_selectedUserIndexes;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace kestrane::bins
