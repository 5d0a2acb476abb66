#include "CalcJobSupport.h"

#include "calc/calcCutThrough.h"

#include <gtest/gtest.h>

namespace calcCutThroughTest {

struct OriginCase {
    const char* name;
    int zOrigin;
    double surfaceZ; // of a 10 mm block
};

class DepthBelowTop : public ::testing::TestWithParam<OriginCase> {};

// The depth below the top is measured from the surface for every Z origin; the table rule
// (thickness minus the lowest Z) is right only with Z zero on the table.
TEST_P(DepthBelowTop, IsMeasuredFromTheSurface) {
    const OriginCase& c = GetParam();
    CalcJob job(c.zOrigin);
    for (double depth : {0.0, 4.0, 10.0, 10.5}) {
        const double z = c.surfaceZ - depth;
        EXPECT_DOUBLE_EQ(calcDepthBelowTop(job.Block(), z), depth) << depth;
    }
    EXPECT_FALSE(calcCheckCutThrough(job.Block(), c.surfaceZ - 10.0 - kCalcCutThroughSlack).cutsThrough);
    EXPECT_TRUE(calcCheckCutThrough(job.Block(), c.surfaceZ - 10.0 - 2 * kCalcCutThroughSlack).cutsThrough);
    // Nine millimetres into ten never cuts through, whichever way Z zero lies.
    const calcCutThroughCheck nine = calcCheckCutThrough(job.Block(), c.surfaceZ - 9.0);
    EXPECT_FALSE(nine.cutsThrough);
    EXPECT_DOUBLE_EQ(nine.thickness, 10.0);
}

INSTANTIATE_TEST_SUITE_P(ZOrigins, DepthBelowTop,
                         ::testing::Values(OriginCase{"Top", Z_TOP, 0.0}, OriginCase{"Centre", Z_CENTRE, 5.0},
                                           OriginCase{"Table", Z_BOTTOM, 10.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(calcConfirmCutThrough, AsksWithThicknessAndDepth) {
    CalcJob job;
    RecordingSink cancel(IDCANCEL), ok(IDOK);
    const calcCutThroughCheck check = calcCheckCutThrough(job.Block(), -12.0);
    EXPECT_FALSE(calcConfirmCutThrough(check, &cancel));
    EXPECT_TRUE(calcConfirmCutThrough(check, &ok));
    ASSERT_EQ(cancel.asked.size(), 1u);
    EXPECT_EQ(cancel.asked[0], kCalcCutThroughMessageId);
    EXPECT_EQ(cancel.askedArguments[0], (QStringList{"10.000", "12.000"}));
}

} // namespace calcCutThroughTest
