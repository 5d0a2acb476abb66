#include "util/gui/CListCtrlEx.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

namespace CListCtrlExTest {

namespace {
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
        for (int c = 0; c < 3; ++c)
            list.InsertColumn(c, {QStringLiteral("Column %1").arg(c), 80 + c * 10, c != 0});
        for (int i = 0; i < 3; ++i) {
            list.InsertItem(i, QStringLiteral("Item %1").arg(i), 100 + i);
            list.SetItemText(i, 1, QStringLiteral("Middle %1").arg(i));
        }
        list.show();
        QApplication::processEvents();
    }
    CListCtrlEx list;
};

TEST_F(ListControl, AHiddenColumnKeepsItsTextAndWidth) {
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
    EXPECT_EQ(list.GetSortState(), 2);
    ClickHeader(list, 1);
    EXPECT_EQ(list.GetSortState(), -2);
    ClickHeader(list, 2);
    EXPECT_EQ(list.GetSortState(), 3);
    EXPECT_EQ(clicked, (std::vector<int>{1, 1, 2}));

    ClickHeader(list, 0);
    ClickHeader(list, 0); // descending by the first column: by data here
    list.SortItems([](qintptr a, qintptr b) { return int(a - b); });
    EXPECT_EQ(list.GetItemData(0), 102);
    EXPECT_EQ(list.GetItemText(0, 1), QStringLiteral("Middle 2"));
}

TEST_F(ListControl, ColumnChangesKeepTheSortOnItsColumn) {
    ClickHeader(list, 1);
    ASSERT_EQ(list.GetSortColumn(), 1);
    list.InsertColumn(0, {QStringLiteral("New"), 50, true});
    EXPECT_EQ(list.GetSortColumn(), 2) << "the same column, one place on";
    EXPECT_TRUE(list.IsSortAscending());
    EXPECT_EQ(list.GetItemText(1, 2), QStringLiteral("Middle 1"));
    ASSERT_TRUE(list.DeleteColumn(3)); // after the sorted column
    EXPECT_EQ(list.GetSortColumn(), 2);
    ASSERT_TRUE(list.DeleteColumn(0)); // before it
    EXPECT_EQ(list.GetSortColumn(), 1);
    ASSERT_TRUE(list.DeleteColumn(1)); // the sorted column itself
    EXPECT_EQ(list.GetSortState(), 0);
    EXPECT_EQ(list.InsertColumn(5, {}), -1);
}

TEST_F(ListControl, FindsItemsByTheirDataWrappingOnlyWhenAsked) {
    EXPECT_EQ(list.FindItemByData(100, 2, true), 0);
    EXPECT_EQ(list.FindItemByData(100, 2, false), -1);
    EXPECT_EQ(list.FindItemByData(102, 0, false), 2);
}

TEST(ListControlTint, LightensTheBackground) {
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
    QPalette colours = list.palette();
    colours.setColor(QPalette::Base, QColor(200, 100, 0));
    list.setPalette(colours);
    list.ColorSortColumn(true);
    ClickHeader(list, 2);
    EXPECT_EQ(list.topLevelItem(0)->background(2).color(), QColor(220, 110, 0));
    EXPECT_EQ(list.topLevelItem(0)->background(1).style(), Qt::NoBrush);
}

TEST_F(ListControl, ACheckBoxClickTogglesTheWholeSelection) {
    list.SetCheckBoxes(true);
    for (int i = 0; i < 3; ++i)
        list.topLevelItem(i)->setSelected(true);
    const QRect box = list.CheckBoxRect(1);
    ASSERT_TRUE(box.isValid());
    ClickAt(list.viewport(), box.center());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(list.GetCheck(i)) << i;
    EXPECT_EQ(list.selectedItems().size(), 3) << "the selection stays";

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

} // namespace CListCtrlExTest
