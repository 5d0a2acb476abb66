// Offsets of touching input: islands and holes touching the outline at a vertex, squares touching at
// a corner, outlines touching themselves.  Every ring start is tried through both entry points: the
// result must not depend on where a ring starts.
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "offset/OffsetGeometryCheck.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "offset/zdOffsetCreator.h"
#include "offset/zdVoronoiDiagram.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zdOffsetTouchingTest {

using namespace offsettest;

namespace {

constexpr double kTol = 0.01;     // mm
constexpr double kDistance = 1.0; // mm

std::unique_ptr<zdContour> Ring(const std::vector<gePoint2>& pts, size_t start) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    const size_t n = pts.size();
    for (size_t k = 0; k < n; ++k)
        c->AddLine(pts[(start + k) % n], pts[(start + k + 1) % n]);
    return c;
}

struct TouchingShape {
    const char* name;
    std::vector<std::vector<gePoint2>> rings; // outer outlines anticlockwise, holes clockwise
    int inwardRings;
    int outwardRings;
};

const std::vector<gePoint2> kSquare20 = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};

// Islands are diamonds whose first vertex touches the wall: on the top and right sides that vertex
// once decided that the island lay outside the outline.
const TouchingShape kShapes[] = {
    {"island touching the right wall", {kSquare20, {{20, 10}, {16, 8}, {12, 10}, {16, 12}}}, 1, 2},
    {"island touching the top wall", {kSquare20, {{10, 20}, {12, 16}, {10, 12}, {8, 16}}}, 1, 2},
    {"island touching the left wall", {kSquare20, {{0, 10}, {4, 12}, {8, 10}, {4, 8}}}, 1, 2},
    {"island touching the bottom wall", {kSquare20, {{10, 0}, {8, 4}, {10, 8}, {12, 4}}}, 1, 2},
    {"squares touching at a corner",
     {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}},
     2,
     1},
    {"outline touching itself at a corner",
     {{{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}, {0, 10}}},
     2,
     1},
    {"outline closing a hole at a vertex",
     {{{0, 0}, {20, 0}, {20, 20}, {10, 20}, {14, 14}, {6, 14}, {10, 20}, {0, 20}}},
     1,
     2},
    {"notch touching the opposite side",
     {{{0, 0}, {20, 0}, {20, 20}, {12, 20}, {10, 0}, {8, 20}, {0, 20}}},
     2,
     1},
};

std::unique_ptr<zdContourGroup> GroupStartingAt(const TouchingShape& shape, size_t start) {
    auto g = std::make_unique<zdContourGroup>(true);
    for (size_t i = 0; i < shape.rings.size(); ++i)
        g->AddTail(Ring(shape.rings[i], (start + i) % shape.rings[i].size()).release());
    return g;
}

void ExpectRingsAtDistance(const std::vector<Side>& sides, const zdContourGroup* result, int rings) {
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Count(), rings);
    for (const zdContour* c : result->Contours())
        EXPECT_TRUE(c->IsClosed());
    const Departure d = DepartureOf(sides, *result, kDistance);
    EXPECT_LE(d.nearer, kTol) << "at " << d.worstNear.x << ", " << d.worstNear.y;
    EXPECT_LE(d.further, kTol);
}

} // namespace

TEST(zdOffsetTouching, EveryRingStartGivesTheSameOffset) {
    for (const TouchingShape& shape : kShapes) {
        size_t starts = 0;
        for (const auto& ring : shape.rings)
            starts = std::max(starts, ring.size());
        for (size_t start = 0; start < starts; ++start) {
            SCOPED_TRACE(testing::Message() << shape.name << ", start " << start);
            const std::vector<Side> sides = SidesOf(*GroupStartingAt(shape, start));
            for (double d : {-kDistance, kDistance}) {
                SCOPED_TRACE(d < 0 ? "group offset inwards" : "group offset outwards");
                auto g = GroupStartingAt(shape, start);
                zdGroupOffsetOptions o;
                o.distance = d;
                o.tolerance = kTol;
                const zdGroupOffsetResult r = zdContourGroupOffsetting(*g).OffsetWithOptions(o);
                EXPECT_EQ(r.status, zdGroupOffsetStatus::Done) << r.Reason();
                ExpectRingsAtDistance(sides, r.contours.get(),
                                      d < 0 ? shape.inwardRings : shape.outwardRings);
            }
            SCOPED_TRACE("offset creator");
            auto g = GroupStartingAt(shape, start);
            zdVoronoiDiagram diagram(
                g.get(), zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(), .keepArcs = true});
            ASSERT_FALSE(diagram.IsFailed());
            zdOffsetCreator creator(true, kTol);
            ExpectRingsAtDistance(sides, creator.CreateOffset(kDistance, false, &diagram).get(),
                                  shape.inwardRings);
        }
    }
}

} // namespace zdOffsetTouchingTest
