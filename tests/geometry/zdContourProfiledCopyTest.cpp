#include "ContourTestSupport.h"

#include "geometry/zdArcSpan.h"
#include "geometry/zdToolProfile.h"

#include <cmath>

namespace zdContourProfiledCopyTest {

namespace {
// A cutter whose profile is depth = slope (r - flat)^power beyond its flat bottom.
class FakeTool : public zdToolProfile {
public:
    FakeTool(double flat, double slope, double power) : m_flat(flat), m_slope(slope), m_power(power) {}
    // Answers in single precision, as the cutters do.
    double DepthAtRadius(double radius) const override {
        ++calls;
        const double r = float(radius) - m_flat;
        return float(r > 0 ? m_slope * std::pow(r, m_power) : 0.0);
    }
    double FlatRadius() const override { return float(m_flat); }
    mutable int calls = 0;

private:
    double m_flat, m_slope, m_power;
};

std::unique_ptr<zdContour> Line(const gePoint3& a, const gePoint3& b, double tol = 0.001) {
    auto c = std::make_unique<zdContour>(tol);
    c->AddLine(a, b, zdSpanType::LeadInLine);
    return c;
}
} // namespace

TEST(zdContourProfiledCopy, RefusesNullToolAndEmptyContour) {
    const FakeTool vbit(0, 1, 1);
    EXPECT_EQ(MakeSquare()->CreateProfiledCopy(nullptr), nullptr);
    EXPECT_EQ(zdContour().CreateProfiledCopy(&vbit), nullptr);
}

TEST(zdContourProfiledCopy, StraightProfileKeepsOneLineWithItsKind) {
    const FakeTool vbit(0, 2, 1);
    const auto copy = Line({0, 0, 1}, {10, 0, -3})->CreateProfiledCopy(&vbit);
    ASSERT_TRUE(copy);
    EXPECT_GT(vbit.calls, 0);
    // An odd straight profile keeps the mid point on the chord.
    EXPECT_EQ(copy->Count(), 1);
    EXPECT_EQ(copy->StartPoint3D().z, 2.0);
    EXPECT_EQ(copy->EndPoint3D().z, -6.0);
    copy->ForEachSpan([](const zdSpan& s) { EXPECT_EQ(s.Type(), zdSpanType::LeadInLine); });
    ExpectChained(*copy);

    const auto same = Line({0, 0, 1}, {10, 0, 3})->CreateProfiledCopy(&vbit);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->Count(), 1);
    EXPECT_EQ(same->EndPoint3D().z, 6.0);
}

TEST(zdContourProfiledCopy, CurvedProfileIsHalvedAtMostFourTimes) {
    const FakeTool ball(0, 1, 2);
    const auto copy = Line({0, 0, 1}, {10, 0, 3}, 1e-9)->CreateProfiledCopy(&ball);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Count(), 16);
    ExpectNear3(copy->EndPoint3D(), 10, 0, 9, 1e-6);
    // Every node lies on the profile of its interpolated value.
    copy->ForEachSpan([](const zdSpan& s) {
        const double v = 1.0 + 2.0 * s.StartPoint3D().x / 10.0;
        EXPECT_NEAR(s.StartPoint3D().z, v * v, 1e-5);
    });
    const auto coarse = Line({0, 0, 1}, {10, 0, 3}, 0.5)->CreateProfiledCopy(&ball);
    EXPECT_LT(coarse->Count(), 16);
}

TEST(zdContourProfiledCopy, ArcsKeepTheirBulgeAndPointsTheirOwnDepth) {
    const FakeTool vbit(0, 2, 1);
    zdContour arc(0.001);
    arc.AddArc(gePoint3(0, 0, -1), gePoint3(4, 0, -1), 0.5);
    const auto copy = arc.CreateProfiledCopy(&vbit);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->Count(), 1);
    ASSERT_TRUE(copy->GetFirstSpan()->IsArcType());
    EXPECT_EQ(static_cast<const zdArcSpan*>(copy->GetFirstSpan())->Bulge(), 0.5);
    EXPECT_EQ(copy->StartPoint3D().z, -2.0);
    EXPECT_EQ(copy->EndPoint3D().z, -2.0);

    zdContour point(0.001);
    point.AppendPoint(1.0, 2.0, 1.5);
    const auto p = point.CreateProfiledCopy(&vbit);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->IsSinglePoint());
    EXPECT_EQ(p->StartPoint3D().z, 3.0);
}

// An arc of an axis path whose ends differ in clearance (a gap joined at its mid point moved one
// end): a V-bit cut along the copy reaches, at the material's top, no nearer the wall than the
// clearance the path holds there.  The wall is the line y = 0; the arc rises from clearance 0.5 at
// (4, 0.5) over y = 1 and back, or the other way round, and bulges away from the wall, so its
// clearance (its height above the wall) never falls below the straight run between its ends'.
TEST(zdContourProfiledCopy, ArcsWhoseEndsDifferInHeightKeepOffTheWall) {
    struct Case {
        const char* name;
        double slope, power; // the bit: depth = slope r^power
        gePoint3 a, b;       // z: minus the clearance
        double bulge;
    } cases[] = {
        {"V-bit, shallower end", 2, 1, {0, 1, -1}, {4, 0.5, -0.5}, -0.3},
        {"V-bit, deeper end", 2, 1, {4, 0.5, -0.5}, {0, 1, -1}, 0.3},
        {"steep V-bit, small rise", 3.7, 1, {0, 1, -1}, {4, 0.9, -0.9}, -0.2},
        {"ball-like profile", 1, 2, {0, 1, -1}, {4, 0.5, -0.5}, -0.3},
    };
    const double tol = 0.001;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const FakeTool bit(0, k.slope, k.power);
        zdContour arc(tol);
        arc.AddArc(k.a, k.b, k.bulge);
        const auto copy = arc.CreateProfiledCopy(&bit);
        ASSERT_TRUE(copy);
        ExpectChained(*copy);
        EXPECT_NEAR(copy->StartPoint3D().z, -bit.DepthAtRadius(-k.a.z), 1e-6);
        EXPECT_NEAR(copy->EndPoint3D().z, -bit.DepthAtRadius(-k.b.z), 1e-6);
        double worst = -1e300;
        copy->ForEachSpan([&](const zdSpan& span) {
            for (int i = 0; i <= 16; ++i) {
                const gePoint3 a = span.StartPoint3D(), b = span.EndPoint3D();
                const double f = i / 16.0;
                gePoint3 p(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f);
                if (span.IsArcType()) {
                    // A helix: the height goes evenly with the sweep.
                    const auto& arc = static_cast<const zdArcSpan&>(span);
                    gePoint3 centre;
                    const double r = arc.RadiusAndCentre(&centre);
                    const double angle =
                        std::atan2(a.y - centre.y, a.x - centre.x) + 4 * std::atan(arc.Bulge()) * f;
                    p.x = centre.x + r * std::cos(angle);
                    p.y = centre.y + r * std::sin(angle);
                }
                // The bit's reach at the top from its depth there, against the wall's distance.
                const double reach = std::pow(-p.z / k.slope, 1.0 / k.power);
                worst = std::max(worst, reach - p.y);
            }
        });
        EXPECT_LE(worst, tol);
    }
}

TEST(zdContourProfiledCopy, FlatBottomCases) {
    const FakeTool mill(1.0, 1, 1);
    struct Case {
        const char* name;
        gePoint3 a, b;
        int spans;
        gePoint3 knee; // end of the first span
    } cases[] = {
        // Offsets keep minus the distance in z.
        {"deepening within the flat", {0, 0, 0}, {10, 0, -0.8}, 1, {10, 0, 0}},
        {"deepening past the flat", {0, 0, 0}, {10, 0, -4}, 2, {2.5, 0, 0}},
        {"rising past the flat", {0, 0, -4}, {10, 0, 0}, 2, {7.5, 0, 0}},
        {"rising within the flat", {0, 0, -0.5}, {10, 0, 0}, 1, {10, 0, 0}},
    };
    for (const Case& k : cases) {
        const auto copy = Line(k.a, k.b, 0.01)->CreateProfiledCopy(&mill);
        ASSERT_TRUE(copy) << k.name;
        EXPECT_EQ(copy->Count(), k.spans) << k.name;
        ExpectNear3(copy->GetFirstSpan()->EndPoint3D(), k.knee.x, k.knee.y, k.knee.z, 1e-9);
        EXPECT_NEAR(copy->EndPoint3D().z, k.b.z < -1 ? -3.0 : 0.0, 1e-9) << k.name;
        ExpectChained(*copy);
        // Nothing extends beyond the source span.
        const geBox2 box = copy->BoundingBox2D();
        EXPECT_GE(box.min.x, 0.0) << k.name;
        EXPECT_LE(box.max.x, 10.0) << k.name;
    }
}

TEST(zdContourProfiledCopy, ClosedSourceGivesAClosedCopy) {
    const FakeTool vbit(0, 1, 2);
    auto square = MakeSquare(10, 0.01);
    square->SetZHeight(-2.0);
    const auto copy = square->CreateProfiledCopy(&vbit);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsClosed());
    EXPECT_EQ(copy->StartPoint3D().z, -4.0);
}

} // namespace zdContourProfiledCopyTest
