// The toolpath list panel: the job's toolpaths with their visibility and colour, the visibility
// box reaching the toolpath (and so its 2D preview), the move buttons and the order they leave
// for the save form.
#include "ToolpathFormTestSupport.h"
#include "app/AppAppearance.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/job/AppJob.h"

#include "cad/gxCadToolpathPreview.h"
#include "cad/zeEntityGroup.h"
#include "forms/toolpath/CToolpathListDialog.h"
#include "forms/toolpath/ToolpathSaveForm.h"
#include "machining/mcDrillParameterData.h"
#include "platform/Archive.h"
#include "util/gui/CListCtrlEx.h"
#include "util/gui/CListCtrlToolTip.h"
#include "util/gui/uiTolvaneInfoTaskPanelPaintManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

namespace CToolpathListDialogTest {

using namespace toolpathformtest;

class ToolpathList : public ToolpathFormTest {
protected:
    // A drilling toolpath over a 20 mm square, at the end of the list.
    mcToolpath* AddToolpath(const QString& name) {
        return AddDrillToolpath(name, *TestDrill(), TestDrillPosition());
    }
    CToolpathListDialog& Panel() {
        if (!panel) {
            panel = std::make_unique<CToolpathListDialog>(GetAppToolpathManager());
            EXPECT_TRUE(panel->Create(nullptr));
        }
        return *panel;
    }
    CListCtrlEx& List() { return *Panel().Item<CListCtrlEx>(kIdListItems); }
    QStringList Names() {
        QStringList names;
        for (int i = 0; i < List().GetItemCount(); ++i)
            names << List().GetItemText(i, 0);
        return names;
    }
    // A click on the row's check box, or in the middle of the row.
    void ClickBox(int row) {
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, List().CheckBoxRect(row).center());
    }
    void ClickRow(int row) {
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {},
                          List().visualItemRect(List().topLevelItem(row)).center());
    }
    void TearDown() override {
        if (panel)
            panel->OnDestroy();
        panel.reset();
        ToolpathFormTest::TearDown();
    }

    std::unique_ptr<CToolpathListDialog> panel;
};

// A job read back marks the toolpath it was saved with as current, and the list highlights that
// one, not the last one read: the summary and the save form speak of the highlighted toolpath.
TEST_F(ToolpathList, AJobReadBackHighlightsItsCurrentToolpath) {
    AddToolpath(QStringLiteral("Cut Out"));
    AddToolpath(QStringLiteral("Pocket"));
    GetAppToolpathManager().SetCurrentToolpath(0);
    QByteArray bytes;
    {
        Archive ar(bytes, Archive::Mode::Store);
        GetAppToolpathManager().Serialize(ar);
    }
    Panel();
    GetAppToolpathManager().DeleteAllToolpaths();
    {
        Archive ar(bytes, Archive::Mode::Load);
        GetAppToolpathManager().Serialize(ar);
    }
    harness.ProcessEvents();
    ASSERT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(GetAppToolpathManager().GetCurrentIndex(), 0);
    const QList<QTreeWidgetItem*> highlighted = List().selectedItems();
    ASSERT_EQ(highlighted.size(), 1);
    EXPECT_EQ(List().indexOfTopLevelItem(highlighted.front()), 0) << "the current toolpath, Cut Out";
}

TEST_F(ToolpathList, ListsTheToolpathsWithVisibilityAndColour) {
    AddToolpath(QStringLiteral("Drill 1"));
    mcToolpath* second = AddToolpath(QStringLiteral("Drill 2"));
    ASSERT_NE(second, nullptr);
    second->SetPreviewColour(0x0000FF); // red, as COLORREF
    second->SetPreviewColourSet(true);
    GetAppToolpathManager().SetToolpathVisible(1, false);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Drill 1"), QStringLiteral("Drill 2")}));
    EXPECT_TRUE(List().GetCheck(0));
    EXPECT_FALSE(List().GetCheck(1));
    EXPECT_FALSE(
        List().topLevelItem(0)->data(0, CToolpathListDialog::kSwatchColourRole).value<QColor>().isValid());
    EXPECT_EQ(List().topLevelItem(1)->data(0, CToolpathListDialog::kSwatchColourRole).value<QColor>(),
              QColor(255, 0, 0));
}

// Clearing the box hides the toolpath, which the 2D preview asks before it draws.
TEST_F(ToolpathList, TheBoxHidesAndShowsTheToolpathAndItsPreview) {
    mcToolpath* toolpath = AddToolpath(QStringLiteral("Drill 1"));
    ASSERT_NE(toolpath, nullptr);
    // What a 2D preview asks before it draws.
    const auto previewShown = [&] {
        return GetAppToolpathManager().MakePreviewLookup()(toolpath->GetId()) == gxToolpathShown::Visible;
    };
    ASSERT_TRUE(previewShown());
    ClickBox(0);
    EXPECT_FALSE(List().GetCheck(0));
    EXPECT_FALSE(toolpath->IsVisibleFlagSet());
    EXPECT_FALSE(previewShown());
    ClickBox(0);
    EXPECT_TRUE(toolpath->IsVisibleFlagSet());
    EXPECT_TRUE(previewShown());
}

TEST_F(ToolpathList, MoveButtonsFollowTheCurrentToolpath) {
    AddToolpath(QStringLiteral("A"));
    auto* up = Panel().Item<QToolButton>(kIdListMoveUp);
    auto* down = Panel().Item<QToolButton>(kIdListMoveDown);
    EXPECT_FALSE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled()) << "one toolpath";
    AddToolpath(QStringLiteral("B"));
    GetAppToolpathManager().SetCurrentToolpath(0);
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());
    ClickRow(1);
    EXPECT_EQ(GetAppToolpathManager().GetCurrentIndex(), 1);
    EXPECT_TRUE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled());
}

TEST_F(ToolpathList, ADoubleClickOpensTheRowsToolpathInItsForm) {
    AddToolpath(QStringLiteral("A"));
    AddToolpath(QStringLiteral("B"));
    GetAppToolpathManager().SetCurrentToolpath(0);
    CloseForms();
    ASSERT_FALSE(harness.Frame().ToolpathToolbox()->HasActiveForm());
    // The view takes double-clicks only inside its shown viewport.
    Panel().resize(280, 260);
    Panel().show();
    harness.ProcessEvents();
    QWidget* viewport = List().viewport();
    const QPoint at = List().visualItemRect(List().topLevelItem(1)).center();
    const QPoint global = viewport->mapToGlobal(at);
    ClickRow(1);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &twice);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    harness.ProcessEvents();
    EXPECT_EQ(GetAppToolpathManager().GetCurrentIndex(), 1);
    EXPECT_TRUE(List().GetCheck(1)) << "the box is left alone";
    EXPECT_TRUE(harness.Frame().ToolpathToolbox()->HasActiveForm()) << Boxes();
}

// The order the arrows leave is the order the save form writes.
TEST_F(ToolpathList, OrderChangesReachTheSaveForm) {
    AddToolpath(QStringLiteral("First"));
    AddToolpath(QStringLiteral("Second"));
    GetAppToolpathManager().SetCurrentToolpath(1);
    ToolpathSaveForm::SetOutputVisible(true);
    ASSERT_TRUE(harness.Run(kSaveToolpathCommand));
    ASSERT_NE(Active<ToolpathSaveForm>(), nullptr);
    auto* saveList = harness.Control<QPlainTextEdit>(kIdToolpathList);
    ASSERT_NE(saveList, nullptr);
    EXPECT_LT(saveList->toPlainText().indexOf(QStringLiteral("First")),
              saveList->toPlainText().indexOf(QStringLiteral("Second")));
    Panel().Item<QToolButton>(kIdListMoveUp)->click();
    harness.ProcessEvents();
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Second"), QStringLiteral("First")}));
    EXPECT_GT(saveList->toPlainText().indexOf(QStringLiteral("First")),
              saveList->toPlainText().indexOf(QStringLiteral("Second")));
    ToolpathSaveForm::SetOutputVisible(false);
}

// The program's toolpath pane shows the panel above its toolbox.
TEST_F(ToolpathList, TheToolpathPaneShowsThePanel) {
    ASSERT_NE(harness.Frame().ToolpathToolbox(), nullptr);
    auto* shown = dynamic_cast<CToolpathListDialog*>(harness.Frame().ToolpathListPanel());
    ASSERT_NE(shown, nullptr);
    AddToolpath(QStringLiteral("Drill 1"));
    ASSERT_NE(harness.Frame().ToolpathList(), nullptr);
    EXPECT_EQ(harness.Frame().ToolpathList()->GetItemCount(), 1);
    EXPECT_EQ(harness.Frame().ToolpathList()->GetItemText(0, 0), QStringLiteral("Drill 1"));
}

// A name the program's toolpath pane cuts short shows whole over its row when the mouse is on it.
TEST_F(ToolpathList, ANameThePaneCutsShortShowsWholeUnderTheMouse) {
    ASSERT_NE(harness.Frame().ToolpathToolbox(), nullptr); // the pane with the panel and its list
    harness.Frame().resize(1280, 800);
    harness.Frame().show();
    harness.Frame().activateWindow();
    for (QDeadlineTimer deadline(5000); !harness.Frame().isActiveWindow() && !deadline.hasExpired();)
        harness.ProcessEvents();
    ASSERT_TRUE(harness.Frame().isActiveWindow()) << "tips show in the active program only";
    harness.App().SetStartupTasksMode(false);
    harness.App().ShowToolpathsTab();
    const QString name = QStringLiteral("3D Roughing of the dome with the 6 mm end mill, second side");
    AddToolpath(name);
    AddToolpath(QStringLiteral("Drill"));
    harness.ProcessEvents();
    CListCtrlEx* list = harness.Frame().ToolpathList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->header()->sectionSize(0), list->viewport()->width()) << "the column spans the list";
    ASSERT_LT(list->CellTextRect(0, 0).width(), list->fontMetrics().horizontalAdvance(name)) << "cut short";
    const auto moveTo = [list](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, list->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
    };
    moveTo(list->CellTextRect(0, 0).center());
    harness.ProcessEvents();
    EXPECT_TRUE(list->ToolTipWindow().IsShowing());
    EXPECT_EQ(list->ToolTipWindow().text(), name);
    moveTo(list->CellTextRect(1, 0).center());
    harness.ProcessEvents();
    EXPECT_FALSE(list->ToolTipWindow().IsShowing()) << "\"Drill\" fits";
}

// The panel takes the light end of the toolpath toolbox's background and its texts the window's
// colours when the look changes (View > Appearance).
TEST_F(ToolpathList, ThePanelFollowsTheLook) {
    TolvaneAppToolbox* toolbox = harness.Frame().ToolpathToolbox();
    ASSERT_NE(toolbox, nullptr);
    ASSERT_NE(toolbox->GetPaintManager(), nullptr);
    auto* shown = dynamic_cast<CToolpathListDialog*>(harness.Frame().ToolpathListPanel());
    ASSERT_NE(shown, nullptr);
    auto* title = shown->Item<QLabel>(kIdListTitle);
    ASSERT_NE(title, nullptr);
    for (const int command : {kLastAppearanceCommandId, kFirstAppearanceCommandId}) {
        ASSERT_TRUE(harness.Run(command));
        const QPalette window = QApplication::palette();
        EXPECT_EQ(shown->GetBackgroundColour(), toolbox->GetPaintManager()->Background().light) << command;
        EXPECT_EQ(title->palette().color(QPalette::WindowText), window.color(QPalette::WindowText))
            << command;
    }
}

// A right click on an item offers the "Toolpath" menu at the cursor; each command leaves the
// visibility it names, for the clicked toolpath.
TEST_F(ToolpathList, ContextMenuCommandsSetTheVisibility) {
    for (const char* name : {"Drill 1", "Drill 2", "Drill 3"})
        ASSERT_NE(AddToolpath(QString::fromLatin1(name)), nullptr);
    Panel().resize(300, 400); // room below the three items
    Panel().show();
    harness.ProcessEvents();
    const struct {
        const char* name;
        int command;
        std::vector<bool> before, after; // visibility of the three; the middle one is clicked
    } cases[] = {
        {"Show All", kIdMenuShowAll, {false, false, false}, {true, true, true}},
        {"Show This", kIdMenuShowThis, {false, false, false}, {false, true, false}},
        {"Hide This", kIdMenuHideThis, {true, true, true}, {true, false, true}},
        {"Hide All", kIdMenuHideAll, {true, true, true}, {false, false, false}},
        {"Show Only This", kIdMenuShowOnlyThis, {true, false, true}, {false, true, false}},
        {"Show All But This", kIdMenuShowAllButThis, {false, true, false}, {true, false, true}},
        {"dismissed", 0, {true, false, true}, {true, false, true}},
    };
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 3; ++i)
            toolpaths.SetToolpathVisible(i, c.before[size_t(i)]);
        harness.Hooks().cursor = QPoint(40, 50);
        harness.Hooks().menuAnswers.push_back(c.command);
        const size_t menus = harness.Hooks().menuPositions.size();
        CListCtrlEx& list = List();
        Q_EMIT list.customContextMenuRequested(list.visualItemRect(list.topLevelItem(1)).center());
        ASSERT_EQ(harness.Hooks().menuPositions.size(), menus + 1) << "the menu is shown";
        EXPECT_EQ(harness.Hooks().menuPositions.back(), QPoint(42, 52)) << "beside the cursor";
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(toolpaths.GetToolpath(i)->IsVisible(), c.after[size_t(i)]) << i;
            EXPECT_EQ(List().GetCheck(i), c.after[size_t(i)]) << "the box follows " << i;
        }
    }

    // No menu away from the items, nor while the panel is hidden.
    const size_t menus = harness.Hooks().menuPositions.size();
    Q_EMIT List().customContextMenuRequested(QPoint(5, List().viewport()->height() - 2));
    Panel().hide();
    Panel().OnItemRightClick(1);
    EXPECT_EQ(harness.Hooks().menuPositions.size(), menus);
}

} // namespace CToolpathListDialogTest
