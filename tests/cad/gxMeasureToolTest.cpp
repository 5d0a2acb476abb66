/*
 * Drives a measure tool with simulated left clicks and checks the points it keeps, what it reports
 * about a picked span and whom it tells. The fixture ties the tool to a view and to a document
 * holding one 10 x 10 square, so the tests start from the same drawing. A click becomes a button
 * down and a button up at the same pixel, with the world point worked out by the view, and the
 * tests then read the tool's state.
 */
#include "CadViewTestSupport.h"
#include "SnapTestSupport.h"

#include "cad/gxCadLayer.h"
#include "cad/gxMeasureTool.h"
#include "geometry/zdArcSpan.h"
#include "support/utRecordingHooks.h"

namespace gxMeasureToolTest {

using namespace cadtest;

namespace {

void ExpectAt(const gePoint2& p, double x, double y, const char* what = "") {
    EXPECT_NEAR(p.x, x, 1e-9) << what;
    EXPECT_NEAR(p.y, y, 1e-9) << what;
}

// Records which monitor heard of a change, in order.
class OrderMonitor : public gxMeasureToolMonitor {
public:
    // The test makes no call to sign a monitor up, so constructing one must be enough to hear of
    // changes.
    OrderMonitor(std::vector<int>* log, int id) : m_log(log), m_id(id) {}
    void OnMeasureChanged(gxMeasureTool*) override { m_log->push_back(m_id); }

private:
    std::vector<int>* m_log;
    int m_id;
};

class gxMeasureToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        utClearSettings();
        document.manager.CreateDefaultLayer();
        ShowMaterial(view);
        view.SetDocument(&document);
        view.SetHost(&host);
        tool.Activate(&view);
        gxCadContour* square = ContourObject(Square(10, 10, 10)).release();
        EXPECT_TRUE(document.manager.GetActiveLayer()->AddObject(square, false));
    }
    void ClickAt(const QPoint& px) {
        tool.OnLButtonDown(view, MK_LBUTTON, px, view.ScreenToWorld(px.x(), px.y()));
        tool.OnLButtonUp(view, 0, px, view.ScreenToWorld(px.x(), px.y()));
    }
    QPoint Px(const gePoint2& p) const { return view.WorldToPixel(p); }

    utRecordingHooks hooks;
    SnapDocument document;
    gxCadView view;
    RecordingHost host;
    gxMeasureTool tool{&document};
};

} // namespace

TEST_F(gxMeasureToolTest, TheStartSnapsToANodeTheEndTakesTheCursor) {
    std::vector<int> log;
    OrderMonitor older(&log, 1);
    OrderMonitor newer(&log, 2);
    // Two pixels right and one up from the corner (20, 10) is (20.2, 10.1) at ten pixels a unit,
    // so the exact 20 and 10 expected below can only come from snapping.
    ClickAt(Px({20, 10}) + QPoint(2, -1));
    ExpectAt(tool.GetStartPoint(), 20, 10, "snapped to the corner");
    EXPECT_EQ(tool.GetMode(), gxMeasureTool::kWaitingForEnd);
    EXPECT_EQ(log, (std::vector<int>{2, 1})) << "monitors newest first";
    ClickAt(Px({30, 25}));
    ExpectAt(tool.GetEndPoint(), 30, 25, "no node there: the cursor point");
    EXPECT_EQ(tool.GetMode(), gxMeasureTool::kWaitingForStart);
}

TEST_F(gxMeasureToolTest, PickingAnArcSpanGivesItsCentreAndTheVectorsFacts) {
    gxCadContour* circle = ContourObject(zdContour::CreateCircle(30, 15, 5, 0.001, 0)).release();
    ASSERT_TRUE(document.manager.GetActiveLayer()->AddObject(circle, false));
    tool.SetPointMode(false, view);
    ClickAt(Px({35, 15}) + QPoint(0, 0));
    ASSERT_NE(tool.GetSpan(), nullptr);
    EXPECT_TRUE(tool.GetSpan()->IsArcType());
    ExpectAt(tool.GetSpanCentre(), 30, 15);
    ASSERT_TRUE(tool.HasContourInfo());
    EXPECT_FALSE(tool.IsContourOpen());
    EXPECT_EQ(tool.GetContourSpanCount(), 4);
    ClickAt(Px({15, 10}));
    ASSERT_NE(tool.GetSpan(), nullptr);
    EXPECT_TRUE(tool.GetSpanCentre().IsInvalid()) << "a line has no centre";
    // The second pick has replaced the circle's facts: this is the area of the 10 x 10 square.
    EXPECT_NEAR(tool.GetContourArea(), 100, 1e-9);
}

} // namespace gxMeasureToolTest
