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

#include <array>
#include <memory>
#include <vector>

namespace zdOffsetTouchingTest {

using namespace offsettest;

namespace {

// Serves twice: it is the tolerance handed to both offsetters and the largest departure accepted
// when their rings are measured, so changing it moves both together.
constexpr double kTol = 0.01;     // mm
// The ring counts in kShapes hold only for a distance near this one. The diamonds have
// half-diagonals 4 and 2, hence an inscribed radius of 8/sqrt(20), about 1.79; from that distance
// on, an outward offset would fill the island and its ring would vanish.
constexpr double kDistance = 1.0; // mm

// Walks the points cyclically from `start`, so the shape and its direction stay the same and only
// the first segment changes. For four points and start 1 the segments are 1-2, 2-3, 3-0, 0-1; the
// modulo on the end point closes the ring.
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
    // Rings expected when the material shrinks by kDistance. An island touching a wall gives 1,
    // since its margin merges with the wall's; two squares sharing a corner come apart and give 2.
    int inwardRings;
    // Rings expected when the material grows. An island shape gives 2, the enlarged square and the
    // shrunken hole; squares sharing a corner fuse into 1.
    int outwardRings;
};

// Must stay above kShapes, which copies it during initialization; within one source file, globals
// are initialized in order of definition.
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

// Ring i starts i vertices further on than ring 0, so the rings don't all begin at the same index:
// start 3 opens a four-point island at its vertex 0, the touching one. The modulo needs every ring
// to have at least one point.
std::unique_ptr<zdContourGroup> GroupStartingAt(const TouchingShape& shape, size_t start) {
    auto g = std::make_unique<zdContourGroup>(true);
    for (size_t i = 0; i < shape.rings.size(); ++i)
        g->AddTail(Ring(shape.rings[i], (start + i) % shape.rings[i].size()).release());
    return g;
}

// A null result ends only this helper, not the calling test. The distance passed on is positive
// for both directions, so it is the ring count that tells inward from outward; the two counts
// differ in every row of kShapes.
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
        // The longest ring sets the number of starts, so each ring opens at each of its vertices
        // at least once; a shorter ring would wrap round and repeat some.
        size_t starts = 0;
        for (const auto& ring : shape.rings)
            starts = std::max(starts, ring.size());
        for (size_t start = 0; start < starts; ++start) {
            SCOPED_TRACE(testing::Message() << shape.name << ", start " << start);
            // The reference sides come from a group of their own, so nothing an offset does to its
            // input can shift what the result is measured against.
            const std::vector<Side> sides = SidesOf(*GroupStartingAt(shape, start));
            for (double d : {-kDistance, kDistance}) {
                SCOPED_TRACE(d < 0 ? "group offset inwards" : "group offset outwards");
                // Built afresh for each direction, so neither run sees a group the other has
                // worked on.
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
            // The diagram gets a bare pointer to the group, so `g` is declared first and is
            // destroyed after it.
            zdVoronoiDiagram diagram(
                g.get(), zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(), .keepArcs = true});
            ASSERT_FALSE(diagram.IsFailed());
            zdOffsetCreator creator(true, kTol);
            // The sign differs from the group offset above: here the positive distance is matched
            // with the inward count. The temporary result lives until the call returns, which
            // keeps the pointer from get() valid.
            ExpectRingsAtDistance(sides, creator.CreateOffset(kDistance, false, &diagram).get(),
                                  shape.inwardRings);
        }
    }
}

// An island whose vertex lies on a slanted side of the outline: rounded onto the kernel's grid, the
// vertex passed a unit beside the side, and the walk failed on the sliver between them.
TEST(zdOffsetTouching, IslandVertexOnASlantedSideKeepsItsWalk) {
    // Sides as start x, y, end x, y, bulge of the outline 20 across, scaled by 0.05.
    const std::vector<std::vector<std::array<double, 5>>> rings = {
        {{7.0764397558551151, 0.80440820311962924, 5.815465410600944, 4.8561978451092962,
          -0.060645177009021362},
         {5.815465410600944, 4.8561978451092962, 2.2643197912970456, 7.5892281531335515,
          -0.016059051717230571},
         {2.2643197912970456, 7.5892281531335515, -2.1899562380538566, 9.4649825984852569, 0},
         {-2.1899562380538566, 9.4649825984852569, -4.6367097054610094, 5.0971241120101904, 0},
         {-4.6367097054610094, 5.0971241120101904, -8.8595283950996517, 4.013785779610771, 0},
         {-8.8595283950996517, 4.013785779610771, -9.3625757545375432, -1.5028189946446515, 0},
         {-9.3625757545375432, -1.5028189946446515, -4.1788603473388681, -4.6393013301650114,
          -0.0022223584041947408},
         {-4.1788603473388681, -4.6393013301650114, -1.2211398485401526, -7.8929603749813779, 0},
         {-1.2211398485401526, -7.8929603749813779, 0.16829412337201954, -8.5934304462681226,
          0.22065593501325259},
         {0.16829412337201954, -8.5934304462681226, 3.1806995714069073, -5.1440481887849456,
          -0.021946337411034272},
         {3.1806995714069073, -5.1440481887849456, 6.4306503689510954, -3.1861065717668509, 0},
         {6.4306503689510954, -3.1861065717668509, 7.0764397558551151, 0.80440820311962924, 0}},
        {{-7.4545955671760051, 1.9057064722959083, -7.7422674742587496, 3.2623481518460391,
          0.059334617472423218},
         {-7.7422674742587496, 3.2623481518460391, -6.9675313368484133, 4.499166064352738, -0},
         {-6.9675313368484133, 4.499166064352738, -5.9866422402152422, 3.7216832551356425, -0},
         {-5.9866422402152422, 3.7216832551356425, -5.5401731852585741, 3.0121023087002481,
          -0.055150937613357154},
         {-5.5401731852585741, 3.0121023087002481, -6.2742362621052514, 2.2843448436500111,
          0.19283073908638787},
         {-6.2742362621052514, 2.2843448436500111, -7.4545955671760051, 1.9057064722959083,
          0.083392790261074351}}};
    // The touching vertex is the island's third, (-6.96753, 4.49917). It lies 0.44804 of the way
    // along the side from (-8.85953, 4.01379) to (-4.63671, 5.09712): 4.01379 + 0.44804 * 1.08334
    // = 4.49917. Only coordinates are scaled; a bulge is a ratio and keeps its value at any size.
    const double scale = 0.05;
    zdContourGroup g(true);
    for (const auto& ring : rings) {
        auto c = std::make_unique<zdContour>(0, 0.001);
        for (const auto& s : ring) {
            // The exact comparison keeps even the flattest arc, bulge -0.0022, an arc. Entries
            // written -0 are integer zeros and become lines.
            if (s[4] == 0)
                c->AddLine(gePoint2(s[0] * scale, s[1] * scale), gePoint2(s[2] * scale, s[3] * scale));
            else
                c->AddArc(gePoint2(s[0] * scale, s[1] * scale), gePoint2(s[2] * scale, s[3] * scale), s[4]);
        }
        // Releasing the pointer keeps the contour from being deleted at the end of this loop pass,
        // while the group still needs it.
        g.AddTail(c.release());
    }
    zdVoronoiDiagram diagram(&g,
                             zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(), .keepArcs = true});
    ASSERT_FALSE(diagram.IsFailed());
    zdOffsetCreator creator(true, kTol);
    constexpr double kNear = 0.043965220546385686;
    const auto r = creator.CreateOffset(kNear, false, &diagram);
    // Checked ahead of the null test, so an aborted walk is reported as such even when there is no
    // result.
    EXPECT_FALSE(creator.IsAborted());
    ASSERT_TRUE(r);
    for (const zdContour* c : r->Contours())
        EXPECT_TRUE(c->IsClosed());
    const Departure d = DepartureOf(SidesOf(g), *r, kNear);
    EXPECT_LE(d.nearer, kTol);
    EXPECT_LE(d.further, kTol);
}

} // namespace zdOffsetTouchingTest
