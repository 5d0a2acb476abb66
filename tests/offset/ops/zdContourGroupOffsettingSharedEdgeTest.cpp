// Outlines that share part of a side are separate regions: the group offset gives each its own
// pocket, the shared piece of side being a wall of both.
#include "offset/ops/zdContourGroupOffsetting.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "offset/OffsetGeometryCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zdContourGroupOffsettingSharedEdgeTest {

using namespace offsettest;

namespace {

constexpr double kTolMM = 0.01;

std::unique_ptr<zdContour> Rectangle(double x0, double y0, double x1, double y1) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    c->AddLine(gePoint2(x0, y0), gePoint2(x1, y0));
    c->AddLine(gePoint2(x1, y0), gePoint2(x1, y1));
    c->AddLine(gePoint2(x1, y1), gePoint2(x0, y1));
    c->AddLine(gePoint2(x0, y1), gePoint2(x0, y0));
    return c;
}

struct SharedEdgeCase {
    const char* name;
    double secondY0, secondY1; // the second square spans x 5..10 and these y; the first is 0..5 square
    bool secondReversed;       // drawn clockwise (the orientation pass turns it)
    double distance;           // inwards, mm
};

const SharedEdgeCase kCases[] = {
    {"PartOfAnEdge", 2.0, 7.0, false, 1.0},
    {"PartOfAnEdgeSmallCutter", 2.0, 7.0, false, 0.3},
    {"PartOfAnEdgeDrawnClockwise", 2.0, 7.0, true, 1.0},
    {"WholeEdge", 0.0, 5.0, false, 1.0},
    {"EdgeInsideTheOther", -1.0, 6.0, false, 1.5},
    {"ShortPiece", 4.0, 9.0, false, 0.5},
};

class SharedEdge : public ::testing::TestWithParam<SharedEdgeCase> {};

TEST_P(SharedEdge, KeepsBothPockets) {
    const SharedEdgeCase& c = GetParam();
    zdContourGroup source(true);
    source.AddTail(Rectangle(0, 0, 5, 5).release());
    auto second = Rectangle(5, c.secondY0, 10, c.secondY1);
    if (c.secondReversed)
        second->Reverse();
    source.AddTail(second.release());
    const std::vector<Side> sides = SidesOf(source);

    zdGroupOffsetOptions o;
    o.distance = -c.distance;
    o.tolerance = kTolMM;
    zdContourGroupOffsetting ops(source);
    const zdGroupOffsetResult r = ops.OffsetWithOptions(o);
    ASSERT_EQ(r.status, zdGroupOffsetStatus::Done) << r.Reason();
    ASSERT_NE(r.contours, nullptr);
    EXPECT_EQ(r.contours->Count(), 2);
    for (const zdContour* ring : r.contours->Contours())
        EXPECT_TRUE(ring->IsClosed());
    const Departure d = DepartureOf(sides, *r.contours, c.distance);
    EXPECT_LE(d.nearer, kTolMM) << "at " << d.worstNear.x << ", " << d.worstNear.y;
    EXPECT_LE(d.further, kTolMM);
    // Each pocket's ring passes the middle of its square's far side at the distance.
    const std::vector<Side> result = SidesOf(*r.contours);
    const gePoint2 firstPocket(c.distance, 2.5);
    const gePoint2 secondPocket(10.0 - c.distance, (c.secondY0 + c.secondY1) / 2);
    EXPECT_LE(DistanceToSides(result, firstPocket), kTolMM) << "the first square's pocket is lost";
    EXPECT_LE(DistanceToSides(result, secondPocket), kTolMM) << "the second square's pocket is lost";
}

// Outwards the two squares are one shape: one ring round both, never between them.
TEST(zdContourGroupOffsettingSharedEdge, OutwardsGoesRoundBoth) {
    zdContourGroup source(true);
    source.AddTail(Rectangle(0, 0, 5, 5).release());
    source.AddTail(Rectangle(5, 2, 10, 7).release());
    const std::vector<Side> sides = SidesOf(source);
    zdGroupOffsetOptions o;
    o.distance = 1.0;
    o.tolerance = kTolMM;
    zdContourGroupOffsetting ops(source);
    const zdGroupOffsetResult r = ops.OffsetWithOptions(o);
    ASSERT_EQ(r.status, zdGroupOffsetStatus::Done) << r.Reason();
    ASSERT_NE(r.contours, nullptr);
    ASSERT_EQ(r.contours->Count(), 1);
    EXPECT_TRUE(r.contours->GetHead()->IsClosed());
    const Departure d = DepartureOf(sides, *r.contours, 1.0);
    EXPECT_LE(d.nearer, kTolMM) << "at " << d.worstNear.x << ", " << d.worstNear.y;
    EXPECT_LE(d.further, kTolMM);
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedEdge, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace zdContourGroupOffsettingSharedEdgeTest
