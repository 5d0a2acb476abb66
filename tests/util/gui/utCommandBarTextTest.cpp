/*
 * Checks that a product name is replaced in the texts of a menu bar, down through its submenus,
 * and that missing input is reported by a false result. Each test builds a fresh Menus, since a
 * successful call rewrites the texts in place. The second test also calls ReplaceTextInControls
 * directly with lists of actions, to show how an empty list and a null entry are treated.
 */
#include "util/gui/utCommandBarText.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace utCommandBarTextTest {

namespace {
const QString kBuiltIn = QStringLiteral("Gravix Pro");
const QString kProduct = QStringLiteral("Gravix Lite");

// File (Open, About Gravix Pro...), Help (Gravix Pro Forum, More Gravix Pro > Gravix Pro Tips).
struct Menus {
    // Must stay the first member: members are initialised in order, and the menus below are made
    // from this bar. The bar and its menus own what they create, so the pointers are good only as
    // long as this struct.
    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("&Open"));
    QAction* about = file->addAction(QStringLiteral("&About Gravix Pro..."));
    QMenu* help = bar.addMenu(QStringLiteral("&Help for Gravix Pro"));
    // Holds the name twice, so replacing just the first occurrence would show.
    QAction* forum = help->addAction(QStringLiteral("Gravix Pro Forum, the Gravix Pro users"));
    QMenu* more = help->addMenu(QStringLiteral("More Gravix Pro"));
    QAction* tips = more->addAction(QStringLiteral("Gravix Pro Tips"));
};
} // namespace

TEST(ReplaceTextInCommandBar, ReplacesEveryOccurrenceInMenusAndSubMenus) {
    Menus menus;
    ASSERT_TRUE(ReplaceTextInCommandBar(&menus.bar, kBuiltIn, kProduct));
    EXPECT_EQ(menus.open->text(), QStringLiteral("&Open"));
    EXPECT_EQ(menus.about->text(), QStringLiteral("&About Gravix Lite..."));
    EXPECT_EQ(menus.help->title(), QStringLiteral("&Help for Gravix Lite"));
    EXPECT_EQ(menus.forum->text(), QStringLiteral("Gravix Lite Forum, the Gravix Lite users"));
    EXPECT_EQ(menus.more->title(), QStringLiteral("More Gravix Lite"));
    EXPECT_EQ(menus.tips->text(), QStringLiteral("Gravix Lite Tips"));
}

TEST(ReplaceTextInCommandBar, MissingArgumentsChangeNothing) {
    Menus menus;
    EXPECT_FALSE(ReplaceTextInCommandBar(nullptr, kBuiltIn, kProduct));
    EXPECT_FALSE(ReplaceTextInCommandBar(&menus.bar, QString(), kProduct)) << "nothing to find";
    EXPECT_EQ(menus.about->text(), QStringLiteral("&About Gravix Pro..."));
    QMenuBar empty;
    // A bar without menus counts as a failure, while the empty list in the next check succeeds
    // because there is nothing in it to fail on.
    EXPECT_FALSE(ReplaceTextInCommandBar(&empty, kBuiltIn, kProduct)) << "a bar without menus";
    EXPECT_TRUE(ReplaceTextInControls({}, kBuiltIn, kProduct)) << "an empty collection";
    // The entry before the gap does not contain the name, so the action after it is the one that
    // shows whether the walk went on past the null.
    EXPECT_FALSE(ReplaceTextInControls({menus.open, nullptr, menus.about}, kBuiltIn, kProduct));
    EXPECT_EQ(menus.about->text(), QStringLiteral("&About Gravix Pro...")) << "the walk stops at the gap";
}

} // namespace utCommandBarTextTest
