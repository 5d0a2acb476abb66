/*
 * Builds the band of four closed shapes from their offsets and checks it by counting boundary
 * crossings. Each sample of the curve must lie inside or outside as the signs of the offsets
 * demand, and each middle node must lie inside with a direction of unit length.
 */
#include "offset/apx/VoronoiBand.h"

#include "VoronoiTestShapes.h"

#include "offset/apx/ApxCurve.h"
#include "offset/zdVoronoiFatal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using apx::ApxCurve;
using apx::Vec2;
using apx::VoronoiBand;

namespace {

struct BandCase {
    const char* name;
    std::vector<Vec2> points;
    // Signed distances of the two boundaries from the curve; in each row dl is the larger.
    double dl;
    double dr;
};

std::vector<BandCase> bandCases() {
    return {{"circle", vtest::wavyCircle(64, 0.4, 0.0, 0), 0.02, -0.02},
            {"sine circle", vtest::wavyCircle(120, 0.35, 0.06, 6), 0.015, -0.015},
            {"one-sided circle", vtest::wavyCircle(64, 0.4, 0.0, 0), 0.03, 0.01},
            {"square", vtest::rectangle(0.1, 0.1, 0.9, 0.9), 0.02, -0.02}};
}

} // namespace

TEST(VoronoiBand, SampledCurvesLieInsideTheirBand) {
    for (const BandCase& c : bandCases()) {
        SCOPED_TRACE(c.name);
        auto curve = vtest::closedCurve(c.points);
        curve->m_dl = c.dl;
        curve->m_dr = c.dr;
        VoronoiBand band({curve.get()}, c.dl, c.dr, true);
        ASSERT_TRUE(band.build()) << band.failure();
        ASSERT_TRUE(curve->m_anodes);
        EXPECT_GE(curve->m_anodes->size(), 4u);
        EXPECT_FALSE(curve->m_upper.empty());
        EXPECT_FALSE(curve->m_lower.empty());
        // Offsets of 0.03 and 0.01 leave the curve outside its band, so there the samples are
        // expected not to be between the boundaries.
        const bool containsCurve = c.dl > 0.0 && c.dr < 0.0;
        for (const apx::ApxPoint* p = curve->points().first(); p != curve->points().end(); p = p->next)
            EXPECT_EQ(vtest::betweenBoundaries(*curve, p->pos), containsCurve) << p->pos.x << " " << p->pos.y;
        for (const apx::ApxNode& n : *curve->m_anodes) {
            EXPECT_TRUE(vtest::betweenBoundaries(*curve, n.pos)) << n.pos.x << " " << n.pos.y;
            EXPECT_NEAR(n.dir.length(), 1.0, 1e-9);
        }
    }
}
