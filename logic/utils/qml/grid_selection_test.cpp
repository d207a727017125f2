/*
 * Runs sequences of presses, drags and clicks against a GridSelection and compares the rows it
 * ends with, order included. The table cases each get a fresh grid of ten rows, so no gesture
 * inherits an anchor or a drag from another case. The separate tests cover what a final list
 * cannot show: the result of a click, the number of change signals, and the effect of shrinking or
 * disabling the grid.
 */
#include "utils/qml/grid_selection.h"

#include "async/testing/case_name.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace kestrane::utils
{
namespace
{

// `owner` deletes the selection as its QObject child, so the pointer is good only while `owner`
// lives. The row count is set first because it starts at 0, where every row is out of range.
GridSelection *grid(QObject &owner, int rows)
{
    auto *selection = new GridSelection(&owner);
    selection->setRowCount(rows);
    return selection;
}

struct Gesture {
    const char *name;
    std::function<void(GridSelection &)> run;
    QList<int> expected;
};

class GridSelectionGestures : public ::testing::TestWithParam<Gesture>
{
};

TEST_P(GridSelectionGestures, LeaveTheRowsInTheOrderChosen)
{
    QObject owner;
    GridSelection *selection = grid(owner, 10);
    GetParam().run(*selection);
    EXPECT_EQ(selection->selection(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridSelectionGestures,
    ::testing::Values(
        Gesture { "DragForward",
            [](GridSelection &s) {
                s.beginDrag(2);
                s.dragTo(3);
                // The pointer jumps from 3 to 5, yet row 4 is expected too: the range is filled
                // from the pressed row.
                s.dragTo(5);
            },
            { 2, 3, 4, 5 } },
        // Moving back over cards passed gives them up again.
        Gesture { "DragForwardThenBack",
            [](GridSelection &s) {
                s.beginDrag(2);
                s.dragTo(6);
                s.dragTo(3);
            },
            { 2, 3 } },
        Gesture { "DragBackwards",
            [](GridSelection &s) {
                s.beginDrag(5);
                s.dragTo(3);
            },
            { 5, 4, 3 } },
        // A second drag adds to what the first one selected.
        Gesture { "SecondDragKeepsTheFirst",
            [](GridSelection &s) {
                s.beginDrag(0);
                s.dragTo(1);
                s.beginDrag(7);
                s.dragTo(8);
            },
            { 0, 1, 7, 8 } },
        // Between cards the pointer changes nothing; a press beside the cards starts nothing.
        Gesture { "PointerBetweenCards",
            [](GridSelection &s) {
                s.beginDrag(1);
                s.dragTo(2);
                s.dragTo(-1);
                // This press also ends the drag from row 1; if that drag lived on, moving to 4
                // would select 1 to 4.
                s.beginDrag(-1);
                s.dragTo(4);
            },
            { 1, 2 } },
        Gesture { "ShiftClickFromTheLastClicked",
            [](GridSelection &s) {
                s.click(1, false, true);
                s.click(4, true, false);
            },
            { 1, 2, 3, 4 } },
        Gesture { "ShiftClickFromTheEndOfADrag",
            [](GridSelection &s) {
                s.beginDrag(6);
                s.dragTo(7);
                s.click(9, true, false);
            },
            { 6, 7, 8, 9 } },
        Gesture { "ClickTogglesWhileSelecting",
            [](GridSelection &s) {
                s.setSelection({ 3, 5 });
                // Row 5 is selected, so this click removes it; the next one appends 0 behind 3,
                // since the list is not sorted.
                s.click(5, false, false);
                s.click(0, false, false);
            },
            { 3, 0 } },
        Gesture { "RowsOutsideTheGridAreDropped",
            [](GridSelection &s) { s.setSelection({ -1, 4, 10, 4, 9 }); }, { 4, 9 } }),
    test_support::CaseName());

TEST(GridSelection, APlainClickWithoutASelectionOpensAndSelectsNothing)
{
    QObject owner;
    GridSelection *selection = grid(owner, 4);
    EXPECT_TRUE(selection->click(2, false, false));
    EXPECT_EQ(selection->count(), 0);
    // Rows here are 0 to 3, so false does not by itself mean that the selection changed.
    EXPECT_FALSE(selection->click(7, false, false)) << "no card there";
    selection->setSelection({ 1 });
    EXPECT_FALSE(selection->click(2, false, false));
    EXPECT_EQ(selection->selection(), (QList<int> { 1, 2 }));
}

TEST(GridSelection, AShorterGridAndSwitchingOffDropTheRowsGone)
{
    QObject owner;
    GridSelection *selection = grid(owner, 6);
    QSignalSpy changes(selection, &GridSelection::selectionChanged);
    selection->setSelection({ 1, 5, 3 });
    // Dropping row 5 is the second signal after the selection made above, and 1 and 3 keep their
    // order.
    selection->setRowCount(4);
    EXPECT_EQ(selection->selection(), (QList<int> { 1, 3 }));
    selection->setSelection({ 1, 3 });
    EXPECT_EQ(changes.count(), 2) << "an equal selection is no change";
    selection->setEnabled(false);
    EXPECT_EQ(selection->count(), 0);
    selection->beginDrag(0);
    selection->dragTo(2);
    EXPECT_EQ(selection->count(), 0);
    EXPECT_TRUE(selection->click(1, false, false)) << "a grid that does not select opens";
}

} // namespace
} // namespace kestrane::utils
