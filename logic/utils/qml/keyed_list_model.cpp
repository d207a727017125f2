#include "utils/qml/keyed_list_model.h"

#include <QSet>

#include <algorithm>

namespace kestrane::utils
{
namespace
{

// Each key with its occurrence, so that every entry of a list is distinct.
QList<QString> distinctKeys(const QList<QString> &keys)
{
    QHash<QString, int> seen;
    QList<QString> out;
    out.reserve(keys.size());
    for (const QString &key : keys) {
        const int n = seen[key]++;
        out.append(n == 0 ? key : key + QChar(0) + QString::number(n));
    }
    return out;
}

// Marks the entries of `sequence` that belong to one longest increasing subsequence.
QList<bool> longestIncreasing(const QList<int> &sequence)
{
    const qsizetype n = sequence.size();
    QList<int> tails; // index into sequence of the smallest tail of each length
    QList<int> before(n, -1);
    for (int i = 0; i < n; ++i) {
        auto it = std::lower_bound(tails.begin(), tails.end(), sequence[i],
            [&](int index, int value) { return sequence[index] < value; });
        if (it != tails.begin())
            before[i] = *(it - 1);
        if (it == tails.end())
            tails.append(i);
        else
            *it = i;
    }
    QList<bool> in(n, false);
    for (int i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = before[i])
        in[i] = true;
    return in;
}

} // namespace

QList<bool> KeyedListModel::applyDifference(
    const QList<QString> &oldKeyList, const QList<QString> &newKeyList, const Steps &steps)
{
    const QList<QString> oldKeys = distinctKeys(oldKeyList);
    const QList<QString> newKeys = distinctKeys(newKeyList);
    const QSet<QString> newSet(newKeys.cbegin(), newKeys.cend());
    const QSet<QString> oldSet(oldKeys.cbegin(), oldKeys.cend());

    // Removals, from the back so that the rows before keep their numbers.
    QList<QString> current = oldKeys;
    for (int i = int(current.size()) - 1; i >= 0;) {
        if (newSet.contains(current[i])) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !newSet.contains(current[first - 1]))
            --first;
        steps.removeRows(first, i);
        current.remove(first, i - first + 1);
        i = first - 1;
    }

    // Moves: the rows of a longest run already in the new order stay; every other row moves
    // once, to just after the row that precedes it in the new order.
    QList<QString> target;
    for (const QString &key : newKeys)
        if (oldSet.contains(key))
            target.append(key);
    QHash<QString, int> targetIndex;
    for (int i = 0; i < target.size(); ++i)
        targetIndex.insert(target[i], i);
    QList<int> order;
    order.reserve(current.size());
    for (const QString &key : std::as_const(current))
        order.append(targetIndex.value(key));
    const QList<bool> stays = longestIncreasing(order);
    const qsizetype moves = std::count(stays.cbegin(), stays.cend(), false);
    if (moves > kMaxSingleMoves) {
        steps.reorderAll();
        current = target;
    } else if (moves > 0) {
        QSet<QString> moving;
        for (int i = 0; i < current.size(); ++i)
            if (!stays[i])
                moving.insert(current[i]);
        for (int t = 0; t < target.size(); ++t) {
            if (!moving.contains(target[t]))
                continue;
            const int from = int(current.indexOf(target[t]));
            const int after = t == 0 ? -1 : int(current.indexOf(target[t - 1]));
            if (from == after + 1)
                continue;
            steps.moveRow(from, after + 1);
            current.move(from, from < after + 1 ? after : after + 1);
        }
    }

    // Insertions, in runs, at their rows of the new list.
    QList<bool> inserted(newKeys.size(), false);
    for (int i = 0; i < newKeys.size();) {
        if (oldSet.contains(newKeys[i])) {
            ++i;
            continue;
        }
        int last = i;
        while (last + 1 < newKeys.size() && !oldSet.contains(newKeys[last + 1]))
            ++last;
        steps.insertRows(i, last);
        for (int k = i; k <= last; ++k) {
            current.insert(k, newKeys[k]);
            inserted[k] = true;
        }
        i = last + 1;
    }
    Q_ASSERT(current == newKeys);
    return inserted;
}

void KeyedListModel::reportChangedRows(const QList<bool> &changed)
{
    for (int i = 0; i < changed.size();) {
        if (!changed[i]) {
            ++i;
            continue;
        }
        int last = i;
        while (last + 1 < changed.size() && changed[last + 1])
            ++last;
        Q_EMIT dataChanged(index(i), index(last));
        i = last + 1;
    }
}

} // namespace kestrane::utils
