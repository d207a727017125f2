#pragma once
// A list model over records that carry an id. A new list is applied as the precise row changes
// that turn the old list into it, matched by id: removals, moves, insertions and, for the rows
// whose record changed, dataChanged. A view over it keeps its scroll position and rebuilds only
// the delegates of the rows that changed.

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

namespace kestrane::utils
{

// The rows of a list change, as the model reports them.
class KeyedListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    int count() const { return rowCount(); }

    // More moves than this are reported as one change of the layout (an ordering of the whole
    // list, where single moves would cost each view a pass over its rows per move).
    static constexpr int kMaxSingleMoves = 64;

Q_SIGNALS:
    void countChanged();

protected:
    // The structural steps that turn the list of `oldKeys` into that of `newKeys`.
    struct Steps {
        std::function<void(int first, int last)> removeRows; // in the current list
        std::function<void(int from, int to)> moveRow; // "to" as in beginMoveRows
        std::function<void(int first, int last)> insertRows; // takes the new rows' records
        std::function<void()> reorderAll; // the layout change
    };
    // Runs the steps from the list of `oldKeys` to that of `newKeys` (ids; an id that occurs
    // more than once is matched by its occurrence): removals, then moves (or one reordering),
    // then insertions. Returns, per row of the new list, whether it was inserted.
    static QList<bool> applyDifference(
        const QList<QString> &oldKeys, const QList<QString> &newKeys, const Steps &steps);
    // dataChanged for each run of rows that `changed` marks.
    void reportChangedRows(const QList<bool> &changed);

    // Brings `rows`, the records the model shows, to `list`, reporting the precise changes;
    // keyOf gives a record's id.
    template <typename T, typename KeyOf>
    void syncRows(QList<T> &rows, const QList<T> &list, KeyOf keyOf)
    {
        QList<QString> oldKeys;
        oldKeys.reserve(rows.size());
        for (const T &item : std::as_const(rows))
            oldKeys.append(keyOf(item));
        QList<QString> newKeys;
        newKeys.reserve(list.size());
        for (const T &item : list)
            newKeys.append(keyOf(item));

        // Which old record each key occurrence had, to tell the changed rows.
        QHash<QString, QList<int>> oldRows;
        for (int i = 0; i < oldKeys.size(); ++i)
            oldRows[oldKeys[i]].append(i);
        QHash<QString, int> seen;
        QList<int> previous(list.size(), -1);
        for (int i = 0; i < newKeys.size(); ++i) {
            const int n = seen[newKeys[i]]++;
            const QList<int> occurrences = oldRows.value(newKeys[i]);
            if (n < occurrences.size())
                previous[i] = occurrences[n];
        }
        const QList<T> old = rows;
        const int oldCount = int(rows.size());
        Steps steps;
        steps.removeRows = [this, &rows](int first, int last) {
            beginRemoveRows({}, first, last);
            rows.remove(first, last - first + 1);
            endRemoveRows();
        };
        steps.moveRow = [this, &rows](int from, int to) {
            beginMoveRows({}, from, from, {}, to);
            rows.move(from, to > from ? to - 1 : to);
            endMoveRows();
        };
        steps.insertRows = [this, &rows, &list](int first, int last) {
            beginInsertRows({}, first, last);
            for (int i = first; i <= last; ++i)
                rows.insert(i, list.at(i));
            endInsertRows();
        };
        steps.reorderAll = [this, &rows, &keyOf, &newKeys] {
            // Only rows present in both lists remain at this point: reorder them to the new order.
            Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
            QHash<QString, QList<int>> rowsNow;
            QList<QString> keysNow;
            for (int i = 0; i < rows.size(); ++i) {
                keysNow.append(keyOf(rows[i]));
                rowsNow[keysNow.last()].append(i);
            }
            QList<T> reordered;
            QList<int> from;
            QHash<QString, int> taken;
            for (const QString &k : newKeys) {
                auto it = rowsNow.constFind(k);
                if (it == rowsNow.cend())
                    continue;
                const int n = taken[k]++;
                if (n >= it->size())
                    continue;
                from.append(it->at(n));
                reordered.append(rows.at(it->at(n)));
            }
            const QModelIndexList persistent = persistentIndexList();
            QModelIndexList updated;
            for (const QModelIndex &index : persistent)
                updated.append(this->index(int(from.indexOf(index.row()))));
            rows = std::move(reordered);
            changePersistentIndexList(persistent, updated);
            Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        };
        const QList<bool> inserted = applyDifference(oldKeys, newKeys, steps);
        rows = list;
        QList<bool> changed(list.size(), false);
        for (int row = 0; row < list.size(); ++row)
            changed[row] = !inserted[row] && !(old.at(previous[row]) == list.at(row));
        reportChangedRows(changed);
        if (oldCount != rows.size())
            Q_EMIT countChanged();
    }
};

// A keyed list model over records of type T: `key` names the record's id, `roles` its values.
template <typename T> class RecordListModel : public KeyedListModel
{
public:
    struct Role {
        QByteArray name;
        std::function<QVariant(const T &)> value;
    };

    RecordListModel(std::function<QString(const T &)> key, QList<Role> roles,
        QObject *parent = nullptr)
        : KeyedListModel(parent)
        , m_key(std::move(key))
        , m_roles(std::move(roles))
    {
    }

    const QList<T> &items() const { return m_items; }
    const T &at(int row) const { return m_items.at(row); }

    // Makes `items` the list, reporting the precise changes.
    void setItems(const QList<T> &items) { syncRows(m_items, items, m_key); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_items.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_items.size())
            return {};
        const int r = role - Qt::UserRole - 1;
        if (r < 0 || r >= m_roles.size())
            return {};
        return m_roles[r].value(m_items.at(index.row()));
    }
    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        for (int i = 0; i < m_roles.size(); ++i)
            names.insert(Qt::UserRole + 1 + i, m_roles[i].name);
        return names;
    }
    // The role's value at the row, by the role's name (for tests and QML).
    QVariant value(int row, const QByteArray &roleName) const
    {
        for (int i = 0; i < m_roles.size(); ++i)
            if (m_roles[i].name == roleName)
                return row >= 0 && row < m_items.size() ? m_roles[i].value(m_items.at(row))
                                                        : QVariant();
        return {};
    }

private:
    std::function<QString(const T &)> m_key;
    QList<Role> m_roles;
    QList<T> m_items;
};

} // namespace kestrane::utils
