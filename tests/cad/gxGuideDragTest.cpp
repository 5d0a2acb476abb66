/*
 * Runs mouse drags of guide lines through the drag object and checks the guides that the document
 * holds afterwards. A drag starts with BeginMove for an existing guide or BeginNew from a ruler,
 * follows with MouseMove and finishes with End or Cancel. A moved guide is out of the document's
 * list until the drag finishes, so the tests fetch it again from the list. Positions are passed
 * both as drawing points and as pixels, and held keys are simulated through the hooks.
 */
#include "CadViewTestSupport.h"
#include "SnapTestSupport.h"

#include "cad/gxGuideDrag.h"
#include "support/utRecordingHooks.h"

namespace gxGuideDragTest {

using namespace cadtest;

namespace {

class gxGuideDragTest : public SnapFixture {
protected:
    void SetUp() override {
        // Runs first, since the view and the drag below are given the document's pointer.
        SnapFixture::SetUp();
        ShowMaterial(view);
        view.SetDocument(document.get());
        drag = std::make_unique<gxGuideDrag>(document.get());
    }

    // A drag from one drawing point to another through the drag object.
    void MoveGuide(gxGuideLine& guide, const gePoint2& from, const gePoint2& to) {
        drag->BeginMove(view, guide, from, view.WorldToPixel(from));
        drag->MouseMove(view, to, view.WorldToPixel(to));
        drag->End(view, to, view.WorldToPixel(to));
    }

    utRecordingHooks hooks;
    gxCadView view;
    std::unique_ptr<gxGuideDrag> drag;
};

} // namespace

TEST_F(gxGuideDragTest, PlainMoveSnapsToRoundLengthsAndKeepsTheId) {
    gxGuideLine* guide = AddGuide(10.0, 0.0, 90.0);
    const UUID id = guide->GetId();
    // The pointer also goes down by 3, which must not matter: a vertical guide can only move
    // sideways.
    MoveGuide(*guide, {10.0, 15.0}, {20.04, 12.0});
    ASSERT_EQ(document->guides.GetCount(), 1);
    const gxGuideLine* moved = document->guides.GetGuide(0);
    EXPECT_EQ(moved->GetPoint().x, 20.0) << "3 pixels at scale 10 round to whole units";
    EXPECT_TRUE(moved->IsVertical());
    // The same id shows that the guide was moved, not deleted and replaced by a new one.
    EXPECT_TRUE(utUuidEqual(&moved->GetId(), &id));
    EXPECT_EQ(drag->GetLabelText(), "20.000");
    EXPECT_FALSE(drag->IsDragging());
}

TEST_F(gxGuideDragTest, DraggedOffTheViewTheGuideIsDeleted) {
    struct Case {
        const char* name;
        double angle;
        gePoint2 to;
        int remaining;
    } cases[] = {
        {"vertical past the right edge", 90.0, {45.0, 15.0}, 0},
        {"vertical past the left edge", 90.0, {-2.0, 15.0}, 0},
        {"horizontal above the top", 0.0, {20.0, 31.0}, 0},
        {"horizontal moved along itself off the side stays", 0.0, {60.0, 20.0}, 1},
    };
    for (const Case& c : cases) {
        // A case may leave its guide behind, as the last one does, and the next count would then
        // be wrong.
        document->guides.DeleteAll();
        gxGuideLine* guide = AddGuide(10.0, 10.0, c.angle);
        // Only the movement across the guide counts. The horizontal guide ends at y = 20, inside
        // the view, so it stays although the pointer is far off at x = 60.
        MoveGuide(*guide, {10.0, 10.0}, c.to);
        EXPECT_EQ(document->guides.GetCount(), c.remaining) << c.name;
    }
}

TEST_F(gxGuideDragTest, AClickWithoutMovingLeavesTheGuideWithItsId) {
    gxGuideLine* guide = AddGuide(10.0, 0.0, 90.0);
    const UUID id = guide->GetId();
    const QPoint press = view.WorldToPixel({10.0, 15.0});
    drag->BeginMove(view, *guide, {10.0, 15.0}, press);
    EXPECT_EQ(document->guides.GetCount(), 0) << "taken out while dragged";
    // One pixel across the vertical guide and 5 along it. Movement along the guide is ignored and
    // one pixel is too little, whereas 2 pixels across count as a move.
    const QPoint release = press + QPoint(1, 5);
    EXPECT_FALSE(drag->HasMoved(release));
    EXPECT_TRUE(drag->HasMoved(press + QPoint(2, 0)));
    // Ends without a MouseMove, so the guide has to go back to exactly 10, not to the place of the
    // release pixel.
    drag->End(view, view.ScreenToWorld(release.x(), release.y()), release);
    ASSERT_EQ(document->guides.GetCount(), 1);
    EXPECT_EQ(document->guides.GetGuide(0)->GetPoint().x, 10.0);
    EXPECT_TRUE(utUuidEqual(&document->guides.GetGuide(0)->GetId(), &id));
}

TEST_F(gxGuideDragTest, CtrlDragCopiesWithARelativeLabel) {
    gxGuideLine* guide = AddGuide(10.0, 0.0, 90.0);
    const UUID id = guide->GetId();
    hooks.keysDown = {gxKey::Control, gxKey::Shift}; // Shift: the exact offset, no rounding
    MoveGuide(*guide, {10.0, 15.0}, {22.3, 15.0});
    // A copy is labelled with its signed distance from the original, 22.3 - 10 = 12.3, where a
    // plain move shows the position itself.
    EXPECT_EQ(drag->GetLabelText(), "+12.300");
    ASSERT_EQ(document->guides.GetCount(), 2);
    // While copying, the original stays in the list as the same object, so the pointer can be used
    // for the second drag below.
    EXPECT_EQ(document->guides.GetGuide(0), guide);
    EXPECT_EQ(guide->GetPoint().x, 10.0);
    const gxGuideLine* copy = document->guides.GetGuide(1);
    EXPECT_DOUBLE_EQ(copy->GetPoint().x, 22.3);
    EXPECT_FALSE(utUuidEqual(&copy->GetId(), &id));

    hooks.keysDown = {gxKey::Control, gxKey::Shift};
    // The distance is taken from the original at 10 again, not from the copy just made: 4.5 - 10 =
    // -5.5.
    MoveGuide(*guide, {10.0, 15.0}, {4.5, 15.0});
    EXPECT_EQ(drag->GetLabelText(), "-5.500");
}

TEST_F(gxGuideDragTest, RulerDragSwitchesGuidesOnAndCreatesOnlyInside) {
    document->guides.SetGuidesOn(false);
    // With false the drag makes a horizontal guide. Guides are switched on as soon as it begins,
    // or the new one would be dragged unseen.
    drag->BeginNew(view, {5.0, 0.0}, view.WorldToPixel({5.0, 0.0}), false);
    EXPECT_TRUE(document->guides.AreGuidesOn());
    drag->MouseMove(view, {5.0, 12.2}, view.WorldToPixel({5.0, 12.2}));
    drag->End(view, {5.0, 12.2}, view.WorldToPixel({5.0, 12.2}));
    ASSERT_EQ(document->guides.GetCount(), 1);
    EXPECT_TRUE(document->guides.GetGuide(0)->IsHorizontal());
    // Without Shift the new guide is rounded like a moved one, from 12.2 to 12.
    EXPECT_EQ(document->guides.GetGuide(0)->GetPoint().y, 12.0);

    drag->BeginNew(view, {5.0, 0.0}, view.WorldToPixel({5.0, 0.0}), false);
    drag->MouseMove(view, {5.0, -3.0}, view.WorldToPixel({5.0, -3.0}));
    drag->End(view, {5.0, -3.0}, view.WorldToPixel({5.0, -3.0}));
    EXPECT_EQ(document->guides.GetCount(), 1) << "released outside: nothing created";
}

TEST_F(gxGuideDragTest, CancelPutsAMovedGuideBack) {
    gxGuideLine* guide = AddGuide(10.0, 0.0, 90.0);
    drag->BeginMove(view, *guide, {10.0, 15.0}, view.WorldToPixel({10.0, 15.0}));
    drag->MouseMove(view, {30.0, 15.0}, view.WorldToPixel({30.0, 15.0}));
    // Comes after a real movement to x = 30, so the guide has to return to the list at its old
    // place and not where it was last shown.
    drag->Cancel(view);
    ASSERT_EQ(document->guides.GetCount(), 1);
    EXPECT_EQ(document->guides.GetGuide(0)->GetPoint().x, 10.0);
    EXPECT_FALSE(drag->IsDragging());
}

} // namespace gxGuideDragTest
