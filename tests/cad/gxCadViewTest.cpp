// The view as drawing objects see it: the mapping between drawing units and pixels, the pen
// cache and drawing without a canvas.
#include "CadTestSupport.h"

#include "cad/gxCadView.h"

namespace gxCadViewTest {

using namespace cadtest;

TEST(gxCadView, MapsDrawingPointsToPixelsAndBack) {
    gxCadView view;
    view.SetMapping({10, 20}, 4, 300);
    EXPECT_EQ(view.WorldToScreen({10, 20}), QPointF(0, 300));
    EXPECT_EQ(view.WorldToScreen({15, 30}), QPointF(20, 260)); // y grows downwards on the screen
    const gePoint2 back = view.ScreenToWorld(QPointF(20, 260));
    EXPECT_EQ(back, gePoint2(15, 30));
    EXPECT_EQ(view.GetDrawingTolerance(), 1.0); // 4 pixels at 4 pixels per unit

    view.SetMapping({0, 0}, 0, 100); // refused: no scale
    EXPECT_EQ(view.GetScale(), 4);
    view.SetPickSize(8);
    EXPECT_EQ(view.GetDrawingTolerance(), 2.0);
    view.SetPickSize(0);
    EXPECT_EQ(view.GetPickSize(), kGxDefaultPickSize);
}

TEST(gxCadView, PenCacheSkipsUnchangedPensUnlessForced) {
    RecordingCanvas canvas;
    gxCadView view;
    view.SetCanvas(&canvas);
    view.SetPen(gxRGB(1, 2, 3), false, false);
    view.SetPen(gxRGB(1, 2, 3), false, false);
    view.SetPen(gxRGB(1, 2, 3), true, false);
    view.SetPen(gxRGB(1, 2, 3), true, true);
    EXPECT_EQ(canvas.Count("pen"), 3);
    EXPECT_TRUE(view.IsPenDotted());
    // A new canvas knows no pen yet.
    RecordingCanvas next;
    view.SetCanvas(&next);
    view.SetPen(gxRGB(1, 2, 3), true, false);
    EXPECT_EQ(next.Count("pen"), 1);
}

TEST(gxCadView, DrawsNothingWithoutACanvasOrPoints) {
    gxCadView view;
    const gePoint2 line[2] = {{0, 0}, {1, 1}};
    view.DrawPolyline(line, 2, false);
    view.DrawSquareMarker({0, 0}, 3, 0, false, true, 0);
    QRectF bounds(1, 1, 1, 1);
    view.DrawLabel("x", QPointF(0, 0), gxTextAlignment::Centre, 0, &bounds);
    EXPECT_TRUE(bounds.isNull());

    RecordingCanvas canvas;
    view.SetCanvas(&canvas);
    view.DrawPolyline(line, 1, false);
    view.PointBuffer().assign({{0, 0}, {1, 0}, {1, 1}});
    view.DrawPointArray(10, true); // no more than the buffer holds
    ASSERT_EQ(canvas.Count("polyline"), 1);
    EXPECT_EQ(canvas.calls.back().points.size(), 3u);
    EXPECT_EQ(canvas.calls.back().mode, gxRasterMode::Xor);
}

} // namespace gxCadViewTest
