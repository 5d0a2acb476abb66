// Offsets of outlines a hundred metres across, in millimetres and inches: the diagram works in units
// of the input's extent, so a limit written in those units is worth more millimetres the larger the
// job.  Every result must still be closed rings at the distance within the caller's tolerance.
#include "offset/ops/zdContourGroupOffsetting.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "offset/OffsetGeometryCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zdContourGroupOffsettingLargeCoordinatesTest {

using namespace offsettest;

namespace {

constexpr double kTolMM = 0.01;
constexpr double kMMPerInch = 25.4;

// Outlines in millimetres; the inch cases divide every length by 25.4.
enum class Shape {
    // A circle of radius 50 m about (50 m, 50 m): its arc reaches the diagram as thousands of chords.
    Circle,
    // A square of side 100 m whose top side is an arc bowing 4 m into the square.
    SquareWithConcaveTop,
    // A "D" of a 100 m stem and a half circle: offset inwards by nearly half the bowl's radius, the
    // stem's offset line and the bowl's offset circle cross a few hundred millimetres from touching.
    HalfDisc,
    // A square of side 20 m whose bottom side is a nearly straight arc (radius 5 km): the
    // corner arcs of an outward offset meet that arc's offset almost tangentially.
    SquareWithFlatArcBottom,
    // An L of 100 m legs: its medial axis runs along parabolas about the inner corner.
    LShape,
    // A circle 2.6 km across (coordinates of a million millimetres).
    HugeCircle,
    // A square of side 2.6 km whose bottom is a biarc, bowing out then in by about 65 m.
    HugeBiarcSquare,
};

std::unique_ptr<zdContourGroup> MakeShape(Shape shape, double unit) {
    auto c = std::make_unique<zdContour>(0, 0.001 * unit);
    auto p = [unit](double x, double y) { return gePoint2(x * unit, y * unit); };
    switch (shape) {
    case Shape::Circle:
        c->AddArc(p(1e5, 5e4), p(0, 5e4), 1.0);
        c->AddArc(p(0, 5e4), p(1e5, 5e4), 1.0);
        break;
    case Shape::SquareWithConcaveTop:
        c->AddLine(p(0, 0), p(1e5, 0));
        c->AddLine(p(1e5, 0), p(1e5, 1e5));
        c->AddArc(p(1e5, 1e5), p(0, 1e5), -0.16); // clockwise: bows down, into the square
        c->AddLine(p(0, 1e5), p(0, 0));
        break;
    case Shape::HalfDisc:
        c->AddLine(p(0, 1e5), p(0, 0));
        c->AddArc(p(0, 0), p(0, 1e5), 1.0);
        break;
    case Shape::SquareWithFlatArcBottom:
        c->AddArc(p(0, 0), p(2e4, 0), 0.001);
        c->AddLine(p(2e4, 0), p(2e4, 2e4));
        c->AddLine(p(2e4, 2e4), p(0, 2e4));
        c->AddLine(p(0, 2e4), p(0, 0));
        break;
    case Shape::HugeCircle:
        c->AddArc(p(2.6e6, 1.3e6), p(0, 1.3e6), 1.0);
        c->AddArc(p(0, 1.3e6), p(2.6e6, 1.3e6), 1.0);
        break;
    case Shape::HugeBiarcSquare:
        c->AddArc(p(0, 0), p(1.3e6, 0), -0.1);
        c->AddArc(p(1.3e6, 0), p(2.6e6, 0), 0.1);
        c->AddLine(p(2.6e6, 0), p(2.6e6, 2.6e6));
        c->AddLine(p(2.6e6, 2.6e6), p(0, 2.6e6));
        c->AddLine(p(0, 2.6e6), p(0, 0));
        break;
    case Shape::LShape:
        c->AddLine(p(0, 0), p(1e5, 0));
        c->AddLine(p(1e5, 0), p(1e5, 4e4));
        c->AddLine(p(1e5, 4e4), p(4e4, 4e4));
        c->AddLine(p(4e4, 4e4), p(4e4, 1e5));
        c->AddLine(p(4e4, 1e5), p(0, 1e5));
        c->AddLine(p(0, 1e5), p(0, 0));
        break;
    }
    auto g = std::make_unique<zdContourGroup>(true);
    g->AddTail(c.release());
    return g;
}

struct OffsetCase {
    const char* name;
    Shape shape;
    double distanceMM; // positive outwards
    int rings;         // expected closed rings
};

// Distances where the piece of an offset about a joint of two chords of an arc is longer than the
// tolerance but shorter than 1e-6 of the extent, and offset curves that cross near tangency.
const OffsetCase kOffsetCases[] = {
    {"CircleOutwardsBy100", Shape::Circle, 100.0, 1},
    {"ConcaveArcInwardsBy100", Shape::SquareWithConcaveTop, -100.0, 1},
    {"ConcaveArcInwardsBy1000", Shape::SquareWithConcaveTop, -1000.0, 1},
    {"HalfDiscNearlyVanished", Shape::HalfDisc, -24999.5, 1},
    {"FlatArcOutwards", Shape::SquareWithFlatArcBottom, 0.3, 1},
    // Coordinates of a million millimetres and distances of 50 m, where the diagrams' grid runs
    // out of precision; the polygon offset takes these.
    {"HugeCircleOutwards", Shape::HugeCircle, 5e4, 1},
    {"HugeCircleInwards", Shape::HugeCircle, -5e4, 1},
    {"HugeBiarcSquareOutwards", Shape::HugeBiarcSquare, 5e4, 1},
    {"HugeBiarcSquareInwards", Shape::HugeBiarcSquare, -5e4, 1},
};

class LargeOffset : public ::testing::TestWithParam<std::tuple<OffsetCase, bool>> {};

TEST_P(LargeOffset, GivesClosedRingsAtTheDistance) {
    const auto& [c, inMM] = GetParam();
    const double unit = inMM ? 1.0 : 1.0 / kMMPerInch;
    const double tol = kTolMM * unit;
    const auto source = MakeShape(c.shape, unit);
    zdGroupOffsetOptions o;
    o.distance = c.distanceMM * unit;
    o.tolerance = tol;
    o.inMM = inMM;
    zdContourGroupOffsetting ops(*source);
    const zdGroupOffsetResult r = ops.OffsetWithOptions(o);
    ASSERT_EQ(r.status, zdGroupOffsetStatus::Done) << r.Reason();
    ASSERT_NE(r.contours, nullptr);
    EXPECT_EQ(r.contours->Count(), c.rings);
    int open = 0;
    double widestGap = 0.0;
    for (const zdContour* ring : r.contours->Contours())
        if (!ring->IsClosed()) {
            ++open;
            widestGap = std::max(widestGap, std::hypot(ring->EndPoint2D().x - ring->StartPoint2D().x,
                                                       ring->EndPoint2D().y - ring->StartPoint2D().y));
        }
    EXPECT_EQ(open, 0) << "the widest open by " << widestGap;
    const Departure d = DepartureOf(SidesOf(*source), *r.contours, std::fabs(o.distance));
    EXPECT_LE(d.nearer, tol) << "at " << d.worstNear.x << ", " << d.worstNear.y;
    EXPECT_LE(d.further, tol);
}

INSTANTIATE_TEST_SUITE_P(Cases, LargeOffset,
                         ::testing::Combine(::testing::ValuesIn(kOffsetCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "MM" : "Inch");
                         });

// The path down the medial axis of a large L keeps its depth within the tolerance of the
// clearance: near the apex of a parabola the clearance hardly changes along a long stretch.
TEST(zdContourGroupOffsettingLargeCoordinates, FollowAxisDepthHoldsTheClearanceOnAnL) {
    for (bool inMM : {true, false}) {
        const double unit = inMM ? 1.0 : 1.0 / kMMPerInch;
        const double tol = kTolMM * unit;
        const auto source = MakeShape(Shape::LShape, unit);
        zdGroupOffsetOptions o;
        o.distance = -1e6 * unit;
        o.tolerance = tol;
        o.inMM = inMM;
        o.followAxis = true;
        zdContourGroupOffsetting ops(*source);
        const zdGroupOffsetResult r = ops.OffsetWithOptions(o);
        ASSERT_NE(r.contours, nullptr) << r.Reason();
        const std::vector<Side> sides = SidesOf(*source);
        double deeper = 0.0, shallower = 0.0;
        int below = 0;
        for (const Sample& s : SamplesOf(*r.contours, 16)) {
            if (s.z >= 0.0)
                continue;
            ++below;
            const double clearance = DistanceToSides(sides, s.p);
            deeper = std::max(deeper, -s.z - clearance);
            shallower = std::max(shallower, clearance + s.z);
        }
        EXPECT_GT(below, 0);
        EXPECT_LE(deeper, tol) << (inMM ? "mm" : "inch");
        EXPECT_LE(shallower, tol) << (inMM ? "mm" : "inch");
    }
}

} // namespace

} // namespace zdContourGroupOffsettingLargeCoordinatesTest
