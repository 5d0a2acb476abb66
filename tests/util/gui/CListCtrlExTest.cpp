/*
 * Checks a list control built on QTreeWidget: hidden columns, sorting by header clicks, check
 * boxes, the item under the mouse and cell tips. Most tests send mouse events to the header's or
 * the list's viewport and then read the list's state, so the list must be shown and laid out
 * first. ListControl gives such tests three filled columns and rows. HotList uses a narrower list
 * that must also be the active window, since tips and hot tracking depend on that.
 */
#include "util/gui/CListCtrlEx.h"
#include "util/gui/CListCtrlToolTip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QMouseEvent>

namespace CListCtrlExTest {

namespace {
// Sends a press and a release directly to the target, so the whole click has been handled on
// return. The position is in the target's own coordinates. The release carries no held buttons, as
// the left one has just gone up.
void ClickAt(QWidget* target, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// A header click in the middle of the column's section.
void ClickHeader(CListCtrlEx& list, int logical) {
    // Events must go to the header's viewport, which is the widget that receives the mouse. The
    // middle of the section keeps clear of its edges, where a press would begin a resize.
    QHeaderView* header = list.header();
    ClickAt(header->viewport(),
            QPoint(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2,
                   header->height() / 2));
}
} // namespace

class ListControl : public ::testing::Test {
protected:
    void SetUp() override {
        list.resize(400, 300);
        // The widths are 80, 90 and 100. The last value is false for column 0 alone, which makes
        // it the one column that cannot be hidden.
        for (int c = 0; c < 3; ++c)
            list.InsertColumn(c, {QStringLiteral("Column %1").arg(c), 80 + c * 10, c != 0});
        for (int i = 0; i < 3; ++i) {
            // Item data runs from 100 to 102, so the data can tell the items apart after a sort
            // has changed their rows.
            list.InsertItem(i, QStringLiteral("Item %1").arg(i), 100 + i);
            list.SetItemText(i, 1, QStringLiteral("Middle %1").arg(i));
        }
        list.show();
        // Lets the list finish its layout, since the tests click at positions taken from it.
        QApplication::processEvents();
    }
    CListCtrlEx list;
};

TEST_F(ListControl, AHiddenColumnKeepsItsTextAndWidth) {
    // 123 differs from the width of 90 that the column was made with, so its return below proves
    // that the list remembers the last width and not the first.
    ASSERT_TRUE(list.SetColumnWidth(1, 123));
    list.ShowColumn(1, false);
    EXPECT_FALSE(list.IsColumnVisible(1));
    EXPECT_EQ(list.GetColumnWidth(1), 0);
    ASSERT_TRUE(list.SetItemText(2, 1, QStringLiteral("set while hidden")));
    EXPECT_EQ(list.GetItemText(2, 1), QStringLiteral("set while hidden"));
    list.ShowColumn(1, true);
    EXPECT_EQ(list.GetColumnWidth(1), 123);
    EXPECT_EQ(list.topLevelItem(2)->text(1), QStringLiteral("set while hidden"));

    list.ShowColumn(0, false); // not hideable
    EXPECT_TRUE(list.IsColumnVisible(0));
    EXPECT_EQ(list.GetItemData(1), 101);
}

TEST_F(ListControl, HeaderClicksSortAscendingThenDescending) {
    std::vector<int> clicked;
    QObject::connect(&list, &CListCtrlEx::columnClicked, [&](int column) { clicked.push_back(column); });
    ClickHeader(list, 1);
    // The sort state is the column number plus one, negative when descending, so column 1 gives 2
    // and then -2. The added one lets column 0 carry a sign and leaves 0 free to mean unsorted.
    EXPECT_EQ(list.GetSortState(), 2);
    ClickHeader(list, 1);
    EXPECT_EQ(list.GetSortState(), -2);
    ClickHeader(list, 2);
    EXPECT_EQ(list.GetSortState(), 3);
    EXPECT_EQ(clicked, (std::vector<int>{1, 1, 2}));

    ClickHeader(list, 0);
    ClickHeader(list, 0); // descending by the first column: by data here
    // The comparison receives the data of two items, not their rows, and is written for ascending
    // order. The list turns it round for the descending state, so 102 comes first, and the item's
    // other texts move with it.
    list.SortItems([](qintptr a, qintptr b) { return int(a - b); });
    EXPECT_EQ(list.GetItemData(0), 102);
    EXPECT_EQ(list.GetItemText(0, 1), QStringLiteral("Middle 2"));
}

TEST_F(ListControl, ColumnChangesKeepTheSortOnItsColumn) {
    ClickHeader(list, 1);
    ASSERT_EQ(list.GetSortColumn(), 1);
    // There are now four columns, and the sorted one has moved from 1 to 2 together with its
    // texts.
    list.InsertColumn(0, {QStringLiteral("New"), 50, true});
    EXPECT_EQ(list.GetSortColumn(), 2) << "the same column, one place on";
    EXPECT_TRUE(list.IsSortAscending());
    EXPECT_EQ(list.GetItemText(1, 2), QStringLiteral("Middle 1"));
    ASSERT_TRUE(list.DeleteColumn(3)); // after the sorted column
    EXPECT_EQ(list.GetSortColumn(), 2);
    // The sorted column moves back from 2 to 1. A stored column number left as it was would point
    // at the wrong column after this.
    ASSERT_TRUE(list.DeleteColumn(0)); // before it
    EXPECT_EQ(list.GetSortColumn(), 1);
    ASSERT_TRUE(list.DeleteColumn(1)); // the sorted column itself
    EXPECT_EQ(list.GetSortState(), 0);
    // One column is left here, so position 5 lies past the end and the insertion is refused with
    // -1.
    EXPECT_EQ(list.InsertColumn(5, {}), -1);
}

TEST_F(ListControl, FindsItemsByTheirDataWrappingOnlyWhenAsked) {
    // The search starts at row 2. Data 100 is in row 0, so it is found only when the search may go
    // on from the top.
    EXPECT_EQ(list.FindItemByData(100, 2, true), 0);
    EXPECT_EQ(list.FindItemByData(100, 2, false), -1);
    EXPECT_EQ(list.FindItemByData(102, 0, false), 2);
}

TEST(ListControlTint, LightensTheBackground) {
    // Each channel grows by a tenth and stops at 255: 100 becomes 110, while 235 would pass the
    // limit and becomes 255. White cannot get lighter, so it is taken down to 247 to keep the
    // column visible.
    const struct {
        QColor background, tint;
    } cases[] = {
        {QColor(255, 255, 255), QColor(247, 247, 247)},
        {QColor(200, 100, 0), QColor(220, 110, 0)},
        {QColor(235, 10, 250), QColor(255, 11, 255)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CListCtrlEx::TintOf(c.background), c.tint) << c.background.name().toStdString();
}

TEST_F(ListControl, TheSortedColumnIsTinted) {
    // The tint is worked out from the palette's base colour, so a known one is set: 200, 100, 0
    // must give 220, 110, 0.
    QPalette colours = list.palette();
    colours.setColor(QPalette::Base, QColor(200, 100, 0));
    list.setPalette(colours);
    list.ColorSortColumn(true);
    ClickHeader(list, 2);
    EXPECT_EQ(list.topLevelItem(0)->background(2).color(), QColor(220, 110, 0));
    // Cells outside the sorted column carry no brush of their own and show the normal background.
    EXPECT_EQ(list.topLevelItem(0)->background(1).style(), Qt::NoBrush);
}

TEST_F(ListControl, ACheckBoxClickTogglesTheWholeSelection) {
    list.SetCheckBoxes(true);
    for (int i = 0; i < 3; ++i)
        list.topLevelItem(i)->setSelected(true);
    const QRect box = list.CheckBoxRect(1);
    ASSERT_TRUE(box.isValid());
    // The clicked item is part of the selection, so its new state goes to all three selected
    // items.
    ClickAt(list.viewport(), box.center());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(list.GetCheck(i)) << i;
    EXPECT_EQ(list.selectedItems().size(), 3) << "the selection stays";

    // With row 2 out of the selection, a click on its box must change neither of the two items
    // that are still selected.
    list.topLevelItem(2)->setSelected(false);
    ClickAt(list.viewport(), list.CheckBoxRect(2).center());
    EXPECT_FALSE(list.GetCheck(2)) << "an unselected item toggles alone";
    EXPECT_TRUE(list.GetCheck(0));
    EXPECT_TRUE(list.GetCheck(1));
}

TEST_F(ListControl, ADoubleClickOffTheBoxReachesTheOwner) {
    list.SetCheckBoxes(true);
    int doubleClicks = 0;
    QObject::connect(&list, &QTreeWidget::itemDoubleClicked, [&doubleClicks] { ++doubleClicks; });
    const QPoint at = list.visualItemRect(list.topLevelItem(1)).center();
    // A real double click arrives as press, release, double click and release, so the first click
    // is sent in full before the second one.
    ClickAt(list.viewport(), at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &twice);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &release);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_FALSE(list.GetCheck(1)) << "the box is left alone";
}

// ---- Hot item and tips ------------------------------------------------------------------------------

namespace {
// A list whose cells each have a tip of their own, shown at the mouse.
class CellTipList : public CListCtrlEx {
protected:
    // The text names the item and column, so a test can tell which cell was asked for its tip.
    // Setting inPlace to false asks for a tip at the mouse and not over the cell.
    QString GetCellToolTip(int item, int column, bool& inPlace) const override {
        inPlace = false;
        return QStringLiteral("cell %1,%2").arg(item).arg(column);
    }
};

// A mouse move without a button over the list's rows, as the window system sends it.
void MoveTo(CListCtrlEx& list, QPoint at) {
    QWidget* viewport = list.viewport();
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

// The system's tip delay over: the help event the window system sends where the mouse rests.
void RestAt(CListCtrlEx& list, QPoint at) {
    QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &help);
}

// The result is in viewport coordinates, as MoveTo and RestAt expect. The index is made without a
// parent, so this works for top-level rows.
QPoint CellCentre(CListCtrlEx& list, int item, int column) {
    return list.visualRect(list.model()->index(item, column)).center();
}

// Column 0 is 70 wide, too narrow for the text of the first item but wide enough for "Pocket". The
// label tip test relies on both.
class HotList : public ::testing::Test {
protected:
    void SetUp() override {
        list.resize(300, 200);
        list.InsertColumn(0, {QStringLiteral("Toolpath"), 70, false});
        list.InsertColumn(1, {QStringLiteral("Tool"), 120, true});
        list.InsertItem(0, QStringLiteral("3D Roughing of the whole dome"));
        list.InsertItem(1, QStringLiteral("Pocket"));
        list.show();
        list.activateWindow();
        // Tips and the hot item follow the mouse only in the active program.
        for (QDeadlineTimer deadline(5000); !list.isActiveWindow() && !deadline.hasExpired();)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(list.isActiveWindow());
    }
    // Runs before the list member is destroyed, so events still waiting are delivered while the
    // list exists.
    void TearDown() override { QApplication::processEvents(); }
    CellTipList list;
};
} // namespace

TEST_F(HotList, ACellCutShortShowsItsWholeTextOverItselfAndOneThatFitsShowsNone) {
    // The first argument selects the style bits to change and the second gives their new values,
    // so passing the same bits twice switches them on.
    list.SetExtendedStyle(CListCtrlEx::kStyleLabelTip, CListCtrlEx::kStyleLabelTip);
    MoveTo(list, CellCentre(list, 0, 0));
    const CListCtrlToolTip& tip = list.ToolTipWindow();
    ASSERT_TRUE(tip.IsShowing()) << "at once, without waiting for the tip delay";
    EXPECT_TRUE(tip.IsInPlace());
    EXPECT_EQ(tip.text(), QStringLiteral("3D Roughing of the whole dome"));
    // The tip is a window of its own and its position is in screen coordinates, so the cell's
    // corner is converted before they are compared.
    const QPoint cell = list.viewport()->mapToGlobal(list.CellTextRect(0, 0).topLeft());
    // Where the list put it (a tip window has no frame of the window manager's).
    EXPECT_EQ(tip.pos().x(), cell.x()) << "the tip's text starts where the cell's does";
    EXPECT_LE(tip.pos().y(), cell.y());
    EXPECT_GT(tip.width(), list.CellTextRect(0, 0).width());
    list.SetItemText(0, 0, list.GetItemText(0, 0)); // a refresh that changes nothing
    EXPECT_TRUE(tip.IsShowing()) << "the tip stays";

    MoveTo(list, CellCentre(list, 1, 0));
    EXPECT_FALSE(tip.IsShowing()) << "\"Pocket\" fits its cell";
    MoveTo(list, QPoint(5, list.viewport()->height() - 5));
    EXPECT_FALSE(tip.IsShowing()) << "below the items";
}

TEST_F(HotList, CellTipsFollowTheMouseFromCellToCellAfterTheTipDelay) {
    list.EnableCellToolTips(true);
    const CListCtrlToolTip& tip = list.ToolTipWindow();
    // The second round starts with the tip of column 0 still open, so the check after the move
    // also proves that changing cells hides the old tip.
    for (int column : {0, 1}) {
        const QPoint at = CellCentre(list, 0, column);
        MoveTo(list, at);
        EXPECT_FALSE(tip.IsShowing()) << "not before the delay";
        RestAt(list, at);
        ASSERT_TRUE(tip.IsShowing());
        EXPECT_FALSE(tip.IsInPlace());
        EXPECT_EQ(tip.text(), QStringLiteral("cell 0,%1").arg(column));
    }
    // Sent to the viewport because that is the widget the mouse was over.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list.viewport(), &leave);
    EXPECT_FALSE(tip.IsShowing()) << "gone with the mouse";
}

TEST_F(HotList, TheHotItemTakesTheHandCursorAndIsDrawnUnderlined) {
    const unsigned oneClick = CListCtrlEx::kStyleOneClickActivate | CListCtrlEx::kStyleUnderlineHot;
    list.SetExtendedStyle(oneClick, oneClick);
    MoveTo(list, CellCentre(list, 1, 1));
    EXPECT_EQ(list.GetHotItem(), 1);
    EXPECT_EQ(list.viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(list.IsDrawnHot(1));
    EXPECT_FALSE(list.IsDrawnHot(0));
    MoveTo(list, QPoint(5, list.viewport()->height() - 5));
    EXPECT_EQ(list.GetHotItem(), -1);
    EXPECT_EQ(list.viewport()->cursor().shape(), Qt::ArrowCursor);

    // Two-click activation: only a selected item becomes hot, and selected ones are underlined.
    list.SetExtendedStyle(oneClick | CListCtrlEx::kStyleTwoClickActivate,
                          CListCtrlEx::kStyleTwoClickActivate);
    MoveTo(list, CellCentre(list, 1, 0));
    EXPECT_EQ(list.GetHotItem(), -1) << "not selected";
    // Selecting the item does not make it hot by itself. The mouse already rests on row 1, so it
    // goes to row 0 and back to have the item judged again.
    list.topLevelItem(1)->setSelected(true);
    MoveTo(list, CellCentre(list, 0, 0));
    MoveTo(list, CellCentre(list, 1, 0));
    EXPECT_EQ(list.GetHotItem(), 1);
    EXPECT_TRUE(list.IsDrawnHot(1));

    // A mask of 0 does not mean that nothing changes: the value replaces the whole style, so this
    // call clears the two-click style and the hot item with it.
    list.SetExtendedStyle(0, 0);
    EXPECT_EQ(list.GetHotItem(), -1) << "no hot tracking at all";
}

} // namespace CListCtrlExTest
