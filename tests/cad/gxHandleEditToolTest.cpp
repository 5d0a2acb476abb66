/*
 * Drives the node editing tool with mouse, key and menu events and checks the contour, the handle
 * list, the selection and the undo steps that result. The fixture links a document, a view and the
 * tool. Its helpers turn drawing points into pixels and back, so that a test can speak in drawing
 * units while the tool receives both. Most tests first click an object to begin editing, since
 * handles exist only from then on. Undo states go to a real undo manager, but ungrouping and
 * posted commands are merely recorded, and menus and questions are answered from queues in the
 * hooks. Ten pixels make one drawing unit, and pixel y runs downwards.
 */
#include "CadViewTestSupport.h"
#include "SnapTestSupport.h"

#include "cad/gxCadObjectGroup.h"
#include "cad/gxContourHandleList.h"
#include "cad/gxHandleEditTool.h"
#include "cad/gxSelectionList.h"
#include "cad/gxToolCommand.h"
#include "cad/umUndoRedoManager.h"
#include "support/utRecordingHooks.h"
#include "util/utDiagnostics.h"

namespace gxHandleEditToolTest {

using namespace cadtest;

namespace {

void ExpectAt(const gePoint2& p, double x, double y, const char* what = "") {
    // The slack covers rounding in the pixel and drawing conversions; one pixel is 0.1 units, so a
    // node that is off by a pixel still fails.
    EXPECT_NEAR(p.x, x, 1e-9) << what;
    EXPECT_NEAR(p.y, y, 1e-9) << what;
}

// A document that keeps undo states and records posted requests.
class EditDocument : public SnapDocument {
public:
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state) override {
        return undo.AddState(std::move(state));
    }
    // Only notes the arguments. The group stays in the drawing, so a test can pick the same one
    // again.
    bool UngroupSelection(bool all, bool toOriginalLayers) override {
        ungroups.push_back({all, toOriginalLayers});
        return true;
    }
    // Nothing is carried out here. Tests read the recorded ids to see what the tool handed over to
    // the application.
    bool PostToolCommand(const gxToolCommand& command) override {
        posted.push_back(command.commandId);
        return true;
    }
    // As the document's Undo command: the selection goes first, then the tool hears of it.
    bool UndoLast(gxCadTool& tool) {
        // Clearing comes before the undo because the undo may replace the selected object, and the
        // selection would then hold a pointer to the old one.
        selection.Clear();
        const bool done = undo.Undo(this);
        tool.OnDocumentChanged(true);
        return done;
    }

    umUndoRedoManager undo;
    std::vector<int> posted;
    std::vector<std::pair<bool, bool>> ungroups; // (all levels, onto the members' layers)
};

// A contour that counts how often its node editing begins and ends.
class CountingContour : public gxCadContour {
public:
    // The counters belong to the test and are written through these pointers, so no edit may begin
    // or end on this object once they are gone. A test with local counters has to finish editing
    // before it returns, as TearDown deactivates the tool later.
    CountingContour(std::unique_ptr<zdContour> contour, int* begins, int* ends)
        : gxCadContour(std::move(contour)), m_begins(begins), m_ends(ends) {}
    // Returning true lets the edit go ahead. The base class is not called, so only the counter
    // changes.
    bool BeginNodeEdit() override {
        ++*m_begins;
        return true;
    }
    void EndNodeEdit() override { ++*m_ends; }

private:
    int* m_begins;
    int* m_ends;
};

class gxHandleEditToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        utClearSettings();
        // The snap manager is a singleton shared by all tests in the process, so its settings are
        // put back to defaults to keep one test from affecting the next.
        gxSnapManager::Instance().Settings() = gxSnapSettings{};
        // Add puts objects on the active layer, so one has to exist before a test body runs.
        document.manager.CreateDefaultLayer();
        ShowMaterial(view);
        view.SetDocument(&document);
        view.SetHost(&host);
        // Activation comes last, when the view already has its document and host.
        tool.Activate(&view);
    }
    void TearDown() override { tool.Deactivate(&view); }

    gxCadContour* Add(std::unique_ptr<zdContour> contour) {
        // The layer takes over the object. The returned pointer is for looking only and may go
        // stale after an undo, which can put another object in its place.
        gxCadContour* object = ContourObject(std::move(contour)).release();
        EXPECT_TRUE(layer()->AddObject(object, false));
        return object;
    }
    gxCadLayer* layer() { return document.manager.GetActiveLayer(); }
    gxSelectionList& selection() { return document.selection; }
    // Null when nothing is being edited or when the edited object is not a contour.
    gxCadContour* Edited() { return dynamic_cast<gxCadContour*>(tool.GetEditedObject()); }
    gxHandleList* Handles() { return tool.GetHandleList(); }

    QPoint Px(const gePoint2& p) const { return view.WorldToPixel(p); }
    // Starts from the whole pixel, so the drawing point passed to the tool agrees with the pixel
    // passed beside it, as with a real mouse.
    gePoint2 Pt(const QPoint& p) const { return view.ScreenToWorld(p.x(), p.y()); }

    void Press(const QPoint& p, unsigned flags = 0) {
        tool.OnLButtonDown(view, flags | MK_LBUTTON, p, Pt(p));
    }
    void MoveTo(const QPoint& p, unsigned flags = 0) { tool.OnMouseMove(view, flags | MK_LBUTTON, p, Pt(p)); }
    // The left button flag is missing on purpose of the event: at this moment the button is
    // already up.
    void Release(const QPoint& p, unsigned flags = 0) { tool.OnLButtonUp(view, flags, p, Pt(p)); }
    void Click(const QPoint& p, unsigned flags = 0) {
        Press(p, flags);
        Release(p, flags);
    }
    void Drag(const QPoint& from, const QPoint& to, unsigned flags = 0) {
        Press(from, flags);
        // The halfway move makes the tool handle more than one move per drag, so a step added to
        // the previous one twice would show in the end position.
        MoveTo((from + to) / 2, flags);
        MoveTo(to, flags);
        Release(to, flags);
    }
    // A letter or other key with the cursor at a drawing point.
    void KeyAt(int key, const gePoint2& at) { tool.OnKeyDown(view, key, 1, 0, Px(at), Pt(Px(at))); }
    // For keys that do not depend on the cursor: the pixel (-1, -1) is outside the view.
    void Key(int key) { tool.OnKeyDown(view, key, 1, 0, QPoint(-1, -1), gePoint2()); }
    // A right click at a drawing point, the menu answered with `choice` (0: dismissed).
    void RightClickAt(const gePoint2& at, int choice = 0) {
        // The answer is queued first because the menu is shown, and answered, inside the button
        // call.
        hooks.menuAnswers.push_back(choice);
        tool.OnRButtonDown(view, MK_RBUTTON, Px(at), Pt(Px(at)));
    }
    // An item of the last menu shown; fails the test when there is none.
    utMenuItem LastMenuItem(int id) const {
        const utMenuItem* found = hooks.menus.empty() ? nullptr : FindItem(hooks.menus.back(), id);
        EXPECT_NE(found, nullptr) << id;
        // Returns a copy, since the list of menus can grow and move with the next right click. A
        // missing item gives a default one, so the caller's checks fail without reading through
        // null.
        return found ? *found : utMenuItem{};
    }
    static const utMenuItem* FindItem(const std::vector<utMenuItem>& items, int id) {
        for (const utMenuItem& item : items) {
            // Looks depth first, so items inside submenus are found as well.
            if (item.id == id)
                return &item;
            if (const utMenuItem* inner = FindItem(item.items, id))
                return inner;
        }
        return nullptr;
    }
    // Picks the object at the point and starts editing it.
    void Edit(const gePoint2& onObject) {
        Click(Px(onObject));
        // A failed assertion here leaves only this helper, not the calling test, so tests that
        // depend on the list may check it again themselves.
        ASSERT_NE(Handles(), nullptr);
    }
    // Three spans and four nodes. Span 1 is the upright one from (10, 0) to (10, 10), so the node
    // at (10, 0) is both the end of span 0 and the start of span 1.
    gxCadContour* Zigzag() { return Add(Polyline({{0, 0}, {10, 0}, {10, 10}, {20, 10}})); }

    // Declared first and so destroyed last: the document, view and tool below can still reach the
    // hooks while they are torn down. The tool comes last because it holds the document's address.
    utRecordingHooks hooks;
    EditDocument document;
    gxCadView view;
    RecordingHost host;
    // Questions reach the recording hooks as the program's sink shows them.
    gxHandleEditTool tool{&document, &utDefaultDiagnosticSink()};
};

} // namespace

// ---- Picking and dragging -----------------------------------------------------------------------

TEST_F(gxHandleEditToolTest, APickStartsEditingWithTheObjectsHandles) {
    gxCadContour* zigzag = Zigzag();
    Edit({5, 0});
    EXPECT_EQ(tool.GetEditedObject(), zigzag);
    EXPECT_EQ(Handles()->Count(), 4);
    EXPECT_EQ(selection().GetCount(), 1);
}

TEST_F(gxHandleEditToolTest, DraggingANodeByThePickSizeIsAClickAndFurtherCommitsOneStep) {
    gxCadContour* zigzag = Zigzag();
    Edit({5, 0});
    const QPoint node = Px({10, 0});
    // Four pixels, 0.4 units, still count as a click, so the node stays put and no undo step is
    // made.
    Drag(node, node + QPoint(4, 0));
    ExpectAt(zigzag->GetContour()->GetSpanByIndex(1)->StartPoint2D(), 10, 0, "4 pixels: nothing");
    EXPECT_EQ(document.undo.GetUndoCount(), 0);
    EXPECT_EQ(Handles()->CountSelected(), 1) << "a click keeps the node selected";

    // Twenty pixels are 2 units, which takes x from 10 to 12. Both spans that share the node must
    // follow, or the contour would come apart.
    Drag(node, node + QPoint(20, 0));
    ExpectAt(zigzag->GetContour()->GetSpanByIndex(0)->EndPoint2D(), 12, 0, "end of the first span");
    ExpectAt(zigzag->GetContour()->GetSpanByIndex(1)->StartPoint2D(), 12, 0, "start of the second span");
    ASSERT_EQ(document.undo.GetUndoCount(), 1);
    EXPECT_EQ(document.undo.GetUndoState(0)->GetDescriptionId(), kGxUndoNodeEditing);
    EXPECT_FALSE(tool.HasMouseCapture());
}

TEST_F(gxHandleEditToolTest, ANodePickedByTheDragIsDeselectedAfterIt) {
    Zigzag();
    Edit({5, 0});
    const QPoint node = Px({10, 10});
    Drag(node, node + QPoint(0, 20));
    // The node was not selected before the press, so the selection made by the drag goes away with
    // it. Twenty pixels down lower y from 10 to 8.
    EXPECT_EQ(Handles()->CountSelected(), 0);
    ExpectAt(Edited()->GetContour()->GetSpanByIndex(2)->StartPoint2D(), 10, 8);
}

TEST_F(gxHandleEditToolTest, AltDragsAlongOneAxis) {
    gxCadContour* zigzag = Zigzag();
    Edit({5, 0});
    // Alt is read from the hooks' key state and is not part of the mouse flags.
    hooks.keysDown.insert(kGxKeyAlt);
    const QPoint node = Px({10, 0});
    // The larger movement picks the axis: 20 pixels across beat 7 up, so y stays 0 and x becomes
    // 12.
    Drag(node, node + QPoint(20, -7));
    ExpectAt(zigzag->GetContour()->GetSpanByIndex(1)->StartPoint2D(), 12, 0);
    hooks.keysDown.clear();
    // The same movement without Alt also brings the 7 pixels up, which are 0.7 units.
    Drag(Px({12, 0}), Px({12, 0}) + QPoint(20, -7));
    ExpectAt(zigzag->GetContour()->GetSpanByIndex(1)->StartPoint2D(), 14, 0.7, "without Alt both ways");
}

TEST_F(gxHandleEditToolTest, ShiftClicksAddAndRemoveHandlesAndABoxSelectsThem) {
    Zigzag();
    Edit({5, 0});
    Click(Px({10, 0}));
    Click(Px({10, 10}), MK_SHIFT);
    EXPECT_EQ(Handles()->CountSelected(), 2);
    Click(Px({10, 10}), MK_SHIFT);
    EXPECT_EQ(Handles()->CountSelected(), 1);
    // The drag starts on empty drawing, a unit away from the nearest node in x and y, so it opens
    // a box and moves nothing. The box ends at x = 15 and leaves out the node at (20, 10).
    Drag(Px({-1, -1}), Px({15, 11}));
    EXPECT_EQ(Handles()->CountSelected(), 3) << "the box holds three nodes";
    EXPECT_EQ(tool.GetEditedObject(), selection().GetHead()) << "a box keeps the object in editing";
}

TEST_F(gxHandleEditToolTest, ArrowKeysNudgeTheSelectedNodesInOneStep) {
    gxCadContour* zigzag = Zigzag();
    Edit({5, 0});
    Click(Px({10, 0}));
    Key(gxKey::Right);
    // One press moves the node by 0.4 units with the default settings and makes one undo step.
    ExpectAt(zigzag->GetContour()->GetSpanByIndex(1)->StartPoint2D(), 10.4, 0);
    ASSERT_EQ(document.undo.GetUndoCount(), 1);
    EXPECT_EQ(document.undo.GetUndoState(0)->GetDescriptionId(), kGxUndoNudgeNode);
}

// ---- Node and span commands ---------------------------------------------------------------------

TEST_F(gxHandleEditToolTest, CutOpensAClosedContourAndSplitsAnOpenOneInOneUndoStep) {
    gxCadContour* square = Add(Square(0, 0, 10));
    Edit({5, 0});
    KeyAt('C', {10, 10});
    EXPECT_FALSE(square->IsClosed());
    ExpectAt(square->GetContour()->StartPoint2D(), 10, 10);
    EXPECT_EQ(layer()->GetCount(), 1);
    ASSERT_NE(Handles(), nullptr) << "a new list for the opened contour";
    // The four corners plus one: the cut corner is now both the start and the end of the open
    // contour.
    EXPECT_EQ(Handles()->Count(), 5);

    Key(gxKey::Escape);
    // The square is dropped from the selection so that the next click starts a fresh edit on the
    // line.
    selection().Clear();
    gxCadContour* line = Add(Polyline({{0, 20}, {10, 20}, {20, 20}}));
    Edit({5, 20});
    const int before = document.undo.GetUndoCount();
    KeyAt('C', {10, 20});
    // The square and the two halves of the line. The original object keeps one span and the other
    // half is a new object.
    EXPECT_EQ(layer()->GetCount(), 3) << "two objects where there was one";
    EXPECT_EQ(line->GetSpanCount(), 1);
    ASSERT_EQ(document.undo.GetUndoCount(), before + 1) << "one step";
    ASSERT_TRUE(document.UndoLast(tool));
    EXPECT_EQ(layer()->GetCount(), 2) << "the piece is gone again";
    // The line is searched for by its shape, because undo may have replaced the object that the
    // pointer refers to. The opened square cannot match, as it has four spans.
    bool foundWhole = false;
    for (gxCadObject* object : layer()->Objects()) {
        auto* contour = dynamic_cast<gxCadContour*>(object);
        foundWhole = foundWhole || (contour && contour->GetSpanCount() == 2 && !contour->IsClosed());
    }
    EXPECT_TRUE(foundWhole) << "the line has its two spans again";
}

TEST_F(gxHandleEditToolTest, DWithThreeConsecutiveSelectedNodesRemovesTheMiddleOne) {
    gxCadContour* line = Add(Polyline({{0, 0}, {10, 0}, {20, 5}}));
    Edit({5, 0});
    // The box from (-1, -1) to (21, 6) takes in all three nodes.
    Drag(Px({-1, -1}), Px({21, 6}));
    ASSERT_EQ(Handles()->CountSelected(), 3);
    // The key is sent without a node under the cursor, so the command has to work from the
    // selection. The two spans become one from (0, 0) to (20, 5).
    Key('D');
    ASSERT_EQ(line->GetSpanCount(), 1);
    ExpectAt(line->GetContour()->EndPoint2D(), 20, 5);
    ASSERT_EQ(document.undo.GetUndoCount(), 1);
    EXPECT_EQ(document.undo.GetUndoState(0)->GetDescriptionId(), kGxUndoDeletePoint);
}

TEST_F(gxHandleEditToolTest, DOnANodeDeletesItAndTheTabStaysPut) {
    gxCadContour* zigzag = Zigzag();
    ASSERT_NE(zigzag->AddTabAt({15, 10}), nullptr);
    Edit({5, 0});
    // Removing this node turns the tab's span from the third into the second. The tab must be
    // carried over, or it would end up on another place of the contour.
    KeyAt('D', {10, 0});
    EXPECT_EQ(zigzag->GetSpanCount(), 2);
    ASSERT_EQ(zigzag->CountTabs(), 1);
    ExpectAt(zigzag->Tabs().front()->Position(zigzag->GetContour()), 15, 10);
}

TEST_F(gxHandleEditToolTest, ATabStaysWhereItWasAfterAnInsert) {
    gxCadContour* zigzag = Zigzag();
    ASSERT_NE(zigzag->AddTabAt({15, 10}), nullptr);
    Edit({5, 0});
    // The new node splits the second span, so the tab's span moves from third to fourth while the
    // tab has to stay at (15, 10).
    KeyAt('I', {10, 5});
    ASSERT_EQ(zigzag->GetSpanCount(), 4) << "a node on the second span";
    ASSERT_EQ(zigzag->CountTabs(), 1);
    ExpectAt(zigzag->Tabs().front()->Position(zigzag->GetContour()), 15, 10);
    ASSERT_EQ(document.undo.GetUndoCount(), 1);
    EXPECT_EQ(document.undo.GetUndoState(0)->GetDescriptionId(), kGxUndoInsertPoint);
    EXPECT_EQ(Handles()->Count(), 5) << "the list was built again";
}

TEST_F(gxHandleEditToolTest, SpanKeysConvertTheSpanUnderTheCursor) {
    gxCadContour* zigzag = Zigzag();
    Edit({5, 0});
    KeyAt('B', {5, 0});
    EXPECT_TRUE(zigzag->GetContour()->GetFirstSpan()->IsBezierType());
    // Four nodes and the two control points of the converted span make six handles. Going back to
    // a line is a second undo step.
    EXPECT_EQ(Handles()->Count(), 6) << "two control points more";
    KeyAt('L', {5, 0});
    EXPECT_TRUE(zigzag->GetContour()->GetFirstSpan()->IsStraight());
    EXPECT_EQ(document.undo.GetUndoCount(), 2);
}

// ---- Ending the edit ----------------------------------------------------------------------------

TEST_F(gxHandleEditToolTest, EveryWayOutEndsTheEditOfTheEditedObjectOnce) {
    int begins = 0, ends = 0;
    auto* object = new CountingContour(Polyline({{0, 0}, {10, 0}}), &begins, &ends);
    ASSERT_TRUE(layer()->AddObject(object, false));
    struct Case {
        const char* what;
        std::function<void()> leave;
    };
    // Each entry leaves the edit in a different way. Clearing the selection makes no call to the
    // tool at all, so the tool must learn of that change by itself.
    const std::vector<Case> cases = {
        {"Esc", [this] { Key(gxKey::Escape); }},
        {"an empty click",
         [this] {
             Click(Px({30, 25}));
         }},
        {"the selection changed elsewhere", [this] { selection().Clear(); }},
        {"deactivation", [this] { tool.Deactivate(&view); }},
        {"a right click on empty drawing",
         [this] {
             tool.OnRButtonDown(view, 0, Px({30, 25}), {30, 25});
         }},
    };
    for (const Case& c : cases) {
        // Counting starts anew for each case, so a second end call, or one left over from the case
        // before, cannot hide in a running total.
        begins = ends = 0;
        Edit({5, 0});
        ASSERT_EQ(begins, 1) << c.what;
        c.leave();
        EXPECT_EQ(ends, 1) << c.what;
        EXPECT_EQ(tool.GetHandleList(), nullptr) << c.what;
        selection().Clear();
        // One of the cases deactivates the tool, so it is activated again for the next.
        tool.Activate(&view);
    }
}

TEST_F(gxHandleEditToolTest, AnObjectThatLeftTheDrawingIsNotTouched) {
    int begins = 0, ends = 0;
    auto* object = new CountingContour(Polyline({{0, 0}, {10, 0}}), &begins, &ends);
    ASSERT_TRUE(layer()->AddObject(object, false));
    Edit({5, 0});
    // The object leaves the drawing and is freed while its handles are shown (as an undo does).
    ASSERT_EQ(layer()->RemoveObject(object), object);
    // Drops the entry without calling the object, so the tool still has its handle list when the
    // object is deleted.
    selection().ClearWithoutDeselect();
    delete object;
    tool.EndEditing();
    // The tool has to find out that the object is gone before using its pointer. The counter stays
    // at 0 because no end call may reach freed memory.
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(tool.GetHandleList(), nullptr);
}

TEST_F(gxHandleEditToolTest, EscWithNothingSelectedAsksForTheSelectTool) {
    Key(gxKey::Escape);
    ASSERT_EQ(document.posted.size(), 1u);
    // The tool does not switch itself off but leaves the change of tool to the document.
    EXPECT_EQ(document.posted[0], kGxCmdSelectTool);
}

TEST_F(gxHandleEditToolTest, UndoRebuildsTheHandlesOfTheRestoredObject) {
    Zigzag();
    Edit({5, 0});
    Drag(Px({10, 0}), Px({10, 0}) + QPoint(20, 0));
    ASSERT_TRUE(document.UndoLast(tool));
    // Undo cleared the selection: no list, and nothing points at the replaced object.
    EXPECT_EQ(tool.GetEditedObject(), nullptr);
    // After the undo a new pick must build its list from the restored contour, so the second
    // handle is back at x = 10 and not at 12.
    Edit({5, 0});
    ExpectAt(Handles()->HandleAt(1)->Position(), 10, 0);
}

TEST_F(gxHandleEditToolTest, XOverANodeTypesItsPositionInOneStep) {
    gxCadContour* zigzag = Zigzag();
    Edit({5, 0});
    int asked = 0;
    // The editor is set for the whole program and captures a local variable by reference. It has
    // to be removed before this test ends, and that happens ahead of the first assertion that
    // could return early.
    gxSetNodePositionEditor([&asked](gePoint2& p) {
        ++asked;
        p = gePoint2(12, 3);
        return true;
    });
    KeyAt('X', {10, 0});
    gxSetNodePositionEditor({});
    EXPECT_EQ(asked, 1);
    ExpectAt(zigzag->GetContour()->GetSpanByIndex(0)->EndPoint2D(), 12, 3);
    ExpectAt(zigzag->GetContour()->GetSpanByIndex(1)->StartPoint2D(), 12, 3);
    ASSERT_EQ(document.undo.GetUndoCount(), 1);
    EXPECT_EQ(document.undo.GetUndoState(0)->GetDescriptionId(), kGxUndoEditNodePosition);
    // With no editor set, X changes nothing, so the step count stays at 1.
    KeyAt('X', {12, 3});
    EXPECT_EQ(document.undo.GetUndoCount(), 1) << "without a dialog nothing happens";
}

// ---- Node and span menus ------------------------------------------------------------------------

TEST_F(gxHandleEditToolTest, TheNodeMenuGreysWhatTheNodeCannotDo) {
    Zigzag();
    Edit({5, 0});
    struct Case {
        gePoint2 node;
        bool smooth, makeStart;
    } const cases[] = {
        {{10, 0}, true, false},  // between two lines, inside an open vector
        {{20, 10}, false, true}, // the end node: no span after it
    };
    for (const Case& c : cases) {
        RightClickAt(c.node);
        // The loop variable is a reference into the array, so the pointer difference is the index
        // of the case: one menu after the first, two after the second.
        ASSERT_EQ(hooks.menus.size(), size_t(&c - cases) + 1);
        // The menu opens two pixels right of and below the cursor.
        EXPECT_EQ(hooks.menuPositions.back(), Px(c.node) + QPoint(2, 2));
        EXPECT_TRUE(LastMenuItem(kGxCmdDeletePoint).enabled);
        EXPECT_EQ(LastMenuItem(kGxCmdSmoothPoint).enabled, c.smooth) << c.node.x;
        EXPECT_FALSE(LastMenuItem(kGxCmdSmoothPoint).checked);
        EXPECT_EQ(LastMenuItem(kGxCmdMakeStartPoint).enabled, c.makeStart) << c.node.x;
        EXPECT_TRUE(LastMenuItem(kGxCmdCloseWithLine).enabled) << "one open vector";
        EXPECT_EQ(LastMenuItem(kGxCmdNodeProperties).text, QStringLiteral("Properties ...\tX"));
    }
    EXPECT_EQ(document.undo.GetUndoCount(), 0) << "dismissed menus change nothing";

    Key(gxKey::Escape);
    Add(Square(30, 0, 10));
    Edit({35, 0});
    RightClickAt({40, 10});
    EXPECT_FALSE(LastMenuItem(kGxCmdCloseMoveEnds).enabled) << "a closed vector";
    // On a closed vector a corner can become the start, unlike the inner node of the open one
    // above.
    EXPECT_TRUE(LastMenuItem(kGxCmdMakeStartPoint).enabled);
}

TEST_F(gxHandleEditToolTest, NodeMenuCommandsEditTheVectorOrGoToTheApplication) {
    gxCadContour* zigzag = Zigzag();
    Edit({5, 0});
    RightClickAt({10, 0}, kGxCmdDeletePoint);
    EXPECT_EQ(zigzag->GetSpanCount(), 2);
    ASSERT_EQ(document.undo.GetUndoCount(), 1);
    // The menu's delete is filed under the general node editing description, not the one that the
    // D key gives for three selected nodes.
    EXPECT_EQ(document.undo.GetUndoState(0)->GetDescriptionId(), kGxUndoNodeEditing);
    ASSERT_NE(Handles(), nullptr);
    EXPECT_EQ(Handles()->Count(), 3) << "the list was built again";

    RightClickAt({20, 10}, kGxCmdMakeStartPoint);
    ExpectAt(zigzag->GetContour()->StartPoint2D(), 20, 10);
    // Index 0 is the latest undo state, so the deletion made before is now at index 1.
    EXPECT_EQ(document.undo.GetUndoState(0)->GetDescriptionId(), kGxUndoMakeStartPoint) << "the newest step";

    RightClickAt({20, 10}, kGxCmdCloseWithCurve);
    RightClickAt({20, 10}, kGxCmdExitNodeEditing);
    // Leaving node editing from the menu is posted as the toggle command, while the closing
    // command is passed on under its own id.
    EXPECT_EQ(document.posted, (std::vector<int>{kGxCmdCloseWithCurve, kGxCmdToggleNodeEditing}));
    EXPECT_EQ(document.undo.GetUndoCount(), 2) << "the application does those";
}

TEST_F(gxHandleEditToolTest, TheSpanMenuGreysTheSpansOwnKindAndItsItemsActLikeTheKeys) {
    gxCadContour* zigzag = Zigzag();
    Edit({5, 0});
    RightClickAt({5, 0});
    ASSERT_EQ(hooks.menus.size(), 1u) << "a click on the outline opens the span menu";
    // The first span is already a line, so converting it to one is not offered.
    EXPECT_FALSE(LastMenuItem(kGxCmdSpanToLine).enabled);
    EXPECT_TRUE(LastMenuItem(kGxCmdSpanToArc).enabled);
    EXPECT_TRUE(LastMenuItem(kGxCmdSpanToBezier).enabled);

    RightClickAt({5, 0}, kGxCmdSpanToBezier);
    EXPECT_TRUE(zigzag->GetContour()->GetFirstSpan()->IsBezierType());
    EXPECT_EQ(document.undo.GetUndoState(0)->GetDescriptionId(), kGxUndoSpanToBezier);
    RightClickAt({10, 5});
    EXPECT_TRUE(LastMenuItem(kGxCmdSpanToBezier).enabled) << "the second span is still a line";

    // Splits the second span at its middle, which gives four spans: the curve, two halves and the
    // last line.
    RightClickAt({10, 5}, kGxCmdInsertPoint);
    EXPECT_EQ(zigzag->GetSpanCount(), 4);
    EXPECT_EQ(document.undo.GetUndoState(0)->GetDescriptionId(), kGxUndoInsertPoint);

    RightClickAt({15, 10}, kGxCmdDeleteSpan);
    // The deleted span is the last one, so no remainder is left over to become a second object.
    EXPECT_EQ(zigzag->GetSpanCount(), 3) << "the last span removed";
    EXPECT_EQ(layer()->GetCount(), 1) << "nothing followed it";
    EXPECT_EQ(document.undo.GetUndoCount(), 3);
}

TEST_F(gxHandleEditToolTest, PickingAGroupAsksToUngroupItAndLeavesNothingSelected) {
    auto group = std::make_unique<gxCadObjectGroup>();
    group->AddObject(ContourObject(Polyline({{0, 0}, {10, 0}})));
    group->AddObject(ContourObject(Polyline({{0, 10}, {10, 10}})));
    ASSERT_TRUE(layer()->AddObject(group.release(), false));
    // The first click is answered with No and the second with Yes. The selection must be empty
    // after both.
    hooks.answers = {IDNO, IDYES};
    for (int ask = 1; ask <= 2; ++ask) {
        Click(Px({5, 0}));
        ASSERT_EQ(hooks.boxes.size(), size_t(ask));
        // The mask keeps only the button type, so an icon or a default button in the style does
        // not matter.
        EXPECT_EQ(hooks.boxes.back().style & MB_TYPEMASK, unsigned(MB_YESNO));
        EXPECT_TRUE(selection().IsEmpty());
        EXPECT_EQ(Handles(), nullptr);
    }
    EXPECT_EQ(document.ungroups, (std::vector<std::pair<bool, bool>>{{true, true}})) << "only after Yes";
}

TEST_F(gxHandleEditToolTest, TheCursorTellsAHandleFromTheOutline) {
    Zigzag();
    EXPECT_EQ(tool.GetCursorResource(), kGxNodeEditCursor);
    Edit({5, 0});
    const struct {
        gePoint2 at;
        int cursor;
    } cases[] = {
        {{10, 0}, kGxOverHandleCursor}, {{5, 0}, kGxOverOutlineCursor}, {{30, 25}, kGxNodeEditCursor}};
    for (const auto& c : cases) {
        // Called directly because MoveTo would add the left button flag, and here the mouse only
        // hovers.
        tool.OnMouseMove(view, 0, Px(c.at), Pt(Px(c.at)));
        EXPECT_EQ(tool.GetCursorResource(), c.cursor) << c.at.x << "," << c.at.y;
    }
}

TEST_F(gxHandleEditToolTest, ADraggedNodeShowsTheCursorOfItsSnap) {
    Zigzag();
    Add(Polyline({{14, 3}, {18, 3}}));
    Edit({5, 0});
    Press(Px({10, 0}));
    // About 2.8 units, or 28 pixels, from the end of the other line, which is too far for a snap.
    MoveTo(Px({12, 1}));
    EXPECT_EQ(tool.GetCursorResource(), kGxOverHandleCursor) << "nothing to snap to";
    // One pixel beside the line's end. The node must land on exactly (14, 3) and not on the
    // cursor's 14.1.
    MoveTo(Px({14, 3}) + QPoint(1, 0));
    EXPECT_EQ(tool.GetCursorResource(), gxSnapCursorResource(kGxSnapSpanEnd)) << "onto the line's end";
    Release(Px({14, 3}) + QPoint(1, 0));
    ExpectAt(Edited()->GetContour()->GetSpanByIndex(0)->EndPoint2D(), 14, 3, "the node snapped");
}

} // namespace gxHandleEditToolTest
