#pragma once
// The selection of a grid of cards that selects by dragging (the clips grid, the bin's grid):
// a set of rows in the order chosen. A drag selects the rows from the pressed one to the one
// under the pointer on top of what was selected before the press; shift-click selects the range
// from the last clicked row; ctrl-click, and any click while a selection exists, toggles a row.
// DragSelectArea.qml turns the pointer into these calls. Rows outside 0..rowCount-1 are dropped;
// while not enabled the selection stays empty.

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kestrane::utils
{

class GridSelection : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<int> selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(int count READ count NOTIFY selectionChanged)
    Q_PROPERTY(int rowCount READ rowCount WRITE setRowCount NOTIFY rowCountChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    using QObject::QObject;

    QList<int> selection() const { return m_selection; }
    int count() const { return int(m_selection.size()); }
    int rowCount() const { return m_rowCount; }
    void setRowCount(int rowCount);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    Q_INVOKABLE void setSelection(const QList<int> &rows);
    Q_INVOKABLE void toggle(int row);
    // Adds the rows from `from` to `to` (either order).
    Q_INVOKABLE void selectRange(int from, int to);
    Q_INVOKABLE void clear() { setSelection({}); }
    Q_INVOKABLE bool contains(int row) const { return m_selection.contains(row); }

    // A drag pressed on `row` (-1: beside the cards, which starts nothing).
    Q_INVOKABLE void beginDrag(int row);
    // The pointer of the drag is over `row` now (-1: between cards, which changes nothing).
    Q_INVOKABLE void dragTo(int row);
    // A click on `row`: true when it opens the row (nothing selected, no modifier), else it
    // changes the selection.
    Q_INVOKABLE bool click(int row, bool shift, bool control);

Q_SIGNALS:
    void selectionChanged();
    void rowCountChanged();
    void enabledChanged();

private:
    QList<int> m_selection;
    QList<int> m_beforeDrag;
    int m_dragRow = -1;
    int m_anchor = -1;
    int m_rowCount = 0;
    bool m_enabled = true;
};

} // namespace kestrane::utils
