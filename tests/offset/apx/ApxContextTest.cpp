/*
 * Checks the support code around a fitting run: failed internal checks, the state of a run and the
 * scaling of input coordinates. A failed check throws an exception that carries its text, module
 * and line, and the context's checked step turns this exception into a false result plus a stored
 * message. The scaling maps the bounding box so that its longer side has length 1, and is refused
 * when no finite positive scale exists.
 */
#include "ApxTestCurves.h"

#include "offset/apx/ApxAssert.h"
#include "offset/apx/ApxContext.h"
#include "offset/apx/ApxNormalisation.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace ApxContextTest {

using namespace apx;

TEST(ApxAssert, FailedCheckThrowsWithCheckModuleAndLine) {
    EXPECT_NO_THROW(apxAssert(true, "never", "module"));
    // The expected line is computed as five lines above its own check, so the number of lines
    // between the failing call and that check must not change.
    try {
        apxAssert(false, "count > 0", "curve_tparts");
        FAIL() << "expected a failed check";
    } catch (const ApxAssertionError& e) {
        EXPECT_EQ(e.check(), "count > 0");
        EXPECT_EQ(e.module(), "curve_tparts");
        EXPECT_EQ(e.line(), __LINE__ - 5);
        EXPECT_EQ(std::string(e.what()),
                  "Assertion failed: count > 0 (curve_tparts, line " + std::to_string(e.line()) + ")");
    }
}

TEST(ApxContext, CheckedStepTurnsAFailedCheckIntoAFailureText) {
    ApxContext ctx;
    EXPECT_TRUE(ctx.runChecked([] { return true; }));
    EXPECT_TRUE(ctx.failure().empty());
    // A band with m_dr >= m_dl reaching the parts is a failed run, not a crash.
    auto c = apxtest::makeCurve(apxtest::sinePoints(10), false, -0.01, 0.01);
    // The step throws from inside the lambda; runChecked must catch it and keep both the condition
    // and the module name in the failure text.
    EXPECT_FALSE(ctx.runChecked([&] { return c->buildToleranceParts(); }));
    EXPECT_NE(ctx.failure().find("m_dr < m_dl"), std::string::npos);
    EXPECT_NE(ctx.failure().find("curve_tparts"), std::string::npos);
}

TEST(ApxContext, RunsKeepTheirOwnState) {
    ApxContext a;
    ApxContext b;
    a.setFittingTolerance(0.5);
    b.setFittingTolerance(0.01);
    EXPECT_EQ(a.fittingTolerance(), 0.5);
    EXPECT_EQ(a.fittingToleranceSq(), 0.25);
    EXPECT_EQ(b.fittingTolerance(), 0.01);
    a.setNormalisation(ApxNormalisation::fromBounds({0, 0}, {2, 1}));
    EXPECT_TRUE(a.normalisation().has_value());
    EXPECT_FALSE(b.normalisation().has_value());
    a.setFailure("x");
    EXPECT_TRUE(b.failure().empty());
}

TEST(ApxNormalisation, FitsTheLongerSideAndRefusesNoExtent) {
    auto n = ApxNormalisation::fromBounds({10, 20}, {14, 21});
    ASSERT_TRUE(n.has_value());
    // The longer side is 14 - 10 = 4, giving 1/4. Powers of two are exact in binary, which permits
    // the equality checks below.
    EXPECT_EQ(n->scale(), 0.25);
    EXPECT_EQ(n->shift(), (Vec2{10, 20}));
    EXPECT_EQ(n->toLibrary({14, 21}), (Vec2{1, 0.25}));
    EXPECT_EQ(n->toWorld({1, 0.25}), (Vec2{14, 21}));
    EXPECT_EQ(n->lengthToWorld(0.5), 2.0);
    EXPECT_EQ(n->lengthToLibrary(2.0), 0.5);

    // All points on one horizontal line: the x extent alone.
    auto flat = ApxNormalisation::fromBounds({0, 5}, {8, 5});
    ASSERT_TRUE(flat.has_value());
    EXPECT_EQ(flat->scale(), 0.125);

    // All points coincident would scale by 1/0: refused.
    EXPECT_FALSE(ApxNormalisation::fromBounds({3, 3}, {3, 3}).has_value());
    // Infinite and NaN bounds are refused. In the last case both corners are finite, but their
    // difference of 2e308 exceeds the largest double, about 1.8e308.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(ApxNormalisation::fromBounds({0, 0}, {inf, 1}).has_value());
    EXPECT_FALSE(ApxNormalisation::fromBounds({std::nan(""), 0}, {1, 1}).has_value());
    EXPECT_FALSE(ApxNormalisation::fromBounds({-1e308, 0}, {1e308, 1}).has_value()); // extent overflows
}

} // namespace ApxContextTest
