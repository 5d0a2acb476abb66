/*
 * Sends mouse and key events straight to a pan tool and checks how the view and the tool respond.
 * A drag is a button down, moves with the button flag set and a button up; the view is both what
 * the tool shifts and what turns pixels into world points. The document keeps a recording select
 * tool, so that there is something to switch back to.
 */
#include "CadViewTestSupport.h"

#include "cad/gxPanTool.h"
#include "support/utRecordingHooks.h"

namespace gxPanToolTest {

using namespace cadtest;

namespace {
class gxPanToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        document.AddRecordingTool(QStringLiteral("gxSelectTool"));
        ShowMaterial(view);
        view.SetDocument(&document);
        view.SetHost(&host);
        tool.Activate(&view);
    }
    void Move(const QPoint& p, unsigned flags) {
        // The world point is worked out afresh for each move, because the previous move has
        // already shifted the view.
        tool.OnMouseMove(view, flags, p, view.ScreenToWorld(p.x(), p.y()));
    }

    utRecordingHooks hooks;
    ViewDocument document;
    gxCadView view;
    RecordingHost host;
    gxPanTool tool{&document};
};
} // namespace

TEST_F(gxPanToolTest, ADragMovesTheDrawingWithTheCursor) {
    const gePoint2 grabbed = view.ScreenToWorld(100, 100);
    tool.OnLButtonDown(view, MK_LBUTTON, QPoint(100, 100), grabbed);
    Move(QPoint(130, 110), MK_LBUTTON);
    Move(QPoint(150, 120), MK_LBUTTON);
    const gePoint2 under = view.ScreenToWorld(150, 120);
    // At ten pixels a unit 0.11 is just over one pixel, which leaves room for rounding to whole
    // pixels.
    EXPECT_NEAR(under.x, grabbed.x, 0.11) << "the grabbed point stays under the cursor";
    EXPECT_NEAR(under.y, grabbed.y, 0.11);
    tool.OnLButtonUp(view, 0, QPoint(150, 120), under);
    EXPECT_FALSE(tool.HasMouseCapture());
}

TEST_F(gxPanToolTest, APressWhileAnotherWindowHoldsTheCaptureStartsNothing) {
    host.capturedElsewhere = true;
    tool.OnLButtonDown(view, MK_LBUTTON, QPoint(100, 100), view.ScreenToWorld(100, 100));
    EXPECT_FALSE(tool.IsDragging());
}

TEST_F(gxPanToolTest, EscapeHandsBackToTheSelectTool) {
    document.tools.SetActiveTool(QStringLiteral("gxPanTool"), &view);
    auto owned = std::make_unique<gxPanTool>(&document);
    gxPanTool* pan = owned.get();
    document.tools.AddTool(std::move(owned));
    ASSERT_TRUE(document.tools.SetActiveTool(QStringLiteral("gxPanTool"), &view));
    pan->OnKeyDown(view, gxKey::Escape, 1, 0, QPoint(), gePoint2());
    EXPECT_TRUE(document.tools.GetActiveTool()->IsNamed(QStringLiteral("gxSelectTool")));
}

} // namespace gxPanToolTest
