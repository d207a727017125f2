#pragma once
// The base of list models whose rows are records with a key (a project's id, a member's id):
// a new list reaches the view as precise row removals, moves, inserts and changes (the same key is
// the same row), so that the view keeps its place and its items.
//
//   class MembersModel : public utils::KeyedListModel { Q_OBJECT ... QList<UserInfo> m_rows; };
//   syncRows(m_rows, list, [](const UserInfo &u) { return u.id; });

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestrane::utils
{

class KeyedListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // Brings `rows`, the records this model shows, to `list`.
    template <typename T, typename KeyOf>
    void syncRows(QList<T> &rows, const QList<T> &list, KeyOf keyOf)
    {
        // The record of a row changed in place: its row is reported as changed.
        auto replace = [this, &rows](qsizetype row, const T &record) {
            if (rows[row] == record)
                return;
            rows[row] = record;
            Q_EMIT dataChanged(index(int(row)), index(int(row)));
        };
        auto keyIn = [&keyOf](const QList<T> &in, const QString &key, qsizetype from) {
            for (qsizetype i = from; i < in.size(); ++i)
                if (keyOf(in[i]) == key)
                    return i;
            return qsizetype(-1);
        };
        // 1. The rows whose key is not in the new list go, in runs from the bottom up.
        for (qsizetype row = rows.size() - 1; row >= 0; --row) {
            if (keyIn(list, keyOf(rows[row]), 0) >= 0)
                continue;
            qsizetype first = row;
            while (first > 0 && keyIn(list, keyOf(rows[first - 1]), 0) < 0)
                --first;
            beginRemoveRows({}, int(first), int(row));
            rows.remove(first, row - first + 1);
            endRemoveRows();
            row = first;
        }
        // 2. Row by row from the top: the record already there is updated, one further down
        // moves up, a new one is inserted.
        for (qsizetype row = 0; row < list.size(); ++row) {
            const T &record = list[row];
            const QString key = keyOf(record);
            if (row < rows.size() && keyOf(rows[row]) == key) {
                replace(row, record);
                continue;
            }
            const qsizetype from = keyIn(rows, key, row + 1);
            if (from >= 0) {
                beginMoveRows({}, int(from), int(from), {}, int(row));
                rows.move(from, row);
                endMoveRows();
                replace(row, record);
            } else {
                beginInsertRows({}, int(row), int(row));
                rows.insert(row, record);
                endInsertRows();
            }
        }
        // 3. What is left below (a key listed twice before) goes.
        if (rows.size() > list.size()) {
            beginRemoveRows({}, int(list.size()), int(rows.size()) - 1);
            rows.resize(list.size());
            endRemoveRows();
        }
    }
};

} // namespace kestrane::utils
