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
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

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
    // One structural step from the old list towards the new one, in rows of the list as it is
    // when the step runs.
    struct Step {
        enum Kind { Remove, Move, Insert, Reorder };
        Kind kind = Remove;
        // Remove, Insert, Reorder: the rows first..last. Move: the row `first` moves to before
        // the row `last` (as in beginMoveRows).
        qsizetype first = 0;
        qsizetype last = 0;
    };
    // How the list of old keys becomes the list of new keys.
    struct Difference {
        // Removals (from the back), then moves or one reordering, then insertions.
        QList<Step> steps;
        // The reordering: per row first..last after it, the row it comes from.
        QList<qsizetype> reorderedFrom;
        // Per row of the new list, the row of the old list whose record it continues; -1 for an
        // inserted row.
        QList<qsizetype> previous;
    };
    // The steps from the list of old keys to that of new keys (ids; an id that occurs more than
    // once is matched by its occurrence). Rows that keep their key at either end of the list are
    // passed over without a look-up, so that a change in one place costs the comparison of the
    // keys, not a table of them.
    static Difference differenceOf(
        std::span<const QStringView> oldKeys, std::span<const QStringView> newKeys);
    // dataChanged for each run of rows that `changed` marks.
    void reportChangedRows(const QList<bool> &changed);

    // Brings `rows`, the records the model shows, to `list`, reporting the precise changes;
    // keyOf gives a record's id (a text, or a reference to one that the record holds). Between
    // the steps the rows hold the old records; the last step takes the new list itself when no
    // record changed, and every changed record is reported after the steps.
    template <typename T, typename KeyOf>
    void syncRows(QList<T> &rows, const QList<T> &list, KeyOf keyOf)
    {
        const QList<T> old = rows; // shares the records until a step changes the rows
        KeyTexts oldKeys;
        KeyTexts newKeys;
        oldKeys.read(old, keyOf);
        newKeys.read(list, keyOf);
        const Difference difference = differenceOf(oldKeys.views, newKeys.views);
        QList<bool> changed(list.size(), false);
        bool anyChanged = false;
        for (qsizetype row = 0; row < list.size(); ++row) {
            const qsizetype before = difference.previous.at(row);
            if (before >= 0 && !(old.at(before) == list.at(row)))
                anyChanged = changed[row] = true;
        }
        for (qsizetype s = 0; s < difference.steps.size(); ++s) {
            const Step &step = difference.steps.at(s);
            // After the last step the rows hold the new keys in the new order.
            const bool takeList = !anyChanged && s + 1 == difference.steps.size();
            const int first = int(step.first);
            const int last = int(step.last);
            switch (step.kind) {
            case Step::Remove:
                beginRemoveRows({}, first, last);
                if (takeList)
                    rows = list;
                else
                    rows.remove(first, last - first + 1);
                endRemoveRows();
                break;
            case Step::Move:
                beginMoveRows({}, first, first, {}, last);
                if (takeList)
                    rows = list;
                else
                    rows.move(first, last > first ? last - 1 : last);
                endMoveRows();
                break;
            case Step::Insert:
                beginInsertRows({}, first, last);
                if (takeList) {
                    rows = list;
                } else {
                    rows.insert(first, last - first + 1, list.at(first));
                    for (int row = first + 1; row <= last; ++row)
                        rows[row] = list.at(row);
                }
                endInsertRows();
                break;
            case Step::Reorder:
                reorderRows(rows, takeList ? &list : nullptr, first, difference.reorderedFrom);
                break;
            }
        }
        rows = list;
        if (anyChanged)
            reportChangedRows(changed);
        if (list.size() != old.size())
            Q_EMIT countChanged();
    }

private:
    // The keys of one list as views: into the records where the key function hands out a
    // reference to their text, else into copies kept here.
    struct KeyTexts {
        std::vector<QStringView> views;
        std::vector<QString> kept;
        template <typename T, typename KeyOf> void read(const QList<T> &list, KeyOf &keyOf)
        {
            views.reserve(std::size_t(list.size()));
            if constexpr (std::is_lvalue_reference_v<decltype(keyOf(list.at(0)))>) {
                for (const T &item : list)
                    views.push_back(QStringView(keyOf(item)));
            } else {
                kept.reserve(std::size_t(list.size()));
                for (const T &item : list)
                    kept.push_back(QString(keyOf(item)));
                for (const QString &key : kept)
                    views.push_back(QStringView(key));
            }
        }
    };

    // The layout change that puts the rows from `first` on in the order `from` gives; `list`,
    // when given, holds the rows as they are after it.
    template <typename T>
    void reorderRows(QList<T> &rows, const QList<T> *list, int first, const QList<qsizetype> &from)
    {
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        QList<int> rowNow(rows.size());
        for (int row = 0; row < rows.size(); ++row)
            rowNow[row] = row;
        for (qsizetype r = 0; r < from.size(); ++r)
            rowNow[from.at(r)] = int(first + r);
        if (list) {
            rows = *list;
        } else {
            QList<T> reordered;
            reordered.reserve(rows.size());
            for (int row = 0; row < first; ++row)
                reordered.append(rows.at(row));
            for (const qsizetype row : from)
                reordered.append(rows.at(row));
            for (qsizetype row = first + from.size(); row < rows.size(); ++row)
                reordered.append(rows.at(row));
            rows = std::move(reordered);
        }
        const QModelIndexList persistent = persistentIndexList();
        QModelIndexList updated;
        updated.reserve(persistent.size());
        for (const QModelIndex &index : persistent)
            updated.append(this->index(rowNow.at(index.row())));
        changePersistentIndexList(persistent, updated);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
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

    // The id as the record holds it: read without a copy of the text.
    using KeyOf = const QString &(*)(const T &);

    RecordListModel(KeyOf key, QList<Role> roles, QObject *parent = nullptr)
        : KeyedListModel(parent)
        , m_keyOf(key)
        , m_roles(std::move(roles))
    {
    }
    // An id made from the record.
    RecordListModel(
        std::function<QString(const T &)> key, QList<Role> roles, QObject *parent = nullptr)
        : KeyedListModel(parent)
        , m_key(std::move(key))
        , m_roles(std::move(roles))
    {
    }

    const QList<T> &items() const { return m_items; }
    const T &at(int row) const { return m_items.at(row); }

    // Makes `items` the list, reporting the precise changes.
    void setItems(const QList<T> &items)
    {
        if (m_keyOf)
            syncRows(m_items, items, m_keyOf);
        else
            syncRows(m_items, items, m_key);
    }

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
    KeyOf m_keyOf = nullptr;
    std::function<QString(const T &)> m_key;
    QList<Role> m_roles;
    QList<T> m_items;
};

} // namespace kestrane::utils
