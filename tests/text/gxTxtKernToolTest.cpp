// The kerning tool in a view of 400 x 300 pixels at 10 pixels per unit: a click in the gap
// above a line tightens it by a twentieth of its height (loosens with Shift, a fifth with Ctrl),
// one undo step each; only text blocks are picked.
#include "text/gxTxtKernTool.h"
#include "TextTestSupport.h"
#include "cad/CadViewTestSupport.h"
#include "cad/gxCadLayer.h"
#include "cad/gxToolCommand.h"
#include "cad/umUndoRedoManager.h"
#include "support/utRecordingHooks.h"
#include "text/txtBlock.h"
#include "text/txtLine.h"

#include <gtest/gtest.h>

namespace gxTxtKernToolTest {

using namespace cadtest;
using texttest::BoxFont;

namespace {

// A document that passes undo states to a real undo manager and keeps the ids of posted commands,
// so the tests can read what the tool asked for without a main window to carry it out.
class KernDocument : public ViewDocument {
public:
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state) override {
        return undo.AddState(std::move(state));
    }
    bool PostToolCommand(const gxToolCommand& command) override {
        posted.push_back(command.commandId);
        return true;
    }
    umUndoRedoManager undo;
    std::vector<int> posted;
};

// Fixture with a two-line block on the active layer. The tool is given the document's address, so
// the document is declared before it and outlives it.
class gxTxtKernToolTest : public ::testing::Test {
protected:
    // The default layer has to exist before layer() is used, and the view needs its scale before
    // Click can turn world points into pixels.
    void SetUp() override {
        document.manager.CreateDefaultLayer();
        ShowMaterial(view);
        view.SetDocument(&document);
        view.SetHost(&host);
        // "ab" over "cd" in glyphs 10 high: the first line from y 20 to 30, the second's
        // baseline 15 lower; the gap between them from y 15 to 20.
        block = new txtBlock(QStringLiteral("ab\ncd"), font, gePoint2(0, 20), geVector2(1, 0), false);
        EXPECT_TRUE(layer()->AddObject(block, false));
    }
    // Deactivates the tool while the view and document still exist, since members are destroyed
    // after TearDown.
    void TearDown() override { tool.Deactivate(&view); }

    gxCadLayer* layer() { return document.manager.GetActiveLayer(); }
    // Sends a press and release at one pixel. The world point is computed back from the rounded
    // pixel, so both arguments describe the same place. As in Windows mouse messages, the
    // left-button flag is set on the press and absent on the release.
    void Click(const gePoint2& at, unsigned flags = 0) {
        const QPoint p = view.WorldToPixel(at);
        const gePoint2 point = view.ScreenToWorld(p.x(), p.y());
        tool.OnLButtonDown(view, flags | MK_LBUTTON, p, point);
        tool.OnLButtonUp(view, flags, p, point);
    }
    // Searches the layer afresh on each call instead of trusting the stored pointer, so the
    // reading holds even if an edit or undo puts another object in its place.
    txtBlock* LayerBlock() {
        for (gxCadObject* object : layer()->Objects())
            if (auto* text = dynamic_cast<txtBlock*>(object))
                return text;
        return nullptr;
    }
    // Needs a block with at least two lines on the layer, as neither the block nor the line is
    // checked for null.
    double SecondLineSpacing() { return LayerBlock()->GetLine(1)->Spacing(); }

    utRecordingHooks hooks;
    BoxFont font{10.0, 10.0};
    KernDocument document;
    gxCadView view;
    RecordingHost host;
    gxTxtKernTool tool{&document};
    txtBlock* block = nullptr;
};

} // namespace

TEST_F(gxTxtKernToolTest, AClickInALineGapTightensItInOneUndoStep) {
    ASSERT_TRUE(document.selection.Add(block, true, false));
    ASSERT_TRUE(tool.Activate(&view));
    const double start = SecondLineSpacing();
    // With glyphs 10 high a twentieth is 0.5 and a fifth is 2.0. The changes cancel in pairs, and
    // even after -2.0 the gap still starts at y 17, below the click at 17.5.
    const struct {
        unsigned flags;
        double change;
    } steps[] = {{0, -0.5}, {MK_SHIFT, +0.5}, {MK_CONTROL, -2.0}, {MK_SHIFT | MK_CONTROL, +2.0}};
    for (const auto& step : steps) {
        const double before = SecondLineSpacing();
        Click({5, 17.5}, step.flags);
        EXPECT_NEAR(SecondLineSpacing(), before + step.change, 1e-9) << step.flags;
    }
    ASSERT_EQ(document.undo.GetUndoCount(), 4);
    EXPECT_EQ(document.undo.GetUndoState(0)->GetDescriptionId(), kTxtUndoKernText);
    // Emptied first so that the selection does not hold on to an object that undo may replace.
    document.selection.Clear();
    // Two undos take back the two Ctrl clicks, which leaves the plain click and the Shift click in
    // force.
    ASSERT_TRUE(document.undo.Undo(&document));
    ASSERT_TRUE(document.undo.Undo(&document));
    EXPECT_NEAR(SecondLineSpacing(), start - 0.5 + 0.5, 1e-9) << "undo puts the block back as it was";
}

TEST_F(gxTxtKernToolTest, OnlyTextIsPickedAndEscReturnsToTheSelectTool) {
    ASSERT_TRUE(layer()->AddObject(ContourObject(Polyline({{30, 0}, {30, 10}})).release(), false));
    ASSERT_TRUE(tool.Activate(&view));
    // The point lies exactly on the vector, so a miss can come from its type and not from the
    // distance.
    Click({30, 5});
    EXPECT_TRUE(document.selection.IsEmpty()) << "a vector is not picked";
    const geBox2 box = block->GetBoundingBox();
    Click({box.min.x, box.max.y - 5}); // on the first letter's left side
    ASSERT_EQ(document.selection.GetCount(), 1);
    EXPECT_EQ(document.selection.GetHead(), block);
    // The key arrives with no cursor position, so Escape must work without one.
    tool.OnKeyDown(view, gxKey::Escape, 1, 0, QPoint(-1, -1), gePoint2());
    EXPECT_TRUE(document.selection.IsEmpty());
    // Comparing the whole list also proves that the two clicks posted nothing.
    EXPECT_EQ(document.posted, std::vector<int>{33049});
}

TEST_F(gxTxtKernToolTest, DraggingAnArcHandleIsOneEditTextStep) {
    // The arc test needs a single line, so the two-line block goes and the pointer is set again
    // before its next use.
    layer()->DeleteAllObjects();
    block = new txtBlock(QStringLiteral("ab"), font, gePoint2(5, 10), geVector2(1, 0), false);
    ASSERT_TRUE(layer()->AddObject(block, false));
    ASSERT_TRUE(document.selection.Add(block, true, false));
    ASSERT_TRUE(tool.Activate(&view));
    ASSERT_NE(block->GetArcText(), nullptr) << "activation gives a one-line block its arc layout";
    const gePoint2 handle = block->GetArcText()->GetHandlePosition(txtArcHandle::Move);
    ASSERT_FALSE(handle.IsInvalid());
    const double left = block->GetBoundingBox().min.x;
    const QPoint from = view.WorldToPixel(handle);
    // A shift of whole pixels keeps the rounding equal at both ends: 50 pixels at 10 per unit are
    // exactly 5 units.
    const QPoint to = from + QPoint(50, 0);
    tool.OnLButtonDown(view, MK_LBUTTON, from, view.ScreenToWorld(from.x(), from.y()));
    EXPECT_EQ(tool.GetDraggedHandle(), txtArcHandle::Move);
    tool.OnMouseMove(view, MK_LBUTTON, to, view.ScreenToWorld(to.x(), to.y()));
    tool.OnLButtonUp(view, 0, to, view.ScreenToWorld(to.x(), to.y()));
    EXPECT_NEAR(block->GetBoundingBox().min.x, left + 5, 1e-6) << "moved 50 pixels right";
    ASSERT_EQ(document.undo.GetUndoCount(), 1);
    EXPECT_EQ(document.undo.GetUndoState(0)->GetDescriptionId(), kTxtUndoEditText);
    EXPECT_EQ(tool.GetDraggedHandle(), txtArcHandle::None);
}

TEST_F(gxTxtKernToolTest, TheCursorShowsWhatAClickWouldDo) {
    ASSERT_TRUE(document.selection.Add(block, true, false));
    ASSERT_TRUE(tool.Activate(&view));
    // Moves without the button flag, so the tool sees hovering and not a drag.
    const auto moveTo = [this](const gePoint2& at, unsigned flags) {
        const QPoint p = view.WorldToPixel(at);
        tool.OnMouseMove(view, flags, p, view.ScreenToWorld(p.x(), p.y()));
        return tool.GetCursorResource();
    };
    EXPECT_EQ(moveTo({5, 17.5}, 0), kTxtLineSpacingCursor) << "the gap above the second line";
    EXPECT_EQ(moveTo({5, 17.5}, MK_SHIFT), kTxtLineSpacingCursor + 1) << "Shift loosens";
    EXPECT_EQ(moveTo({35, 2}, 0), kTxtTextCursor) << "away from the text";
}

} // namespace gxTxtKernToolTest
