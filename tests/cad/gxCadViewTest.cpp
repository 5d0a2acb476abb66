// The view without a window: its mapping, zoom, pan and scroll arithmetic, the input routing to
// the active tool, the pen cache and the drawing services on a recording canvas.
#include "CadViewTestSupport.h"

#include "cad/gxGuideLine.h"
#include "cad/gxGuideLineManager.h"
#include "cad/gxSelectTool.h"
#include "support/utRecordingHooks.h"

#include <QStringList>
#include <cmath>
#include <limits>

namespace gxCadViewTest {

using namespace cadtest;

void ExpectNear(const gePoint2& a, const gePoint2& b) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
}

// Screen y runs downwards from the last pixel row, so a drawing point maps to (10x, 299 - 10y) in
// this 300 pixel high view. (10, 5) therefore gives x = 100 and y = 299 - 50 = 249.
TEST(gxCadView, MapsDrawingPointsToWholePixelsAndBack) {
    gxCadView view;
    ShowMaterial(view);
    EXPECT_EQ(view.WorldToScreen({10, 5}), QPointF(100, 249));
    EXPECT_EQ(view.ScreenToWorld(QPointF(100, 249)), gePoint2(10, 5));
    EXPECT_EQ(view.WorldToPixel({0, 0}), QPoint(0, 299)); // the origin is the bottom-left pixel
    EXPECT_EQ(view.WorldToPixel({0.04, -0.04}), QPoint(0, 299)) << "rounded, not floored";
    // x is 0.6, which rounds up to 1 where flooring would give 0. y is 299 - 0.6 = 298.4, which
    // rounds to 298.
    EXPECT_EQ(view.WorldToPixel({0.06, 0.06}), QPoint(1, 298));
    // The uneven strides sample pixels over the whole 400 x 300 area. Each must survive the trip
    // to drawing units and back, or a click would land on a neighbouring pixel.
    for (int x = 0; x < 400; x += 37) {
        for (int y = 0; y < 300; y += 29)
            EXPECT_EQ(view.WorldToPixel(view.ScreenToWorld(x, y)), QPoint(x, y)) << x << "," << y;
    }
    EXPECT_EQ(view.GetDrawingTolerance(), 0.4); // 4 pixels at 10 pixels per unit
    // The visible box covers full pixel counts, 400 / 10 by 300 / 10, and not the distance between
    // the first and last pixel centres, which would be 39.9 by 29.9.
    EXPECT_EQ(view.GetVisibleBox(), geBox2(gePoint2(0, 0), gePoint2(40, 30)));

    // A zero scale would make the way back from pixels to drawing units a division by zero, so the
    // previous mapping has to stay in force.
    view.SetMapping({0, 0}, 0, 100); // refused: no scale
    EXPECT_EQ(view.GetScale(), 10);
    view.SetPickSize(8);
    // The tolerance follows the pick size at the current scale: 8 pixels at 10 pixels per unit are
    // 0.8 units.
    EXPECT_EQ(view.GetDrawingTolerance(), 0.8);
    // Zero is not stored as a pick size but brings back the default, so the tolerance cannot
    // shrink to nothing.
    view.SetPickSize(0);
    EXPECT_EQ(view.GetPickSize(), kGxDefaultPickSize);
}

TEST(gxCadView, FarPointsSaturateInsteadOfOverflowing) {
    gxCadView view;
    ShowMaterial(view);
    // The limit applies to the scaled offset before y is flipped. That is why y ends at 299 plus
    // the limit, a little beyond it, while x stops exactly at the limit.
    EXPECT_EQ(view.WorldToPixel({1e300, -1e300}),
              QPoint(kGxMaxPixelCoordinate, 300 + kGxMaxPixelCoordinate - 1));
    EXPECT_EQ(view.WorldToPixel({-1e300, 1e300}).x(), -kGxMaxPixelCoordinate);
    // Converting NaN to an integer is undefined in C++, so it has to be caught first. It ends at
    // the lower limit, like a point far to the left.
    EXPECT_EQ(view.WorldToPixel({std::nan(""), 0}).x(), -kGxMaxPixelCoordinate);
}

TEST(gxCadView, ZoomToBoxFitsTheTighterAxisWithTheMargin) {
    gxCadView view;
    ShowMaterial(view);
    // The margin widens the box to 105 x 52.5. The width allows 400 / 105 = 3.81 pixels per unit
    // and the height 300 / 52.5 = 5.71, and the smaller one wins so that both sides fit.
    view.ZoomToBox(geBox2(gePoint2(0, 0), gePoint2(100, 50)), 0.05);
    EXPECT_DOUBLE_EQ(view.GetScale(), 400.0 / 105.0);
    EXPECT_DOUBLE_EQ(view.GetVisibleBox().Centre().x, 50);
    EXPECT_DOUBLE_EQ(view.GetVisibleBox().Centre().y, 25);

    // With no width to divide by, the height stands in for it. The square allows 400 / 100 = 4
    // across and 300 / 100 = 3 down, so 3 is used.
    view.ZoomToBox(geBox2(gePoint2(0, 0), gePoint2(0, 100)), 0.0); // a vertical line: a 100 x 100 square
    EXPECT_DOUBLE_EQ(view.GetScale(), 3.0);
    // A point has no extent on either axis from which a scale could be derived, so the scale of 3
    // from the call before remains.
    view.ZoomToBox(geBox2(gePoint2(7, 7), gePoint2(7, 7)), 0.05); // a point: nothing
    EXPECT_DOUBLE_EQ(view.GetScale(), 3.0);
}

TEST(gxCadView, ZoomToBoxKeepsTheScaleWithinTheZoomLimits) {
    gxCadView view;
    ShowMaterial(view);
    // The box alone would ask for about 400 / 1.05e-9 = 3.8e11 pixels per unit. The origin has to
    // be worked out from the limited scale, or the box would end up off centre.
    view.ZoomToBox(geBox2(gePoint2(5, 5), gePoint2(5 + 1e-9, 5 + 1e-9)), 0.05);
    EXPECT_EQ(view.GetScale(), kGxMaxViewScale);
    EXPECT_NEAR(view.GetVisibleBox().Centre().x, 5, 1e-9) << "the tiny box stays centred";
    view.ZoomToBox(geBox2(gePoint2(-1e12, -1e12), gePoint2(1e12, 1e12)), 0.05);
    EXPECT_EQ(view.GetScale(), kGxMinViewScale);
    // The tolerance of 1 is tight here: at the smallest scale a single pixel spans a great many
    // drawing units.
    EXPECT_NEAR(view.GetVisibleBox().Centre().x, 0, 1);

    const double infinity = std::numeric_limits<double>::infinity();
    view.ZoomToBox(geBox2(gePoint2(0, 0), gePoint2(infinity, 1)), 0.05); // refused, the view kept
    // A NaN margin compares false with everything and could slip past simple range checks. Both
    // this call and the infinite box must leave scale and centre as the huge box set them.
    view.ZoomToBox(geBox2(gePoint2(0, 0), gePoint2(10, 10)), std::nan(""));
    EXPECT_EQ(view.GetScale(), kGxMinViewScale);
    EXPECT_NEAR(view.GetVisibleBox().Centre().x, 0, 1);
}

TEST(gxCadView, ZoomToFitChoosesMaterialOrAllSheets) {
    ViewDocument document;
    gxCadView view;
    view.SetDocument(&document);
    view.SetClientSize(400, 300);
    // The first argument selects the material, and the margin is zero. At 400 x 300 pixels the
    // fixture's material then fits at exactly 10 pixels per unit.
    view.ZoomToFit(true, 0.0);
    EXPECT_DOUBLE_EQ(view.GetScale(), 10.0);
    // A default-constructed box stands for no material. The next call passes another margin, so a
    // fit that went ahead by mistake would show up in the scale.
    document.material = geBox2();
    view.ZoomToFit(true, 0.5); // no material: nothing
    EXPECT_DOUBLE_EQ(view.GetScale(), 10.0);
}

TEST(gxCadView, WheelZoomKeepsThePointUnderTheCursor) {
    ViewDocument document;
    gxCadView view;
    ShowMaterial(view);
    // The wheel is reported as handled even though nothing changes, so the return value says
    // nothing about whether a zoom took place.
    EXPECT_TRUE(view.OnMouseWheel(0, 120, 123, 77));
    EXPECT_DOUBLE_EQ(view.GetScale(), 10) << "no document: the wheel does nothing";
    view.SetDocument(&document);
    // Taken before the zoom, because afterwards the same pixel is mapped with the new scale and
    // origin. Comparing the two shows that the origin was shifted to make up for the scale.
    const gePoint2 under = view.ScreenToWorld(123, 77);
    EXPECT_TRUE(view.OnMouseWheel(0, 120, 123, 77));
    EXPECT_DOUBLE_EQ(view.GetScale(), 12.5);
    EXPECT_NEAR(view.ScreenToWorld(123, 77).x, under.x, 1e-12);
    EXPECT_NEAR(view.ScreenToWorld(123, 77).y, under.y, 1e-12);
    view.OnMouseWheel(0, 3, 123, 77); // whatever the delta's size: one step
    EXPECT_DOUBLE_EQ(view.GetScale(), 12.5 * 1.25);
    // A step out multiplies by 0.8, the inverse of the 1.25 for a step in: 15.625 * 0.8 = 12.5.
    // Only the sign of the delta counts, so -500 is still one step.
    view.OnMouseWheel(0, -500, 123, 77);
    EXPECT_DOUBLE_EQ(view.GetScale(), 12.5);
    // Each button is tried alone, since a zoom in the middle of a drag would change the mapping
    // that the drag relies on.
    for (unsigned button : {unsigned(MK_LBUTTON), unsigned(MK_RBUTTON), unsigned(MK_MBUTTON)}) {
        EXPECT_TRUE(view.OnMouseWheel(button, 120, 123, 77)) << "reported handled";
        EXPECT_DOUBLE_EQ(view.GetScale(), 12.5) << "a held button stops the wheel";
    }
}

TEST(gxCadView, ZoomStepsStopAtTheLimits) {
    gxCadView view;
    ShowMaterial(view);
    // Without a margin both axes ask for the same scale, 90000. One step in would give 112500,
    // past the limit, so the next zoom has to land on the limit itself and not be refused.
    view.ZoomToBox(geBox2(gePoint2(0, 0), gePoint2(400.0 / 90000, 300.0 / 90000)), 0.0);
    ASSERT_NEAR(view.GetScale(), 90000, 1e-3);
    view.ZoomAboutPoint(10, 10, 1);
    EXPECT_EQ(view.GetScale(), kGxMaxViewScale);
    view.ZoomToBox(geBox2(gePoint2(0, 0), gePoint2(4e7, 3e7)), 0.0);
    // The scale comes from the division 400 / 4e7, so it is compared with a tiny tolerance before
    // the step out is tried.
    ASSERT_NEAR(view.GetScale(), kGxMinViewScale, 1e-18);
    view.ZoomAboutPoint(10, 10, -1);
    EXPECT_EQ(view.GetScale(), kGxMinViewScale);

    // Puts the view back to 10 pixels per unit, so the last check does not start from the lower
    // limit.
    ShowMaterial(view);
    // Two steps out give 10 * 0.8 / 2 = 4, where applying 0.8 twice would give 6.4.
    view.ZoomAboutPoint(0, 299, -2); // 0.8 / 2, not 0.8 squared
    EXPECT_DOUBLE_EQ(view.GetScale(), 4.0);
}

TEST(gxCadView, ShiftRightDragZoomsInStepsOfSixPixels) {
    ViewDocument document;
    document.AddRecordingTool("gxSelectTool");
    gxCadView view;
    view.SetDocument(&document);
    ShowMaterial(view);
    // Ctrl with the right button would start a pan. With both keys held the zoom must win, and the
    // two modes must not run together.
    view.OnRButtonDown(MK_SHIFT | MK_CONTROL, 200, 150); // Shift is tested first
    EXPECT_TRUE(view.IsDragZooming());
    EXPECT_FALSE(view.IsPanning());
    // A move below the threshold must leave the reference at y = 150. Otherwise slow drags, which
    // arrive as many small moves, would never add up to a step.
    view.OnMouseMove(MK_RBUTTON, 200, 145); // 5 pixels: nothing
    EXPECT_DOUBLE_EQ(view.GetScale(), 10.0);
    view.OnMouseMove(MK_RBUTTON, 200, 144); // 6 upwards: in
    EXPECT_DOUBLE_EQ(view.GetScale(), 12.5);
    // The step before moved the reference to y = 144. Measured from the press at 150 this move
    // would be zero, and the view would not zoom back out.
    view.OnMouseMove(MK_RBUTTON, 200, 150); // 6 downwards: out
    EXPECT_DOUBLE_EQ(view.GetScale(), 10.0);
    view.OnRButtonUp(0, 200, 150);
    EXPECT_FALSE(view.IsDragZooming());
    EXPECT_FALSE(view.HasMouseCapture());
    // The press, the moves and the release all belong to the view while it drags, so the tool must
    // not receive even the final button up.
    EXPECT_TRUE(static_cast<RecordingTool*>(document.GetActiveTool())->events.empty())
        << "the tool saw none of it";
}

TEST(gxCadView, PanDragsKeepTheAnchorUnderTheCursor) {
    ViewDocument document;
    document.AddRecordingTool("gxSelectTool");
    RecordingHost host;
    gxCadView view;
    view.SetDocument(&document);
    view.SetHost(&host);
    ShowMaterial(view);

    // The drawing point under the press. The pan keeps this point under the cursor, whatever path
    // the mouse takes.
    const gePoint2 anchor = view.ScreenToWorld(100, 100);
    view.OnMButtonDown(MK_MBUTTON, 100, 100);
    EXPECT_TRUE(view.IsPanning());
    EXPECT_TRUE(host.capture);
    // Passed on to the tool, this press would begin an edit while the mapping is moving. The empty
    // event list at the end confirms that it was dropped.
    view.OnLButtonDown(MK_LBUTTON | MK_MBUTTON, 120, 90); // ignored while panning
    view.OnMouseMove(MK_MBUTTON, 120, 90);
    ExpectNear(view.ScreenToWorld(120, 90), anchor);
    ASSERT_EQ(host.scrolled.size(), 1u) << "a small pan scrolls the shown pixels";
    // The shown pixels move by the same distance as the mouse, (120, 90) - (100, 100), with y
    // counted downwards as on the screen.
    EXPECT_EQ(host.scrolled[0], QPoint(20, -10));
    // The view has to remember which button began the pan, since the release of another one must
    // leave both the pan and the capture alone.
    view.OnRButtonUp(MK_MBUTTON, 120, 90); // the right button does not end a middle-button pan
    EXPECT_TRUE(view.IsPanning());
    view.OnMButtonUp(0, 120, 90);
    EXPECT_FALSE(view.IsPanning());
    EXPECT_FALSE(host.capture);

    // The second pan starts at (120, 90), where the first one left the anchor. The same drawing
    // point can therefore be checked again after this drag.
    view.OnRButtonDown(MK_CONTROL, 120, 90);
    EXPECT_TRUE(view.IsPanning());
    view.OnMouseMove(MK_RBUTTON, 320, 90); // half the width: everything repainted
    ExpectNear(view.ScreenToWorld(320, 90), anchor);
    EXPECT_EQ(host.scrolled.size(), 1u);
    // An empty rectangle asks the host to repaint the whole client area. No second scroll was
    // recorded, so the large move did not reuse old pixels.
    EXPECT_TRUE(host.invalidated.back().isEmpty());
    view.OnRButtonUp(0, 320, 90);
    EXPECT_FALSE(view.IsPanning());
    EXPECT_TRUE(static_cast<RecordingTool*>(document.GetActiveTool())->events.empty());
}

TEST(gxCadView, PanRefusesInvalidAndCoincidentPoints) {
    gxCadView view;
    ShowMaterial(view);
    // A default-constructed point is invalid and gives no distance to move by.
    EXPECT_FALSE(view.Pan(gePoint2(), gePoint2(1, 1)));
    // 0.05 units are half a pixel at this scale. Refusing such a move avoids redrawing for a shift
    // too small to see.
    EXPECT_FALSE(view.Pan(gePoint2(1, 1), gePoint2(1.05, 1.05))); // within one pixel
    EXPECT_TRUE(view.Pan(gePoint2(1, 1), gePoint2(2, 1)));
    // The origin moves by from minus to, (1, 1) - (2, 1) = (-1, 0), so the content shifts right by
    // one unit.
    EXPECT_EQ(view.GetOrigin(), gePoint2(-1, 0));
}

TEST(gxCadView, InputReachesTheActiveToolWithPixelAndDrawingPoint) {
    ViewDocument document;
    RecordingTool* tool = document.AddRecordingTool("gxSelectTool");
    RecordingHost host;
    gxCadView view;
    view.SetHost(&host);
    ShowMaterial(view);
    view.OnLButtonDown(MK_LBUTTON, 100, 249); // no document: nothing, no crash
    // Neither this key nor the press before it may turn up later, which is why the list of names
    // below starts with the press sent after the document is set.
    view.OnKeyDown(gxKey::Left, 1, 0);
    view.SetDocument(&document);

    view.OnLButtonDown(MK_LBUTTON, 100, 249);
    view.OnMouseMove(MK_LBUTTON, 110, 249);
    view.OnLButtonUp(0, 110, 249);
    view.OnLButtonDblClk(MK_LBUTTON, 110, 249);
    // Without Shift or Ctrl the right button is neither a zoom nor a pan, so it goes to the tool
    // like the left one.
    view.OnRButtonDown(MK_RBUTTON, 110, 249);
    view.OnRButtonUp(0, 110, 249);
    // A key message carries no mouse position, so the view asks the host for the cursor and maps
    // that pixel.
    host.cursor = QPoint(100, 249);
    view.OnKeyDown(gxKey::Up, 1, 0);
    host.cursor = QPoint(-5, 20); // outside the client area
    view.OnKeyDown(gxKey::Down, 1, 0);

    EXPECT_EQ(tool->Names(),
              (std::vector<std::string>{"ldown", "move", "lup", "ldbl", "rdown", "rup", "key", "key"}));
    EXPECT_EQ(tool->events[0].pixel, QPoint(100, 249));
    EXPECT_EQ(tool->events[0].point, gePoint2(10, 5));
    EXPECT_EQ(tool->events[0].flags, unsigned(MK_LBUTTON));
    // Indexes 0 to 5 are the mouse events, so 6 and 7 are the two keys. The first finds the cursor
    // at pixel (100, 249), which is (10, 5) in the drawing.
    EXPECT_EQ(tool->events[6].key, gxKey::Up);
    EXPECT_EQ(tool->events[6].point, gePoint2(10, 5));
    EXPECT_TRUE(tool->events[7].point.IsInvalid()) << "a key with the cursor outside has no drawing point";
}

TEST(gxCadView, MiddleButtonDoesNothingWhileTheMouseIsCaptured) {
    ViewDocument document;
    document.AddRecordingTool("gxSelectTool");
    RecordingHost host;
    gxCadView view;
    view.SetDocument(&document);
    view.SetHost(&host);
    ShowMaterial(view);
    // The capture is taken through the tool, as in a drag of its own. A pan begun now would take
    // the mouse away from it.
    document.GetActiveTool()->CaptureMouse(view);
    view.OnMButtonDown(MK_MBUTTON, 10, 10);
    EXPECT_FALSE(view.IsPanning());
    // Released again so that the second press can be stopped by nothing but the capture held
    // elsewhere.
    document.GetActiveTool()->ReleaseMouse();
    host.capturedElsewhere = true;
    view.OnMButtonDown(MK_MBUTTON, 10, 10);
    EXPECT_FALSE(view.IsPanning());
}

TEST(gxCadView, ScrollBarsFollowTheVisiblePartOfTheJob) {
    ViewDocument document;
    RecordingHost host;
    gxCadView view;
    view.SetDocument(&document);
    view.SetHost(&host);
    ShowMaterial(view);
    view.UpdateScrollBars();
    // Range -40 ... 80 (the job plus its size each side); 40 of 120 visible, centred.
    EXPECT_EQ(host.horizontal, QPoint(333, 333));
    // The bars count in thousandths of the range: 40 of 120 units are 333, and so is the distance
    // from the range start at -40 to the view at 0.
    EXPECT_EQ(host.vertical, QPoint(333, 333));

    // The view covers 70 to 110 and the range ends at 120, so 10 units are left to scroll whatever
    // the size of a page.
    const double d = gxCadView::ComputeScrollDelta(kGxScrollPageDown, 0, 70, 40, -40, 120, 333);
    EXPECT_DOUBLE_EQ(d, 10) << "page down stops at the range end";
    // A line is a twentieth of the visible length: 40 / 20 = 2 units, negative for up.
    EXPECT_DOUBLE_EQ(gxCadView::ComputeScrollDelta(kGxScrollLineUp, 0, 0, 40, -40, 80, 333), -2);
    // A thumb at 0 with a length of 334 has its centre at 167 thousandths of the range, -40 +
    // 20.04 = -19.96. Taking off half the visible 40 gives the new start, -39.96, and the view now
    // starts at 0.
    EXPECT_DOUBLE_EQ(gxCadView::ComputeScrollDelta(kGxScrollThumbPosition, 0, 0, 40, -40, 80, 334),
                     -40 + 0.167 * 120 - 20);
    // An unknown scroll code gives no movement, so an unexpected message leaves the view in place.
    EXPECT_DOUBLE_EQ(gxCadView::ComputeScrollDelta(99, 0, 0, 40, -40, 80, 334), 0);

    view.OnHScroll(kGxScrollLineDown, 0);
    EXPECT_DOUBLE_EQ(view.GetOrigin().x, 2);
    view.OnVScroll(kGxScrollLineUp, 0); // the bar's top is the drawing's top: up moves the view up
    // The visible height is 30 units, so a line is 30 / 20 = 1.5 here against 2 across.
    EXPECT_DOUBLE_EQ(view.GetOrigin().y, 1.5);
}

TEST(gxCadView, RulerIntervalFollowsTheScale) {
    gxCadView view;
    ShowMaterial(view);
    gxRulerScale scale;
    // The ruler is 425 pixels long and the client area 400 wide. The difference of 25 comes back
    // as the offset at which the drawing's coordinates begin.
    view.GetHorzRulerScale(scale, 425);
    EXPECT_EQ(scale.interval, 10);
    EXPECT_EQ(scale.firstCoordinate, 0);
    // The last coordinate belongs to the last pixel, 399 / 10, and not to the right edge of the
    // visible box at 40.
    EXPECT_DOUBLE_EQ(scale.lastCoordinate, 39.9);
    EXPECT_EQ(scale.offset, 25);
    view.SetMapping({0, 0}, 1000, 300);
    view.GetVertRulerScale(scale, 325);
    // At 1000 pixels per unit an interval of 0.1 covers 100 pixels, the same spacing as 10 units
    // at the earlier scale of 10.
    EXPECT_EQ(scale.interval, 0.1);
    EXPECT_EQ(gxCadView::RulerInterval(2000), 20000);
    EXPECT_EQ(gxCadView::RulerInterval(600), 1000);
    // A tiny argument stops at a smallest interval, so the ruler never gets a step close to zero.
    EXPECT_EQ(gxCadView::RulerInterval(1e-9), 0.00001);
}

TEST(gxCadView, PenCacheSkipsUnchangedPensUnlessForced) {
    RecordingCanvas canvas;
    gxCadView view;
    view.SetCanvas(&canvas);
    view.SetPen(gxRGB(1, 2, 3), false, false);
    view.SetPen(gxRGB(1, 2, 3), false, false);
    view.SetPen(gxRGB(1, 2, 3), true, false);
    view.SetPen(gxRGB(1, 2, 3), true, true);
    // The first call sets the pen, the second is identical and skipped, the third changes the
    // dotting, and the fourth is identical but forced by its last argument.
    EXPECT_EQ(canvas.Count("pen"), 3);
    EXPECT_TRUE(view.IsPenDotted());
    // A new canvas knows no pen yet.
    RecordingCanvas next;
    view.SetCanvas(&next);
    // The same pen as the last one on the old canvas. If the cache survived the change of canvas,
    // this call would be skipped and the new canvas would draw with a pen nobody chose.
    view.SetPen(gxRGB(1, 2, 3), true, false);
    EXPECT_EQ(next.Count("pen"), 1);
}

TEST(gxCadView, SelectionPenStartsMagentaDotted) {
    gxCadView view;
    EXPECT_EQ(view.GetSelectionColour(), int32_t(gxRGB(255, 0, 255)));
    view.SetSelectionColour(kGxSelectionUsesObjectColour);
    // Colour and dotting are both moved away from their defaults first, so the reset has to
    // restore each of them for the checks to pass.
    view.SetSelectionPenDotted(false);
    view.ResetSelectionPen();
    EXPECT_EQ(view.GetSelectionColour(), int32_t(gxRGB(255, 0, 255)));
    EXPECT_TRUE(view.IsSelectionPenDotted());
}

TEST(gxCadView, DrawsNothingWithoutACanvasOrPoints) {
    gxCadView view;
    const gePoint2 line[2] = {{0, 0}, {1, 1}};
    view.DrawPolyline(line, 2, false);
    view.DrawSquareMarker({0, 0}, 3, 0, false, true, 0);
    // Starts as a real rectangle, so that the null check proves the call cleared it. A caller must
    // not be left with bounds from an earlier label.
    QRectF bounds(1, 1, 1, 1);
    view.DrawLabel("x", QPointF(0, 0), gxTextAlignment::Centre, 0, &bounds);
    EXPECT_TRUE(bounds.isNull());

    RecordingCanvas canvas;
    view.SetCanvas(&canvas);
    view.DrawPolyline(line, 1, false);
    view.PointBuffer().assign({{0, 0}, {1, 0}, {1, 1}});
    view.DrawPointArray(10, true); // no more than the buffer holds
    // The single call comes from the point buffer, so the one-point polyline before it drew
    // nothing.
    ASSERT_EQ(canvas.Count("polyline"), 1);
    EXPECT_EQ(canvas.calls.back().points.size(), 3u);
    // The second argument of DrawPointArray selected the Xor mode.
    EXPECT_EQ(canvas.calls.back().mode, gxRasterMode::Xor);
}

TEST(gxCadView, FeedbackBetweenPaintsGoesToTheWindowSurface) {
    RecordingHost host;
    RecordingCanvas window;
    // No canvas is set on the view itself. Outside a paint it has to get one from the host.
    host.windowCanvas = &window;
    gxCadView view;
    view.SetHost(&host);
    view.SetPen(gxRGB(9, 9, 9), false, false);
    view.DrawXorRectangle(QPoint(1, 2), QPoint(30, 40), true, gxRGB(0, 0, 255));
    ASSERT_EQ(window.Count("polyline"), 1);
    // Index 2, because two pen changes come first: the cached pen and then the blue one for the
    // rectangle.
    EXPECT_EQ(window.calls[2].mode, gxRasterMode::Xor);
    EXPECT_EQ(window.calls[2].points.front(), window.calls[2].points.back()) << "a closed outline";
    EXPECT_EQ(window.PenColours(), (std::vector<COLORREF>{gxRGB(9, 9, 9), gxRGB(0, 0, 255), gxRGB(9, 9, 9)}))
        << "the cached pen comes back after the rectangle";
    // The cache must agree with the canvas again. If it still held blue, the next request for blue
    // would be skipped while the canvas used the old pen.
    EXPECT_EQ(view.GetPenColour(), gxRGB(9, 9, 9));
}

TEST(gxCadView, TextLabelDrawsAtMostTwentyLinesPlacedByItsAnchor) {
    RecordingCanvas canvas;
    gxCadView view;
    view.SetCanvas(&canvas);
    QStringList lines;
    // Five lines more than the limit. Padding the number to two digits keeps each line at 7
    // characters, so the expected width does not depend on which lines are drawn.
    for (int i = 0; i < 25; ++i)
        lines << QStringLiteral("line %1").arg(i, 2, 10, QLatin1Char('0')); // 7 characters each
    QRect rect;
    gxTextLabel label;
    label.text = lines.join(QLatin1Char('\n'));
    label.x = 200;
    label.y = 150;
    label.rect = &rect;
    label.anchor = kGxLabelCentred;
    view.DrawTextLabel(label);
    EXPECT_EQ(canvas.Count("text"), 20);
    EXPECT_EQ(canvas.Count("rect"), 0) << "transparent";
    const int width = 7 * gxCanvas::kGxEstimatedCharWidth;
    const int height = 20 * gxCanvas::kGxEstimatedLineHeight;
    // The text block is centred on (200, 150) and the rectangle extends 2 pixels past it on each
    // side, hence the offset of 2 and the extra 4 in both sizes.
    EXPECT_EQ(rect, QRect(200 - width / 2 - 2, 150 - height / 2 - 2, width + 4, height + 4));

    canvas.calls.clear();
    label.text = QStringLiteral("a\n\nb"); // stops at the first empty line
    label.transparent = false;
    label.anchor = kGxLabelBelowStart;
    view.DrawTextLabel(label);
    EXPECT_EQ(canvas.Count("text"), 1);
    EXPECT_EQ(canvas.Count("rect"), 1) << "an opaque label fills its rectangle white";
    // With this anchor the text starts at (200, 150) itself, and the 2 pixel border puts the
    // corner at (198, 148).
    EXPECT_EQ(rect.topLeft(), QPoint(198, 148));
}

TEST(gxCadView, InvalidateWorldRectClipsToTheClientArea) {
    RecordingHost host;
    gxCadView view;
    view.SetHost(&host);
    ShowMaterial(view);
    view.InvalidateWorldRect(geBox2(gePoint2(-5, 1), gePoint2(2, 2)), 3);
    ASSERT_EQ(host.invalidated.size(), 1u);
    // Left is -50 - 3, clipped to 0, and right is 20 + 3 = 23. Top is 299 - 20 - 3 = 276 and
    // bottom 299 - 10 + 3 = 292, since y is flipped before the 3 pixels are added.
    EXPECT_EQ(host.invalidated[0], QRect(QPoint(0, 276), QPoint(23, 292)));
    view.InvalidateWorldRect(geBox2(), 3);
    view.InvalidateWorldRect(geBox2(gePoint2(-50, -50), gePoint2(-49, -49)), 3); // off the client area
    // Neither an empty box nor one that clips away may reach the host. An empty rectangle there
    // means everything, so passing it on would repaint the whole view.
    EXPECT_EQ(host.invalidated.size(), 1u);
}

TEST(gxCadView, PaintsBedMaterialAxesThenTheDocument) {
    ViewDocument document;
    document.material = geBox2(gePoint2(0, 0), gePoint2(20, 10));
    std::vector<std::string> order;
    RecordingCanvas canvas;
    // Notes how many calls the canvas had received when the document's turn came. The comparison
    // with the final count shows that the view painted nothing on top afterwards.
    document.drawContent = [&](gxViewCanvas&) {
        order.push_back("document after " + std::to_string(canvas.calls.size()));
    };
    gxCadView view;
    view.SetDocument(&document);
    view.SetClientSize(400, 300);
    // The view starts at (-10, -10) and shows 40 x 30 units, so the material from (0, 0) to (20,
    // 10) has ground around it and both axes are in sight.
    view.SetMapping({-10, -10}, 10, 300);
    view.OnDraw(canvas);
    // The canvas belongs to the caller and may be gone after the paint, so keeping its address
    // would leave a dangling pointer.
    EXPECT_EQ(view.GetCanvas(), nullptr) << "the paint's canvas is not kept";
    ASSERT_EQ(document.drawCalls, 1);
    std::vector<COLORREF> fills;
    for (const CanvasCall& c : canvas.calls) {
        if (c.what == "rect")
            fills.push_back(c.colour);
    }
    // Grey outside the material (which stands for the bed here), white material last.
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills.back(), kGxMaterialColour);
    EXPECT_EQ(fills.front(), kGxOutsideBedColour);
    const std::vector<COLORREF> pens = canvas.PenColours();
    EXPECT_NE(std::find(pens.begin(), pens.end(), kGxOriginAxisColour), pens.end());
    EXPECT_EQ(order, std::vector<std::string>{"document after " + std::to_string(canvas.calls.size())});

    gxCadView lone;
    RecordingCanvas nothing;
    lone.OnDraw(nothing);
    EXPECT_TRUE(nothing.calls.empty()) << "no document: nothing painted";
}

TEST(gxCadView, ZoomToDrawingFitsAllSheetsUnlessShiftIsHeld) {
    // Supplies the keyboard state that the zoom command asks for, so that Shift can be held down
    // without a real key.
    utRecordingHooks hooks;
    ViewDocument document;
    gxCadLayer* layer = document.manager.CreateDefaultLayer();
    ASSERT_TRUE(document.manager.SetupSheets(3, geBox2(gePoint2(0, 0), gePoint2(40, 30)), false));
    ASSERT_TRUE(document.manager.SetActiveSheet(2));
    layer->AddObject(ContourObject(Square(1, 1, 5)).release(), true);
    // The single object lies on sheet 2, so the setup really does have content beyond one sheet.
    ASSERT_TRUE(document.manager.HasObjectsOnOtherSheets());
    geBox2 sheets;
    document.manager.GetSheetsBounds(sheets);
    gxCadView view;
    view.SetDocument(&document);
    view.SetClientSize(400, 300);

    ASSERT_TRUE(view.RunCommand(kGxCmdZoomToDrawing));
    EXPECT_NEAR(view.GetVisibleBox().Centre().x, sheets.Centre().x, 1e-9) << "all sheets";
    // Guards the test itself: if all sheets were hardly wider than one, fitting them and fitting
    // the material could not be told apart.
    EXPECT_GT(sheets.XLength(), 40 * 1.05);
    hooks.keysDown.insert(gxKey::Shift);
    view.RunCommand(kGxCmdZoomWorkpiece);
    // The material is 40 wide and the margin makes it 42, so the scale is 400 / 42 = 9.52. Its
    // height of 31.5 asks for the same, 300 / 31.5.
    EXPECT_DOUBLE_EQ(view.GetScale(), 400 / (40 * 1.05)) << "the material alone";
    EXPECT_DOUBLE_EQ(view.GetVisibleBox().Centre().x, 20);
    // A command the view does not know is reported as not handled, so the caller can offer it
    // elsewhere.
    EXPECT_FALSE(view.RunCommand(57607));
}

TEST(gxCadView, ZoomMachineBedNeedsAMachine) {
    ViewDocument document;
    gxCadView view;
    view.SetDocument(&document);
    ShowMaterial(view);
    view.RunCommand(kGxCmdZoomMachineBed);
    EXPECT_DOUBLE_EQ(view.GetScale(), 10);
    document.hasMachine = true;
    document.machine.bed = geBox2(gePoint2(0, 0), gePoint2(200, 100));
    view.RunCommand(kGxCmdZoomMachineBed);
    // The bed with its margin is 210 x 105. The width allows 1.90 pixels per unit and the height
    // 2.86, so the width decides.
    EXPECT_DOUBLE_EQ(view.GetScale(), 400 / (200 * 1.05));
}

TEST(gxCadView, SelectToolCommandActivatesOrClearsTheSelection) {
    ViewDocument document;
    // The first tool added becomes the active one, so the select tool starts out inactive and the
    // first command has something to switch.
    document.AddRecordingTool("gxPanTool");
    RecordingTool* select = document.AddRecordingTool("gxSelectTool");
    gxCadLayer* layer = document.manager.CreateDefaultLayer();
    // The layer takes the released object over, and this pointer is kept just to select it.
    gxCadContour* square = ContourObject(Square(1, 1, 5)).release();
    layer->AddObject(square, true);
    gxCadView view;
    view.SetDocument(&document);
    document.selection.Add(square, true, false);
    ASSERT_EQ(document.selection.GetCount(), 1);

    view.RunCommand(kGxCmdSelectTool);
    EXPECT_EQ(document.GetActiveTool(), select);
    EXPECT_EQ(document.selection.GetCount(), 1) << "activating keeps the selection";
    view.RunCommand(kGxCmdSelectTool);
    EXPECT_EQ(document.selection.GetCount(), 0) << "a second time clears it";
    // A single activation for two commands: the second found the tool active and cleared the
    // selection without restarting it.
    EXPECT_EQ(select->Names(), std::vector<std::string>{"activate"});

    view.RunCommand(kGxCmdToggleNodeEditing); // no node-edit tool registered yet: nothing
    EXPECT_EQ(document.GetActiveTool(), select);
}

// Gives the view a real guide manager to find through the document. The manager is a public
// member, so tests can fill and inspect it without going through the view.
class GuideDocument : public ViewDocument {
public:
    gxGuideLineManager* GetGuideLineManager() override { return &guides; }
    gxGuideLineManager guides;
};

TEST(gxCadView, RulerCornerTogglesTheGuidesWhenThereAreAny) {
    GuideDocument document;
    RecordingHost host;
    gxCadView view;
    view.SetDocument(&document);
    view.SetHost(&host);
    ShowMaterial(view);
    view.OnRulerCornerClicked();
    EXPECT_TRUE(document.guides.AreGuidesOn()) << "no guides: nothing changes";
    EXPECT_TRUE(host.invalidated.empty());
    document.guides.AddGuide(std::make_unique<gxGuideLine>(0, 5, 0));
    view.OnRulerCornerClicked();
    EXPECT_FALSE(document.guides.AreGuidesOn());
    view.OnRulerCornerClicked();
    EXPECT_TRUE(document.guides.AreGuidesOn());
    // One repaint for each click that changed the guides, and none for the first click.
    EXPECT_EQ(host.invalidated.size(), 2u);
}

TEST(gxCadView, OnlyTheSelectToolDragsGuidesOutOfTheRulers) {
    GuideDocument document;
    gxCadView view;
    view.SetDocument(&document);
    ShowMaterial(view);
    EXPECT_FALSE(view.BeginGuideDrag(false, QPoint(100, -10))) << "no tool";
    document.AddRecordingTool("gxPanTool");
    // A real select tool is needed here because the guide drag and its state live in it. The plain
    // pointer is taken before the tool is moved into the manager and stays usable while the
    // manager keeps it.
    auto select = std::make_unique<gxSelectTool>(&document);
    gxSelectTool* selectTool = select.get();
    document.tools.AddTool(std::move(select));
    EXPECT_FALSE(view.BeginGuideDrag(false, QPoint(100, -10))) << "another tool is active";
    ASSERT_TRUE(document.tools.SetActiveTool("gxSelectTool", &view));
    // The point lies 10 pixels above the client area, where a horizontal ruler would be. False
    // asks for a horizontal guide, as the IsVertical check confirms.
    EXPECT_TRUE(view.BeginGuideDrag(false, QPoint(100, -10)));
    EXPECT_TRUE(selectTool->GetGuideDrag().IsDragging());
    EXPECT_FALSE(selectTool->GetGuideDrag().IsVertical());
    document.tools.SetActiveTool("gxPanTool", &view); // switching away cancels the drag
    EXPECT_FALSE(selectTool->GetGuideDrag().IsDragging());
    // A cancelled drag must leave no guide behind.
    EXPECT_EQ(document.guides.GetCount(), 0);
}

} // namespace gxCadViewTest
