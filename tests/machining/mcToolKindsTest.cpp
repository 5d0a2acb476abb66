/*
 * Checks the geometry and behaviour of the tool kinds against numbers worked out by hand.
 * KindCases is the shared table: each entry makes a fresh tool and gives its type, name, depths
 * and flat radius, and three tests run over the whole table for lookups, pass depths and cloning.
 * Other tests look closer at single kinds: profile points, limits on odd input and enlarged
 * copies. Profiles are half sections that start at the tip (0, 0), with x the radius and y the
 * height. Lengths are in the tool's own unit, millimetres unless InMM is cleared.
 */
#include "geometry/BulgePolyline.h"
#include "geometry/zdContour.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcCutter.h"
#include "machining/mcDiamondDragTool.h"
#include "machining/mcDrillTool.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcEngravingTool.h"
#include "machining/mcFormTool.h"
#include "machining/mcRadiusedEndMillTool.h"
#include "machining/mcRadiusedEngravingTool.h"
#include "machining/mcToolGroupMarker.h"
#include "machining/mcVBitTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace mcToolKindsTest {

namespace {

// Sampled profiles answer within the sampling step of a millimetre tool.
constexpr double kSampledTolerance = 0.01;
// For the V-bit, engraving and diamond drag cases, which must match closer than sampling allows;
// it still leaves room for float rounding.
constexpr double kFormulaTolerance = 1e-5;

// Tests that need an inch tool clear InMM afterwards. That converts nothing: MMData(0.25) then
// means a quarter inch.
mcToolData MMData(double diameter, double stepdown = 2.0) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = stepdown;
    data.Stepover = diameter / 4.0;
    data.FeedRate = 1000.0;
    data.PlungeRate = 300.0;
    data.RateUnits = MM_MIN;
    data.SpindleSpeed = 18000;
    data.ToolNumber = 1;
    return data;
}

// The form cutter of the tests: flat to radius 2, a quarter round of radius 2 up to (4, 2), a
// straight side to height 10 and back to the axis.
std::unique_ptr<BulgePolyline> RoundedFormProfile() {
    zdContour contour(0, 0.01);
    contour.AddLine(gePoint2(0, 0), gePoint2(2, 0));
    // The last argument is the bulge, tan(sweep / 4). A quarter turn gives tan(22.5 degrees) =
    // 0.4142, and the positive sign makes it run anticlockwise around (2, 2).
    contour.AddArc(gePoint2(2, 0), gePoint2(4, 2), 0.41421356237309515);
    contour.AddLine(gePoint2(4, 2), gePoint2(4, 10));
    contour.AddLine(gePoint2(4, 10), gePoint2(0, 10));
    return BulgePolyline::CreateFromContour(&contour);
}

std::vector<gePoint2> ProfilePoints(const mcTool& tool) {
    std::vector<gePoint2> points;
    const BulgePolyline* profile = tool.GetProfile();
    // Count() is the number of segments, and one more record holds the last point, hence <=. A
    // tool without a profile gives no points.
    for (int i = 0; profile && i <= profile->Count(); ++i)
        points.push_back(profile->GetRecord(i).point);
    return points;
}

void ExpectPoints(const std::vector<gePoint2>& actual, const std::vector<gePoint2>& expected,
                  const char* what) {
    // Stops here when the counts differ, since the loop indexes both vectors. ASSERT leaves only
    // this function; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << what << " point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << what << " point " << i;
    }
}

// One tool kind with what is expected of it. make is a factory and not a finished tool, so each
// test works on its own object.
struct KindCase {
    const char* what;
    std::function<std::unique_ptr<mcTool>()> make;
    int type;
    const char* name;
    // Radius (mm) and the depth expected there, worked out by hand.
    std::vector<std::pair<double, double>> depths;
    // Zero also for the radiused end mill and the form tool, although their depth is 0 near the
    // axis. HasFlatBottom must be true just when this is above zero.
    double flatRadius;
    double tolerance;
};

// The depths follow from each cutter's shape. Ball nose at radius 2: 3 - sqrt(9 - 4) = 0.76.
// Engraving at 1.25: less the flat radius 0.25, 1.0 is left on a 45 degree side. Tapered ball nose
// at 2: the arc ends at radius 0.71 and height 0.29, and the cone adds 2 - 0.71, giving 1.59. Past
// the edge the depth stays that of the edge, as at radius 4 on the 6 mm ball nose.
std::vector<KindCase> KindCases() {
    // A 60 degree V-bit has a half angle of 30 degrees, so its depth is radius / tan(30) = radius
    // * root3, or 3.46 at radius 2. The form tool uses it for sqrt(4 - 1), one millimetre along
    // its round.
    const double root3 = std::sqrt(3.0);
    return {
        {"ball nose 6",
         [] { return std::make_unique<mcBallNoseTool>(MMData(6)); },
         BALL_NOSE,
         "Ball Nose 6mm Dia",
         {{0.0, 0.0}, {2.0, 3.0 - std::sqrt(5.0)}, {3.0, 3.0}, {4.0, 3.0}},
         0.0,
         kSampledTolerance},
        {"end mill 6",
         [] { return std::make_unique<mcEndMillTool>(MMData(6)); },
         END_MILL,
         "End Mill (6 mm)",
         {{0.0, 0.0}, {2.0, 0.0}, {3.0, 0.0}, {5.0, 0.0}},
         3.0,
         kSampledTolerance},
        {"radiused end mill 6 corner 1",
         [] { return std::make_unique<mcRadiusedEndMillTool>(1.0, MMData(6)); },
         RADIUSED_END_MILL,
         "Radiused End Mill - Tip 2.0, 6mm Dia ",
         {{1.0, 0.0}, {2.5, 1.0 - std::sqrt(0.75)}, {3.0, 1.0}},
         0.0,
         kSampledTolerance},
        {"V-bit 60 12",
         [] { return std::make_unique<mcVBitTool>(60.0, MMData(12)); },
         VBIT,
         "V-Bit (60 deg 12 mm)",
         {{0.0, 0.0}, {2.0, 2.0 * root3}, {6.0, 6.0 * root3}},
         0.0,
         kFormulaTolerance},
        {"V-bit 90 12",
         [] { return std::make_unique<mcVBitTool>(90.0, MMData(12)); },
         VBIT,
         "V-Bit (90 deg 12 mm)",
         {{0.0, 0.0}, {2.0, 2.0}, {6.0, 6.0}},
         0.0,
         kFormulaTolerance},
        {"engraving 90 flat 0.5",
         [] { return std::make_unique<mcEngravingTool>(90.0, 0.5, MMData(3)); },
         ENGRAVING,
         "Engraving - 90 Deg Tip 0.5 - 3 mm",
         {{0.2, 0.0}, {1.25, 1.0}, {1.5, 1.25}},
         0.25,
         kFormulaTolerance},
        {"tapered ball nose 90 tip 1",
         [] { return std::make_unique<mcRadiusedEngravingTool>(90.0, 1.0, MMData(6)); },
         RADIUSED_ENGRAVING,
         "Tapered Ball Nose - 90 Deg Tip 2.0, 6 mm ",
         {{0.5, 1.0 - std::sqrt(0.75)}, {2.0, 1.0 - std::sqrt(0.5) + 2.0 - std::sqrt(0.5)}},
         0.0,
         kSampledTolerance},
        {"drill 118 10",
         [] { return std::make_unique<mcDrillTool>(MMData(10), 118.0); },
         THROUGH_DRILL,
         "Drill - 10mm Dia",
         {{2.5, 2.5 / std::tan(59.0 * M_PI / 180.0)}, {5.0, 5.0 / std::tan(59.0 * M_PI / 180.0)}},
         0.0,
         kSampledTolerance},
        {"form tool from a bulge polyline",
         [] {
             // This profile is destroyed when the lambda returns, while the tool lives on, so the
             // tool must not depend on the pointer after construction.
             const auto profile = RoundedFormProfile();
             return std::make_unique<mcFormTool>(profile.get(), MMData(8));
         },
         FORM_TOOL,
         "Form Tool - 8mm Dia",
         {{1.0, 0.0}, {3.0, 2.0 - root3}, {4.0, 2.0}, {6.0, 2.0}},
         0.0,
         kSampledTolerance},
        {"diamond drag 90",
         [] { return std::make_unique<mcDiamondDragTool>(0.1, 90.0, MMData(2, 5.0)); },
         DIAMOND_DRAG,
         "V-Bit (90 deg 2 mm)",
         {{0.5, 0.5}, {1.0, 1.0}},
         0.0,
         kFormulaTolerance},
    };
}

} // namespace

TEST(mcToolKinds, EveryKindBuildsItsProfileNameAndLookups) {
    for (const KindCase& c : KindCases()) {
        const std::unique_ptr<mcTool> tool = c.make();
        EXPECT_EQ(tool->GetType(), c.type) << c.what;
        EXPECT_TRUE(tool->HasProfile()) << c.what;
        EXPECT_EQ(tool->GetName(), QString::fromUtf8(c.name)) << c.what;
        // The profile the offset code sees: the cutter in a job's units.
        const mcCutter inMM = mcCutter::ForJob(*tool, utJobContext::Millimetres());
        const mcCutter inInches = mcCutter::ForJob(*tool, utJobContext::Inches());
        const zdToolProfile& profile = inMM;
        for (const auto& [radius, depth] : c.depths) {
            EXPECT_NEAR(profile.DepthAtRadius(radius), depth, c.tolerance)
                << c.what << " at radius " << radius;
            // The same question in an inch job.
            EXPECT_NEAR(inInches.DepthAtRadius(radius / 25.4), depth / 25.4, c.tolerance / 25.4)
                << c.what << " in inches at radius " << radius;
        }
        EXPECT_NEAR(profile.FlatRadius(), c.flatRadius, 1e-6) << c.what;
        EXPECT_NEAR(inInches.FlatRadius(), c.flatRadius / 25.4, 1e-6) << c.what;
        EXPECT_EQ(tool->HasFlatBottom(), c.flatRadius > 0.0) << c.what;
    }
}

TEST(mcToolKinds, EveryKindPlansItsPassDepths) {
    for (const KindCase& c : KindCases()) {
        const std::unique_ptr<mcTool> tool = c.make();
        // The engraving kinds have a cone too but are not counted here: they are expected to step
        // down evenly.
        const bool vShaped = c.type == VBIT || c.type == DIAMOND_DRAG;
        if (vShaped) {
            // t is the tangent of the half angle, 1 for a 90 degree bit and 0.577 for a 60 degree
            // one.
            const double t = std::tan(tool->GetAngle() / 2.0 * M_PI / 180.0);
            // f1 = 2 A / t, f2 = (A + f1) / t with A = t step^2, step 1.
            const double f1 = 2.0;
            // With step 1, A equals t, so f2 = (t + 2) / t: 3 for 90 degrees, a depth of 1.73, and
            // 4.46 for 60 degrees, a depth of 2.11.
            const double f2 = (t + f1) / t;
            EXPECT_NEAR(tool->GetPassDepth(0, 1.0), 1.0, 1e-6) << c.what;
            EXPECT_NEAR(tool->GetPassDepth(1, 1.0), std::sqrt(f1), 1e-6) << c.what;
            EXPECT_NEAR(tool->GetPassDepth(2, 1.0), std::sqrt(f2), 1e-6) << c.what;
            // The count is a pass index that starts at 0. Pass 0 is 1.0 deep and already reaches
            // 0.5; 1.2 needs pass 1 at 1.41.
            EXPECT_EQ(tool->GetPassCount(1.0, 0.5), 0) << c.what;
            EXPECT_EQ(tool->GetPassCount(1.0, 1.2), 1) << c.what;
            // The count is the first pass that reaches the depth.
            const int count = tool->GetPassCount(0.5, 4.0);
            ASSERT_GT(count, 0) << c.what;
            EXPECT_GE(tool->GetPassDepth(count, 0.5), 4.0f) << c.what;
            EXPECT_LT(tool->GetPassDepth(count - 1, 0.5), 4.0f) << c.what;
        } else {
            // Even steps: pass i is (i + 1) * step deep, so pass 3 at 2.5 is 10.
            EXPECT_FLOAT_EQ(tool->GetPassDepth(0, 2.5), 2.5f) << c.what;
            EXPECT_FLOAT_EQ(tool->GetPassDepth(3, 2.5), 10.0f) << c.what;
            // A step of zero gives one pass and no division by zero. Otherwise the count is the
            // whole part of depth / step: 10 / 3 gives 3 and 10 / 2.5 gives 4.
            EXPECT_EQ(tool->GetPassCount(0.0, 10.0), 1) << c.what;
            EXPECT_EQ(tool->GetPassCount(3.0, 10.0), 3) << c.what;
            EXPECT_EQ(tool->GetPassCount(2.5, 10.0), 4) << c.what;
        }
    }
}

TEST(mcToolKinds, NinetyDegreeVBitPassesDeepenByRootOfPassNumber) {
    const mcVBitTool vbit(90.0, MMData(12));
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(vbit.GetPassDepth(i, 1.5), 1.5 * std::sqrt(i + 1.0), 1e-5) << i;
    // Past the hundredth pass the planner stops counting.
    EXPECT_EQ(vbit.GetPassCount(1.0, 11.0), mcVBitTool::kMostPasses);
    // Pass 99 is 1.0 * sqrt(100) = 10 deep and just reaches it. A depth of 11 would need pass 120,
    // which is beyond the limit.
    EXPECT_EQ(vbit.GetPassCount(1.0, 10.0), 99);
}

TEST(mcToolKinds, EveryKindClonesIntoInchesAndBack) {
    for (const KindCase& c : KindCases()) {
        const std::unique_ptr<mcTool> tool = c.make();
        // The argument of Clone is the wanted unit: false for inches, true for millimetres.
        const std::unique_ptr<mcTool> inch = tool->Clone(false);
        ASSERT_TRUE(inch) << c.what;
        // The clone must be of the derived kind, not of a base such as the V-bit under the diamond
        // drag tool.
        EXPECT_EQ(inch->GetRuntimeClass(), tool->GetRuntimeClass()) << c.what;
        EXPECT_EQ(inch->GetId(), tool->GetId()) << c.what;
        EXPECT_FALSE(inch->InMM()) << c.what;
        EXPECT_NEAR(inch->GetData().ToolDia, tool->GetData().ToolDia / 25.4, 1e-12) << c.what;
        EXPECT_NEAR(inch->GetRadius(false), tool->GetRadius(true) / 25.4, 1e-6) << c.what;
        EXPECT_EQ(inch->GetAngle(), tool->GetAngle()) << c.what;
        // The inch clone is asked in millimetres, so the lookup has to convert the radius on the
        // way in and the depth on the way out.
        for (const auto& [radius, depth] : c.depths)
            EXPECT_NEAR(inch->GetDepthAtRadius(float(radius), true), depth, c.tolerance)
                << c.what << " " << radius;
        const std::unique_ptr<mcTool> back = inch->Clone(true);
        ASSERT_TRUE(back) << c.what;
        EXPECT_NEAR(back->GetData().ToolDia, tool->GetData().ToolDia, 1e-9) << c.what;
        // Kinds that work out their own stepdown must arrive at the same value after the trip
        // through inches.
        EXPECT_NEAR(back->GetData().Stepdown, tool->GetData().Stepdown, 1e-9) << c.what;
        const std::unique_ptr<mcTool> twin = tool->Clone(true);
        ASSERT_TRUE(twin) << c.what;
        EXPECT_TRUE(twin->IsSameTool(tool.get())) << c.what;
        EXPECT_TRUE(tool->IsSameTool(twin.get())) << c.what;
        // The clone keeps the id, so a matching id is not enough to make two tools the same.
        EXPECT_FALSE(inch->IsSameTool(tool.get())) << c.what << ": units differ";
    }
}

TEST(mcToolKinds, KindsAreNotTheSameToolAsOtherKinds) {
    const mcEndMillTool mill(MMData(6));
    const mcBallNoseTool ball(MMData(6));
    const mcVBitTool vbit(90.0, MMData(2));
    const mcDiamondDragTool drag(0.1, 90.0, MMData(2));
    EXPECT_FALSE(mill.IsSameTool(&ball));
    EXPECT_FALSE(ball.IsSameTool(nullptr));
    // A diamond drag tool is a V-bit, but asks for its own kind.
    EXPECT_TRUE(vbit.IsSameTool(&drag));
    // The comparison is not symmetric for this pair, so it matters which of the two tools is
    // asked.
    EXPECT_FALSE(drag.IsSameTool(&vbit));
    const mcVBitTool other(60.0, MMData(2));
    EXPECT_FALSE(vbit.IsSameTool(&other));
    // The tool number is part of what makes a tool the same, even when the shape is equal.
    mcToolData numbered = MMData(6);
    numbered.ToolNumber = 2;
    const mcEndMillTool renumbered(numbered);
    EXPECT_FALSE(mill.IsSameTool(&renumbered));
}

TEST(mcToolKinds, BallNoseProfileAndEnlargedCopy) {
    const mcBallNoseTool ball(MMData(6));
    // The arc runs from the tip to the full radius at (3, 3), then the side goes straight up to
    // 30, five diameters. The enlarged 7 mm copy ends at 35 by the same rule.
    ExpectPoints(ProfilePoints(ball), {{0, 0}, {3, 3}, {3, 30}, {0, 30}}, "ball nose");
    EXPECT_NEAR(ball.GetProfile()->GetRecord(0).a, 0.41421356237309515, 1e-12);
    EXPECT_EQ(ball.GetDescription(), QStringLiteral("Ball Nose 6mm Dia"));

    // The amount is added to the radius, so 0.5 makes the diameter 6 + 2 * 0.5 = 7.
    const std::unique_ptr<mcTool> big = ball.CreateEnlargedCopy(0.5, true);
    ASSERT_TRUE(big);
    EXPECT_DOUBLE_EQ(big->GetData().ToolDia, 7.0);
    EXPECT_NEAR(big->GetRadius(true), 3.5, 1e-5);
    ExpectPoints(ProfilePoints(*big), {{0, 0}, {3.5, 3.5}, {3.5, 35}, {0, 35}}, "enlarged ball nose");
    EXPECT_NEAR(big->GetDepthAtRadius(2.0f, true), 3.5 - std::sqrt(3.5 * 3.5 - 4.0), kSampledTolerance);
    // A negative amount would shrink the cutter and gives null. Zero is allowed and yields a plain
    // copy, here in inches.
    EXPECT_FALSE(ball.CreateEnlargedCopy(-0.1, true));
    const std::unique_ptr<mcTool> same = ball.CreateEnlargedCopy(0.0, false);
    ASSERT_TRUE(same);
    EXPECT_FALSE(same->InMM());

    mcToolData inch = MMData(0.25);
    inch.InMM = false;
    EXPECT_EQ(mcBallNoseTool(inch).GetName(), QStringLiteral("Ball Nose 0.25 inches Dia"));
}

TEST(mcToolKinds, EndMillProfileHasItsFluteAndShank) {
    const mcEndMillTool mill(MMData(6));
    // The side is split at height 25, so two points share x = 3. The inch tool has its split at 1
    // and its top at 4.
    ExpectPoints(ProfilePoints(mill), {{0, 0}, {3, 0}, {3, 25}, {3, 48}, {0, 48}}, "end mill");
    mcToolData inch = MMData(0.5);
    inch.InMM = false;
    const mcEndMillTool inchMill(inch);
    ExpectPoints(ProfilePoints(inchMill), {{0, 0}, {0.25, 0}, {0.25, 1}, {0.25, 4}, {0, 4}}, "inch end mill");
    EXPECT_EQ(inchMill.GetName(), QStringLiteral("End Mill (0.5 inches)"));
    const std::unique_ptr<mcTool> big = mill.CreateEnlargedCopy(1.0, true);
    ASSERT_TRUE(big);
    // The flat grows with the radius: 3 + 1.
    EXPECT_FLOAT_EQ(big->GetFlatRadius(true), 4.0f);
}

TEST(mcToolKinds, RadiusedEndMillCornerIsLimitedToTheRadius) {
    // A corner of 4 does not fit a radius of 3 and is cut to 3. No flat is left, so the profile
    // begins with the arc and matches a ball nose at the tip.
    const mcRadiusedEndMillTool round(4.0, MMData(6));
    EXPECT_FLOAT_EQ(round.CornerRadius(), 3.0f);
    ExpectPoints(ProfilePoints(round), {{0, 0}, {3, 3}, {3, 33}, {0, 33}}, "corner as large as the radius");
    EXPECT_NEAR(round.GetProfile()->GetRecord(0).a, 0.41421356237309515, 1e-12);

    const mcRadiusedEndMillTool mill(1.0, MMData(6));
    // The flat ends at 3 - 1 = 2 and the arc climbs to (3, 1). The top is five diameters above the
    // end of the arc: 30 + 1 = 31.
    ExpectPoints(ProfilePoints(mill), {{0, 0}, {2, 0}, {3, 1}, {3, 31}, {0, 31}}, "corner 1");
    // The description gives the corner radius, 1.0, while the name gives twice that, "Tip 2.0".
    EXPECT_EQ(mill.GetDescription(), QStringLiteral("Radiused End Mill - Tip 1.0, 6mm Dia "));
    const std::unique_ptr<mcTool> inches = mill.Clone(false);
    ASSERT_TRUE(inches);
    EXPECT_FLOAT_EQ(static_cast<const mcRadiusedEndMillTool&>(*inches).CornerRadius(), float(1.0 / 25.4));

    // With no corner the arc is left out altogether, so there is no segment of zero length.
    const mcRadiusedEndMillTool sharp(0.0, MMData(6));
    ExpectPoints(ProfilePoints(sharp), {{0, 0}, {3, 0}, {3, 30}, {0, 30}}, "no corner");

    const std::unique_ptr<mcTool> big = mill.CreateEnlargedCopy(0.5, true);
    ASSERT_TRUE(big);
    // Corner and tool radius grow by the same 0.5, so the flat still ends at 3.5 - 1.5 = 2. The
    // top is 35 + 1.5 = 36.5.
    EXPECT_FLOAT_EQ(static_cast<const mcRadiusedEndMillTool&>(*big).CornerRadius(), 1.5f);
    ExpectPoints(ProfilePoints(*big), {{0, 0}, {2, 0}, {3.5, 1.5}, {3.5, 36.5}, {0, 36.5}}, "enlarged");
}

TEST(mcToolKinds, DrillPointAngleAndFeed) {
    // A point angle of 0 stands for a flat end, not for an infinitely sharp one.
    const mcDrillTool flat(MMData(10), 0.0);
    ExpectPoints(ProfilePoints(flat), {{0, 0}, {5, 0}, {5, 100}, {0, 100}}, "flat drill");
    const mcDrillTool pointed(MMData(10), 118.0);
    const std::vector<gePoint2> points = ProfilePoints(pointed);
    // The next checks index the second point, so the test must stop if it is not there.
    ASSERT_GE(points.size(), 2u);
    EXPECT_NEAR(points[1].y, 5.0 / std::tan(59.0 * M_PI / 180.0), 1e-12);
    EXPECT_NEAR(points[1].y, 3.0043, 1e-4);
    // The drill replaces the feed rate it was given, 1000, with one worked out from the plunge
    // rate: 300 * 3.123 = 936.9.
    EXPECT_DOUBLE_EQ(pointed.GetData().FeedRate, 300.0 * 3.123);
    // Only angles strictly between 0 and 180 are kept; others become 0, a flat end. 179.9 is still
    // accepted as it is.
    EXPECT_EQ(mcDrillTool(MMData(10), -5.0).GetPointAngle(), 0.0);
    EXPECT_EQ(mcDrillTool(MMData(10), 180.0).GetPointAngle(), 0.0);
    EXPECT_EQ(mcDrillTool(MMData(10), 179.9).GetPointAngle(), 179.9);
    EXPECT_FALSE(pointed.IsSameTool(&flat));
}

TEST(mcToolKinds, FormToolNeedsAnOpenProfile) {
    const auto circle = zdContour::CreateCircle(0, 0, 3, 0.01, 0);
    // A closed outline has no start and end to run from the tip to the top, so the tool is built
    // but without a profile. Lookups then answer kToolNoValue, and both kinds of copy give null,
    // which a caller has to check.
    const mcFormTool closed(circle.get(), MMData(6));
    EXPECT_FALSE(closed.HasProfile());
    EXPECT_EQ(closed.GetDepthAtRadius(1.0f, true), kToolNoValue);
    EXPECT_FALSE(closed.Clone(true));
    EXPECT_FALSE(closed.CreateEnlargedCopy(0.1, true));

    zdContour open(0, 0.01);
    // A 45 degree side, so depth equals radius up to 3.
    open.AddLine(gePoint2(0, 0), gePoint2(3, 3));
    open.AddLine(gePoint2(3, 3), gePoint2(0, 3));
    const mcFormTool vee(&open, MMData(6));
    ASSERT_TRUE(vee.HasProfile());
    EXPECT_NEAR(vee.GetDepthAtRadius(1.5f, true), 1.5, kSampledTolerance);

    const auto profile = RoundedFormProfile();
    const mcFormTool a(profile.get(), MMData(8));
    const mcFormTool b(profile.get(), MMData(8));
    EXPECT_TRUE(a.IsSameTool(&b));
    EXPECT_FALSE(a.IsSameTool(&vee));
    EXPECT_NEAR(a.GetRadius(true), 4.0, 1e-5);
}

TEST(mcToolKinds, FormToolProfileWithBeziersIsSampledThroughArcsAndLines) {
    zdContour contour(0, 0.01);
    contour.AddLine(gePoint2(0, 0), gePoint2(1, 0));
    // The first two points are the ends and the last two the control points; the ends have to meet
    // the lines before and after.
    contour.AddBezier(gePoint2(1, 0), gePoint2(3, 2), gePoint2(2, 0), gePoint2(3, 1));
    contour.AddLine(gePoint2(3, 2), gePoint2(0, 2));
    const auto polyline = BulgePolyline::CreateFromContour(&contour);
    // Makes sure that the input really has a Bezier; without one the check on the tool's own
    // profile would prove nothing.
    ASSERT_TRUE(polyline && polyline->HasBezier());
    const mcFormTool tool(polyline.get(), MMData(6));
    ASSERT_TRUE(tool.HasProfile());
    // The tool keeps a converted profile, while the polyline passed in still has its Bezier.
    EXPECT_FALSE(tool.GetProfile()->HasBezier());
    EXPECT_NEAR(tool.GetDepthAtRadius(0.5f, true), 0.0, kSampledTolerance);
    EXPECT_NEAR(tool.GetRadius(true), 3.0, 1e-5);
}

TEST(mcToolKinds, VBitProfileAndFullWidth) {
    const mcVBitTool vbit(90.0, MMData(12));
    // From the tip: the cone to (6, 6), a straight side of 3, a step in to a shank of radius 3,
    // and the shank up to 27.
    ExpectPoints(ProfilePoints(vbit), {{0, 0}, {6, 6}, {6, 9}, {3, 9}, {3, 27}, {0, 27}}, "90 degree V-bit");
    EXPECT_NEAR(vbit.GetFullWidthDepth(true), 6.0, 1e-5);
    EXPECT_NEAR(vbit.GetRadiusAtHeight(3.0f, true), 3.0, 1e-5);
    // Equal slices of a 90 degree groove give sqrt(pass + 1): pass 2 is sqrt(3) deep.
    EXPECT_NEAR(vbit.GetPassDepth(2, 1.0), std::sqrt(3.0), 1e-6);

    const mcVBitTool sixty(60.0, MMData(12));
    EXPECT_NEAR(sixty.GetPassDepth(1, 1.0), std::sqrt(2.0), 1e-6);
    EXPECT_EQ(sixty.GetPassCount(1.0, 0.5), 0);
    // At a half angle of 30 degrees the full radius of 6 is reached at 6 / tan(30) = 10.39.
    EXPECT_NEAR(sixty.GetFullWidthDepth(true), 6.0 * std::sqrt(3.0), 1e-4);
    // V-bits have no enlarged copy, so callers must be ready for null.
    EXPECT_FALSE(sixty.CreateEnlargedCopy(0.5, true));
}

// Above the cone a V-bit or engraving cutter is as wide as its radius, never wider.
TEST(mcToolKinds, RadiusAtHeightStopsAtTheCutterRadius) {
    const mcVBitTool vbit(90.0, MMData(12));
    const mcEngravingTool engraving(90.0, 0.5, MMData(3));
    struct Case {
        const char* name;
        // A reference, so the tools above have to outlive the table.
        const mcTool& tool;
        float height;
        // Gives the unit of both the height and the answer. A height of 1 inch is 25.4 mm, well
        // above the 6 mm cone, so the result is 6 / 25.4.
        bool inMM;
        double radius;
    };
    const Case cases[] = {
        {"V-bit on the cone", vbit, 4.0f, true, 4.0},
        {"V-bit at the shoulder", vbit, 6.0f, true, 6.0},
        {"V-bit above the cone", vbit, 9.0f, true, 6.0},
        {"V-bit far above", vbit, 100.0f, true, 6.0},
        {"V-bit in inches", vbit, 1.0f, false, 6.0 / 25.4},
        {"engraving on the cone", engraving, 1.0f, true, 1.25},
        {"engraving above the cone", engraving, 5.0f, true, 1.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.tool.GetRadiusAtHeight(c.height, c.inMM), c.radius, 1e-5) << c.name;
}

TEST(mcToolKinds, DiamondDragTakesItsPassDepthFromItsPoint) {
    // The stepdown of 5.0 passed in is not kept; the tool sets its own from its point. The first
    // argument is the line width.
    const mcDiamondDragTool drag(0.1, 90.0, MMData(2, 5.0));
    EXPECT_NEAR(drag.GetData().Stepdown, 0.99, 1e-4);
    EXPECT_EQ(drag.GetDescription(), QStringLiteral("Diamond Drag (90 deg 0.1 mm)"));
    EXPECT_FALSE(drag.CreateEnlargedCopy(0.5, true));

    const std::unique_ptr<mcTool> inch = drag.Clone(false);
    ASSERT_TRUE(inch);
    EXPECT_EQ(inch->GetType(), DIAMOND_DRAG);
    EXPECT_NEAR(static_cast<const mcDiamondDragTool&>(*inch).GetLineWidth(false), 0.1 / 25.4, 1e-9);
    // Inch text has four decimals: 0.1 / 25.4 = 0.00394 is shown as 0.0039. The line width was
    // converted with the rest of the tool.
    EXPECT_EQ(inch->GetDescription(), QStringLiteral("Diamond Drag (90 deg 0.0039 inches)"));
}

TEST(mcToolKinds, EngravingToolFlatAndEnlargedCopy) {
    // The second argument is the width of the flat, so the flat radius is 0.25.
    const mcEngravingTool tool(90.0, 0.5, MMData(3));
    // Within the flat the height is 0; outside it the 45 degree side adds one millimetre of height
    // for each of radius, so 1.25 gives 1.0.
    EXPECT_FLOAT_EQ(tool.GetHeightAtRadius(0.2f, true), 0.0f);
    EXPECT_FLOAT_EQ(tool.GetHeightAtRadius(1.25f, true), 1.0f);
    EXPECT_FLOAT_EQ(tool.GetRadiusAtHeight(0.0f, true), 0.25f);
    EXPECT_NEAR(tool.GetRadiusAtHeight(1.0f, true), 1.25, 1e-6);
    EXPECT_NEAR(tool.GetFullWidthDepth(true), 1.25, 1e-6);
    // The cone ends at 1.5 - 0.25 = 1.25, and the straight side goes 9 further. The pointed tool
    // has the same side from 1.5 to 10.5 and no flat segment at the start.
    ExpectPoints(ProfilePoints(tool), {{0, 0}, {0.25, 0}, {1.5, 1.25}, {1.5, 10.25}, {0, 10.25}},
                 "engraving");

    const mcEngravingTool pointed(90.0, 0.0, MMData(3));
    EXPECT_FALSE(pointed.HasFlatBottom());
    ExpectPoints(ProfilePoints(pointed), {{0, 0}, {1.5, 1.5}, {1.5, 10.5}, {0, 10.5}}, "pointed engraving");

    const std::unique_ptr<mcTool> big = tool.CreateEnlargedCopy(0.5, true);
    ASSERT_TRUE(big);
    // Flat and side each move out by 0.5. Their meeting point then moves outward by 0.5 * tan(22.5
    // degrees) = 0.207, so the flat grows less than the radius does.
    EXPECT_NEAR(big->GetFlatRadius(true), 0.25 + 0.5 * std::tan(22.5 * M_PI / 180.0), 1e-6);
    EXPECT_DOUBLE_EQ(big->GetData().ToolDia, 4.0);
}

TEST(mcToolKinds, TaperedBallNoseAnglesTangentAndTip) {
    // An angle of 200 comes back as its half, while 400, whose half is still too large, falls back
    // to 90.
    EXPECT_EQ(mcRadiusedEngravingTool(200.0, 0.5, MMData(6)).GetAngle(), 100.0);
    EXPECT_EQ(mcRadiusedEngravingTool(400.0, 0.5, MMData(6)).GetAngle(), 90.0);

    const mcRadiusedEngravingTool tool(90.0, 1.0, MMData(6));
    // The tip arc meets the 45 degree cone where both have the same slope. For a tip of 1 that is
    // radius cos(45) = 0.707 and height 1 - sin(45) = 0.293.
    EXPECT_NEAR(tool.TangentRadius(), std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(tool.TangentHeight(), 1.0 - std::sqrt(0.5), 1e-6);
    // From the end of the arc the cone still has 3 - 0.707 to widen, at 45 degrees, which gives
    // 2.293 + 0.293 = 2.586.
    EXPECT_NEAR(tool.GetFullWidthDepth(true), 3.0 - std::sqrt(0.5) + 1.0 - std::sqrt(0.5), 1e-5);
    // As with the radiused end mill, the description gives the tip radius and the name the tip
    // diameter.
    EXPECT_EQ(tool.GetDescription(), QStringLiteral("Tapered Ball Nose - 90 Deg Tip 1.0, 6 mm "));
    // The cone continues straight from the arc's end: the arc turns through 45 degrees.
    EXPECT_NEAR(tool.GetProfile()->GetRecord(0).a, std::tan(M_PI / 16.0), 1e-12);
    // The cone ends at 4 - 1.414 = 2.586, and the side goes 18 further.
    ExpectPoints(ProfilePoints(tool),
                 {{0, 0},
                  {std::sqrt(0.5), 1 - std::sqrt(0.5)},
                  {3, 4 - 2 * std::sqrt(0.5)},
                  {3, 22 - 2 * std::sqrt(0.5)},
                  {0, 22 - 2 * std::sqrt(0.5)}},
                 "tapered ball nose");

    // A tip of 5 is limited to the cutter radius of 3. A tip of 0 leaves a plain cone without an
    // arc.
    EXPECT_FLOAT_EQ(mcRadiusedEngravingTool(90.0, 5.0, MMData(6)).TipRadius(), 3.0f);
    const mcRadiusedEngravingTool noTip(90.0, 0.0, MMData(6));
    EXPECT_EQ(noTip.TangentRadius(), 0.0f);
    ExpectPoints(ProfilePoints(noTip), {{0, 0}, {3, 3}, {3, 21}, {0, 21}}, "no tip");

    const std::unique_ptr<mcTool> big = tool.CreateEnlargedCopy(0.5, true);
    ASSERT_TRUE(big);
    // The tip radius grows by the full 0.5, and the tangent point moves out in proportion.
    EXPECT_FLOAT_EQ(static_cast<const mcRadiusedEngravingTool&>(*big).TipRadius(), 1.5f);
    EXPECT_NEAR(static_cast<const mcRadiusedEngravingTool&>(*big).TangentRadius(), 1.5 * std::sqrt(0.5),
                1e-6);
}

TEST(mcToolKinds, GroupMarkersHaveFixedNamesAndNoProfile) {
    mcToolData data = MMData(6);
    // The markers do not take over this name: a start is called "New Group" until it is renamed.
    data.SetName("Roughing");
    const mcToolGroupMarker start(TOOL_GROUP_START, data);
    const mcToolGroupMarker end(TOOL_GROUP_END, data);
    EXPECT_EQ(start.GetName(), QStringLiteral("New Group"));
    EXPECT_EQ(end.GetName(), QStringLiteral("ToolGroup - End"));
    EXPECT_EQ(end.GetType(), TOOL_GROUP_END);
    EXPECT_FALSE(start.HasProfile());
    EXPECT_FALSE(start.GetFlag());
    EXPECT_TRUE(start.GetDescription().isEmpty());

    mcToolGroupMarker flagged(TOOL_GROUP_START, data);
    flagged.SetFlag(true);
    const std::unique_ptr<mcTool> copy = flagged.Clone(false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetId(), flagged.GetId());
    // The clone keeps the id but not the flag, so a caller who needs the open state must set it
    // again.
    EXPECT_FALSE(static_cast<const mcToolGroupMarker&>(*copy).GetFlag());
    EXPECT_FALSE(copy->HasProfile());
    // A marker's data is converted between units like that of a cutter, though no shape depends on
    // it.
    EXPECT_NEAR(copy->GetData().ToolDia, 6.0 / 25.4, 1e-12);
    EXPECT_FALSE(flagged.CreateEnlargedCopy(0.1, true));
}

TEST(mcToolKinds, DegenerateDiametersLeaveNoProfile) {
    // Each of these has to give a tool that can be built and asked without failing, even when it
    // ends up without a profile.
    for (double diameter : {0.0, -6.0, std::nan(""), HUGE_VAL, 1e12}) {
        std::vector<std::unique_ptr<mcTool>> tools;
        tools.push_back(std::make_unique<mcBallNoseTool>(MMData(diameter)));
        tools.push_back(std::make_unique<mcEndMillTool>(MMData(diameter)));
        tools.push_back(std::make_unique<mcRadiusedEndMillTool>(1.0, MMData(diameter)));
        tools.push_back(std::make_unique<mcVBitTool>(90.0, MMData(diameter)));
        tools.push_back(std::make_unique<mcEngravingTool>(90.0, 0.5, MMData(diameter)));
        tools.push_back(std::make_unique<mcRadiusedEngravingTool>(90.0, 1.0, MMData(diameter)));
        tools.push_back(std::make_unique<mcDrillTool>(MMData(diameter), 118.0));
        tools.push_back(std::make_unique<mcDiamondDragTool>(0.1, 90.0, MMData(diameter)));
        for (const auto& tool : tools) {
            // A zero-width end mill still has its (vertical) profile; nothing else can be sampled.
            if (tool->HasProfile()) {
                EXPECT_EQ(diameter, 0.0) << tool->GetRuntimeClass()->name;
                EXPECT_EQ(tool->GetRadius(true), 0.0f) << tool->GetRuntimeClass()->name;
            } else {
                // Without a profile these kinds give null from Clone. Group markers have no
                // profile either, but they can still be cloned.
                EXPECT_FALSE(tool->Clone(true)) << tool->GetRuntimeClass()->name << " of " << diameter;
            }
        }
    }
    // Angles that leave no cone to sample.
    EXPECT_FALSE(mcVBitTool(0.0, MMData(6)).HasProfile());
    EXPECT_FALSE(mcEngravingTool(0.0, 0.5, MMData(6)).HasProfile());
    // A bit of no angle has no groove to slice: its passes deepen evenly.
    EXPECT_FLOAT_EQ(mcVBitTool(0.0, MMData(6)).GetPassDepth(5, 1.0), 6.0f);
    // A narrow bit's passes deepen so fast that late ones overflow; they stay infinite.
    EXPECT_TRUE(std::isinf(mcVBitTool(30.0, MMData(6)).GetPassDepth(100000, 1.0)));
}

} // namespace mcToolKindsTest
