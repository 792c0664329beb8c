/*
 * Drives a clsListView in a shown window with synthetic keys and mouse events, and checks its
 * state together with the signals it raises. Each test starts with create(), which builds and
 * fills the list and then connects the signals to a log; event order is checked by comparing that
 * log as a whole. In the virtual list tests the rows are added without text and an OnData handler
 * supplies or counts the cells, so the requests show what was painted. Positions are worked out
 * from rows 22 pixels high, and processEvents() runs where layout or painting has to be finished
 * before the next check.
 */
#include "ui/controls/cls_list_view.h"
#include "ui/controls/control_support.h"
#include "widget_input.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <set>

using namespace sonelle;
using sonelle::testing::drag;
using sonelle::testing::sendMouse;
using sonelle::testing::ShownWindow;

namespace {

// A list in a shown window, with every event it raises written to a log.
struct ListFixture : ::testing::Test {
    // The default height has room for six rows of 22 pixels and 4 pixels more. The signals are
    // connected after the rows are added, so filling the list leaves nothing in the log.
    void create(int style, int rows, int height = 22 * 6 + 4)
    {
        // Every list starts without its header; the tests that need one take the style away again
        // with SetLVStyle().
        ASSERT_TRUE(list.Create(&shown.window, style | clsListView::kStyleNoColumnHeader, 0, 0, 300, height));
        // Column 0 has no width and is hidden, so column 1 is the one that is seen, clicked and
        // painted.
        list.ColumnAdd(0, 0);
        list.ColumnAdd(1, 200, QStringLiteral("標題"));
        for (int row = 0; row < rows; ++row) {
            list.Add(QStringLiteral("#%1").arg(row));
            list.AddSub(1, QStringLiteral("第 %1 首").arg(row));
        }
        QObject::connect(&list, &clsListView::Click, [this](int row, int button) {
            log.push_back(QStringLiteral("Click %1 %2").arg(row).arg(button));
        });
        QObject::connect(&list, &clsListView::KeyDown, [this](int key, int shift) {
            // QTest::keyClick() with a modifier also sends the press and release of the modifier
            // key. Leaving those out keeps the log to the key a test names.
            if (key != 16 && key != 17)  // the modifier keys themselves
                log.push_back(QStringLiteral("KeyDown %1 %2").arg(key).arg(shift));
        });
        QObject::connect(&list, &clsListView::KeyUp, [this](int key, int) {
            if (key != 16 && key != 17)
                log.push_back(QStringLiteral("KeyUp %1").arg(key));
        });
        QObject::connect(&list, &clsListView::MouseDown, [this](int button, int, int, int) {
            log.push_back(QStringLiteral("MouseDown %1").arg(button));
        });
        QObject::connect(&list, &clsListView::MouseUp, [this](int button, int, int, int) {
            log.push_back(QStringLiteral("MouseUp %1").arg(button));
        });
        QObject::connect(&list, &clsListView::DragBegin, [this](int row, int column, int button) {
            log.push_back(QStringLiteral("DragBegin %1 %2 %3").arg(row).arg(column).arg(button));
        });
        QObject::connect(&list, &clsListView::DblClick, [this](int row, int button) {
            log.push_back(QStringLiteral("DblClick %1 %2").arg(row).arg(button));
        });
        QObject::connect(&list, &clsListView::ItemActivate, [this](int row) {
            log.push_back(QStringLiteral("ItemActivate %1").arg(row));
        });
        // Runs the pending layout and paint events, so that row positions are settled before a
        // test uses them.
        QCoreApplication::processEvents();
    }

    // Walks the selection with NextSelected(): -1 asks for the first selected row, and a negative
    // answer ends the loop. With rows 1 and 2 selected the steps are -1, 1, 2, -1.
    std::vector<int> selectedRows() const
    {
        std::vector<int> rows;
        for (int row = list.NextSelected(-1); row >= 0; row = list.NextSelected(row))
            rows.push_back(row);
        return rows;
    }

    // A scroll area gets its mouse events through the viewport, while keys go to hwnd() itself.
    QWidget* viewport() const { return list.hwnd()->viewport(); }
    // The middle of a row in viewport coordinates, with the rows scrolled off the top taken away.
    // With TopItem() at 0, row 3 gives y = 3 * 22 + 11 = 77.
    QPoint rowPoint(int row) const { return {50, (row - list.TopItem()) * list.rowHeight() + 11}; }

    // Declared before list and so destroyed after it: the window that is the list's parent
    // outlives the list.
    ShownWindow shown;
    clsListView list;
    std::vector<QString> log;
};

QStringList logOf(const std::vector<QString>& log)
{
    return QStringList(log.begin(), log.end());
}

TEST_F(ListFixture, UpOnFirstRowWrapsToLastAsALeftClick)
{
    create(0, 10);
    // SelectOnly() also puts the focus on row 0. SelectItem() adds row 3 without moving it, so the
    // Up key still starts from the first row.
    list.SelectOnly(0);
    list.SelectItem(3);  // the wrap drops any other selection
    log.clear();

    // Even with Shift held, the wrap selects the last row alone and does not extend the selection
    // to it. The 1 after key code 38 in the log is that Shift.
    QTest::keyClick(list.hwnd(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(), std::vector<int>{9});
    EXPECT_EQ(list.FocusedItem(), 9);
    EXPECT_TRUE(list.ItemVisible(9));
    EXPECT_GE(9, list.TopItem());
    EXPECT_LE(9, list.BottomItem());
    EXPECT_EQ(logOf(log), QStringList({"KeyDown 38 1", "Click 9 1", "KeyUp 38"}));

    log.clear();
    QTest::keyClick(list.hwnd(), Qt::Key_Down);
    EXPECT_EQ(selectedRows(), std::vector<int>{0});
    EXPECT_EQ(list.FocusedItem(), 0);
    // Wrapping to the first row has to scroll the list back, as row 9 was at the bottom before.
    EXPECT_EQ(list.TopItem(), 0);
    EXPECT_EQ(logOf(log), QStringList({"KeyDown 40 0", "Click 0 1", "KeyUp 40"}));

    // In the middle the list moves as usual, without a Click.
    log.clear();
    QTest::keyClick(list.hwnd(), Qt::Key_Down);
    EXPECT_EQ(selectedRows(), std::vector<int>{1});
    EXPECT_EQ(logOf(log), QStringList({"KeyDown 40 0", "KeyUp 40"}));
}

TEST_F(ListFixture, BlockKeySwallowsKeyDownButNotKeyUp)
{
    create(0, 10);
    list.SelectOnly(4);
    list.setBlockKey(true);
    log.clear();
    QTest::keyClick(list.hwnd(), Qt::Key_Down);
    QTest::keyClick(list.hwnd(), Qt::Key_Up);
    EXPECT_EQ(list.FocusedItem(), 4);
    EXPECT_EQ(selectedRows(), std::vector<int>{4});
    EXPECT_EQ(logOf(log), QStringList({"KeyUp 40", "KeyUp 38"}));

    list.setBlockKey(false);
    log.clear();
    QTest::keyClick(list.hwnd(), Qt::Key_Return);
    // Return also activates the focused row, 4, and does so between KeyDown and KeyUp.
    EXPECT_EQ(logOf(log), QStringList({"KeyDown 13 0", "ItemActivate 4", "KeyUp 13"}));
}

TEST_F(ListFixture, ClicksReportTheRowAndButtonBetweenDownAndUp)
{
    // Room for eight rows with only three filled, which leaves a bare area to click in.
    create(0, 3, 22 * 8);
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowPoint(1));
    EXPECT_EQ(logOf(log), QStringList({"MouseDown 1", "Click 1 1", "MouseUp 1"}));
    EXPECT_EQ(selectedRows(), std::vector<int>{1});
    EXPECT_TRUE(list.hwnd()->hasFocus());

    log.clear();
    // y = 3 * 22 + 30 = 96, while the last row ends at 66. The click hits no row and is reported
    // as row -1.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(50, 3 * 22 + 30));
    EXPECT_EQ(logOf(log), QStringList({"MouseDown 1", "Click -1 1", "MouseUp 1"}));

    log.clear();
    QTest::mouseClick(viewport(), Qt::RightButton, {}, rowPoint(2));
    EXPECT_EQ(logOf(log), QStringList({"MouseDown 2", "Click 2 2", "MouseUp 2"}));

    log.clear();
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowPoint(0));
    // In a double click, Qt sends MouseButtonDblClick in place of the second press. The list must
    // still report a MouseDown for it, followed by DblClick and ItemActivate but no second Click.
    sendMouse(viewport(), QEvent::MouseButtonDblClick, rowPoint(0), Qt::LeftButton, Qt::LeftButton);
    sendMouse(viewport(), QEvent::MouseButtonRelease, rowPoint(0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(logOf(log), QStringList({"MouseDown 1", "Click 0 1", "MouseUp 1", "MouseDown 1",
                                       "DblClick 0 1", "ItemActivate 0", "MouseUp 1"}));
}

TEST_F(ListFixture, DraggingARowBeginsADragInsteadOfAClick)
{
    create(0, 5);
    drag(viewport(), rowPoint(1), rowPoint(3));
    // DragBegin names the row, column and button of the press. Row 3, where the pointer ends up,
    // does not appear.
    EXPECT_EQ(logOf(log), QStringList({"MouseDown 1", "DragBegin 1 1 1", "MouseUp 1"}));
    EXPECT_EQ(selectedRows(), std::vector<int>{1});  // no sweep selection

    // Dragging a multiple selection keeps all of it.
    list.setSelected(2, true);
    // The press lands on a row that is already selected. If it reduced the selection to that row
    // at once, the drag would lose row 1.
    drag(viewport(), rowPoint(2), rowPoint(4));
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 2}));
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowPoint(2));
    EXPECT_EQ(selectedRows(), std::vector<int>{2});  // a plain click still selects one
}

TEST_F(ListFixture, SelectionOperations)
{
    create(0, 8);
    list.setSelected(2, true);
    list.setSelected(5, true);
    list.SelectItem(6);
    EXPECT_EQ(selectedRows(), (std::vector<int>{2, 5, 6}));
    EXPECT_EQ(list.SelCount(), 3);
    // setSelected() moves the focus to its row and SelectItem() does not, so the focus is still on
    // 5 after row 6 was added.
    EXPECT_EQ(list.FocusedItem(), 5);
    EXPECT_EQ(list.NextSelected(5), 6);
    EXPECT_EQ(list.NextSelected(6), -1);
    EXPECT_TRUE(log.empty());  // nothing set from code raised Click

    list.setSelected(5, false);
    EXPECT_EQ(selectedRows(), (std::vector<int>{2, 6}));
    // Row -1 stands for all the rows, both for selecting and for clearing.
    list.setSelected(-1, true);
    EXPECT_EQ(list.SelCount(), 8);
    list.setSelected(-1, false);
    EXPECT_EQ(list.SelCount(), 0);
    list.SetSelectList(true);
    // With the whole list selected, SelectItem(-1) clears the selection.
    list.SelectItem(-1);
    EXPECT_EQ(list.SelCount(), 0);
}

TEST_F(ListFixture, ItemChangedAndColumnClick)
{
    create(0, 5);
    // Takes the no-header style off, so that there is a title to click.
    list.SetLVStyle(false, 0, clsListView::kStyleNoColumnHeader);
    QCoreApplication::processEvents();
    std::vector<int> changed;
    std::vector<int> columns;
    QObject::connect(&list, &clsListView::ItemChanged, [&](int row) { changed.push_back(row); });
    QObject::connect(&list, &clsListView::ColumnClick, [&](int column) { columns.push_back(column); });
    list.SelectOnly(1);
    // A row may be reported more than once for one change. Sorting and dropping repeats leaves
    // just the question of which rows were named.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    EXPECT_EQ(changed, std::vector<int>{1});
    changed.clear();
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowPoint(3));
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    // Row 3 gained the selection and row 1 lost it; both count as changed.
    EXPECT_EQ(changed, (std::vector<int>{1, 3}));
    changed.clear();
    list.SetSelectList(true);
    // A change of the whole list is one signal with row -1, not one for each of the five rows.
    EXPECT_EQ(changed, std::vector<int>{-1});

    QHeaderView* header = list.HeaderhWnd();
    // 50 pixels into a column 200 wide, well away from the border, where a press would start a
    // resize.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 50, 5));
    EXPECT_EQ(columns, std::vector<int>{1});
    EXPECT_EQ(list.SelCount(), 5);  // a title click selects no column
}

TEST_F(ListFixture, GeometryCountsWholeRowsAndSeesHalfRows)
{
    // 22 * 4 + 11 = 99 pixels: four whole rows and half of a fifth.
    create(clsListView::kStyleNoColumnHeader, 20, 22 * 4 + 11);
    list.hwnd()->setFrameShape(QFrame::NoFrame);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.Bottom(), 22 * 4 + 11);
    EXPECT_EQ(list.ItemCountPage(), 4);
    EXPECT_EQ(list.TopItem(), 0);
    EXPECT_EQ(list.BottomItem(), 3);
    EXPECT_TRUE(list.ItemVisible(4));  // half shown at the bottom edge
    EXPECT_FALSE(list.ItemVisible(5));
    // y = 49 lies in row 2, which covers 44 to 65.
    EXPECT_EQ(list.HitTest(10, 22 * 2 + 5), 2);
    EXPECT_EQ(list.HitTest(-1, 5), -1);

    list.EnsureVisible(10);
    // The list scrolls just far enough for row 10 to be the last whole row.
    EXPECT_EQ(list.BottomItem(), 10);
    EXPECT_FALSE(list.ItemVisible(0));

    // A width and height of 0 keep the present size, so only the position changes. It is the
    // container that moves.
    list.Move(7, 9, 0, 0);
    EXPECT_EQ(list.container()->geometry(), QRect(7, 9, 300, 22 * 4 + 11));
}

TEST_F(ListFixture, ZeroWidthColumnIsKeptButNotShown)
{
    create(0, 2);
    EXPECT_EQ(list.ColumnsCount(), 2);
    EXPECT_EQ(list.ColumnWidth(0), 0);
    EXPECT_TRUE(list.hwnd()->isColumnHidden(0));
    EXPECT_EQ(list.text(0, 0), "#0");
    EXPECT_EQ(list.text(1, 1), "第 1 首");
    list.setColumnWidth(0, 40);
    EXPECT_EQ(list.ColumnWidth(0), 40);
    EXPECT_FALSE(list.hwnd()->isColumnHidden(0));
    list.setText(1, 1, QString(300, u'長'));
    // Texts are cut at 260 characters, so 40 of the 300 are dropped.
    EXPECT_EQ(list.text(1, 1).size(), 260);
}

TEST_F(ListFixture, LockColumnStopsColumnResizing)
{
    create(0, 2);
    list.SetLVStyle(false, 0, clsListView::kStyleNoColumnHeader);
    QCoreApplication::processEvents();
    QHeaderView* header = list.HeaderhWnd();
    ASSERT_TRUE(header->isVisible());
    // The last pixel of column 1, which is 200 wide: near enough to the border to take hold of it.
    const QPoint border(header->sectionViewportPosition(1) + 199, header->height() / 2);

    list.setLockColumn(true);
    drag(header->viewport(), border, border + QPoint(40, 0));
    EXPECT_EQ(list.ColumnWidth(1), 200);

    list.setLockColumn(false);
    drag(header->viewport(), border, border + QPoint(40, 0));
    EXPECT_GT(list.ColumnWidth(1), 200);
}

// A virtual list over a model of a million rows: texts come from OnData, and only for
// the cells being painted.
TEST_F(ListFixture, VirtualListAsksOnlyForPaintedCells)
{
    create(clsListView::kStyleOwnerData, 0);
    std::vector<std::pair<int, int>> asked;
    QObject::connect(&list, &clsListView::OnData, [&](QString& text, int row, int column) {
        asked.emplace_back(row, column);
        text = QStringLiteral("列 %1").arg(row);
    });
    // Holds painting back while a million rows are added one at a time.
    list.Block(true);
    for (int row = 0; row < 1'000'000; ++row)
        list.Add({});
    list.Block(false);
    EXPECT_EQ(list.ListCount(), 1'000'000);

    list.SelectOnly(0);
    QTest::keyClick(list.hwnd(), Qt::Key_End);
    EXPECT_EQ(list.FocusedItem(), 999'999);
    EXPECT_EQ(list.BottomItem(), 999'999);

    // repaint() paints at once, so after this clear the list holds the cells of that single paint.
    asked.clear();
    viewport()->repaint();
    // Rows shown wholly or in part.
    const int first = list.hwnd()->rowAt(0);
    // rowAt() also finds a row that is cut off at the edge, whereas BottomItem() counts whole
    // rows. Bottom() is a height, so the last pixel line is one less.
    const int last = list.hwnd()->rowAt(list.Bottom() - 1);
    ASSERT_EQ(last, 999'999);
    std::set<std::pair<int, int>> cells(asked.begin(), asked.end());
    EXPECT_EQ(asked.size(), cells.size());  // each cell once
    for (auto [row, column] : asked) {
        EXPECT_GE(row, first);
        EXPECT_LE(row, last);
        EXPECT_EQ(column, 1);  // the hidden column is never painted
    }
    // One visible column means one request for each row.
    EXPECT_EQ(int(asked.size()), last - first + 1);
    EXPECT_EQ(list.text(999'999, 1), "列 999999");

    // The playing mark repaints the old and the new row only.
    list.setPlaying(999'998);
    // The paint for the first mark must be over before asked is cleared, or its rows would be
    // counted with the next one.
    QCoreApplication::processEvents();
    asked.clear();
    list.setPlaying(999'997);
    QCoreApplication::processEvents();
    std::set<int> rows;
    for (auto [row, column] : asked)
        rows.insert(row);
    EXPECT_EQ(rows, (std::set<int>{999'997, 999'998}));
    asked.clear();
    list.setPlaying(999'997);
    QCoreApplication::processEvents();
    rows.clear();
    for (auto [row, column] : asked)
        rows.insert(row);
    // Setting the same row again repaints that row and no other.
    EXPECT_EQ(rows, std::set<int>{999'997});
}

TEST_F(ListFixture, BlockHoldsPaintingUntilReleased)
{
    create(clsListView::kStyleOwnerData, 0);
    int asked = 0;
    QObject::connect(&list, &clsListView::OnData, [&](QString&, int, int) { ++asked; });
    list.Block(true);
    for (int row = 0; row < 100; ++row)
        list.Add({});
    // Even an explicit redraw waits while the list is blocked. The row count is up to date all the
    // same.
    list.RedrawVisibleItems();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(list.ListCount(), 100);
    list.Block(false);
    QCoreApplication::processEvents();
    EXPECT_GT(asked, 0);
}

TEST_F(ListFixture, CustomDrawColoursEachCell)
{
    create(0, 4);
    std::vector<int> stages;
    QObject::connect(&list, &clsListView::CustomDraw, [&](ListDrawRecord& record, int& result) {
        stages.push_back(record.stage);
        // The stages for the whole list and for a row only answer that each cell is to be
        // announced too. The colours are set in the cell stage.
        if (record.stage != ListDrawRecord::kSubItemPrePaint) {
            result = ListDrawRecord::kNotifySubItemDraw;
            return;
        }
        const bool selected = record.state & ListDrawRecord::kSelected;
        // The selected bit is read before it is cleared. From here on textBackColor alone marks
        // the selection, which the pixel check in row 2 relies on.
        record.state &= ~(ListDrawRecord::kSelected | ListDrawRecord::kFocused);
        record.textBackColor = colorFromBgr(selected ? 0xB1724D : (record.row % 2 ? 0xFBFBFB : 0xFFFFFF));
        record.font.setBold(true);
        result = ListDrawRecord::kNewFont;
    });
    list.setSelected(2, true);
    // grab() paints on the spot, and that raises the CustomDraw signals recorded in stages.
    const QImage image = viewport()->grab().toImage();
    ASSERT_GE(stages.size(), 3u);
    EXPECT_EQ(stages[0], ListDrawRecord::kPrePaint);
    EXPECT_EQ(stages[1], ListDrawRecord::kItemPrePaint);
    EXPECT_EQ(stages[2], ListDrawRecord::kSubItemPrePaint);
    const int x = 190;  // inside column 1, right of its text
    // y = 2 * 22 + 3 = 47, just under the top edge of the selected row. Rows 1 and 0 show the odd
    // and the even colour.
    EXPECT_EQ(image.pixelColor(x, 2 * 22 + 3), colorFromBgr(0xB1724D));
    EXPECT_EQ(image.pixelColor(x, 1 * 22 + 3), colorFromBgr(0xFBFBFB));
    EXPECT_EQ(image.pixelColor(x, 0 * 22 + 3), colorFromBgr(0xFFFFFF));
}

}  // namespace
