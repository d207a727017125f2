/*
 * Keeps the selected rows of a grid and turns clicks, ranges and drags into changes of that list.
 * Every change goes through setSelection, which filters the rows, so the other methods may hand it
 * rows that are out of range. The anchor left by the last click or drag is where the next shift
 * click starts.
 */
#include "utils/qml/grid_selection.h"

#include "state/set_if_changed.h"

#include <algorithm>

namespace kestrane::utils
{

void GridSelection::setRowCount(int rowCount)
{
    rowCount = std::max(0, rowCount);
    if (!state::setIfChanged(m_rowCount, rowCount))
        return;
    Q_EMIT rowCountChanged();
    // Filters the present selection again, which drops rows beyond a smaller count.
    setSelection(m_selection);
}

void GridSelection::setEnabled(bool enabled)
{
    if (!state::setIfChanged(m_enabled, enabled))
        return;
    Q_EMIT enabledChanged();
    if (!enabled)
        clear();
}

void GridSelection::setSelection(const QList<int> &rows)
{
    // Rows keep the order in which they were selected, and a repeated one counts once. While
    // disabled the result is empty whatever is passed.
    QList<int> selection;
    if (m_enabled)
        for (int row : rows)
            if (row >= 0 && row < m_rowCount && !selection.contains(row))
                selection.append(row);
    if (state::setIfChanged(m_selection, std::move(selection)))
        Q_EMIT selectionChanged();
}

void GridSelection::toggle(int row)
{
    QList<int> rows = m_selection;
    if (rows.contains(row))
        rows.removeAll(row);
    else
        rows.append(row);
    setSelection(rows);
}

void GridSelection::selectRange(int from, int to)
{
    QList<int> rows = m_selection;
    const int step = from <= to ? 1 : -1;
    // Both ends are included and either may be larger: from 5 to 3 adds 5, 4, 3 to what is
    // selected.
    for (int row = from;; row += step) {
        if (!rows.contains(row))
            rows.append(row);
        if (row == to)
            break;
    }
    setSelection(rows);
}

void GridSelection::beginDrag(int row)
{
    m_dragRow = row;
    // Every step of the drag starts again from this copy.
    m_beforeDrag = m_selection;
}

void GridSelection::dragTo(int row)
{
    if (row < 0 || m_dragRow < 0)
        return;
    // Rows the drag has retreated from are released: with 9 selected before, dragging from 2 to 5
    // gives 9, 2, 3, 4, 5, and going back to 3 leaves 9, 2, 3.
    QList<int> rows = m_beforeDrag;
    const int step = row >= m_dragRow ? 1 : -1;
    for (int r = m_dragRow;; r += step) {
        if (!rows.contains(r))
            rows.append(r);
        if (r == row)
            break;
    }
    m_anchor = row;
    setSelection(rows);
}

bool GridSelection::click(int row, bool shift, bool control)
{
    if (row < 0 || row >= m_rowCount)
        return false;
    // True tells the caller to open the row: a plain click while nothing is selected, or while
    // selection is disabled. Once something is selected, a plain click toggles like a control
    // click.
    bool opens = false;
    if (!m_enabled)
        opens = !shift && !control;
    else if (shift)
        selectRange(m_anchor >= 0 && m_anchor < m_rowCount ? m_anchor : row, row);
    else if (control || !m_selection.isEmpty())
        toggle(row);
    else
        opens = true;
    // Shift clicks move the anchor too, so the next range starts at this row. It can outlive a
    // smaller row count, hence the range check above.
    m_anchor = row;
    return opens;
}

} // namespace kestrane::utils
