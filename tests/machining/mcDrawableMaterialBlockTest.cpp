/*
 * Exercises the drawables for a material block, flat and wrapped into a cylinder, and the list
 * that drawables join. A drawable built over a block is drawn into a recording view, and the
 * recorded calls and shapes are compared with figures worked out from the block's size and origin.
 * The list tests use a trivial drawable and follow its visibility and redraw requests as it is
 * added, moved and destroyed. Blocks are passed by address, so the tests declare them before the
 * drawables that use them.
 */
#include "machining/mcDrawableMaterialBlock.h"
#include "geometry/z3dDrawableList.h"
#include "machining/mcDrawableWrappedMaterialBlock.h"
#include "machining/mcMaterialBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace mcDrawableMaterialBlockTest {

namespace {

// Records what the drawables ask of the view.
class RecordingView : public z3dGraphicsView {
public:
    void SetDrawColour(z3dColour colour) override { calls.push_back("colour " + std::to_string(colour)); }
    void DrawPolyline(const gePoint3* points, int count) override {
        calls.push_back("polyline " + std::to_string(count));
        // Copies the points, because the pointer need only be valid during the call.
        polylines.emplace_back(points, points + count);
    }
    void DrawBox(const geBox3& box) override {
        calls.push_back("box");
        boxes.push_back(box);
    }
    void SetDepthTest(bool on) override { calls.push_back(on ? "depth on" : "depth off"); }
    // Counted apart from calls, so a redraw request cannot disturb the checks on the drawing
    // sequence.
    void Invalidate() override { ++invalidations; }

    std::vector<std::string> calls;
    std::vector<std::vector<gePoint3>> polylines;
    std::vector<geBox3> boxes;
    int invalidations = 0;
};

// A minimal drawable for the list tests.
class Marker : public z3dDrawable {
public:
    bool Draw(z3dGraphicsView*) override { return true; }

protected:
    bool CalculateBounds() override {
        m_bounds = geBox3(gePoint3(0, 0, 0), gePoint3(1, 1, 1));
        return true;
    }
};

mcMaterialBlock Block(int zOrigin) {
    mcMaterialBlock block;
    // EXPECT, because ASSERT does not compile in a function that returns a value. The 100 by 50
    // sheet with its corner at (10, 20) covers X 10 to 110 and Y 20 to 70.
    EXPECT_TRUE(block.Setup(true, 100, 50, 18, BLC, {10, 20}, zOrigin));
    return block;
}

} // namespace

TEST(mcDrawableMaterialBlock, DrawsTheBoxOutlineWithDepthTest) {
    const mcMaterialBlock block = Block(Z_TOP);
    mcDrawableMaterialBlock drawable(&block);
    EXPECT_EQ(drawable.GetColour(), 0x500000u);
    drawable.SetColour(0xA0C8A0);
    RecordingView view;
    EXPECT_TRUE(drawable.Draw(&view));
    // The depth test goes off again after the box, so it does not stay on for whatever is drawn
    // next.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"colour " + std::to_string(0xA0C8A0), "depth on", "box",
                                                    "depth off"}));
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0], block.GetBox());
    EXPECT_EQ(drawable.GetBounds(), block.GetBox());

    // A missing view is a failure, whereas an empty block is a success that draws nothing.
    EXPECT_FALSE(drawable.Draw(nullptr));
    const mcMaterialBlock empty;
    mcDrawableMaterialBlock nothing(&empty);
    RecordingView quiet;
    EXPECT_TRUE(nothing.Draw(&quiet));
    EXPECT_TRUE(quiet.calls.empty());
    EXPECT_TRUE(nothing.GetBounds().IsInvalid());
}

TEST(mcDrawableWrappedMaterialBlock, CylinderAlongYForXWrapping) {
    const mcMaterialBlock block = Block(Z_TOP);
    mcDrawableWrappedMaterialBlock drawable(&block, 1);
    EXPECT_TRUE(drawable.IsActive());
    // The thickness of 18 serves as the radius, giving a diameter of 36. Along Y the cylinder
    // keeps the block's own range, 20 to 20 + 50 = 70.
    EXPECT_EQ(drawable.GetDiameter(), 36.0);
    EXPECT_EQ(drawable.GetBounds(), geBox3(gePoint3(-18, 20, -18), gePoint3(18, 70, 18)));

    RecordingView view;
    EXPECT_TRUE(drawable.Draw(&view));
    ASSERT_EQ(view.polylines.size(), size_t(mcDrawableWrappedMaterialBlock::kFacetCount));
    EXPECT_EQ(view.calls.front(), "colour " + std::to_string(0xC8C8C8));
    // The first facet runs from the radial vector (18, 0, 0) to the one a step further round.
    const double a = mcDrawableWrappedMaterialBlock::kFacetStep;
    const std::vector<gePoint3>& first = view.polylines.front();
    // The six points leave the axis at Y 20, go one step round the rim, run along to Y 70, step
    // back round and return to the axis.
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(first[0], gePoint3(0, 20, 0));
    EXPECT_EQ(first[1], gePoint3(18, 20, 0));
    EXPECT_NEAR(first[2].x, 18 * std::cos(a), 1e-12);
    EXPECT_NEAR(first[2].z, 18 * std::sin(a), 1e-12);
    EXPECT_NEAR(first[3].y, 70, 1e-12);
    EXPECT_EQ(first[4], gePoint3(18, 70, 0));
    EXPECT_EQ(first[5], gePoint3(0, 70, 0));
    // Every facet point lies on the cylinder or its axis.
    for (const auto& facet : view.polylines)
        for (int i = 1; i <= 4; ++i)
            EXPECT_NEAR(std::hypot(facet[i].x, facet[i].z), 18.0, 1e-9);
    EXPECT_NEAR(a * 49, 2 * M_PI, 1e-12);
}

TEST(mcDrawableWrappedMaterialBlock, CylinderAlongXForYWrappingAndInactiveModes) {
    const mcMaterialBlock block = Block(Z_BOTTOM);
    mcDrawableWrappedMaterialBlock drawable(&block, 2);
    // Mode 2 lays the cylinder along X. It stays centred on zero although this block has its Z
    // origin at the bottom.
    EXPECT_EQ(drawable.GetBounds(), geBox3(gePoint3(10, -18, -18), gePoint3(110, 18, 18)));
    RecordingView view;
    EXPECT_TRUE(drawable.Draw(&view));
    ASSERT_FALSE(view.polylines.empty());
    EXPECT_EQ(view.polylines[0][0], gePoint3(10, 0, 0));
    EXPECT_EQ(view.polylines[0][1], gePoint3(10, 0, 18));

    drawable.SetWrapMode(0);
    EXPECT_FALSE(drawable.IsActive());
    EXPECT_EQ(drawable.GetDiameter(), 0.0);
    // The bounds were already computed under mode 2, so they are discarded before being read under
    // mode 0.
    drawable.InvalidateBounds();
    EXPECT_TRUE(drawable.GetBounds().IsInvalid());
    RecordingView none;
    EXPECT_TRUE(drawable.Draw(&none));
    EXPECT_TRUE(none.calls.empty());

    // A drawable made over an empty block starts inactive and draws nothing.
    const mcMaterialBlock empty;
    mcDrawableWrappedMaterialBlock idle(&empty, 1);
    EXPECT_FALSE(idle.IsActive());
    RecordingView still;
    EXPECT_TRUE(idle.Draw(&still));
    EXPECT_TRUE(still.calls.empty());
}

TEST(z3dDrawableList, MembershipVisibilityAndRedraw) {
    z3dDrawableList list;
    RecordingView view;
    list.SetView(&view);
    auto a = std::make_unique<Marker>();
    Marker b;
    EXPECT_FALSE(a->IsVisible()) << "not in a list";
    EXPECT_TRUE(list.Add(a.get(), false, false));
    // A second Add is refused and changes nothing: its request for visibility is ignored, and the
    // drawable is still hidden below.
    EXPECT_FALSE(list.Add(a.get(), true, false));
    EXPECT_FALSE(list.Add(nullptr, true, false));
    EXPECT_TRUE(list.Add(&b, true, true));
    EXPECT_EQ(list.GetDrawables(), (std::vector<z3dDrawable*>{&b, a.get()}));
    EXPECT_FALSE(a->IsVisible());
    EXPECT_TRUE(b.IsVisible());

    a->SetVisible(true, false);
    EXPECT_TRUE(a->IsVisible());
    // The second argument of SetVisible asks for the redraw, so the first change is silent and the
    // next one invalidates the view once.
    EXPECT_EQ(view.invalidations, 0);
    a->SetVisible(false, true);
    EXPECT_EQ(view.invalidations, 1);

    EXPECT_EQ(a->GetBounds(), geBox3(gePoint3(0, 0, 0), gePoint3(1, 1, 1)));

    a.reset();
    EXPECT_EQ(list.GetCount(), 1) << "a destroyed drawable leaves its list";
    EXPECT_TRUE(list.Remove(&b));
    EXPECT_FALSE(b.IsVisible());
    EXPECT_FALSE(list.Remove(&b));

    // Moving between lists.
    z3dDrawableList other;
    EXPECT_TRUE(list.Add(&b, true, false));
    // No Remove is needed first: a drawable belongs to one list at a time, and Add takes it out of
    // the old one.
    EXPECT_TRUE(other.Add(&b, true, false));
    EXPECT_FALSE(list.Contains(&b));
    EXPECT_EQ(b.GetList(), &other);
}

TEST(z3dDrawableList, ListDestroyedBeforeItsDrawables) {
    Marker kept;
    {
        z3dDrawableList list;
        list.Add(&kept, true, false);
    }
    EXPECT_EQ(kept.GetList(), nullptr);
    EXPECT_FALSE(kept.IsVisible());
    // The global list outlives this local drawable, so it relies on a destroyed drawable leaving
    // its list.
    EXPECT_TRUE(z3dDrawableList::GetGlobal().Add(&kept, true, false));
    EXPECT_TRUE(z3dDrawableList::GetGlobal().Contains(&kept));
}

} // namespace mcDrawableMaterialBlockTest
