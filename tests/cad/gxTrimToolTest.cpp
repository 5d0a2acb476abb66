/*
 * Clicks on vectors with the trim tool and reads back what is left in the layer. Most of the cases
 * use CrossedLine, a line on y = 5 cut by two upright lines, and PiecesOnTheLine lists its
 * remaining parts from left to right. Undo states end up in TrimDocument, so a test can count the
 * steps and take one back. Each test adds its vectors first and activates the tool afterwards.
 */
#include "CadViewTestSupport.h"
#include "SnapTestSupport.h"

#include "cad/gxCadLayer.h"
#include "cad/gxTrimTool.h"
#include "cad/umUndoRedoManager.h"
#include "support/utRecordingHooks.h"

namespace gxTrimToolTest {

using namespace cadtest;

namespace {

void ExpectAt(const gePoint2& p, double x, double y, const char* what = "") {
    EXPECT_NEAR(p.x, x, 1e-6) << what;
    EXPECT_NEAR(p.y, y, 1e-6) << what;
}

class TrimDocument : public SnapDocument {
public:
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state) override {
        return undo.AddState(std::move(state));
    }
    bool UndoLast() {
        // Emptied before the undo, which may put other objects in place of the selected ones.
        selection.Clear();
        return undo.Undo(this);
    }
    umUndoRedoManager undo;
};

class gxTrimToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        utClearSettings();
        document.manager.CreateDefaultLayer();
        ShowMaterial(view);
        view.SetDocument(&document);
        view.SetHost(&host);
    }

    gxCadContour* Add(std::unique_ptr<zdContour> contour) {
        gxCadContour* object = ContourObject(std::move(contour)).release();
        EXPECT_TRUE(layer()->AddObject(object, false));
        return object;
    }
    gxCadLayer* layer() { return document.manager.GetActiveLayer(); }
    // Press and release fall on the same pixel, so the tool sees a click and no drag. The drawing
    // point is worked out from that pixel and may differ slightly from p.
    void ClickAt(const gePoint2& p, unsigned flags = 0) {
        const QPoint px = view.WorldToPixel(p);
        tool.OnLButtonDown(view, flags | MK_LBUTTON, px, view.ScreenToWorld(px.x(), px.y()));
        tool.OnLButtonUp(view, flags, px, view.ScreenToWorld(px.x(), px.y()));
    }
    // The vectors lying on y = 5, by their start x.
    std::vector<std::pair<double, double>> PiecesOnTheLine() {
        std::vector<std::pair<double, double>> pieces;
        for (const gxCadObject* object : layer()->Objects()) {
            // The cast is unchecked and holds because these tests put nothing but contours in the
            // layer.
            const auto* c = static_cast<const gxCadContour*>(object);
            const gePoint2 a = c->GetStartPoint().XY(), b = c->GetEndPoint().XY();
            // Both ends have to lie on y = 5, which leaves out the upright lines with ends at y =
            // 0 and 10.
            if (std::abs(a.y - 5) < 1e-6 && std::abs(b.y - 5) < 1e-6)
                pieces.push_back({std::min(a.x, b.x), std::max(a.x, b.x)});
        }
        // Sorting makes the result independent of the order in which the tool adds the pieces to
        // the layer.
        std::sort(pieces.begin(), pieces.end());
        return pieces;
    }
    // The crossings at x = 10 and x = 20 divide the line into three parts: 0 to 10, 10 to 20 and
    // 20 to 30.
    void CrossedLine() {
        Add(Polyline({{0, 5}, {30, 5}}));
        Add(Polyline({{10, 0}, {10, 10}}));
        Add(Polyline({{20, 0}, {20, 10}}));
        tool.Activate(&view);
    }

    utRecordingHooks hooks;
    TrimDocument document;
    gxCadView view;
    RecordingHost host;
    gxTrimTool tool{&document};
};

} // namespace

// A click at x = 15 takes out the part from 10 to 20. One vector becomes two, yet a single undo
// has to restore it.
TEST_F(gxTrimToolTest, AClickBetweenTwoCrossingsLeavesTwoVectorsInOneStep) {
    CrossedLine();
    ClickAt({15, 5});
    const auto pieces = PiecesOnTheLine();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(pieces[0].first, 0, 1e-6);
    EXPECT_NEAR(pieces[0].second, 10, 1e-6);
    EXPECT_NEAR(pieces[1].first, 20, 1e-6);
    EXPECT_NEAR(pieces[1].second, 30, 1e-6);
    ASSERT_EQ(document.undo.GetUndoCount(), 1);
    EXPECT_EQ(document.undo.GetUndoState(0)->GetDescriptionId(), kGxUndoTrimVector);
    ASSERT_TRUE(document.UndoLast());
    ASSERT_EQ(PiecesOnTheLine().size(), 1u) << "one undo step brings the whole line back";
    EXPECT_NEAR(PiecesOnTheLine()[0].second, 30, 1e-6);
}

TEST_F(gxTrimToolTest, AClickBeyondACrossingRemovesTheOverhang) {
    CrossedLine();
    // At x = 25 there is a crossing on one side only, at 20, so everything from there to the
    // line's end at 30 goes.
    ClickAt({25, 5});
    const auto pieces = PiecesOnTheLine();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_NEAR(pieces[0].first, 0, 1e-6);
    EXPECT_NEAR(pieces[0].second, 20, 1e-6);
}

TEST_F(gxTrimToolTest, CtrlClickOnlyMarksTheCuts) {
    CrossedLine();
    // With Ctrl the tool only records where it would cut, the left cut before the right.
    ClickAt({15, 5}, MK_CONTROL);
    EXPECT_EQ(PiecesOnTheLine().size(), 1u) << "nothing trimmed";
    ASSERT_EQ(tool.GetMarkers().size(), 2u);
    EXPECT_EQ(tool.GetMarkers()[0].text, QStringLiteral("Left"));
    ExpectAt(tool.GetMarkers()[0].point, 10, 5);
    EXPECT_EQ(tool.GetMarkers()[1].text, QStringLiteral("Right"));
    ExpectAt(tool.GetMarkers()[1].point, 20, 5);
    tool.Deactivate(&view);
    EXPECT_TRUE(tool.GetMarkers().empty()) << "markers go with the tool";
}

TEST_F(gxTrimToolTest, VectorsWithoutCrossings) {
    Add(Polyline({{0, 5}, {30, 5}}));
    Add(zdContour::CreateCircle(20, 20, 5, 0.001, 0));
    tool.Activate(&view);
    ClickAt({15, 5});
    EXPECT_EQ(layer()->GetCount(), 1) << "a line without crossings disappears";
    // (20, 25) is the top of the circle of radius 5 about (20, 20), which has no crossing with
    // anything.
    ClickAt({20, 25});
    EXPECT_EQ(layer()->GetCount(), 1) << "a circle stays without Shift";
    ClickAt({20, 25}, MK_SHIFT);
    EXPECT_EQ(layer()->GetCount(), 0);
}

TEST_F(gxTrimToolTest, AutoJoinJoinsOnlyTheCutPiecesKeepingTheirLayer) {
    gxCadLayer* first = layer();
    gxCadLayer* other = document.manager.GetLayerWithName(QStringLiteral("Other"));
    // The locked vector starts at (15, 5), exactly where the two trimmed pieces will meet, so a
    // join that ignored the lock would have it as a candidate.
    gxCadContour* locked = ContourObject(Polyline({{15, 5}, {25, 20}})).release();
    ASSERT_TRUE(first->AddObject(locked, false));
    locked->SetLocked(true);
    for (auto points : {std::initializer_list<gePoint2>{{0, 5}, {30, 5}}, {{15, 0}, {15, 10}}})
        ASSERT_TRUE(other->AddObject(ContourObject(Polyline(points)).release(), false));
    tool.SetOptions(gxTrimToolOptions{true});
    tool.Activate(&view);
    // The first click removes the line from x = 15 to 30 and the second the upright from y = 5 to
    // 10. What remains, 0 to 15 and 0 to 5, meets at (15, 5).
    ClickAt({25, 5});
    ClickAt({15, 8});
    ASSERT_EQ(other->GetCount(), 2);
    // Counted after the clicks, so that only the step added by the join shows up. The two pieces
    // are still separate here; Deactivate is what joins them.
    const int undoBefore = document.undo.GetUndoCount();
    tool.Deactivate(&view);
    EXPECT_EQ(document.undo.GetUndoCount(), undoBefore + 1) << "the join is one undo step";
    ASSERT_EQ(other->GetCount(), 1) << "one joined vector, on the pieces' layer";
    gxCadObjectPosition pos = other->GetHeadPosition();
    const auto* joined = static_cast<const gxCadContour*>(other->GetNext(pos));
    // One span from each piece: the join links them end to end and does not merge them into one.
    EXPECT_EQ(joined->GetSpanCount(), 2);
    EXPECT_EQ(joined->GetLayerId(), other->GetId());
    ASSERT_EQ(first->GetCount(), 1) << "the locked vector is left alone";
    EXPECT_EQ(locked->GetSpanCount(), 1);
}

} // namespace gxTrimToolTest
