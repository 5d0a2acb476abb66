/*
 * Feeds mouse and key events straight to the polyline drawing tool and checks the polyline in
 * progress, the layer it is committed to and the undo list. World points are turned into pixels
 * and back before they reach the tool, so it gets a matching pair as it would from a real view.
 * The fixture turns off the snap kinds that could move a click and activates the tool once the
 * view has its document. Points gather in the tool until a closing click or Space commits them,
 * and only then does the layer change.
 */
#include "CadViewTestSupport.h"
#include "SnapTestSupport.h"

#include "cad/gxCadLayer.h"
#include "cad/gxCadPolyline.h"
#include "cad/gxDrawPolylineTool.h"
#include "cad/umUndoRedoManager.h"
#include "support/utRecordingHooks.h"

namespace gxDrawPolylineToolTest {

using namespace cadtest;

namespace {

// Gives the tool a real undo manager and tool manager, so the tests can count and inspect the undo
// states a commit adds.
class PolylineDocument : public SnapDocument {
public:
    gxCadToolManager* GetToolManager() override { return &tools; }
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state) override {
        return undo.AddState(std::move(state));
    }
    umUndoRedoManager undo;
    gxCadToolManager tools;
};

class gxDrawPolylineToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        utClearSettings();
        gxSnapSettings& snaps = gxSnapManager::Instance().Settings();
        // The settings belong to a shared instance, so a test starts from the defaults whatever
        // ran before it. The kinds switched off next would otherwise pull clicks away from the
        // exact points the tests expect.
        snaps = gxSnapSettings{};
        snaps.snapGeometry = snaps.snapConstraints = snaps.snapVertHoriz = snaps.snapAngular =
            snaps.snapLengths = false;
        document.manager.CreateDefaultLayer();
        ShowMaterial(view);
        view.SetDocument(&document);
        view.SetHost(&host);
        // Comes last, since the tool is handed a view that must already have its document, host
        // and framing.
        tool.Activate(&view);
    }
    void TearDown() override { gxSnapManager::Instance().Settings() = gxSnapSettings{}; }

    QPoint Px(const gePoint2& p) const { return view.WorldToPixel(p); }
    gePoint2 Pt(const QPoint& p) const { return view.ScreenToWorld(p.x(), p.y()); }
    void Click(const gePoint2& at) { ClickPixel(Px(at)); }
    // The move comes before the press, as with a real mouse, so the tool has seen the cursor at
    // the spot before the button goes down. The button flag is set for the press only.
    void ClickPixel(const QPoint& p) {
        tool.OnMouseMove(view, 0, p, Pt(p));
        tool.OnLButtonDown(view, MK_LBUTTON, p, Pt(p));
        tool.OnLButtonUp(view, 0, p, Pt(p));
    }
    void Hover(const QPoint& p) { tool.OnMouseMove(view, 0, p, Pt(p)); }
    gxCadLayer* layer() { return document.manager.GetActiveLayer(); }
    // Reads the object at the head of the active layer, which is enough while a test commits a
    // single polyline. Gives null if the layer is empty or that object is no contour.
    const gxCadContour* Committed() {
        if (layer()->IsEmpty())
            return nullptr;
        gxCadObjectPosition pos = layer()->GetHeadPosition();
        return dynamic_cast<const gxCadContour*>(layer()->GetNext(pos));
    }

    utRecordingHooks hooks;
    // Declared ahead of the tool, which is built with its address. Members are destroyed in
    // reverse order, so the tool goes first, while document and view still exist.
    PolylineDocument document;
    gxCadView view;
    RecordingHost host;
    gxDrawPolylineTool tool{QStringLiteral("gxDrawPolylineTool"), &document, false};
};

} // namespace

TEST_F(gxDrawPolylineToolTest, AClickOnTheStartClosesAndCommits) {
    Click({5, 5});
    Click({25, 5});
    Click({25, 20});
    EXPECT_EQ(layer()->GetCount(), 0) << "nothing committed while drawing";
    // Slightly off the start on purpose: the close cursor has to appear within a few pixels, not
    // just on the exact spot.
    Hover(Px({5, 5}) + QPoint(2, 1));
    EXPECT_TRUE(tool.IsCloseCursorShown()) << "the close cursor over the start";
    Click({5, 5});
    const gxCadContour* vector = Committed();
    ASSERT_NE(vector, nullptr);
    EXPECT_TRUE(vector->IsClosed());
    // Three clicks and the closing one give three spans, so the last click joins up with the start
    // and adds no fourth corner.
    EXPECT_EQ(vector->GetSpanCount(), 3);
    EXPECT_EQ(tool.GetPolyline(), nullptr);
    // The whole polyline is one undo step, however many clicks went into it.
    ASSERT_EQ(document.undo.GetUndoCount(), 1);
    EXPECT_EQ(document.undo.GetUndoState(0)->GetDescriptionId(), kGxUndoCreatePolyline);
}

TEST_F(gxDrawPolylineToolTest, AClickAtOnePlaceAddsOnePoint) {
    Click({5, 5});
    // A repeat click on the only point neither adds a span of no length nor closes the polyline.
    Click({5, 5});
    ASSERT_NE(tool.GetPolyline(), nullptr);
    EXPECT_TRUE(tool.GetPolyline()->IsPoint());
}

TEST_F(gxDrawPolylineToolTest, UndoingPoints) {
    Click({5, 5});
    Click({15, 5});
    tool.UndoLastPoint(view);
    ASSERT_NE(tool.GetPolyline(), nullptr);
    EXPECT_TRUE(tool.GetPolyline()->IsPoint()) << "one span: the start point is left";
    EXPECT_NEAR(tool.GetPolyline()->GetStartPoint().x, 5, 1e-9);
    tool.UndoLastPoint(view);
    EXPECT_EQ(tool.GetPolyline(), nullptr) << "a single point: no polyline";
}

TEST_F(gxDrawPolylineToolTest, TheTipShowsTheFoldedAngleLeftOfTheCursor) {
    struct Case {
        bool folded;
        const char* angle;
    };
    for (const Case& c : {Case{true, "30.0"}, Case{false, "-150.0"}}) {
        gxSnapManager::Instance().Settings().show0And90Angles = c.folded;
        tool.Activate(&view);
        Click({30, 20});
        // 173 pixels left and 100 down: 30 degrees below the -X direction.
        Hover(Px({30, 20}) + QPoint(-173, 100));
        // The offset is sqrt(173² + 100²) = 199.82 pixels, and at 10 pixels to the unit that is
        // the 19.982 checked below. Its direction is -149.97 degrees, shown as -150.0; folded it
        // is 180 - 149.97 = 30.03, shown as 30.0.
        EXPECT_TRUE(tool.GetTipText().endsWith(QStringLiteral("A:") + c.angle))
            << tool.GetTipText().toStdString();
        EXPECT_TRUE(tool.GetTipText().startsWith(QStringLiteral("L:19.982")))
            << tool.GetTipText().toStdString();
        EXPECT_TRUE(tool.IsTipLeftOfCursor());
    }
    // Past 90 degrees the fold gives 180 - 120 = 60, and for a negative angle it drops the sign.
    EXPECT_DOUBLE_EQ(gxDrawPolylineTool::FoldedAngle(120), 60);
    EXPECT_DOUBLE_EQ(gxDrawPolylineTool::FoldedAngle(-30), 30);
}

TEST_F(gxDrawPolylineToolTest, SpaceCommitsAndGoesOnEscapeWithOnePointDiscards) {
    Click({5, 5});
    tool.OnKeyDown(view, kGxKeySpace, 1, 0, QPoint(), gePoint2());
    EXPECT_NE(tool.GetPolyline(), nullptr) << "Space with one point does nothing";
    Click({15, 5});
    tool.OnKeyDown(view, kGxKeySpace, 1, 0, QPoint(), gePoint2());
    EXPECT_EQ(layer()->GetCount(), 1);
    EXPECT_EQ(tool.GetPolyline(), nullptr);
    Click({5, 15});
    tool.OnKeyDown(view, gxKey::Escape, 1, 0, QPoint(), gePoint2());
    EXPECT_EQ(layer()->GetCount(), 1) << "one point is never committed";
    EXPECT_EQ(tool.GetPolyline(), nullptr);
}

TEST_F(gxDrawPolylineToolTest, TheSmoothInstanceJoinsWithBeziers) {
    // A second tool on the same document. The fixture's own tool stays idle, as the events below
    // go to this one directly.
    gxDrawPolylineTool smooth(QStringLiteral("gxDrawSmoothPolylineTool"), &document, true);
    smooth.Activate(&view);
    for (const gePoint2& p : {gePoint2(5, 5), gePoint2(15, 10), gePoint2(25, 5)}) {
        const QPoint px = Px(p);
        smooth.OnLButtonDown(view, MK_LBUTTON, px, Pt(px));
        smooth.OnLButtonUp(view, 0, px, Pt(px));
    }
    const gxCadPolyline* polyline = smooth.GetPolyline();
    ASSERT_NE(polyline, nullptr);
    ASSERT_EQ(polyline->GetSpanCount(), 2);
    const zdContour* c = polyline->GetContour();
    EXPECT_TRUE(c->GetFirstSpan()->IsBezierType());
    const geVector2 in = c->GetFirstSpan()->EndVector(true);
    const geVector2 out = c->GetLastSpan()->StartVector(true);
    // The cross product of the two directions at the middle point is zero when they are parallel,
    // which is how the test tells a smooth joint from a corner.
    EXPECT_NEAR(in.x * out.y - in.y * out.x, 0, 1e-9) << "the joint is smooth";
}

} // namespace gxDrawPolylineToolTest
