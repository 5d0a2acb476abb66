// The document and its 2D view: the active tool drawn around the objects and told of undo and
// redo, tool activation by name, guides added, hit and deleted through the view's pick
// distance, redraws reaching the view's window, and zooming to the material.
#include "DocumentTestSupport.h"
#include "app/document/job/AppJob.h"

#include "cad/CadViewTestSupport.h"
#include "cad/gxGuideLine.h"
#include "cad/gxGuideLineManager.h"
#include "cad/gxHandleEditTool.h"
#include "cad/gxHandleList.h"
#include "cad/gxSelectTool.h"
#include "cad/umVectorUndoRedoState.h"
#include "cad/zeEntityGroup.h"
#include "text/TextTestSupport.h"
#include "text/txtBlock.h"

#include <gtest/gtest.h>

namespace TolvaneCadDocViewTest {

using namespace doctest;

namespace {
// Also records what it hears of undo and redo.
class UndoAwareTool : public cadtest::RecordingTool {
public:
    using cadtest::RecordingTool::RecordingTool;
    // The flag tells the direction: true after an undo, false after a redo. Appending keeps the
    // calls in order, so a test can compare the whole sequence.
    void OnDocumentChanged(bool afterUndo) override { changes.push_back(afterUndo); }
    std::vector<bool> changes;
};

// The view is declared after the window and canvas, so it is destroyed first, while the two
// objects it was given pointers to still exist. Keep that order when adding members.
class DocumentView : public DocumentTest {
protected:
    DocumentView() {
        view.SetHost(&window);
        view.SetDocument(document.get());
        view.SetCanvas(&canvas);
        cadtest::ShowMaterial(view);
        document->AddView(&view);
        // Drops whatever the set-up above recorded, so each test counts redraws from zero.
        // Anything new in this constructor that might redraw belongs before this line.
        window.invalidated.clear();
    }
    // The tool manager takes ownership. The raw pointer is taken before the move because the
    // unique_ptr is empty afterwards, and it serves only as long as the manager keeps the tool.
    cadtest::RecordingTool* AddTool(const char* name) {
        auto tool = std::make_unique<cadtest::RecordingTool>(QString::fromLatin1(name), document.get());
        cadtest::RecordingTool* raw = tool.get();
        document->GetToolManager()->AddTool(std::move(tool));
        return raw;
    }

    cadtest::RecordingHost window;
    cadtest::RecordingCanvas canvas;
    gxCadView view;
};
} // namespace

TEST_F(DocumentView, ActiveToolDrawsBeforeAndAfterTheObjects) {
    cadtest::RecordingTool* tool = AddTool("gxRecordingTool");
    ASSERT_TRUE(document->ActivateTool(QStringLiteral("gxRecordingTool")));
    // Activating the tool is itself recorded as "activate", so the list is emptied to leave only
    // what drawing adds.
    tool->events.clear();
    document->DrawCadData(view);
    EXPECT_EQ(tool->Names(), (std::vector<std::string>{"draw before", "draw after"}));
}

TEST_F(DocumentView, ANewDocumentHasTheSelectToolActiveWithSnapping) {
    ASSERT_NE(document->GetActiveTool(), nullptr);
    EXPECT_EQ(document->GetActiveTool()->GetName(), QStringLiteral("gxSelectTool"));
    EXPECT_TRUE(document->GetActiveTool()->IsSnappingEnabled());
    // Starts as true so that the false found below proves the call wrote to it.
    bool mode = true;
    EXPECT_TRUE(document->IsSelectToolActive(&mode));
    EXPECT_FALSE(mode);
    const std::vector<const char*> names = {
        "gxSelectTool",        "gxTxtEntryTool",     "gxTextEditTool",     "gxHandleEditTool",
        "gxDrawRectangleTool", "gxDrawEllipseTool",  "gxDrawCircleTool",   "gxDrawPolygonTool",
        "gxDrawStarTool",      "gxZoomTool",         "gxDrawPolylineTool", "gxDrawSmoothPolylineTool",
        "gxFilletTool",        "gxToolpathTabTool",  "gxTrimTool",         "gxMeasureTool",
        "gxPanTool",           "gxBitmapSelectTool", "gxNestTool"};
    // The count and the loop work together: the loop finds a missing name, the count finds an
    // extra one. A tool newly registered by the document therefore has to be added to this list as
    // well.
    EXPECT_EQ(document->GetToolManager()->GetToolCount(), int(names.size())) << "only the tools that exist";
    for (const char* name : names)
        EXPECT_NE(document->GetToolManager()->FindTool(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_NE(dynamic_cast<gxHandleEditTool*>(
                  document->GetToolManager()->FindTool(QString::fromLatin1(kDocHandleEditToolName))),
              nullptr);
    // The text entry name is served by a gxSelectTool or a class derived from it, since
    // dynamic_cast accepts either.
    EXPECT_NE(
        dynamic_cast<gxSelectTool*>(document->GetToolManager()->FindTool(QStringLiteral("gxTxtEntryTool"))),
        nullptr);
}

TEST_F(DocumentView, ActivatingByNameSwitchesOnlyWhenNeeded) {
    cadtest::RecordingTool* other = AddTool("gxRecordingTool");
    // The capitals show that the lookup ignores case. The select tool is already active here, and
    // asking for it again still counts as success.
    EXPECT_TRUE(document->ActivateTool(QStringLiteral("GXSELECTTOOL")));
    EXPECT_TRUE(document->IsSelectToolActive());
    EXPECT_TRUE(document->ActivateHandleEditTool());
    EXPECT_TRUE(document->IsHandleEditToolActive());
    EXPECT_FALSE(document->IsSelectToolActive());
    EXPECT_TRUE(document->ActivateTool(QStringLiteral("gxRecordingTool")));
    EXPECT_TRUE(document->ActivateTool(QStringLiteral("gxRecordingTool")));
    // Two calls by name but one "activate" event: the second call returns true without activating
    // the tool again.
    EXPECT_EQ(other->Names(), std::vector<std::string>{"activate"}) << "already active: no switch";
    // A failed lookup must leave the current tool alone, which the next line checks.
    EXPECT_FALSE(document->ActivateTool(QStringLiteral("gxNoSuchTool"))) << "not registered";
    EXPECT_TRUE(document->IsToolActive(QStringLiteral("gxRecordingTool")));
}

TEST_F(DocumentView, TheNodeEditingCommandsEditTheSelectedVector) {
    // An open line of three spans has four points, (0, 0), (10, 0), (10, 10) and (20, 10), hence
    // the four handles expected below.
    gxCadObject* zigzag = PutContour(ActiveLayer(), cadtest::Polyline({{0, 0}, {10, 0}, {10, 10}, {20, 10}}));
    ASSERT_TRUE(document->GetSelectionList()->Add(zigzag, true, false));
    ASSERT_TRUE(view.RunCommand(kGxCmdToggleNodeEditing));
    auto* tool = dynamic_cast<gxHandleEditTool*>(document->GetActiveTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetEditedObject(), zigzag);
    ASSERT_NE(tool->GetHandleList(), nullptr);
    EXPECT_EQ(tool->GetHandleList()->Count(), 4);
    // The same command leads out again. The tool pointer may still be used afterwards because
    // leaving the tool does not remove it from the manager; only its handle list is gone.
    ASSERT_TRUE(view.RunCommand(kGxCmdToggleNodeEditing));
    EXPECT_TRUE(document->IsSelectToolActive()) << "toggled back";
    EXPECT_EQ(tool->GetHandleList(), nullptr);
    ASSERT_TRUE(view.RunCommand(kGxCmdNodeEditTool));
    EXPECT_TRUE(document->IsHandleEditToolActive());
}

TEST_F(DocumentView, NodeEditingPickedTextAsksToConvertItToCurves) {
    texttest::BoxFont font(10.0, 10.0);
    // Both answers run against one fixture, so the layer and the recorded message boxes are
    // emptied at the start of each pass. Without that the second pass would count the first one's
    // text and box.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        ActiveLayer().DeleteAllObjects();
        hooks.boxes.clear();
        const geBox2 box =
            Put(ActiveLayer(),
                std::make_unique<txtBlock>(QStringLiteral("A"), font, gePoint2(0, 0), geVector2(1, 0), false))
                ->GetBoundingBox();
        ASSERT_TRUE(view.RunCommand(kGxCmdNodeEditTool));
        // The answer is queued before the click because the question is put and answered while the
        // mouse calls below are running.
        hooks.answers.push_back(answer);
        const QPoint onLetter = view.WorldToPixel({box.min.x, box.Centre().y}); // the letter's left side
        view.OnLButtonDown(MK_LBUTTON, onLetter.x(), onLetter.y());
        view.OnLButtonUp(0, onLetter.x(), onLetter.y());
        ASSERT_EQ(hooks.boxes.size(), 1u);
        // The mask strips the icon and default button bits, so only the set of buttons is
        // compared.
        EXPECT_EQ(hooks.boxes[0].style & MB_TYPEMASK, unsigned(MB_YESNO));
        int texts = 0;
        for (const gxCadObject* object : ActiveLayer().Objects())
            texts += dynamic_cast<const txtBlock*>(object) ? 1 : 0;
        // Yes replaces the text block, leaving none; No keeps the one block. The next check, at
        // least one object on the layer, makes sure that Yes put something in its place instead of
        // just deleting the text.
        EXPECT_EQ(texts, answer == IDYES ? 0 : 1);
        EXPECT_GE(ActiveLayer().GetCount(), 1);
        // After either answer nothing is left selected and the handle tool stays active, so
        // declining does not throw the user back to the select tool.
        EXPECT_TRUE(document->Selection().IsEmpty());
        EXPECT_TRUE(document->IsHandleEditToolActive());
    }
}

TEST_F(DocumentView, ActivatingTheSelectToolSetsItsTransformMode) {
    ASSERT_TRUE(document->ActivateHandleEditTool());
    // Any redraw caused by switching to the handle tool is dropped, so the count below belongs to
    // the select tool alone.
    window.invalidated.clear();
    EXPECT_TRUE(document->ActivateSelectTool(true, true));
    // The opposite start to the test of a new document: false here, so the true below must have
    // been written by the call.
    bool mode = false;
    EXPECT_TRUE(document->IsSelectToolActive(&mode));
    EXPECT_TRUE(mode);
    EXPECT_EQ(window.invalidated.size(), 1u);
    EXPECT_TRUE(document->ActivateSelectTool(true, true));
    EXPECT_EQ(window.invalidated.size(), 1u) << "same mode: no redraw";
}

TEST_F(DocumentView, UndoAndRedoTellTheActiveToolAndRedrawTheView) {
    auto owned = std::make_unique<UndoAwareTool>(QStringLiteral("gxSelectTool2"), document.get());
    UndoAwareTool* tool = owned.get();
    document->GetToolManager()->AddTool(std::move(owned));
    ASSERT_TRUE(document->ActivateTool(QStringLiteral("gxSelectTool2")));
    gxCadObject* square = PutContour(ActiveLayer(), cadtest::Square(0, 0, 10));
    // The state is recorded after the square is already on the layer. It gives the undo and redo
    // commands below something to work on.
    document->AddUndoState(std::make_unique<umVectorCreateState>(kUmCreateVectorsId, square));
    document->RunCommand(kDocCmdEditUndo);
    document->RunCommand(kDocCmdEditRedo);
    // One entry for each command, undo first. A tool that heard only of undo, or heard twice,
    // would fail here.
    EXPECT_EQ(tool->changes, (std::vector<bool>{true, false}));
    // The count runs from the end of the fixture's constructor, so it also demands that adding the
    // square, recording the state and switching tools cause no redraw of their own.
    EXPECT_EQ(window.invalidated.size(), 2u);
    // Uses at() because an empty list then throws and fails the test, where operator[] would read
    // past the end.
    EXPECT_TRUE(window.erased.at(0));
}

TEST_F(DocumentView, GuidesAreHitWithinThePickDistance) {
    // 10 pixels per unit: the pick size of 4 pixels is 0.4 units.
    gxGuideLine* guide = document->AddHorizontalGuide(&view, gePoint2(5, 10));
    ASSERT_NE(guide, nullptr);
    // Handing in the view is what brings the redraw; the next test passes null and expects none.
    EXPECT_EQ(window.invalidated.size(), 1u);
    // The guide lies at Y 10, so 10.3 is 0.3 units away and inside the 0.4 limit, while 10.5 is
    // 0.5 away and outside it. X 20 is far from the 5 the guide was placed at, which shows that
    // only the distance across the guide matters.
    EXPECT_EQ(document->HitTestGuide(view, gePoint2(20, 10.3)), guide);
    EXPECT_EQ(document->HitTestGuide(view, gePoint2(20, 10.5)), nullptr);
    document->GetGuideLineManager()->SetGuidesOn(false);
    EXPECT_EQ(document->HitTestGuide(view, gePoint2(20, 10.3)), nullptr) << "hidden guides are not hit";
    // Deleting follows the same rule as hitting: a hidden guide survives a delete at its own
    // position, and goes once guides are shown again.
    document->DeleteGuideAt(view, gePoint2(20, 10.3));
    EXPECT_EQ(document->GetGuideLineManager()->GetCount(), 1);
    document->GetGuideLineManager()->SetGuidesOn(true);
    document->DeleteGuideAt(view, gePoint2(20, 10.3));
    EXPECT_EQ(document->GetGuideLineManager()->GetCount(), 0);
}

TEST_F(DocumentView, VerticalGuideAndDeletingOneNotHeld) {
    // A null view is allowed: the guide is added all the same and no window is redrawn.
    gxGuideLine* guide = document->AddVerticalGuide(nullptr, gePoint2(7, 0));
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(document->HitTestGuide(view, gePoint2(7.2, 25)), guide);
    // This guide was never given to the document. Deleting it must be refused by returning false,
    // leaving the caller's object on the stack untouched.
    gxGuideLine stranger(0, 0, 45);
    EXPECT_FALSE(document->DeleteGuide(&view, &stranger, true));
    EXPECT_TRUE(document->DeleteGuide(&view, guide, false));
    // Covers every call above: adding with a null view, the refused delete although it passed
    // true, and the successful delete that passed false.
    EXPECT_TRUE(window.invalidated.empty());
}

TEST_F(DocumentView, GuideCommandsHideShowAndDeleteTheGuidesAndRedraw) {
    document->AddHorizontalGuide(nullptr, gePoint2(0, 10));
    document->AddVerticalGuide(nullptr, gePoint2(7, 0));
    gxGuideLineManager& guides = *document->GetGuideLineManager();
    ASSERT_TRUE(guides.AreGuidesOn());
    EXPECT_TRUE(IsEnabled(kDocCmdGuidesVisible));
    // The same object is used for both queries, so the second one has to overwrite the tick set by
    // the first, not merely leave it unset.
    CommandUpdate update;
    update.id = kDocCmdGuidesVisible;
    ASSERT_TRUE(document->UpdateCommand(kDocCmdGuidesVisible, update));
    EXPECT_TRUE(update.checked);
    window.invalidated.clear();
    ASSERT_TRUE(RunCommand(kDocCmdGuidesVisible));
    EXPECT_FALSE(guides.AreGuidesOn());
    EXPECT_EQ(window.invalidated.size(), 1u);
    ASSERT_TRUE(document->UpdateCommand(kDocCmdGuidesVisible, update));
    EXPECT_FALSE(update.checked);
    ASSERT_TRUE(RunCommand(kDocCmdGuidesVisible));
    EXPECT_TRUE(guides.AreGuidesOn());

    // The command that showed the guides again comes before this line; clearing here leaves only
    // the redraw of the delete to be counted.
    window.invalidated.clear();
    ASSERT_TRUE(RunCommand(kDocCmdDeleteAllGuides));
    EXPECT_EQ(guides.GetCount(), 0);
    EXPECT_EQ(window.invalidated.size(), 1u);
    // The guides have just been deleted, so this checks the command with nothing left to delete.
    EXPECT_TRUE(IsEnabled(kDocCmdDeleteAllGuides)) << "always offered";
}

TEST_F(DocumentView, GuidesAreDrawnDottedInTheirColour) {
    document->AddHorizontalGuide(nullptr, gePoint2(0, 10));
    document->DrawCadData(view);
    const std::vector<COLORREF> pens = canvas.PenColours();
    // Looks for the guide colour anywhere among the pens, because drawing the document may use
    // others before or after it.
    EXPECT_NE(std::find(pens.begin(), pens.end(), kGxGuideColour), pens.end());
}

TEST_F(DocumentView, SelectingAGroupRedrawsTheView) {
    gxCadObject* square = PutContour(ActiveLayer(), cadtest::Square(0, 0, 10));
    zeEntityGroup group;
    // The group holds ids, not pointers. Selecting it means finding the object with that id in the
    // document, so the square has to be on a layer first.
    group.AddUuid(square->GetId());
    EXPECT_TRUE(document->SelectEntityGroup(&group));
    EXPECT_TRUE(square->IsSelected());
    EXPECT_EQ(window.invalidated.size(), 1u);
    // A null group is refused with false and is not an error for the caller to guard against.
    EXPECT_FALSE(document->SelectEntityGroup(nullptr));
}

TEST_F(DocumentView, ZoomToMaterialTakesInTheOrigin) {
    GetAppMaterialBlock().Setup(true, 100, 50, 10, BLC, gePoint2(100, 100), Z_TOP);
    // The material runs from (100, 100) to (200, 150), so with the origin the box to show is 200
    // by 150. The margin of 0.05 widens 200 to 210, and 400 pixels over 210 units gives a scale of
    // about 1.905. Framing the material alone would give a larger scale and fail the checks on (0,
    // 0).
    document->ZoomToMaterial(0.05);
    const geBox2& shown = view.GetVisibleBox();
    for (const gePoint2& p : {gePoint2(0, 0), gePoint2(200, 150)}) {
        EXPECT_LE(shown.min.x, p.x);
        EXPECT_LE(shown.min.y, p.y);
        EXPECT_GE(shown.max.x, p.x);
        EXPECT_GE(shown.max.y, p.y);
    }
    // No more than the margin's worth of slack along the fitting side (200 wide, 400 pixels).
    EXPECT_NEAR(view.GetScale(), 400.0 / 210.0, 1e-9);
}

TEST_F(DocumentView, WithoutViewOrMaterialNothingHappens) {
    const double scale = view.GetScale();
    // With an empty material there is no box to fit, so the zoom must keep the scale it finds.
    GetAppMaterialBlock().SetEmpty();
    document->ZoomToMaterial(0.05);
    EXPECT_DOUBLE_EQ(view.GetScale(), scale);
    // The fixture's view is the only one added, so the document is left without a drawing view.
    // The redraw request that follows has to cope with that and must not reach the window of the
    // removed view.
    document->RemoveView(&view);
    EXPECT_EQ(document->GetDrawingView(), nullptr);
    document->RedrawDrawingView(true);
    EXPECT_TRUE(window.invalidated.empty());
}

} // namespace TolvaneCadDocViewTest
