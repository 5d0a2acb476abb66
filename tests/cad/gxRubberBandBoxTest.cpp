// The XOR drag rectangle: its box under the modifiers, erasing and redrawing.
#include "CadViewTestSupport.h"

#include "cad/gxRubberBandBox.h"

namespace gxRubberBandBoxTest {

using namespace cadtest;

TEST(gxRubberBandBox, BoxFollowsTheModifiers) {
    gxViewCanvas view;
    ShowMaterial(view);
    struct Case {
        const char* name;
        gePoint2 current;
        gxRubberBandShape shape;
        geBox2 expected;
    };
    // The two flags are from centre and square. Squaring takes the longer side for both axes and
    // keeps each direction: (3, -1) becomes (3, -3), and (0, -2) becomes (2, -2). From centre
    // mirrors the point through the start, so (3, -1) also gives (-3, 1).
    const Case cases[] = {
        {"plain", {3, -1}, {false, false}, geBox2(gePoint2(0, -1), gePoint2(3, 0))},
        {"square", {3, -1}, {false, true}, geBox2(gePoint2(0, -3), gePoint2(3, 0))},
        {"square, zero x counts as positive",
         {0, -2},
         {false, true},
         geBox2(gePoint2(0, -2), gePoint2(2, 0))},
        {"from centre", {3, -1}, {true, false}, geBox2(gePoint2(-3, -1), gePoint2(3, 1))},
        {"from centre, square", {3, -1}, {true, true}, geBox2(gePoint2(-3, -3), gePoint2(3, 3))},
    };
    for (const Case& c : cases) {
        gxRubberBandBox band(true, 0);
        band.Start(QPoint(0, 299), {0, 0});
        geBox2 box;
        EXPECT_FALSE(band.GetBox(box)) << "no box before the first update";
        // The view has no canvas here; only the box is of interest.
        band.Update(view, QPoint(30, 309), c.current, c.shape, false);
        ASSERT_TRUE(band.GetBox(box)) << c.name;
        EXPECT_EQ(box, c.expected) << c.name;
    }
}

TEST(gxRubberBandBox, ReversedWhenDraggedRightToLeft) {
    gxViewCanvas view;
    gxRubberBandBox band(true, 0);
    // The direction is judged anew at every update: 40 lies left of the start at 50 and is
    // reversed, 60 lies right of it and is not.
    band.Start(QPoint(50, 50), {5, 5});
    EXPECT_FALSE(band.IsReversed());
    band.Update(view, QPoint(40, 50), {4, 5}, false, false, false);
    EXPECT_TRUE(band.IsReversed());
    band.Update(view, QPoint(60, 50), {6, 5}, false, false, false);
    EXPECT_FALSE(band.IsReversed());
}

// Drawing the same outline twice with XOR restores the pixels, so an erase must repeat exactly the
// points of the last draw. The second update therefore records two outlines, the old one and then
// the new one.
TEST(gxRubberBandBox, EachUpdateErasesTheOldBoxBeforeDrawingTheNew) {
    RecordingCanvas canvas;
    gxViewCanvas view;
    ShowMaterial(view);
    view.SetCanvas(&canvas);
    gxRubberBandBox band(true, gxRGB(0, 0, 255));
    band.Start(QPoint(0, 299), {0, 0});
    band.Update(view, QPoint(10, 289), {1, 1}, false, false, true);
    band.Update(view, QPoint(20, 279), {2, 2}, false, false, true);
    band.Erase(view, true);
    band.Erase(view, true); // already gone: nothing
    std::vector<std::vector<QPointF>> outlines;
    for (const CanvasCall& c : canvas.calls) {
        if (c.what == "polyline") {
            EXPECT_EQ(c.mode, gxRasterMode::Xor);
            outlines.push_back(c.points);
        }
    }
    ASSERT_EQ(outlines.size(), 4u); // draw 1, erase 1, draw 2, erase 2
    EXPECT_EQ(outlines[0], outlines[1]);
    EXPECT_EQ(outlines[2], outlines[3]);
    // Point 0 is the corner where the drag began and point 2 the opposite one, at the cursor.
    EXPECT_EQ(outlines[2][0], QPointF(0, 299));
    EXPECT_EQ(outlines[2][2], QPointF(20, 279));
    geBox2 box;
    EXPECT_TRUE(band.GetBox(box)) << "the box can still be read after erasing";
}

} // namespace gxRubberBandBoxTest
