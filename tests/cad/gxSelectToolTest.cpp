/*
 * Plays mouse and key events into a selection tool and checks the selection, the objects' boxes,
 * the undo states and the requests that result. Events go in as pixels with the world point the
 * view gives for them, and the tool acts on a document whose layer, selection list, guides and
 * undo manager the tests then read. Modifier keys can reach the tool in two ways, as mouse flags
 * and through the key state kept by the recording hooks. Tests that loop over transform cases undo
 * and deselect before the next one.
 */
#include "CadViewTestSupport.h"
#include "SnapTestSupport.h"

#include "cad/gxSelectTool.h"
#include "cad/gxSelectionMonitor.h"
#include "cad/gxToolCommand.h"
#include "cad/umUndoRedoManager.h"
#include "support/RecordingSink.h"
#include "support/utRecordingHooks.h"

#include <cmath>

namespace gxSelectToolTest {

using namespace cadtest;

namespace {

// A document that keeps undo states, finds guides and records posted requests.
class SelectDocument : public SnapDocument {
public:
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state) override {
        return undo.AddState(std::move(state));
    }
    // Guides that are switched off are not looked for, so a press on one finds null just as it
    // does away from every guide.
    gxGuideLine* HitTestGuide(gxViewCanvas& view, const gePoint2& point) override {
        return guides.AreGuidesOn() ? guides.FindGuideNear(point, view.GetDrawingTolerance()) : nullptr;
    }
    // Returning true tells the tool that the request was taken, while nothing is carried out: a
    // posted delete leaves the object where it is.
    bool PostToolCommand(const gxToolCommand& command) override {
        posted.push_back(command);
        return true;
    }

    // As the document's Undo command: the selection goes first, since undo may take its
    // objects out of the drawing.
    bool UndoLast() {
        selection.Clear();
        return undo.Undo(this);
    }

    umUndoRedoManager undo;
    std::vector<gxToolCommand> posted;
};

// A contour that cannot be duplicated.
class UncopyableContour : public gxCadContour {
public:
    using gxCadContour::gxCadContour;
    // A null clone is how a failed duplication shows itself to the tool.
    std::unique_ptr<gxCadObject> Clone() const override { return nullptr; }
};

void ExpectBox(const geBox2& box, const geBox2& expected, const char* what) {
    EXPECT_NEAR(box.min.x, expected.min.x, 1e-9) << what;
    EXPECT_NEAR(box.min.y, expected.min.y, 1e-9) << what;
    EXPECT_NEAR(box.max.x, expected.max.x, 1e-9) << what;
    EXPECT_NEAR(box.max.y, expected.max.y, 1e-9) << what;
}

class gxSelectToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        utClearSettings();
        // The snap settings live in one shared instance, so whatever an earlier test changed is
        // reset here. The view gets its document and host before the tool is activated on it.
        gxSnapManager::Instance().Settings() = gxSnapSettings{};
        document.manager.CreateDefaultLayer();
        ShowMaterial(view);
        view.SetDocument(&document);
        view.SetHost(&host);
        tool.Activate(&view);
    }

    // The pointer returned is for looking only: the contour has left its unique_ptr and goes to
    // the layer. Use it only while the object is still in the drawing.
    gxCadContour* Add(std::unique_ptr<zdContour> contour) {
        gxCadContour* object = ContourObject(std::move(contour)).release();
        EXPECT_TRUE(layer()->AddObject(object, false));
        return object;
    }
    gxCadLayer* layer() { return document.manager.GetActiveLayer(); }
    gxSelectionList& selection() { return document.selection; }

    // Whole pixels only: at ten pixels a unit, points on multiples of 0.1 survive the way there
    // and back, others are rounded.
    QPoint Px(const gePoint2& p) const { return view.WorldToPixel(p); }
    gePoint2 Pt(const QPoint& p) const { return view.ScreenToWorld(p.x(), p.y()); }

    void Press(const QPoint& p, unsigned flags = 0) {
        tool.OnLButtonDown(view, flags | MK_LBUTTON, p, Pt(p));
    }
    void MoveTo(const QPoint& p, unsigned flags = 0) { tool.OnMouseMove(view, flags | MK_LBUTTON, p, Pt(p)); }
    // The left button flag is left out, since the button is already up when this message arrives.
    void Release(const QPoint& p, unsigned flags = 0) { tool.OnLButtonUp(view, flags, p, Pt(p)); }
    void Click(const QPoint& p, unsigned flags = 0) {
        Press(p, flags);
        Release(p, flags);
    }
    // Gives the tool two moves, the first to the midpoint, so that a drag of objects gets past its
    // first frame, which only takes the snapshot.
    void Drag(const QPoint& from, const QPoint& to, unsigned flags = 0) {
        Press(from, flags);
        MoveTo((from + to) / 2, flags);
        MoveTo(to, flags);
        Release(to, flags);
    }
    // No modifiers are passed along; a test that needs Shift, Ctrl or Alt puts them into
    // hooks.keysDown first.
    void Key(int key) { tool.OnKeyDown(view, key, 1, 0, QPoint(), gePoint2()); }
    // Selects the object with a click on it and a second click for the handles.
    void SelectWithHandles(const gePoint2& onObject) {
        // Needs the object unselected at the start: the first click selects it and the second
        // switches the handles on. If it were already selected without handles, the first click
        // would switch them on and the second off again. A failing ASSERT leaves only this helper,
        // not the calling test.
        Click(Px(onObject));
        Click(Px(onObject));
        ASSERT_TRUE(tool.IsTransformMode());
    }

    utRecordingHooks hooks;
    SelectDocument document;
    gxCadView view;
    RecordingHost host;
    RecordingSink sink;
    // Several picks are allowed, transform handles are available and messages go to the sink.
    gxSelectTool tool{&document, QStringLiteral("gxSelectTool"), gxSelectToolOptions{false, true, &sink}};
};

} // namespace

TEST_F(gxSelectToolTest, ClickPicksWithinThePickSizeOfFourPixels) {
    gxCadContour* line = Add(Polyline({{10, 5}, {30, 5}}));
    const QPoint onLine = Px({20, 5});
    ASSERT_EQ(onLine, QPoint(200, 249));
    // Four pixels are 0.4 units here. The offsets of 5 and 3 pixels lie on either side of that
    // limit; the limit itself is not tried.
    Click(onLine - QPoint(0, 5));
    EXPECT_TRUE(selection().IsEmpty()) << "5 pixels off misses";
    Click(onLine - QPoint(0, 3));
    ASSERT_EQ(selection().GetCount(), 1) << "3 pixels off hits";
    EXPECT_EQ(selection().GetHead(), line);
}

TEST_F(gxSelectToolTest, AFourPixelDragIsAClickAndFivePixelsABox) {
    gxCadContour* line = Add(Polyline({{10, 5}, {30, 5}}));
    const QPoint nearLine = Px({20, 5}) - QPoint(0, 3);
    Drag(nearLine, nearLine + QPoint(4, 0));
    ASSERT_EQ(selection().GetCount(), 1) << "4 pixels: a click on the line";
    EXPECT_EQ(selection().GetHead(), line);
    // The line is selected by now, so past the threshold this would be a move; its left end, still
    // at 10, shows that it was not.
    Drag(nearLine, nearLine + QPoint(4, 0));
    EXPECT_EQ(selection().GetHead(), line) << "4 pixels from the selected line: still a click";
    EXPECT_EQ(line->GetBoundingBox().min.x, 10.0) << "not moved";
    selection().Clear();
    Drag(nearLine, nearLine + QPoint(5, 0));
    EXPECT_TRUE(selection().IsEmpty()) << "5 pixels: an empty box replaces the selection";
}

TEST_F(gxSelectToolTest, ShiftClickAddsAndRemovesAndAnEmptyClickClears) {
    gxCadContour* a = Add(Polyline({{5, 5}, {15, 5}}));
    gxCadContour* b = Add(Polyline({{5, 20}, {15, 20}}));
    Click(Px({10, 5}));
    Click(Px({10, 20}), MK_SHIFT);
    EXPECT_EQ(selection().GetCount(), 2);
    EXPECT_TRUE(a->IsSelected() && b->IsSelected());
    Click(Px({10, 5}), MK_SHIFT);
    ASSERT_EQ(selection().GetCount(), 1);
    EXPECT_EQ(selection().GetHead(), b);
    Click(Px({30, 12}), MK_SHIFT);
    EXPECT_EQ(selection().GetCount(), 1) << "Shift on empty space keeps the selection";
    Click(Px({10, 5}));
    ASSERT_EQ(selection().GetCount(), 1) << "a plain click replaces the selection";
    EXPECT_EQ(selection().GetHead(), a);
    Click(Px({30, 12}));
    EXPECT_TRUE(selection().IsEmpty());
    gxSelectToolOptions keepOptions;
    keepOptions.clearOnEmptyClick = false;
    // A second tool on the same document shares its selection list. The first point picks the
    // lower line, the second is empty space, and with clearOnEmptyClick off the pick stays.
    gxSelectTool keep(&document, QStringLiteral("gxToolpathTabTool"), keepOptions);
    for (const gePoint2& p : {gePoint2(10, 5), gePoint2(30, 12)}) {
        keep.OnLButtonDown(view, MK_LBUTTON, Px(p), Pt(Px(p)));
        keep.OnLButtonUp(view, 0, Px(p), Pt(Px(p)));
    }
    EXPECT_EQ(selection().GetCount(), 1);
}

TEST_F(gxSelectToolTest, LeftToRightBoxesEncloseRightToLeftBoxesCross) {
    gxCadContour* inside = Add(Square(5, 5, 5));
    gxCadContour* crossing = Add(Square(12, 5, 10));
    Add(Square(30, 20, 5));
    struct Case {
        const char* name;
        gePoint2 from, to;
        unsigned flags;
        std::vector<gxCadContour*> selected;
    } cases[] = {
        {"left to right: wholly inside only", {4, 4}, {15, 12}, 0, {inside}},
        {"right to left: crossing too", {15, 12}, {4, 4}, 0, {inside, crossing}},
        {"Shift box over selected objects removes them", {4, 4}, {11, 11}, MK_SHIFT, {crossing}},
    };
    // The order matters, as each case starts from the selection the one before left. The box
    // between (4, 4) and (15, 12) holds the first square, x from 5 to 10, and cuts the second, x
    // from 12 to 22. The last box encloses only the first square, which is selected already, so
    // Shift takes it out.
    for (const Case& c : cases) {
        Drag(Px(c.from), Px(c.to), c.flags);
        EXPECT_EQ(selection().GetCount(), int(c.selected.size())) << c.name;
        for (gxCadContour* object : c.selected)
            EXPECT_TRUE(object->IsSelected()) << c.name;
    }
}

TEST_F(gxSelectToolTest, ClickingTheSelectedObjectTogglesTheHandles) {
    Add(Square(5, 5, 5));
    const QPoint onEdge = Px({5, 6});
    Click(onEdge);
    EXPECT_EQ(selection().GetCount(), 1);
    EXPECT_FALSE(tool.IsTransformMode());
    Click(onEdge);
    EXPECT_TRUE(tool.IsTransformMode());
    Click(onEdge);
    EXPECT_FALSE(tool.IsTransformMode());
    // The second argument makes the mode sticky: a click on the object no longer switches it off,
    // while Escape still does.
    tool.SetTransformMode(true, true);
    Click(onEdge);
    EXPECT_TRUE(tool.IsTransformMode()) << "sticky";
    Key(gxKey::Escape);
    EXPECT_FALSE(tool.IsTransformMode());
    EXPECT_TRUE(selection().IsEmpty());
}

TEST_F(gxSelectToolTest, CornerHandleScalesKeepingAspectOrFreelyWithAlt) {
    gxCadContour* square = Add(Square(5, 5, 5));
    struct Case {
        const char* name;
        bool alt;
        geBox2 expected;
    } cases[] = {
        {"aspect kept", false, geBox2({5, 5}, {12, 12})},
        {"Alt: free", true, geBox2({5, 5}, {15, 12})},
    };
    // The fixed point is the opposite corner (5, 5). Dragging (10, 10) to (15, 12) asks for 10 / 5
    // = 2 across and 7 / 5 = 1.4 up; keeping the aspect takes the smaller, which gives 5 + 5 * 1.4
    // = 12 on both axes. Alt is read from the key state, not from the mouse flags.
    for (const Case& c : cases) {
        SelectWithHandles({5, 6});
        hooks.keysDown.clear();
        if (c.alt)
            hooks.keysDown.insert(kGxKeyAlt);
        Drag(Px({10, 10}), Px({15, 12}));
        ExpectBox(square->GetBoundingBox(), c.expected, c.name);
        ASSERT_TRUE(document.UndoLast()) << c.name;
        ExpectBox(square->GetBoundingBox(), geBox2({5, 5}, {10, 10}), c.name);
        // Escape ends the transform mode, so that the next two clicks select and switch the
        // handles on again.
        Key(gxKey::Escape);
    }
}

TEST_F(gxSelectToolTest, ScaleReleasedOnTheFixedPointKeepsTheLastValidFrame) {
    gxCadContour* square = Add(Square(5, 5, 5));
    for (bool alt : {false, true}) {
        SelectWithHandles({5, 6});
        hooks.keysDown.clear();
        if (alt)
            hooks.keysDown.insert(kGxKeyAlt);
        Press(Px({10, 10}));
        MoveTo(Px({12, 12}));
        // On the fixed point the factor would be 0 and the square would collapse, so this frame is
        // ignored and the release applies the 7 / 5 = 1.4 of the frame before.
        MoveTo(Px({5, 5}));
        Release(Px({5, 5}));
        ExpectBox(square->GetBoundingBox(), geBox2({5, 5}, {12, 12}), alt ? "Alt" : "aspect");
        ASSERT_TRUE(document.UndoLast());
        ExpectBox(square->GetBoundingBox(), geBox2({5, 5}, {10, 10}), "undone");
        Key(gxKey::Escape);
    }
    // Straight onto the fixed point: no frame, nothing applied, nothing to undo.
    SelectWithHandles({5, 6});
    hooks.keysDown = {kGxKeyAlt};
    const int states = document.undo.GetUndoCount();
    Press(Px({10, 10}));
    MoveTo(Px({5, 5}));
    Release(Px({5, 5}));
    ExpectBox(square->GetBoundingBox(), geBox2({5, 5}, {10, 10}), "never scaled");
    EXPECT_EQ(document.undo.GetUndoCount(), states);
}

TEST_F(gxSelectToolTest, ShiftRotationSnapsTo15DegreeSteps) {
    gxCadContour* square = Add(Square(5, 5, 5));
    const gePoint2 centre(7.5, 7.5);
    struct Case {
        double turnDeg, expectedDeg;
    } cases[] = {{20.0, 15.0}, {40.0, 45.0}, {95.0, 90.0}};
    for (const Case& c : cases) {
        SelectWithHandles({5, 6});
        // The offset of the rotate handle is given in pixels, so it is divided by the scale to get
        // world units.
        const gePoint2 handle = gxTransformHandles::HandlePosition(
            kGxHandleRotateMaxMax, square->GetBoundingBox(), kGxRotateHandleOffsetPixels / view.GetScale());
        // The cursor far out along the turned direction, so whole pixels hardly change the angle.
        const double a = (45.0 + c.turnDeg) * kGeRadiansPerDegree;
        // The 45 is the handle's own direction from the centre. At 14 units, or 140 pixels,
        // rounding the cursor to a pixel turns the angle by less than half a degree, while each
        // case lies 2.5 degrees from the nearest change of step: 20 is below 22.5 and goes to 15,
        // 40 is above 37.5 and goes to 45.
        const gePoint2 cursor(centre.x + 14.0 * std::cos(a), centre.y + 14.0 * std::sin(a));
        Press(Px(handle), MK_SHIFT);
        MoveTo(Px(cursor), MK_SHIFT);
        Release(Px(cursor), MK_SHIFT);
        // The square turned by the step about its centre: half its extent is 2.5 (|cos| + |sin|).
        const double r = c.expectedDeg * kGeRadiansPerDegree;
        // At 15 degrees this is 2.5 * (0.966 + 0.259) = 3.06; at 90 degrees it is 2.5 again.
        const double half = 2.5 * (std::fabs(std::cos(r)) + std::fabs(std::sin(r)));
        ExpectBox(square->GetBoundingBox(), geBox2({7.5 - half, 7.5 - half}, {7.5 + half, 7.5 + half}),
                  "rotated");
        ASSERT_TRUE(document.UndoLast());
        Key(gxKey::Escape);
    }
}

TEST_F(gxSelectToolTest, CtrlReleaseCopiesOnlyAfterMoreThanTwoPixels) {
    gxCadContour* square = Add(Square(5, 5, 5));
    struct Case {
        QPoint offset;
        bool copies;
    } cases[] = {{{2, 2}, false}, {{3, 0}, true}, {{0, -3}, true}};
    // The limit counts per axis: (2, 2) is 2.8 pixels long and still only moves the square, while
    // 3 pixels along one axis copy it. With the handles on, even the two-pixel drag is a move and
    // not a click, and it leaves an undo state.
    for (const Case& c : cases) {
        SelectWithHandles({5, 6});
        const int objects = layer()->GetCount();
        const int states = document.undo.GetUndoCount();
        const QPoint from = Px({5, 6});
        Press(from, MK_CONTROL);
        MoveTo(from + c.offset, MK_CONTROL);
        Release(from + c.offset, MK_CONTROL);
        // Screen y runs downwards, hence the minus: an offset of (0, -3) pixels becomes a shift of
        // (0, 0.3) units.
        const geVector2 shift(c.offset.x() / 10.0, -c.offset.y() / 10.0);
        EXPECT_EQ(document.undo.GetUndoCount(), states + 1);
        if (c.copies) {
            EXPECT_EQ(layer()->GetCount(), objects + 1);
            ExpectBox(square->GetBoundingBox(), geBox2({5, 5}, {10, 10}), "the source stays");
            ASSERT_EQ(selection().GetCount(), 1);
            EXPECT_NE(selection().GetHead(), square) << "the copy is selected";
            ExpectBox(selection().GetHead()->GetBoundingBox(),
                      geBox2(gePoint2(5, 5) + shift, gePoint2(10, 10) + shift), "the copy moved");
            ASSERT_TRUE(document.UndoLast());
            EXPECT_EQ(layer()->GetCount(), objects);
        } else {
            EXPECT_EQ(layer()->GetCount(), objects);
            ExpectBox(square->GetBoundingBox(), geBox2(gePoint2(5, 5) + shift, gePoint2(10, 10) + shift),
                      "moved");
            ASSERT_TRUE(document.UndoLast());
        }
        Key(gxKey::Escape);
    }
}

TEST_F(gxSelectToolTest, AFailedCopyChangesNothingAndPushesNothing) {
    auto* object = new UncopyableContour(Square(5, 5, 5));
    ASSERT_TRUE(layer()->AddObject(object, false));
    SelectWithHandles({5, 6});
    const int states = document.undo.GetUndoCount();
    // Thirty pixels is well past the copy limit, so the tool tries to duplicate the object and
    // gets null. It must not fall back to moving the source instead.
    Drag(Px({5, 6}), Px({5, 6}) + QPoint(30, 0), MK_CONTROL);
    EXPECT_EQ(document.undo.GetUndoCount(), states);
    EXPECT_EQ(layer()->GetCount(), 1);
    ExpectBox(object->GetBoundingBox(), geBox2({5, 5}, {10, 10}), "unmoved");
    ASSERT_EQ(selection().GetCount(), 1);
    EXPECT_EQ(selection().GetHead(), object);
}

TEST_F(gxSelectToolTest, ArrowKeysNudgeByThePickSizeScaledByShiftAndCtrl) {
    gxCadContour* square = Add(Square(5, 5, 5));
    Click(Px({5, 6}));
    struct Case {
        int key;
        std::set<int> modifiers;
        geVector2 offset;
    } cases[] = {
        {gxKey::Up, {}, {0, 0.4}},
        {gxKey::Up, {gxKey::Shift}, {0, 2.0}},
        {gxKey::Up, {gxKey::Control}, {0, 0.08}},
        {gxKey::Up, {gxKey::Shift, gxKey::Control}, {0, 2.0}},
        {gxKey::Left, {}, {-0.4, 0}},
        {gxKey::Right, {gxKey::Shift}, {2.0, 0}},
        {gxKey::Down, {gxKey::Control}, {0, -0.08}},
    };
    // The plain step is the pick size, 4 pixels or 0.4 units. Shift makes it five times as long,
    // 2.0, Ctrl a fifth, 0.08, and with both held Shift wins. The square is not put back between
    // the cases, so each compares with its own starting position.
    for (const Case& c : cases) {
        const gePoint2 before = square->GetBoundingBox().min;
        const int states = document.undo.GetUndoCount();
        hooks.keysDown = c.modifiers;
        Key(c.key);
        const gePoint2 after = square->GetBoundingBox().min;
        EXPECT_NEAR(after.x - before.x, c.offset.x, 1e-9) << c.key;
        EXPECT_NEAR(after.y - before.y, c.offset.y, 1e-9) << c.key;
        EXPECT_EQ(document.undo.GetUndoCount(), states + 1);
    }
}

TEST_F(gxSelectToolTest, DeactivationDuringABoxDragErasesItAndReleasesTheCapture) {
    RecordingCanvas window;
    // The host hands this canvas out as the window, so what the tool draws there directly can be
    // counted.
    host.windowCanvas = &window;
    for (bool byEscape : {false, true}) {
        window.calls.clear();
        // Nothing lies at (2, 2), so the press begins a box. The drag is still under way, with an
        // outline showing, when the tool is stopped.
        Press(Px({2, 2}));
        MoveTo(Px({8, 8}));
        MoveTo(Px({9, 9}));
        ASSERT_TRUE(view.HasMouseCapture());
        ASSERT_TRUE(tool.GetRubberBox().IsShowing());
        if (byEscape)
            Key(gxKey::Escape);
        else
            tool.Deactivate(&view);
        EXPECT_FALSE(view.HasMouseCapture());
        EXPECT_FALSE(tool.HasMouseCapture());
        EXPECT_FALSE(tool.GetRubberBox().IsShowing());
        // Every XOR outline drawn is drawn twice: the window is as it was.
        int xorOutlines = 0;
        for (const CanvasCall& call : window.calls)
            xorOutlines += call.mode == gxRasterMode::Xor ? 1 : 0;
        EXPECT_GT(xorOutlines, 0);
        EXPECT_EQ(xorOutlines % 2, 0) << (byEscape ? "Escape" : "deactivated");
        // Deactivate has taken the tool off the view, so it is activated again before the next
        // pass.
        tool.Activate(&view);
    }
}

TEST_F(gxSelectToolTest, KeysAndRightClicksPostTheirRequests) {
    Add(Square(5, 5, 5));
    Click(Px({5, 6}));
    Key(kGxKeyDelete);
    Key('G');
    // Ctrl is in the key state only for U; the other keys are pressed without it. The square is
    // still there for each later key, since the document merely records the delete.
    hooks.keysDown = {gxKey::Control};
    Key('U');
    hooks.keysDown.clear();
    Key('V');
    std::vector<int> ids;
    for (const gxToolCommand& c : document.posted)
        ids.push_back(c.commandId);
    EXPECT_EQ(ids, (std::vector<int>{kGxCmdDelete, kGxCmdGroup, kGxCmdUngroupToGroupLayer, kGxCmdMirror}));
    EXPECT_EQ(document.posted.back().mirror, gxMirrorKind::FlipVertical);

    document.posted.clear();
    // A guide through (30, 0) at 90 degrees is vertical, so (30, 10) lies on it. The point (20,
    // 20) is on neither the guide nor the square and gets the selection menu.
    gxGuideLine* guide = document.guides.AddGuide(std::make_unique<gxGuideLine>(30.0, 0.0, 90.0));
    tool.OnRButtonDown(view, MK_RBUTTON, Px({30, 10}), Pt(Px({30, 10})));
    tool.OnRButtonDown(view, MK_RBUTTON, Px({20, 20}), Pt(Px({20, 20})));
    ASSERT_EQ(document.posted.size(), 2u);
    EXPECT_EQ(document.posted[0].kind, gxToolRequest::GuideProperties);
    EXPECT_TRUE(utUuidEqual(&document.posted[0].id, &guide->GetId()));
    EXPECT_EQ(document.posted[1].kind, gxToolRequest::SelectionMenu);
}

TEST_F(gxSelectToolTest, PressingOnAGuideDragsIt) {
    gxGuideLine* guide = document.guides.AddGuide(std::make_unique<gxGuideLine>(30.0, 0.0, 90.0));
    // This is a copy, because the guide is fetched anew after the drag: the test relies on the id
    // being kept, not on the old pointer.
    const UUID id = guide->GetId();
    Drag(Px({30, 10}), Px({25, 10}));
    ASSERT_EQ(document.guides.GetCount(), 1);
    EXPECT_EQ(document.guides.GetGuide(0)->GetPoint().x, 25.0);
    EXPECT_TRUE(utUuidEqual(&document.guides.GetGuide(0)->GetId(), &id));
    EXPECT_FALSE(view.HasMouseCapture());
    document.guides.GetGuide(0)->SetLocked(true);
    Drag(Px({25, 10}), Px({20, 10}));
    EXPECT_EQ(document.guides.GetGuide(0)->GetPoint().x, 25.0) << "locked";
}

namespace {
// A window surface that can save and restore its pixels, recording both.
class SnapshotCanvas : public RecordingCanvas {
public:
    // A patch that carries only its rectangle is enough: the tool needs something to hand back for
    // restoring, and the test counts calls instead of comparing pixels.
    std::unique_ptr<gxPixelPatch> SaveBackground(const QRect& rect) override {
        calls.emplace_back("save");
        auto patch = std::make_unique<gxPixelPatch>();
        patch->rect = rect;
        return patch;
    }
    void RestoreBackground(const gxPixelPatch&) override { calls.emplace_back("restore"); }
};
} // namespace

TEST_F(gxSelectToolTest, HandlesAreDrawnOnlyInTransformModeAndNotDuringADrag) {
    Add(Square(5, 5, 5));
    RecordingCanvas canvas;
    view.SetCanvas(&canvas);
    Click(Px({5, 6}));
    tool.Draw(view, false);
    EXPECT_EQ(canvas.Count("polyline"), 0) << "selected, no handles";
    Click(Px({5, 6}));
    canvas.calls.clear();
    tool.Draw(view, true);
    EXPECT_TRUE(canvas.calls.empty()) << "handles belong to the last pass";
    tool.Draw(view, false);
    // Corners, edge middles and the centre: 7-pixel outlines; rotate handles: 5-pixel filled ones.
    int large = 0;
    int small = 0;
    for (const CanvasCall& c : canvas.calls) {
        EXPECT_EQ(c.mode, gxRasterMode::Copy);
        if (c.what != "polyline")
            continue;
        // The first edge is taken as horizontal, so the x distance of its ends is the width, and
        // the width tells the kinds apart. Four corners, four edge middles and the centre make 9;
        // the 4 rotate handles are outlined and also filled, which gives the 4 rects below.
        const double width = c.points[1].x() - c.points[0].x();
        large += width == 2 * kGxHandleHalfSizePixels ? 1 : 0;
        small += width == 2 * kGxRotateHandleHalfSizePixels ? 1 : 0;
    }
    EXPECT_EQ(large, 9);
    EXPECT_EQ(small, 4);
    EXPECT_EQ(canvas.Count("rect"), 4);

    Press(Px({10, 10}));
    canvas.calls.clear();
    tool.Draw(view, false);
    EXPECT_EQ(canvas.Count("polyline"), 0) << "no handles while a handle is dragged";
    Release(Px({10, 10}));
}

TEST_F(gxSelectToolTest, TheFirstDragFrameOnlyTakesTheSnapshot) {
    Add(Square(5, 5, 5));
    SnapshotCanvas window;
    host.windowCanvas = &window;
    SelectWithHandles({5, 6});
    Press(Px({5, 6}));
    window.calls.clear();
    MoveTo(Px({7, 6}));
    // The window has to be saved while no outline is on it, or every restore would bring that
    // outline back. The next frame restores this patch and then draws over it.
    EXPECT_EQ(window.Count("save"), 1);
    EXPECT_EQ(window.Count("polyline"), 0) << "first frame: no outlines";
    window.calls.clear();
    MoveTo(Px({8, 6}));
    EXPECT_EQ(window.Count("save"), 0);
    EXPECT_EQ(window.Count("restore"), 1);
    EXPECT_GT(window.Count("polyline"), 0) << "second frame: the outlines";
    EXPECT_EQ(window.PenColours().back(), kGxDragOutlineColour);
    Release(Px({8, 6}));
    EXPECT_EQ(tool.GetDragHandle(), kGxHandleNone);
}

TEST_F(gxSelectToolTest, MovesSnapABoxCornerToTheGridUnlessShiftIsHeld) {
    gxCadContour* square = Add(Square(5, 5, 5));
    tool.SetSnappingEnabled(true);
    gxSnapGrid::Settings() = {false, true, 5.0};
    struct Case {
        const char* name;
        bool shift;
        geBox2 expected;
    } cases[] = {
        {"the lower left corner lands on the grid point (10, 5)", false, geBox2({10, 5}, {15, 10})},
        {"Shift: no snap, the move kept along x", true, geBox2({9.8, 5}, {14.8, 10})},
    };
    // The move is (4.8, 0.1), which would put the lower left corner at (9.8, 5.1). The nearest
    // point of the 5-unit grid is (10, 5), so the square goes by (5, 0). With Shift the larger
    // part, 4.8 along x, is kept, the 0.1 is dropped and the grid does not apply.
    for (const Case& c : cases) {
        SelectWithHandles({5, 6});
        hooks.keysDown.clear();
        if (c.shift)
            hooks.keysDown.insert(gxKey::Shift);
        // Shift goes in both ways, as key state and as mouse flag, as the two would agree for a
        // real key press.
        const unsigned flags = c.shift ? unsigned(MK_SHIFT) : 0u;
        Press(Px({5, 6}), flags);
        MoveTo(Px({9.8, 6.1}), flags);
        Release(Px({9.8, 6.1}), flags);
        ExpectBox(square->GetBoundingBox(), c.expected, c.name);
        ASSERT_TRUE(document.UndoLast());
        Key(gxKey::Escape);
    }
    // The grid settings are static and SetUp does not assign them, so they are put back for the
    // tests that follow.
    gxSnapGrid::Settings() = gxSnapGridSettings{};
}

namespace {
// A contour that refuses to be rotated, as bitmaps do.
class UnrotatableContour : public gxCadContour {
public:
    using gxCadContour::gxCadContour;
    // Every kind of transform but rotation is allowed, so the object can still be picked and
    // selected beside others.
    bool CanTransform(int kind) const override { return kind != kGxTransformRotate; }
};

class CountingMonitor : public gxSelectionMonitor {
public:
    void OnSelectionChanged() override { ++changes; }
    int changes = 0;
};
} // namespace

TEST_F(gxSelectToolTest, NineAndZeroRotateByFortyFiveDegreesDroppingWhatCannotTurn) {
    gxCadContour* square = Add(Square(5, 5, 5));
    auto* fixed = new UnrotatableContour(Square(20, 20, 5));
    ASSERT_TRUE(layer()->AddObject(fixed, false));
    Click(Px({5, 6}));
    Click(Px({20, 21}), MK_SHIFT);
    ASSERT_EQ(selection().GetCount(), 2);
    // An object that cannot turn does not stop the command: it is dropped from the selection and
    // reported, and the rotation goes on with the rest.
    Key('9');
    EXPECT_TRUE(hooks.boxes.empty()) << "the tool shows nothing itself";
    ASSERT_EQ(sink.reports.size(), 1u) << "told that the other object was deselected";
    EXPECT_STREQ(sink.reports[0].messageId, kGxMsgCannotRotateId);
    ASSERT_EQ(selection().GetCount(), 1);
    EXPECT_EQ(selection().GetHead(), square);
    // Half the diagonal, 2.5 * 1.414 = 3.54, so the turned square spans 3.96 to 11.04 on both
    // axes. The box is the same for a turn either way and does not tell the direction.
    const double half = 2.5 * std::sqrt(2.0);
    ExpectBox(square->GetBoundingBox(), geBox2({7.5 - half, 7.5 - half}, {7.5 + half, 7.5 + half}),
              "45 degrees");
    ExpectBox(fixed->GetBoundingBox(), geBox2({20, 20}, {25, 25}), "left alone");
    Key('0');
    ExpectBox(square->GetBoundingBox(), geBox2({5, 5}, {10, 10}), "turned back");
    EXPECT_EQ(document.undo.GetUndoCount(), 2);
}

TEST_F(gxSelectToolTest, ABoxNotifiesTheSelectionMonitorsOnce) {
    for (double x : {2.0, 10.0, 18.0})
        Add(Square(x, 5, 5));
    CountingMonitor monitor;
    selection().AddMonitor(&monitor);
    // Dragged left to right, the box must hold all three squares wholly, and they span x from 2 to
    // 23. The monitor hears of the finished selection, not of each object added.
    Drag(Px({1, 1}), Px({30, 15}));
    EXPECT_EQ(selection().GetCount(), 3);
    EXPECT_EQ(monitor.changes, 1);
    // The selection list outlives the local monitor and would otherwise be left with its address.
    selection().RemoveMonitor(&monitor);
}

TEST_F(gxSelectToolTest, CtrlDoubleClickAsksForTheObjectsProperties) {
    Add(Square(5, 5, 5));
    tool.OnLButtonDblClk(view, MK_LBUTTON, Px({5, 6}), Pt(Px({5, 6})));
    EXPECT_TRUE(document.posted.empty());
    tool.OnLButtonDblClk(view, MK_LBUTTON | MK_CONTROL, Px({5, 6}), Pt(Px({5, 6})));
    ASSERT_EQ(document.posted.size(), 1u);
    EXPECT_EQ(document.posted[0].commandId, kGxCmdObjectProperties);
}

TEST_F(gxSelectToolTest, ADoubleClickOnAnEmptySpotOfASheetMakesItTheActiveSheet) {
    ASSERT_TRUE(document.manager.SetupSheets(3, geBox2(gePoint2(0, 0), gePoint2(40, 30)), false));
    geBox2 sheets;
    document.manager.GetSheetsBounds(sheets);
    Add(Square(5, 5, 5));
    // A point of each sheet, found on a grid over the layout, away from the square.
    gePoint2 inside[3];
    for (double fy = 0.05; fy < 1.0; fy += 0.1)
        for (double fx = 0.05; fx < 1.0; fx += 0.05) {
            const gePoint2 p(sheets.min.x + fx * (sheets.max.x - sheets.min.x),
                             sheets.min.y + fy * (sheets.max.y - sheets.min.y));
            const int sheet = document.manager.SheetAtPoint(p, true);
            // A default point is invalid, so each sheet keeps the first point that fits. The
            // square's far corner (10, 10) is 7.1 units from (5, 5); asking for more than 10 keeps
            // the points clear of its edges.
            if (sheet >= 0 && inside[sheet].IsInvalid() && (p - gePoint2(5, 5)).Length() > 10.0)
                inside[sheet] = p;
        }
    std::vector<int> active;
    // In this order each double click after the first has to change the active sheet.
    for (int sheet : {2, 1, 0}) {
        ASSERT_FALSE(inside[sheet].IsInvalid()) << "sheet " << sheet;
        tool.OnLButtonDblClk(view, MK_LBUTTON, Px(inside[sheet]), inside[sheet]);
        active.push_back(int(document.manager.GetActiveSheet()));
    }
    EXPECT_EQ(active, (std::vector<int>{2, 1, 0}));
    document.manager.SetActiveSheet(1);
    tool.OnLButtonDblClk(view, MK_LBUTTON, Px({5, 6}), Pt(Px({5, 6})));
    EXPECT_EQ(document.manager.GetActiveSheet(), 1u) << "a hit object keeps the sheet";
    tool.OnLButtonDblClk(view, MK_LBUTTON, Px({-500, -500}), {-500, -500});
    EXPECT_EQ(document.manager.GetActiveSheet(), 1u) << "off every sheet";
}

TEST_F(gxSelectToolTest, TheTilingFormTakesADoubleClickFirst) {
    Add(Square(5, 5, 5));
    std::vector<gePoint2> asked;
    bool takes = true;
    // The picker is static, so it is not tied to the fixture's tool. It captures locals by
    // reference and has to be taken away again before they go out of scope, as is done below.
    gxSelectTool::SetTilePicker([&](const gePoint2& point) {
        asked.push_back(point);
        return takes;
    });
    tool.OnLButtonDblClk(view, MK_LBUTTON | MK_CONTROL, Px({5, 6}), Pt(Px({5, 6})));
    EXPECT_TRUE(document.posted.empty()) << "the form took it";
    takes = false;
    tool.OnLButtonDblClk(view, MK_LBUTTON | MK_CONTROL, Px({5, 6}), Pt(Px({5, 6})));
    gxSelectTool::SetTilePicker({});
    // Two entries: the picker is asked both when it takes the double click and when it declines,
    // and only then does the Ctrl request follow.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NEAR(asked[0].x, 5, 0.1);
    EXPECT_NEAR(asked[0].y, 6, 0.1);
    EXPECT_EQ(document.posted.size(), 1u) << "no tile there: the usual double click";
}

TEST_F(gxSelectToolTest, OutsideTransformModeDraggingASelectedObjectMovesIt) {
    gxCadContour* square = Add(Square(5, 5, 5));
    // This small square, 12 to 13 by 6.5 to 7.5, lies inside the rectangle of the drag from (5, 6)
    // to (15, 8). If the drag drew a box, it would be selected.
    Add(Square(12, 6.5, 1));
    Click(Px({5, 6}));
    ASSERT_FALSE(tool.IsTransformMode());
    const int undoBefore = document.undo.GetUndoCount();
    Drag(Px({5, 6}), Px({15, 8}));
    // The drag is (10, 2), so the corner (5, 5) goes to (15, 7).
    ExpectBox(square->GetBoundingBox(), geBox2({15, 7}, {20, 12}), "moved with the mouse");
    EXPECT_EQ(document.undo.GetUndoCount(), undoBefore + 1) << "one undo step";
    EXPECT_TRUE(square->IsSelected()) << "still selected, the small square not";
    EXPECT_EQ(selection().GetCount(), 1);
    EXPECT_FALSE(tool.IsTransformMode());
}

TEST_F(gxSelectToolTest, OutsideTransformModeADragFromEmptySpaceDrawsABox) {
    gxCadContour* square = Add(Square(5, 5, 5));
    Add(Square(12, 6.5, 1));
    Click(Px({5, 6}));
    // The press at (11, 6) is 1 unit, or 10 pixels, from the selected square's edge, too far to
    // take hold of it, so a box begins and its content replaces the selection.
    Drag(Px({11, 6}), Px({15, 8}));
    ExpectBox(square->GetBoundingBox(), geBox2({5, 5}, {10, 10}), "not moved");
    EXPECT_EQ(selection().GetCount(), 1) << "the box from (11, 6) to (15, 8) encloses the small square only";
    EXPECT_FALSE(square->IsSelected());
}

TEST_F(gxSelectToolTest, SinglePickAndShiftOnlyPickingNarrowTheTool) {
    gxCadContour* a = Add(Polyline({{5, 5}, {15, 5}}));
    gxCadContour* b = Add(Polyline({{5, 20}, {15, 20}}));
    // One pick at a time and no transform handles. The tools made in this test work on the
    // fixture's document, so their picks show in its selection list.
    gxSelectTool single(&document, QStringLiteral("gxTrimTool"), gxSelectToolOptions{true, false});
    auto click = [&](gxSelectTool& t, const gePoint2& p, unsigned flags) {
        t.OnLButtonDown(view, flags | MK_LBUTTON, Px(p), Pt(Px(p)));
        t.OnLButtonUp(view, flags, Px(p), Pt(Px(p)));
    };
    click(single, {10, 5}, 0);
    click(single, {10, 20}, MK_SHIFT);
    ASSERT_EQ(selection().GetCount(), 1) << "Shift adds nothing with single picks";
    EXPECT_EQ(selection().GetHead(), b);
    // The upper line is selected already; with the fixture's own tool this further click would
    // bring up the handles.
    click(single, {10, 20}, 0);
    EXPECT_FALSE(single.IsTransformMode()) << "no handles without transform handles";

    selection().Clear();
    gxSelectToolOptions shiftOptions;
    shiftOptions.pickNeedsShift = true;
    shiftOptions.clearOnEmptyClick = false;
    gxSelectTool shiftOnly(&document, QStringLiteral("gxToolpathTabTool"), shiftOptions);
    // With pickNeedsShift a plain click on the line picks nothing; the same click with Shift does.
    click(shiftOnly, {10, 5}, 0);
    EXPECT_TRUE(selection().IsEmpty());
    click(shiftOnly, {10, 5}, MK_SHIFT);
    ASSERT_EQ(selection().GetCount(), 1);
    EXPECT_EQ(selection().GetHead(), a);
}

} // namespace gxSelectToolTest
