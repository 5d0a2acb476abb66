/*
 * Checks the strokes that zrRasterTexture lays along raster lines across a box. Fixed values allow
 * exact expectations, while a seeded spread is checked against its limits and for repeatability.
 * Result() looks at the group the texture holds; DetachContourGroup() hands it over and leaves
 * Result() empty. The random generator and the process unit flag are shared state, so tests that
 * depend on them set them first.
 */
#include "geometry/zrRasterTexture.h"
#include "geometry/gePointFunctions.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "util/utAppServices.h"
#include "util/utRandom.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zrRasterTextureTest {

namespace {
const geBox2 kBox(gePoint2(0, 0), gePoint2(20, 10));
const utJobContext kMM = utJobContext::Millimetres();

// The last two arguments are the low and high factors on the nominal value; with both at 1.0 there
// is no spread.
utRandomValue Fixed(double value) {
    return utRandomValue(value, 1.0, 1.0);
}

// Every stroke as (start, end).
std::vector<std::pair<gePoint2, gePoint2>> Strokes(const zdContourGroup& g) {
    std::vector<std::pair<gePoint2, gePoint2>> v;
    for (const zdContour* c : g.Contours()) {
        // A stroke must be a single straight span, or its two end points would not describe it
        // fully.
        EXPECT_EQ(c->Count(), 1);
        EXPECT_EQ(c->GetFirstSpan()->Type(), zdSpanType::NormalLine);
        v.emplace_back(c->StartPoint2D(), c->EndPoint2D());
    }
    return v;
}
} // namespace

TEST(zrRasterTexture, NothingWithoutABoxOrNominalValues) {
    // The four values are stroke length, stepover, overlap and angle. A nominal 0 in any of the
    // first three gives no group, while angle 0 is an ordinary direction.
    const utRandomValue one = Fixed(1.0);
    EXPECT_FALSE(zrRasterTexture(kMM, geBox2(), one, one, Fixed(0.5), Fixed(0)).Result());
    EXPECT_FALSE(zrRasterTexture(kMM, kBox, Fixed(0), one, Fixed(0.5), Fixed(0)).Result());
    EXPECT_FALSE(zrRasterTexture(kMM, kBox, one, Fixed(0), Fixed(0.5), Fixed(0)).Result());
    EXPECT_FALSE(zrRasterTexture(kMM, kBox, one, one, Fixed(0), Fixed(0)).Result());
    // Lines shorter than a twentieth of the stroke length get no strokes.
    EXPECT_FALSE(zrRasterTexture(kMM, kBox, Fixed(1000.0), one, Fixed(0.5), Fixed(0)).Result());
}

TEST(zrRasterTexture, FixedValuesGiveRegularStrokes) {
    zrRasterTexture texture(kMM, kBox, Fixed(4.0), Fixed(1.0), Fixed(0.25), Fixed(0.0));
    auto group = texture.DetachContourGroup();
    ASSERT_TRUE(group);
    EXPECT_FALSE(texture.Result());
    EXPECT_EQ(group->GetHead()->Tolerance(), 0.001);
    const auto strokes = Strokes(*group);
    int full = 0;
    for (const auto& [a, b] : strokes) {
        // Along x, pushed a whole stepover off the line to either side.
        EXPECT_GT(std::fabs(b.x - a.x), 0.0);
        EXPECT_LE(std::fabs(b.x - a.x), 4.0 + 1e-9);
        if (std::fabs(std::fabs(b.x - a.x) - 4.0) < 1e-9)
            ++full;
        // Each end is pushed 1.0 to one side or the other: opposite sides give a y difference of
        // 2, the same side gives 0.
        EXPECT_TRUE(std::fabs(std::fabs(b.y - a.y) - 2.0) < 1e-9 || std::fabs(b.y - a.y) < 1e-9);
    }
    EXPECT_GT(full, int(strokes.size()) * 3 / 4) << "all but each line's last stroke are whole";
    // Strokes advance by length x (1 - overlap) = 3: about (line length) / 3 per line.
    const double lineLength = texture.Lines().front()->Length();
    const double expected = double(texture.Lines().size()) * std::ceil(lineLength / 3.0);
    EXPECT_NEAR(double(strokes.size()), expected, double(texture.Lines().size()));
}

TEST(zrRasterTexture, DirectionAlternatesFromLineToLine) {
    zrRasterTexture texture(kMM, kBox, Fixed(4.0), Fixed(0.1), Fixed(0.5), Fixed(90.0));
    ASSERT_TRUE(texture.Result());
    const geVector2 d = texture.Lines().front()->Direction();
    int up = 0, down = 0;
    for (const auto& [a, b] : Strokes(*texture.Result())) {
        // Projecting on the line direction drops the sideways push, so the sign alone tells which
        // way the stroke runs.
        const double along = (b.x - a.x) * d.x + (b.y - a.y) * d.y;
        (along > 0 ? up : down)++;
    }
    EXPECT_GT(up, 0);
    EXPECT_GT(down, 0);
    EXPECT_NEAR(double(up), double(down), 0.2 * double(up + down));
}

TEST(zrRasterTexture, RandomSpreadStaysInItsRange) {
    utSRand(99);
    const utRandomValue length(5.0, 0.5, 1.5);
    const utRandomValue stepover(1.0, 0.2, 0.6);
    zrRasterTexture texture(kMM, kBox, length, stepover, Fixed(0.3), Fixed(30.0));
    ASSERT_TRUE(texture.Result());
    for (const auto& [a, b] : Strokes(*texture.Result())) {
        const double chord = std::sqrt(DistBetweenPointsSq(a, b));
        // The longest stroke is 5.0 x 1.5 = 7.5, and each end moves at most 1.0 x 0.6 sideways, so
        // no chord can exceed 8.7.
        EXPECT_LE(chord, 7.5 + 2 * 0.6 + 1e-9);
    }
    utSRand(99);
    zrRasterTexture again(kMM, kBox, length, stepover, Fixed(0.3), Fixed(30.0));
    ASSERT_EQ(again.Result()->Count(), texture.Result()->Count()) << "a seeded texture repeats";
    EXPECT_EQ(again.Result()->GetTail()->EndPoint2D(), texture.Result()->GetTail()->EndPoint2D());
}

TEST(zrRasterTexture, OverlapOfOneOrMoreStillEnds) {
    // By the usual rule the advance would be 4 x (1 - 1.5) = -2, which never reaches the end of
    // the line. The smallest advance, 4 / 20 = 0.2, bounds the stroke count.
    zrRasterTexture texture(kMM, kBox, Fixed(4.0), Fixed(1.0), Fixed(1.5), Fixed(0.0));
    ASSERT_TRUE(texture.Result());
    // Each stroke moves on by a twentieth of the stroke length.
    EXPECT_LT(texture.Result()->Count(),
              int(texture.Lines().size()) * int(texture.Lines().front()->Length() / 0.2 + 2));
}

TEST(zrRasterTexture, InchJobsUseTheInchTolerance) {
    zrRasterTexture texture(utJobContext::Inches(), kBox, Fixed(4.0), Fixed(1.0), Fixed(0.25), Fixed(0.0));
    ASSERT_TRUE(texture.Result());
    EXPECT_EQ(texture.Result()->GetHead()->Tolerance(), 0.00004);
}

TEST(zrRasterTexture, TheJobsUnitsWinOverTheProcessFlag) {
    struct Case {
        const char* name;
        bool jobInMM;
        double tolerance;
    };
    for (const Case& c :
         {Case{"inch job, flag says mm", false, 0.00004}, Case{"mm job, flag says inches", true, 0.001}}) {
        SCOPED_TRACE(c.name);
        // The flag is set against the job's units, so a texture that read it would get the other
        // tolerance.
        SetAppInMM(!c.jobInMM);
        zrRasterTexture texture(utJobContext::InUnits(c.jobInMM), kBox, Fixed(4.0), Fixed(1.0), Fixed(0.25),
                                Fixed(0.0));
        // Reset before the assertion, because a failed ASSERT_TRUE leaves the test at once and the
        // flag would carry over into later tests.
        SetAppInMM(true);
        ASSERT_TRUE(texture.Result());
        EXPECT_EQ(texture.Result()->GetHead()->Tolerance(), c.tolerance);
    }
}

} // namespace zrRasterTextureTest
