#include "utils/qml/keyed_list_model.h"

#include <algorithm>
#include <vector>

namespace kestrane::utils
{
namespace
{

// Marks the entries of `sequence` that belong to one longest increasing subsequence.
std::vector<bool> longestIncreasing(const std::vector<qsizetype> &sequence)
{
    const std::size_t n = sequence.size();
    std::vector<std::size_t> tails; // index into sequence of the smallest tail of each length
    std::vector<qsizetype> before(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        auto it = std::lower_bound(tails.begin(), tails.end(), sequence[i],
            [&](std::size_t index, qsizetype value) { return sequence[index] < value; });
        if (it != tails.begin())
            before[i] = qsizetype(*(it - 1));
        if (it == tails.end())
            tails.push_back(i);
        else
            *it = i;
    }
    std::vector<bool> in(n, false);
    for (qsizetype i = tails.empty() ? -1 : qsizetype(tails.back()); i >= 0; i = before[i])
        in[std::size_t(i)] = true;
    return in;
}

qsizetype positionOf(const std::vector<qsizetype> &list, qsizetype value)
{
    return qsizetype(std::find(list.cbegin(), list.cend(), value) - list.cbegin());
}

} // namespace

KeyedListModel::Difference KeyedListModel::differenceOf(
    std::span<const QStringView> oldKeys, std::span<const QStringView> newKeys)
{
    const qsizetype oldCount = qsizetype(oldKeys.size());
    const qsizetype newCount = qsizetype(newKeys.size());
    auto oldKey = [&](qsizetype i) { return oldKeys[std::size_t(i)]; };
    auto newKey = [&](qsizetype i) { return newKeys[std::size_t(i)]; };
    Difference d;
    d.previous.resize(newCount);

    // The rows that keep their key at the start and at the end.
    const qsizetype shorter = std::min(oldCount, newCount);
    qsizetype head = 0;
    while (head < shorter && oldKey(head) == newKey(head))
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && oldKey(oldCount - 1 - tail) == newKey(newCount - 1 - tail))
        ++tail;
    for (qsizetype row = 0; row < head; ++row)
        d.previous[row] = row;
    for (qsizetype t = 0; t < tail; ++t)
        d.previous[newCount - 1 - t] = oldCount - 1 - t;

    // What lies between them: old rows head..head+a-1 become new rows head..head+b-1.
    const qsizetype a = oldCount - head - tail;
    const qsizetype b = newCount - head - tail;
    if (a == 0 || b == 0) {
        for (qsizetype j = 0; j < b; ++j)
            d.previous[head + j] = -1;
        if (a > 0)
            d.steps.append({ Step::Remove, head, head + a - 1 });
        if (b > 0)
            d.steps.append({ Step::Insert, head, head + b - 1 });
        return d;
    }

    // Each new key takes the next unmatched occurrence of that key among the old rows.
    QHash<QStringView, qsizetype> nextOccurrence; // of each key: the first old row not yet matched
    nextOccurrence.reserve(a);
    std::vector<qsizetype> later(std::size_t(a), -1); // the old row's next row with its key
    for (qsizetype i = a - 1; i >= 0; --i) {
        const QStringView key = oldKey(head + i);
        auto it = nextOccurrence.find(key);
        if (it == nextOccurrence.end()) {
            nextOccurrence.insert(key, i);
        } else {
            later[std::size_t(i)] = *it;
            *it = i;
        }
    }
    std::vector<qsizetype> matchOf(std::size_t(a), -1); // per old row, its new row (or -1)
    std::vector<bool> inserted(std::size_t(b), true);
    for (qsizetype j = 0; j < b; ++j) {
        auto it = nextOccurrence.find(newKey(head + j));
        if (it == nextOccurrence.end() || *it < 0) {
            d.previous[head + j] = -1;
            continue;
        }
        const qsizetype i = *it;
        *it = later[std::size_t(i)];
        matchOf[std::size_t(i)] = j;
        inserted[std::size_t(j)] = false;
        d.previous[head + j] = head + i;
    }

    // Removals, from the back so that the rows before keep their numbers.
    for (qsizetype i = a - 1; i >= 0;) {
        if (matchOf[std::size_t(i)] >= 0) {
            --i;
            continue;
        }
        qsizetype first = i;
        while (first > 0 && matchOf[std::size_t(first - 1)] < 0)
            --first;
        d.steps.append({ Step::Remove, head + first, head + i });
        i = first - 1;
    }
    // The rows that remain, by the new row each becomes.
    std::vector<qsizetype> current;
    current.reserve(std::size_t(a));
    for (const qsizetype j : matchOf)
        if (j >= 0)
            current.push_back(j);

    // Moves: the rows of a longest run already in the new order stay; every other row moves
    // once, to just after the row that precedes it in the new order.
    const std::vector<bool> stays = longestIncreasing(current);
    const auto moves = std::count(stays.cbegin(), stays.cend(), false);
    if (moves > kMaxSingleMoves) {
        std::vector<qsizetype> rowOf(std::size_t(b), -1); // per new row, where it is now
        for (std::size_t r = 0; r < current.size(); ++r)
            rowOf[std::size_t(current[r])] = qsizetype(r);
        d.reorderedFrom.reserve(qsizetype(current.size()));
        for (const qsizetype r : rowOf)
            if (r >= 0)
                d.reorderedFrom.append(head + r);
        d.steps.append({ Step::Reorder, head, head + qsizetype(current.size()) - 1 });
    } else if (moves > 0) {
        std::vector<bool> moving(std::size_t(b), false);
        for (std::size_t r = 0; r < current.size(); ++r)
            moving[std::size_t(current[r])] = !stays[r];
        qsizetype before = -1; // the last remaining row in the new order so far
        for (qsizetype j = 0; j < b; ++j) {
            if (inserted[std::size_t(j)])
                continue;
            const qsizetype precedes = before;
            before = j;
            if (!moving[std::size_t(j)])
                continue;
            const qsizetype from = positionOf(current, j);
            const qsizetype to = precedes < 0 ? 0 : positionOf(current, precedes) + 1;
            if (from == to)
                continue;
            d.steps.append({ Step::Move, head + from, head + to });
            if (from < to)
                std::rotate(
                    current.begin() + from, current.begin() + from + 1, current.begin() + to);
            else
                std::rotate(
                    current.begin() + to, current.begin() + from, current.begin() + from + 1);
        }
    }

    // Insertions, in runs, at their rows of the new list.
    for (qsizetype j = 0; j < b;) {
        if (!inserted[std::size_t(j)]) {
            ++j;
            continue;
        }
        qsizetype last = j;
        while (last + 1 < b && inserted[std::size_t(last + 1)])
            ++last;
        d.steps.append({ Step::Insert, head + j, head + last });
        j = last + 1;
    }
    return d;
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
