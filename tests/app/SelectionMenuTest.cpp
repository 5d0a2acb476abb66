// The drawing's commands as a user reaches them: the select tool's right-click menu and its
// layer popups, the H and V keys, Copy and Paste from the keyboard, a whole road of commands
// undone to the start, the Options dialog cancelled, and a walk over every menu, toolbar and
// task-panel entry that fails on an enabled one doing nothing.
#include "app/AppSelectionMenu.h"
#include "app/MainFrame.h"
#include "app/MainFrameTables.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/SimulationDisplaySettings.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/uiLayerNewDialog.h"
#include "cad/gui/gxCadViewWidget.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxCadTool.h"
#include "cad/gxCadToolManager.h"
#include "cad/gxComponentPreview.h"
#include "cad/gxGuideLineManager.h"
#include "cad/gxSelectionList.h"
#include "geometry/zdContour.h"
#include "machining/mcMaterialBlock.h"
#include "model/TolvaneModelManager.h"
#include "model/cmInstanceNode.h"
#include "model/cmMeshModel.h"
#include "support/AppTestHarness.h"
#include "util/utProfile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <map>
#include <set>

namespace SelectionMenuTest {

namespace {
constexpr int kFileNew = 57600;
constexpr int kAppExit = 57665;
constexpr int kOptions = 33251;

// What the menu offered: text and enabled state per command id.
struct OfferedItem {
    QString text;
    bool enabled = false;
    bool checked = false;
};

// Recording hooks that also note the items of the menu they are asked to show.
class MenuRecorder : public utRecordingHooks {
public:
    int TrackPopupMenu(QObject* menu, const QPoint& screenPosition) override {
        // The map describes the latest menu alone. The items are copied before the menu is
        // answered, so the tests can read them after the menu object has gone.
        offered.clear();
        if (auto* m = qobject_cast<QMenu*>(menu))
            Collect(*m);
        return utRecordingHooks::TrackPopupMenu(menu, screenPosition);
    }
    // Replaces the queued modal answers of the base class: the dialog is handed to `work`, whose
    // return value becomes the dialog's result. With no `work` set the run is still counted and
    // the result is 0.
    int DoModal(QObject* dialog) override {
        ++modalRuns;
        return work ? work(dialog) : 0;
    }
    // Use count() to ask whether an id was offered. Indexing with an id the menu did not have adds
    // a blank entry whose enabled and checked are false, so a check for a disabled item says
    // nothing about its presence.
    std::map<int, OfferedItem> offered;
    std::function<int(QObject*)> work; // works a modal dialog

private:
    // Submenus are walked recursively and flattened into the one map, so a layer command in a
    // popup is found by its id like a top-level item. The item that opens a submenu is not
    // recorded itself.
    void Collect(QMenu& menu) {
        for (QAction* action : menu.actions()) {
            if (action->menu())
                Collect(*action->menu());
            else if (!action->isSeparator())
                offered[action->data().toInt()] = {action->text(), action->isEnabled(), action->isChecked()};
        }
    }
};

class SelectionMenu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.Start());
        harness.Frame().resize(1280, 800);
        harness.Frame().show();
        harness.Frame().activateWindow();
        // Key presses reach the drawing's commands through the active window, so a frame that
        // never becomes active fails here and not later as a missing mirror or paste.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&harness.Frame()));
        ASSERT_TRUE(harness.Run(kFileNew));
        harness.ProcessEvents();
        document = harness.App().GetTolvaneCadDoc();
        ASSERT_NE(document, nullptr);
        view = harness.App().Get2dView();
        ASSERT_NE(view, nullptr);
        // The panes settle round the view first (layout requests travel up one level a round):
        // a click's pixel is where the drawing then stays.
        for (int i = 0; i < 10; ++i)
            harness.ProcessEvents();
    }
    // Five points, the last equal to the first, make a closed square. It goes straight into the
    // layer, or into the active one when none is given, without an undo step; tests that count
    // undo steps rely on this. The returned pointer is for looking at the object, not for deleting
    // it.
    gxCadContour* AddSquare(double x, double y, double side, gxCadLayer* layer = nullptr) {
        auto contour = std::make_unique<zdContour>(0.001);
        contour->AppendPoint(x, y);
        contour->LineTo(gePoint3(x + side, y, 0));
        contour->LineTo(gePoint3(x + side, y + side, 0));
        contour->LineTo(gePoint3(x, y + side, 0));
        contour->LineTo(gePoint3(x, y, 0));
        auto* object = new gxCadContour(std::move(contour));
        (layer ? layer : document->GetLayerManager()->GetActiveLayer())->AddObject(object, true);
        document->RedrawDrawingView(true);
        return object;
    }
    gxCadLayer* AddLayer(const char* name) {
        auto layer = std::make_unique<gxCadLayer>(QString::fromLatin1(name));
        // The plain pointer is taken before the layer is moved into the manager, since the
        // unique_ptr is empty afterwards.
        gxCadLayer* raw = layer.get();
        gxCadLayer* active = document->GetLayerManager()->GetActiveLayer();
        EXPECT_TRUE(document->GetLayerManager()->AddLayer(std::move(layer), -1));
        // The layer that was active before is made active again, so an AddSquare without a layer
        // goes on drawing where it did, whatever adding a layer does to the active one.
        document->GetLayerManager()->SetActiveLayer(active);
        return raw;
    }
    // Counts the top-level objects on the layers that are not system layers. A group counts as
    // one, whatever it holds.
    int Objects() {
        int count = 0;
        for (const auto& layer : document->Layers().Layers())
            if (!layer->IsSystemLayer())
                count += layer->GetCount();
        return count;
    }
    int UndoCount() { return document->GetUndoManager().GetUndoCount(); }
    // Positions are in pixels of the viewport, the widget that takes the mouse in a scrolling
    // view. `button` is the one that changed and `held` the ones down once the event has happened,
    // which is why Click passes NoButton for the release.
    void Mouse(QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held) {
        QWidget* target = view->viewport();
        QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        harness.ProcessEvents();
    }
    void Click(const QPoint& at, Qt::MouseButton button) {
        Mouse(QEvent::MouseButtonPress, at, button, button);
        Mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    void Type(int key, Qt::KeyboardModifiers modifiers) {
        view->setFocus();
        QTest::keyClick(view, Qt::Key(key), modifiers);
        harness.ProcessEvents();
    }
    // Worked out from the zoom and origin at the time of the call, so ask again after anything
    // that moves the view and do not keep the result.
    QPoint Pixel(double x, double y) { return view->View().WorldToPixel(gePoint2(x, y)); }
    // The simulation's settings outlive the application: the walk's toggles go back.
    void TearDown() override { GetAppShadingSettings() = SimulationDisplaySettings{}; }
    // Right click on the drawing, the menu answered with `choice`.
    void RightClickChoosing(const QPoint& at, int choice) {
        // The answer has to be queued before the click, because the menu asks for it while the
        // calls below are running, and nothing else is there to pick an item.
        menus->menuAnswers.push_back(choice);
        Click(at, Qt::RightButton);
        harness.App().ProcessIdle();
        harness.ProcessEvents();
    }

    AppTestHarness harness;
    TolvaneCadDoc* document = nullptr;
    gxCadViewWidget* view = nullptr;
    // Null in the plain SelectionMenu fixture; WithMenuRecorder fills it. RightClickChoosing and
    // any look at the offered items therefore need a test built on WithMenuRecorder.
    std::unique_ptr<MenuRecorder> menus;
};

class WithMenuRecorder : public SelectionMenu {
protected:
    void SetUp() override {
        SelectionMenu::SetUp();
        // Made once the application is up and the job is open. Tests of this fixture read boxes
        // and menu positions from `menus`, not from the harness's own hooks.
        menus = std::make_unique<MenuRecorder>();
    }
    void TearDown() override {
        // Dropped first, in the reverse of the order in which things were made, so the recorder is
        // gone before the base class cleans up and the harness is destroyed.
        menus.reset();
        SelectionMenu::TearDown();
    }
};
} // namespace

TEST_F(WithMenuRecorder, RightClickOffersTheSelectionMenuAndRunsTheChoice) {
    gxCadContour* square = AddSquare(50, 50, 40);
    // The square runs from 50 to 90 both ways, so 50, 70 is the middle of its left edge. The click
    // has to land on the line of the vector, and the same point serves several tests below.
    Click(Pixel(50, 70), Qt::LeftButton);
    ASSERT_TRUE(square->IsSelected());
    RightClickChoosing(Pixel(50, 70), kDocCmdEditDelete);
    ASSERT_EQ(menus->menuPositions.size(), 1u);
    // The menu opens two pixels right of and below the click, in screen coordinates, hence the
    // conversion from the viewport.
    EXPECT_EQ(menus->menuPositions[0], view->viewport()->mapToGlobal(Pixel(50, 70)) + QPoint(2, 2));
    for (const AppMenuItem& item : AppSelectionMenuItems())
        if (item.id != 0) {
            EXPECT_EQ(menus->offered.count(item.id), 1u) << item.id;
        }
    EXPECT_TRUE(menus->offered[kDocCmdEditDelete].enabled);
    EXPECT_TRUE(menus->offered[kDocCmdEditCopy].enabled);
    EXPECT_FALSE(menus->offered[kDocCmdGroup].enabled) << "one object";
    EXPECT_FALSE(menus->offered[kDocCmdJoinWithLine].enabled) << "a closed vector";
    EXPECT_FALSE(menus->offered[kDocCmdConvertToCurves].enabled) << "no text";
    EXPECT_FALSE(menus->offered[kDocCmdBreakTextIntoLines].enabled) << "no text";
    EXPECT_FALSE(menus->offered[kDocCmdObjectProperties].enabled) << "a vector has no properties";
    EXPECT_TRUE(menus->offered[kAppMoveToLayerFirstId].checked) << "the selection's layer";
    EXPECT_EQ(Objects(), 0) << "Delete ran";
    // The undo brings the square back, which shows that the menu's Delete went through the undo
    // list and did not simply drop the object.
    ASSERT_TRUE(harness.Run(kDocCmdEditUndo));
    EXPECT_EQ(Objects(), 1);
}

TEST_F(WithMenuRecorder, MoveToTheSharedLayerDoesNothingAndCopyToLayerIsOneUndoStep) {
    gxCadContour* square = AddSquare(50, 50, 40);
    gxCadLayer* second = AddLayer("Second");
    gxCadLayer* first = document->GetLayerManager()->GetActiveLayer();
    Click(Pixel(50, 70), Qt::LeftButton);
    ASSERT_TRUE(square->IsSelected());

    RightClickChoosing(Pixel(50, 70), kAppMoveToLayerFirstId); // "Layer 1", where it lies
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_EQ(first->GetCount(), 1);

    // The layer popups number their items from a first id upwards in layer order: the first id is
    // Layer 1 and the first id plus 1 is Second.
    RightClickChoosing(Pixel(50, 70), kAppCopyToLayerFirstId + 1);
    EXPECT_EQ(first->GetCount(), 1);
    EXPECT_EQ(second->GetCount(), 1);
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_TRUE(menus->offered.count(kAppCopyToLayerFirstId + 1)) << "Second is listed";

    ASSERT_EQ(document->Selection().GetCount(), 1);
    EXPECT_EQ(document->Selection().GetHead()->GetLayerId(), second->GetId()) << "the copy is selected";
    // The selection is now the copy on Second, although the original lies at the very same place
    // on Layer 1. The right click at this point keeps that selection, so the move applies to the
    // copy.
    RightClickChoosing(Pixel(50, 70), kAppMoveToLayerFirstId + 1);
    EXPECT_EQ(UndoCount(), 1) << "already there: nothing moves";
    RightClickChoosing(Pixel(50, 70), kAppMoveToLayerFirstId);
    EXPECT_EQ(first->GetCount(), 2);
    EXPECT_EQ(second->GetCount(), 0);
    // Two steps are on the list, the copy and the one real move. The first undo takes the copy
    // back to Second; the second removes it, leaving the original alone on Layer 1.
    ASSERT_TRUE(harness.Run(kDocCmdEditUndo));
    EXPECT_EQ(second->GetCount(), 1);
    ASSERT_TRUE(harness.Run(kDocCmdEditUndo));
    EXPECT_EQ(second->GetCount(), 0);
    EXPECT_EQ(first->GetCount(), 1);
}

namespace {
// Clicks the main menu's item of the command by mouse on the opened menu; false when no menu
// holds it.
bool ClickMainMenuItem(AppTestHarness& harness, int id) {
    QAction* action = harness.App().Registry().FindAction(id);
    for (QAction* top : harness.Frame().menuBar()->actions()) {
        // Looks at the direct items of each top-level menu, not inside submenus. An id without an
        // action matches no menu, so the function runs through them all and returns false.
        QMenu* menu = top->menu();
        if (!action || !menu || !menu->actions().contains(action))
            continue;
        // popup() returns at once, unlike exec(), so the test can go on to click the open menu.
        // The item's rectangle is asked for after the menu has been laid out.
        menu->popup(harness.Frame().mapToGlobal(QPoint(20, 20)));
        harness.ProcessEvents();
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
        harness.ProcessEvents();
        // True means that the click was sent. A disabled item gives true as well, so callers check
        // the effect of the command or its enabled state for themselves.
        return true;
    }
    return false;
}
} // namespace

TEST_F(WithMenuRecorder, AComponentPictureHasItsOwnMenuAndSplitsThroughTheSelectionMenu) {
    TolvaneModelManager& models = document->GetModelManager();
    cmMeshModel grid(40, 40, 40.0, 40.0);
    // The component is 40 x 40 with its corner at 30, 30, so its picture reaches 70, 70. The
    // clicks at 35, 35 are well inside it, and still outside the square from 40 to 60 that is
    // drawn later.
    grid.SetOrigin(30.0f, 30.0f, 0.0f);
    grid.FillHeights(3.0f);
    cmCreateComponentOptions options;
    options.name = QStringLiteral("Box");
    ASSERT_NE(models.CreateComponent(grid, options), nullptr);
    document->RedrawDrawingView(true);
    harness.ProcessEvents();
    // The picture alone: the short menu, whose Edit Component makes the component active.
    Click(Pixel(35, 35), Qt::LeftButton);
    ASSERT_EQ(document->Selection().GetCount(), 1);
    ASSERT_TRUE(document->Selection().GetHead()->IsComponentPreview());
    RightClickChoosing(Pixel(35, 35), kDocCmdActivateComponent);
    for (const AppMenuItem& item : AppComponentMenuItems())
        if (item.id != 0) {
            EXPECT_EQ(menus->offered.count(item.id), 1u) << item.id;
        }
    EXPECT_EQ(menus->offered.count(kDocCmdGroup), 0u) << "not the vector menu";
    EXPECT_EQ(menus->offered.count(kDocCmdSplitComponent), 0u) << "no vector to split with";
    EXPECT_FALSE(menus->offered[kAppUngroupComponentId].enabled) << "not a group";
    EXPECT_TRUE(menus->offered[kDocCmdBakeComponents].enabled);
    EXPECT_TRUE(menus->offered[kDocCmdActivateComponent].enabled);
    EXPECT_TRUE(models.HasActiveComponent());
    // Making the component active also clears the selection, so the steps after Finish Editing
    // have to select the picture again.
    EXPECT_TRUE(document->Selection().IsEmpty());
    // Finish Editing from the Model menu puts it back as it was.
    ASSERT_TRUE(ClickMainMenuItem(harness, kDocCmdFinishComponentEdit));
    harness.App().ProcessIdle();
    EXPECT_FALSE(models.HasActiveComponent());

    // The picture and a square inside it: the selection menu carries Split.
    gxCadContour* square = AddSquare(40, 40, 20);
    Click(Pixel(35, 35), Qt::LeftButton);
    // The square is added to the selection directly, beside the picture that was just clicked.
    // Split is offered for a picture together with a vector, and the selection menu is the one
    // that carries it.
    document->GetSelectionList()->Add(square, true, false);
    ASSERT_EQ(document->Selection().GetCount(), 2);
    RightClickChoosing(Pixel(35, 35), kDocCmdSplitComponent);
    EXPECT_EQ(menus->offered.count(kDocCmdGroup), 1u);
    EXPECT_TRUE(menus->offered[kDocCmdSplitComponent].enabled);
    std::vector<GUID> parts;
    models.GetChildIds(parts, GUID{});
    ASSERT_EQ(parts.size(), 2u) << "split in two";
    EXPECT_EQ(models.FindNode(parts[0])->GetName(), QStringLiteral("Box - A"));
    EXPECT_EQ(models.FindNode(parts[1])->GetName(), QStringLiteral("Box - B"));
    ASSERT_EQ(document->Selection().GetCount(), 1) << "part A's picture";
    EXPECT_EQ(GetComponentPreview(document->GetSelectionList()->GetHead())->GetComponentId(), parts[0]);

    // Volume and Bake by mouse on the Model menu.
    menus->boxes.clear();
    ASSERT_TRUE(ClickMainMenuItem(harness, kDocCmdComponentVolume));
    ASSERT_EQ(menus->boxes.size(), 1u);
    EXPECT_TRUE(menus->boxes.front().text.startsWith(QStringLiteral("The approximate volume")));
    // The point lies outside the square that divided the component, so the click finds part B, the
    // remainder, and not part A, which the split left selected.
    Click(Pixel(35, 35), Qt::LeftButton); // part B's picture
    ASSERT_TRUE(models.FindNode(parts[1])->IsSelected());
    const int steps = UndoCount();
    ASSERT_TRUE(harness.IsEnabled(kDocCmdBakeComponents));
    ASSERT_TRUE(ClickMainMenuItem(harness, kDocCmdBakeComponents));
    harness.App().ProcessIdle();
    // Checks that the undo list has grown without fixing by how much, so the number of steps a
    // bake records is left open.
    EXPECT_GT(UndoCount(), steps) << "baked";
    ASSERT_EQ(document->Selection().GetCount(), 1) << "the new component's picture";
    const GUID baked = GetComponentPreview(document->GetSelectionList()->GetHead())->GetComponentId();
    EXPECT_TRUE(models.FindNode(baked)->IsSelected());
    EXPECT_NE(baked, parts[1]);
}

// Move to Front and Move To Back of the component menu draw the clicked picture last or first of
// its layer, each one undo step; a move to where it stands is none.
TEST_F(WithMenuRecorder, MoveToFrontAndBackReorderAComponentPictureInItsLayer) {
    TolvaneModelManager& models = document->GetModelManager();
    std::vector<gxCadObject*> pictures;
    // The pictures cover x 30 to 70 and x 50 to 90. A click at 35, 50 therefore hits the first one
    // alone, whichever of the two is drawn on top.
    for (const float x : {30.0f, 50.0f}) { // overlapping over 50..70 mm
        cmMeshModel grid(20, 20, 40.0, 40.0);
        grid.SetOrigin(x, 30.0f, 0.0f);
        grid.FillHeights(3.0f);
        cmInstanceNode* component = models.CreateComponent(grid, cmCreateComponentOptions{});
        ASSERT_NE(component, nullptr);
        pictures.push_back(document->FindComponentDrawingObject(*component));
        ASSERT_NE(pictures.back(), nullptr);
    }
    document->RedrawDrawingView(true);
    harness.ProcessEvents();
    gxCadLayer* layer = document->GetLayerManager()->GetLayerWithId(pictures[0]->GetLayerId());
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->GetId(), pictures[1]->GetLayerId());
    // Takes a copy of the layer's objects in drawing order, so it can be kept and compared after a
    // command has changed the layer. Later entries are drawn over earlier ones.
    const auto order = [&] {
        std::vector<gxCadObject*> objects;
        for (gxCadObject* object : layer->Objects())
            objects.push_back(object);
        return objects;
    };
    ASSERT_EQ(order(), pictures);
    const std::vector<gxCadObject*> front = {pictures[1], pictures[0]};
    // Each row starts from the order that the row before left. The second row repeats the move to
    // the front, so the picture already stands there: the order stays and no undo step is added.
    const struct {
        int choice;
        std::vector<gxCadObject*> order;
        const char* step; // the undo step's name; null: none
    } rows[] = {{kAppMoveToFrontId, front, "Move to Front"},
                {kAppMoveToFrontId, front, nullptr},
                {kAppMoveToBackId, pictures, "Move To Back"},
                {kAppMoveToFrontId, front, "Move to Front"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.choice);
        document->ClearSelection();
        Click(Pixel(35, 50), Qt::LeftButton); // the first picture alone
        ASSERT_EQ(document->Selection().GetCount(), 1);
        ASSERT_EQ(document->GetSelectionList()->GetHead(), pictures[0]);
        // Cleared so that the check after the command shows that the command set it. The flag is
        // expected in every row, including the one that moves nothing.
        document->SetModifiedFlag(false);
        const std::vector<gxCadObject*> before = order();
        const int steps = UndoCount();
        RightClickChoosing(Pixel(35, 50), row.choice);
        EXPECT_TRUE(menus->offered[row.choice].enabled);
        EXPECT_EQ(order(), row.order);
        EXPECT_TRUE(document->IsModified());
        if (!row.step) {
            EXPECT_EQ(UndoCount(), steps);
            // Stops here for the row without a step of its own; an undo would take back the step
            // of the row before it.
            continue;
        }
        EXPECT_EQ(UndoCount(), steps + 1);
        EXPECT_EQ(document->GetUndoManager().GetUndoDescription(), QString::fromLatin1(row.step));
        ASSERT_TRUE(harness.Run(kDocCmdEditUndo));
        EXPECT_EQ(order(), before);
        // The redo is part of the check and also the set-up for the next row, which expects the
        // order as the command left it.
        ASSERT_TRUE(harness.Run(kDocCmdEditRedo));
        EXPECT_EQ(order(), row.order);
    }
}

TEST_F(WithMenuRecorder, UngroupComponentOfTheMenuSplitsAComponentGroupGroupedByTheMenu) {
    TolvaneModelManager& models = document->GetModelManager();
    // Two components of 20 x 20 with their corners at x 20 and x 70, so they do not touch, and a
    // click at 25, 25 finds the first alone.
    for (const float x : {20.0f, 70.0f}) {
        cmMeshModel grid(20, 20, 20.0, 20.0);
        grid.SetOrigin(x, 20.0f, 0.0f);
        grid.FillHeights(2.0f);
        ASSERT_NE(models.CreateComponent(grid, {}), nullptr);
    }
    document->RedrawDrawingView(true);
    harness.ProcessEvents();
    // Counts the nodes directly under the root of the model tree: two separate components give 2,
    // and one group holding both gives 1.
    const auto topLevel = [&] {
        std::vector<GUID> ids;
        models.GetChildIds(ids, GUID{});
        return ids.size();
    };
    Click(Pixel(25, 25), Qt::LeftButton);
    // Adds the other picture to the one selected by the click. Two selected pictures bring up the
    // selection menu with Group; a single picture would bring up the component menu.
    for (gxCadObject* object : document->GetLayerManager()->GetActiveLayer()->Objects())
        if (!object->IsSelected())
            document->GetSelectionList()->Add(object, true, false);
    ASSERT_EQ(document->Selection().GetCount(), 2);
    RightClickChoosing(Pixel(25, 25), kDocCmdGroup);
    EXPECT_EQ(menus->offered.count(kAppUngroupComponentId), 0u) << "two pictures: the selection menu";
    ASSERT_EQ(topLevel(), 1u) << "grouped";
    ASSERT_EQ(document->Selection().GetCount(), 1) << "the group's picture";

    // The group has one picture, and with that alone selected the right click gives the component
    // menu, where Ungroup is enabled because the component is a group.
    RightClickChoosing(Pixel(25, 25), kAppUngroupComponentId);
    EXPECT_TRUE(menus->offered[kAppUngroupComponentId].enabled) << "a component group";
    EXPECT_EQ(topLevel(), 2u) << "ungrouped";
}

TEST_F(WithMenuRecorder, GuideItemsPutAGuideThroughTheClickedPoint) {
    const int before = document->GetGuideLineManager()->GetCount();
    // Puts a horizontal guide through y = 80. The next click is at y = 120, clear of that line.
    RightClickChoosing(Pixel(120, 80), kAppInsertHorizontalGuideId);
    RightClickChoosing(Pixel(150, 120),
                       kAppInsertVerticalGuideId); // off the first guide: on it opens its properties
    ASSERT_EQ(document->GetGuideLineManager()->GetCount(), before + 2);
    EXPECT_TRUE(menus->offered[kAppInsertHorizontalGuideId].enabled);
}

TEST_F(WithMenuRecorder, MoveToANewLayerMakesTheLayerThenMovesTheSelection) {
    gxCadContour* square = AddSquare(50, 50, 40);
    gxCadLayer* first = document->GetLayerManager()->GetActiveLayer();
    Click(Pixel(50, 70), Qt::LeftButton);
    ASSERT_TRUE(square->IsSelected());
    // Called while the menu command has its dialog open: it types the name and presses OK as a
    // user would. The number returned is the dialog's answer, 1 for OK and 2 for Cancel, so a
    // dialog that refuses the name makes the command stop.
    menus->work = [](QObject* object) {
        auto* dialog = qobject_cast<uiLayerNewDialog*>(object);
        EXPECT_NE(dialog, nullptr);
        dialog->Item<QLineEdit>(kIdLayerNewName)->setText(QStringLiteral("Cut Out"));
        dialog->Item<QPushButton>(kIdLayerNewOk)->click();
        return dialog->result() == QDialog::Accepted ? 1 : 2;
    };
    RightClickChoosing(Pixel(50, 70), kAppMoveToNewLayerId);
    gxCadLayer* made = document->GetLayerManager()->FindLayerByName(QStringLiteral("Cut Out"));
    ASSERT_NE(made, nullptr);
    // The layer has to exist before the square can move into it; one object here and none on the
    // first layer show that the object was moved and not copied.
    EXPECT_EQ(made->GetCount(), 1);
    EXPECT_EQ(first->GetCount(), 0);
    EXPECT_EQ(document->GetLayerManager()->GetActiveLayer(), made) << "the dialog's active box was ticked";
}

TEST_F(SelectionMenu, HAndVMirrorTheSelectionAboutItsCentre) {
    // The wedge is not symmetrical, so a mirror shows in its points. Its box is x 50 to 90 and y
    // 50 to 60, with the centre at 70, 55. H turns x into 140 - x, taking the start and the end
    // from 50 to 90; V turns y into 110 - y, taking the start from 50 to 60.
    auto contour = std::make_unique<zdContour>(0.001);
    contour->AppendPoint(50, 50);
    contour->LineTo(gePoint3(90, 50, 0));
    contour->LineTo(gePoint3(50, 60, 0));
    auto* wedge = new gxCadContour(std::move(contour));
    document->GetLayerManager()->GetActiveLayer()->AddObject(wedge, true);
    ASSERT_TRUE(document->GetSelectionList()->Add(wedge, true, false));
    Type(Qt::Key_H, Qt::NoModifier);
    EXPECT_NEAR(wedge->GetStartPoint().x, 90, 1e-9);
    EXPECT_NEAR(wedge->GetEndPoint().x, 90, 1e-9);
    Type(Qt::Key_V, Qt::NoModifier);
    EXPECT_NEAR(wedge->GetStartPoint().y, 60, 1e-9);
    EXPECT_EQ(UndoCount(), 2);
    EXPECT_EQ(document->GetUndoManager().GetUndoDescription(), QStringLiteral("Mirror Vectors"));
}

TEST_F(SelectionMenu, ShiftHFlipsAboutTheJobsCentreAndCtrlHMirrorsACopy) {
    gxCadContour* square = AddSquare(10, 10, 10);
    ASSERT_TRUE(document->GetSelectionList()->Add(square, true, false));
    const geBox3& block = GetAppMaterialBlock().GetBox();
    const double centreX = (block.min.x + block.max.x) / 2.0;
    Type(Qt::Key_H, Qt::ShiftModifier);
    // The square spans x 10 to 20. Mirrored about c, its right edge at 20 becomes the left edge at
    // 2c - 20; with c at 150 that is 280, and the square spans 280 to 290.
    EXPECT_NEAR(square->GetBoundingBox().min.x, 2 * centreX - 20, 1e-9);
    EXPECT_EQ(Objects(), 1);
    Type(Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(Objects(), 2) << "Ctrl keeps the square and mirrors a copy";
    // The original has to stay where the flip before put it; the count of two above accounts for
    // the mirrored copy.
    EXPECT_NEAR(square->GetBoundingBox().min.x, 2 * centreX - 20, 1e-9);
    EXPECT_EQ(document->GetUndoManager().GetUndoDescription(), QStringLiteral("Mirror Vectors"));
    ASSERT_TRUE(harness.Run(kDocCmdEditUndo));
    EXPECT_EQ(Objects(), 1);
}

TEST_F(SelectionMenu, CopyAndPasteFromTheKeyboardGoThroughTheSystemClipboard) {
    AddSquare(50, 50, 40);
    Type(Qt::Key_A, Qt::ControlModifier);
    Type(Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("application/x-tolvanevectordatav3")));
    harness.App().ProcessIdle();
    Type(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Objects(), 2);
    // After the paste the selection holds the new square alone, although Ctrl+A had selected the
    // original.
    EXPECT_EQ(document->Selection().GetCount(), 1);

    // Unmarked text; a script marked as one runs instead (DocumentScriptRoadTest).
    QGuiApplication::clipboard()->setText(QStringLiteral("print('x')\n"));
    harness.App().ProcessIdle();
    EXPECT_FALSE(harness.IsEnabled(kDocCmdEditPaste)) << "another program's text is not ours";
    Type(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Objects(), 2);
    EXPECT_EQ(document->GetUndoManager().GetUndoDescription(), QStringLiteral("Paste Vectors"))
        << "Ctrl+V with nothing of ours to paste does nothing, not a mirror";
}

TEST_F(SelectionMenu, ARoadOfCommandsUndoesToTheStart) {
    // The two squares overlap between x 5 and 10, so the weld later joins them, and the copies
    // pasted over them, into a single outline.
    AddSquare(0, 0, 10);
    AddSquare(5, 0, 10);
    gxCadLayer* second = AddLayer("Second");
    ASSERT_TRUE(harness.Run(kDocCmdSelectAllVectors));
    ASSERT_TRUE(harness.Run(kDocCmdEditCopy));
    ASSERT_TRUE(harness.Run(kDocCmdEditPaste));
    EXPECT_EQ(Objects(), 4);
    // Selects again because a paste leaves its new objects selected alone; the weld is to take the
    // originals as well, four objects into one.
    ASSERT_TRUE(harness.Run(kDocCmdSelectAllVectors));
    ASSERT_TRUE(harness.Run(kDocCmdWeld));
    EXPECT_EQ(Objects(), 1);
    // A second object beside the welded outline, so that there is something to group. It is added
    // outside the undo list.
    AddSquare(40, 40, 5);
    ASSERT_TRUE(harness.Run(kDocCmdSelectAllVectors));
    ASSERT_TRUE(harness.Run(kDocCmdGroup));
    ASSERT_EQ(Objects(), 1);
    EXPECT_TRUE(document->MoveSelectionToLayer(second));
    EXPECT_EQ(second->GetCount(), 1);
    // Goes back until Undo is no longer enabled. The assertion inside ends the test if a step
    // fails, so a command that refuses to run cannot keep the loop going.
    while (harness.IsEnabled(kDocCmdEditUndo))
        ASSERT_TRUE(harness.Run(kDocCmdEditUndo));
    EXPECT_EQ(second->GetCount(), 0);
    EXPECT_EQ(Objects(), 3) << "two squares drawn, one added before grouping";
}

TEST_F(SelectionMenu, ZoomSelectedFitsTheSelectionIntoTheView) {
    gxCadContour* square = AddSquare(100, 100, 4);
    view->View().ZoomToBox(geBox2(gePoint2(0, 0), gePoint2(1000, 1000)), 0.0); // the whole drawing area
    const double before = view->View().GetScale();
    ASSERT_TRUE(document->GetSelectionList()->Add(square, true, false));
    ASSERT_TRUE(harness.Run(kDocCmdZoomSelected));
    // Going from a box 1000 across to a square of 4 enlarges the view far more than tenfold, so
    // the factor leaves plenty of room for margins and the shape of the window.
    EXPECT_GT(view->View().GetScale(), before * 10) << "a 4 mm square fills the view";
    // The middle of a square that starts at 100 and is 4 wide is 102. It may be off the middle of
    // the viewport by two pixels for rounding.
    const QPoint centre = Pixel(102, 102);
    EXPECT_NEAR(centre.x(), view->viewport()->width() / 2, 2);
    EXPECT_NEAR(centre.y(), view->viewport()->height() / 2, 2);
}

TEST_F(SelectionMenu, OptionsCancelledSavesNothing) {
    harness.Hooks().modalAnswers.push_back(2); // IDCANCEL
    ASSERT_TRUE(harness.Run(kOptions));
    EXPECT_EQ(harness.Hooks().modalRuns, 1);
    // Whether the key exists is what tells the two runs apart, not its value: nobody changes a
    // setting here. Cancel must leave the profile without the key, and OK writes it even though
    // the value is unchanged.
    EXPECT_FALSE(
        utProfileIntExists(QStringLiteral("AppDefaults"), QStringLiteral("WindowPreserveTabLayout")));
    harness.Hooks().modalAnswers.push_back(1); // IDOK
    ASSERT_TRUE(harness.Run(kOptions));
    EXPECT_TRUE(utProfileIntExists(QStringLiteral("AppDefaults"), QStringLiteral("WindowPreserveTabLayout")));
}

namespace {
// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    // Returning false lets the event go on to the widget, so counting the paints does not stop the
    // view from drawing. Qt drops the filter by itself when the counter is destroyed.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};
} // namespace

TEST_F(SelectionMenu, RefreshDrawsTheDrawingViewAfresh) {
    PaintCounter counter(view->viewport());
    // Lets the paints already waiting happen before the count is read, so that the increase below
    // comes from the Refresh command.
    harness.ProcessEvents();
    const int before = counter.paints;
    ASSERT_TRUE(harness.Run(32991));
    harness.ProcessEvents();
    EXPECT_GT(counter.paints, before);
}

namespace {
// What a user can see change after a command: a box, sound or dialog, the drawing and its
// selection, the undo lists, the panes and forms, the view's zoom, the clipboard, the windows.
struct Observed {
    std::vector<double> values;
    // The snapshots are compared value by value in the order Observe adds them, and their lengths
    // as well, so a job or window that comes or goes makes them differ too.
    bool operator==(const Observed&) const = default;
};

Observed Observe(AppTestHarness& harness, int paints, int id) {
    Observed o;
    o.values.push_back(paints);
    o.values.push_back(harness.IsChecked(id) ? 1 : 0);
    utRecordingHooks& hooks = harness.Hooks();
    auto add = [&](double v) { o.values.push_back(v); };
    add(double(hooks.boxes.size()));
    add(double(hooks.beeps.size()));
    add(double(hooks.fileDialogs.size()));
    add(double(hooks.folderDialogs.size()));
    add(double(hooks.menuPositions.size()));
    add(double(hooks.openedDocuments.size()));
    add(hooks.modalRuns);
    TolvaneCadDoc* document = harness.App().GetTolvaneCadDoc();
    // Objects are told apart by the low 24 bits of their address, a number that a double holds
    // exactly. The same is done for the tool, the open forms and the current window; the value
    // serves for comparison and nothing else.
    add(double(reinterpret_cast<uintptr_t>(document) & 0xffffff));
    if (document) {
        add(document->GetUndoManager().GetUndoCount());
        add(document->GetUndoManager().GetRedoCount());
        // The change count catches a command that picks other objects but leaves as many of them
        // selected as before.
        add(document->Selection().GetChangeCount());
        add(document->Selection().GetCount());
        add(document->Layers().GetCount());
        add(document->IsModified() ? 1 : 0);
        int objects = 0;
        for (const auto& layer : document->Layers().Layers()) {
            objects += layer->GetCount();
            add(layer->IsVisible() ? 1 : 0);
        }
        add(objects);
        const geBox2 box = document->Selection().GetBoundingBox();
        // An empty selection has an invalid box, whose corners mean nothing, so -1 is stored in
        // their place and two empty selections compare equal.
        add(box.IsInvalid() ? -1 : box.min.x);
        add(box.IsInvalid() ? -1 : box.min.y);
        add(box.IsInvalid() ? -1 : box.max.x);
        add(box.IsInvalid() ? -1 : box.max.y);
        add(document->IsSelectToolActive() ? 1 : 0);
        const gxCadTool* tool = document->GetToolManager()->GetActiveTool();
        add(tool ? double(reinterpret_cast<uintptr_t>(tool) & 0xffffff) : 0);
    }
    MainFrame& frame = harness.Frame();
    for (int pane : {kStartupPaneId, kDrawingPaneId, kToolpathPaneId})
        add(frame.IsPaneVisible(pane) ? 1 : 0);
    for (TolvaneAppToolbox* toolbox : {frame.DrawingToolbox(), frame.ToolpathToolbox()})
        add(toolbox && toolbox->HasActiveForm()
                ? double(reinterpret_cast<uintptr_t>(toolbox->GetActiveForm()) & 0xffffff)
                : 0);
    add(double(reinterpret_cast<uintptr_t>(frame.MdiArea()->currentSubWindow()) & 0xffffff));
    add(double(frame.MdiArea()->subWindowList().size()));
    for (const QMdiSubWindow* child : frame.MdiArea()->subWindowList()) {
        add(child->geometry().x());
        add(child->geometry().y());
        add(child->geometry().width());
        add(child->geometry().height());
        add(child->isMaximized() ? 1 : 0);
    }
    if (gxCadViewWidget* view = harness.App().Get2dView()) {
        add(view->View().GetScale());
        add(view->View().GetOrigin().x);
        add(view->View().GetOrigin().y);
    }
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    // The hash covers the names of the formats on the clipboard, not the data. New data in the
    // same formats would look unchanged, which is why the walk below empties the clipboard before
    // each command but Paste.
    add(clip ? double(qHash(clip->formats().join(QLatin1Char(','))) & 0xffffff) : 0);
    add(double(QApplication::topLevelWidgets().size()));
    return o;
}
} // namespace

TEST_F(SelectionMenu, EveryEnabledMenuToolbarAndTaskPanelEntryDoesSomething) {
    // A set, so a command that stands in a menu, on a toolbar and in a task panel is run once, and
    // the commands run in ascending order of id.
    std::set<int> ids;
    for (const MenuTable& menu : MainMenuTables())
        for (const MenuEntry& entry : menu.entries)
            if (entry.id != 0)
                ids.insert(entry.id);
    for (int toolbar : {128, 140, 202, 156, 226, 177, 350, 261, 242})
        if (const std::vector<int>* table = FindToolbarTable(toolbar))
            ids.insert(table->begin(), table->end());
    for (const auto* rows : {&DrawingGroupRows(), &ToolpathGroupRows()})
        for (const GroupRow& row : *rows)
            ids.insert(row.ids.begin(), row.ids.end());
    // In the tables 0 stands for no command. The menu loop skips it already, but the toolbar and
    // panel tables are copied whole.
    ids.erase(0);
    ids.erase(kAppExit); // ends the program: its own tests cover it
    // Showing a view that is already the one shown changes nothing a user could see; the 3D
    // view needs OpenGL, which the offscreen run has not (its own tests run under Xvfb).
    ids.erase(kDocCmdShow2dView);
    ids.erase(kDocCmdShow3dView);
    // Loading the layout the new job already shows (none saved yet) changes nothing either; the
    // window-layout road covers it.
    ids.erase(kRestoreWindowLayoutCommand);
    // The model picture export has nothing to write without components; the component commands'
    // tests cover it.
    ids.erase(kDocCmdExportModelImage);

    std::vector<int> silent;
    PaintCounter drawingPaints(view->viewport());
    for (int id : ids) {
        // Each command meets a job with two overlapping squares and one of them selected.
        if (!harness.App().GetTolvaneCadDoc()) {
            ASSERT_TRUE(harness.Run(kFileNew));
            harness.ProcessEvents();
        }
        document = harness.App().GetTolvaneCadDoc();
        if (Objects() < 2) {
            AddSquare(0, 0, 10);
            AddSquare(5, 0, 10);
        }
        // With fewer than two objects selected, everything on the active layer is selected afresh,
        // so that commands which need two vectors are enabled as well.
        if (document->Selection().GetCount() < 2) {
            document->ClearSelection();
            for (gxCadObject* object : document->GetLayerManager()->GetActiveLayer()->Objects())
                document->GetSelectionList()->Add(object, true, false);
        }
        // Looks at a tiny box far from the squares, so that any command which zooms to the
        // drawing, the selection or the job has to change the scale or the origin.
        if (gxCadView* drawing = harness.App().Get2dView() ? &harness.App().Get2dView()->View() : nullptr)
            drawing->ZoomToBox(geBox2(gePoint2(1000, 1000), gePoint2(1001, 1001)), 0.0);
        // Paste is left with whatever an earlier command put on the clipboard, since without that
        // it would be disabled and passed over.
        if (id != kDocCmdEditPaste)
            QGuiApplication::clipboard()->clear();
        harness.App().ProcessIdle();
        if (!harness.IsEnabled(id))
            continue;
        harness.ProcessEvents();
        // Taken after the event loop has run, so that paints left over from the preparation are
        // not credited to the command.
        const Observed before = Observe(harness, drawingPaints.paints, id);
        // A radio choice chosen again (a quality already set) rightly changes nothing.
        const bool checkedBefore = harness.IsChecked(id);
        harness.Run(id);
        harness.ProcessEvents();
        if (Observe(harness, drawingPaints.paints, id) == before && !checkedBefore)
            silent.push_back(id);
    }
    // Silent commands are collected and reported together by id, so one run shows them all and
    // does not stop at the first.
    EXPECT_TRUE(silent.empty()) << ::testing::PrintToString(silent);
}

} // namespace SelectionMenuTest

namespace SelectionMenuTest {

// The component made from the toolpath preview covers the whole material.  Its picture lies
// under every vector, whichever layer it stands on, so the drawing stays in sight.
TEST_F(WithMenuRecorder, AComponentFromTheToolpathPreviewLeavesTheDrawingInSight) {
    AddSquare(50, 50, 40); // on Layer 1
    gxCadLayer* second = AddLayer("Second");
    // Second is active when the component is made, while the square lies on Layer 1. A picture
    // that simply joined the active layer would be drawn over the square.
    document->GetLayerManager()->SetActiveLayer(second);
    ASSERT_TRUE(document->SimulateToolpath());
    // Marks the view as out of date, draws it at once and reads one pixel from the drawn image
    // without waiting for a paint event. The mask drops the alpha byte, so colours alone are
    // compared.
    const auto pixelAt = [this](double x, double y) {
        view->View().InvalidateView(true);
        view->RenderDirty();
        const QPoint p = Pixel(x, y);
        return view->Image().pixel(p.x(), p.y()) & 0xFFFFFFu;
    };
    // The first point is on the left edge of the square. The second, at y 45, is below the
    // square's lower edge at y 50 and shows bare material. Both are read before the component
    // exists, to compare with afterwards.
    const QRgb edge = pixelAt(50, 70);
    const QRgb material = pixelAt(70, 45);
    ASSERT_NE(edge, material) << "the square's line shows";

    ASSERT_TRUE(ClickMainMenuItem(harness, kDocCmdComponentFromPreview));
    // Counts pictures on all layers, system layers included, so the result does not depend on
    // where the picture was put.
    int pictures = 0;
    for (const auto& layer : document->Layers().Layers())
        for (const gxCadObject* object : layer->Objects())
            pictures += object->IsComponentPreview();
    ASSERT_EQ(pictures, 1) << "the component's picture was made";
    // This makes the next check mean something: it shows that the picture really was drawn over
    // the material, so the unchanged edge colour comes from the square lying above it.
    EXPECT_NE(pixelAt(70, 45), material) << "the picture covers the material";
    EXPECT_EQ(pixelAt(50, 70), edge) << "the square on the layer below still shows over it";
}

} // namespace SelectionMenuTest
