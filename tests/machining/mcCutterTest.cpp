// A cutter resolved into a job's units answers exactly what the tool answers when asked in those
// units, whatever the tool's own units; the radius-at-depth rules never exceed the radius.
#include "machining/mcCutter.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcEngravingTool.h"
#include "machining/mcRadiusedEngravingTool.h"
#include "machining/mcVBitTool.h"

#include <cmath>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace mcCutterTest {

// Every length is scaled from the diameter, so tools of either unit keep the same proportions. The
// three steps differ from one another (3, 1.5 and 2 for a diameter of 6), so a cutter that
// returned one in place of another would be caught.
mcToolData Data(bool inMM, double diameter) {
    mcToolData data;
    data.InMM = inMM;
    data.ToolDia = diameter;
    data.Stepdown = diameter / 2.0;
    data.Stepover = diameter / 4.0;
    data.ClearStepover = diameter / 3.0;
    return data;
}

struct KindCase {
    const char* name;
    // A factory rather than a finished tool, because the tests need the same kind in different
    // units and sizes. The caller owns what it returns.
    std::function<std::unique_ptr<mcTool>(bool inMM, double diameter)> make;
};

// The angles are fixed while the extra length follows the diameter: d / 5.0 is 1.2 for a 6 mm
// engraving tool and 0.05 for a 0.25 inch one, each in the tool's own units.
std::vector<KindCase> Kinds() {
    return {
        {"ball nose", [](bool mm, double d) { return std::make_unique<mcBallNoseTool>(Data(mm, d)); }},
        {"end mill", [](bool mm, double d) { return std::make_unique<mcEndMillTool>(Data(mm, d)); }},
        {"V-bit", [](bool mm, double d) { return std::make_unique<mcVBitTool>(60.0, Data(mm, d)); }},
        {"engraving",
         [](bool mm, double d) { return std::make_unique<mcEngravingTool>(90.0, d / 5.0, Data(mm, d)); }},
        {"tapered ball nose",
         [](bool mm, double d) {
             return std::make_unique<mcRadiusedEngravingTool>(30.0, d / 6.0, Data(mm, d));
         }},
    };
}

struct UnitCase {
    const char* name;
    bool toolInMM;
    double diameter; // in the tool's units
    bool jobInMM;
};

// Two rows need a conversion, one in each direction, and two need none, so a conversion that is
// skipped, doubled or reversed shows up.
constexpr UnitCase kUnits[] = {
    {"mm tool, mm job", true, 6.0, true},
    {"mm tool, inch job", true, 6.0, false},
    {"inch tool, mm job", false, 0.25, true},
    {"inch tool, inch job", false, 0.25, false},
};

TEST(mcCutter, EveryLengthIsTheToolsAnswerInTheJobsUnits) {
    for (const KindCase& kind : Kinds()) {
        for (const UnitCase& u : kUnits) {
            SCOPED_TRACE(std::string(kind.name) + ", " + u.name);
            const std::unique_ptr<mcTool> tool = kind.make(u.toolInMM, u.diameter);
            const bool mm = u.jobInMM;
            const mcCutter cutter = mcCutter::ForJob(*tool, utJobContext::InUnits(mm));
            EXPECT_EQ(cutter.JobInMM(), mm);
            // The addresses match because the cutter refers to the tool instead of copying it. The
            // tool must therefore outlive the cutter; here it is declared first and so destroyed
            // last.
            EXPECT_EQ(&cutter.Tool(), tool.get());
            EXPECT_EQ(cutter.Type(), tool->GetType());
            EXPECT_EQ(cutter.Angle(), tool->GetAngle());
            // The comparisons are exact, so the cutter has to hand on the tool's own converted
            // value. Converting again in double could differ in the last digits and fail.
            EXPECT_EQ(cutter.Radius(), double(tool->GetRadius(mm)));
            EXPECT_EQ(cutter.FlatRadius(), double(tool->GetFlatRadius(mm)));
            EXPECT_EQ(cutter.Stepover(), double(tool->GetStepover(mm)));
            EXPECT_EQ(cutter.ClearStepover(), double(tool->GetClearStepover(mm)));
            EXPECT_EQ(cutter.Stepdown(), double(tool->GetStepdown(mm)));
            EXPECT_EQ(cutter.FullWidthDepth(), double(tool->GetFullWidthDepth(mm)));
            const double r = cutter.Radius();
            for (double share : {0.0, 0.1, 0.5, 0.9, 1.0, 1.5}) {
                // The same number serves as a radius in some calls and as a height in others. For
                // a 6 mm tool in a mm job it runs from 0 to 4.5, the last lying beyond the radius
                // of 3.
                const double x = share * r;
                EXPECT_EQ(cutter.ProfileHeight(x), double(tool->GetProfileHeight(float(x), mm))) << share;
                EXPECT_EQ(cutter.ProfileRadius(x), double(tool->GetProfileRadius(float(x), mm))) << share;
                EXPECT_EQ(cutter.HeightAtRadius(x), double(tool->GetHeightAtRadius(float(x), mm))) << share;
                // This is the one query where the cutter may differ from the tool: the tool's
                // answer is capped at the radius.
                EXPECT_EQ(cutter.RadiusAtDepth(x, mcDepthWidth::KindRule),
                          std::fmin(double(tool->GetRadiusAtHeight(float(x), mm)), cutter.Radius()))
                    << share;
                EXPECT_EQ(cutter.DepthAtRadius(x), double(tool->GetDepthAtRadius(float(x), mm))) << share;
            }
        }
    }
}

TEST(mcCutter, RadiusAtDepthNeverExceedsTheRadius) {
    const mcDepthWidth rules[] = {mcDepthWidth::Sampled, mcDepthWidth::KindRule, mcDepthWidth::WidestAbove};
    for (const KindCase& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        const std::unique_ptr<mcTool> tool = kind.make(true, 6.0);
        const mcCutter cutter = mcCutter::ForJob(*tool, utJobContext::Millimetres());
        for (mcDepthWidth rule : rules) {
            // Restarts for each rule, and the depths must stay in ascending order, since each
            // width is compared with the one before it.
            double previous = 0.0;
            for (double depth : {0.0, 0.5, 1.0, 2.0, 5.0, 50.0}) {
                const double w = cutter.RadiusAtDepth(depth, rule);
                EXPECT_GE(w, 0.0) << depth;
                EXPECT_LE(w, cutter.Radius()) << depth;
                // These kinds widen upwards: so does the width at depth by every rule.
                EXPECT_GE(w, previous - 0.01) << depth;
                previous = w;
            }
            // Far above the cutting edge every rule gives the full radius.
            EXPECT_EQ(cutter.RadiusAtDepth(50.0, rule), cutter.Radius());
        }
    }
}

TEST(mcCutter, AVBitsWidthAtDepthFollowsItsAngle) {
    // A 90 degree V-bit is as wide as it is deep.
    const mcVBitTool vbit(90.0, Data(true, 10.0));
    const mcCutter cutter = mcCutter::ForJob(vbit, utJobContext::Millimetres());
    // Half of 90 degrees has a tangent of 1, so a depth of 2 gives a radius of 2. The other two
    // rules get a wider tolerance, 0.01 instead of 1e-5.
    EXPECT_NEAR(cutter.RadiusAtDepth(2.0, mcDepthWidth::KindRule), 2.0, 1e-5);
    EXPECT_NEAR(cutter.RadiusAtDepth(2.0, mcDepthWidth::Sampled), 2.0, 0.01);
    EXPECT_NEAR(cutter.RadiusAtDepth(2.0, mcDepthWidth::WidestAbove), 2.0, 0.01);
    // In an inch job the same bit answers in inches.
    const mcCutter inches = mcCutter::ForJob(vbit, utJobContext::Inches());
    // The depth is passed in job units too: 2 mm is about 0.0787 inch, and the answer is the same
    // number.
    EXPECT_NEAR(inches.RadiusAtDepth(2.0 / 25.4, mcDepthWidth::KindRule), 2.0 / 25.4, 1e-6);
    EXPECT_NEAR(inches.Radius(), 5.0 / 25.4, 1e-6);
}

} // namespace mcCutterTest
