/*
 * Runs the group offset on small shapes whose answer can be worked out by hand, then measures what
 * comes back: box, area, distance to the source, depth, ring count, direction and identity.
 * Sources are built point by point or taken from the shared test shapes, and Options() fills the
 * settings. The offset returns a result object with a status and the contours. Most tests read
 * those through a raw pointer into the result, so the result has to stay alive while the pointer
 * is used.
 */
#include "offset/ops/zdContourGroupOffsetting.h"

#include "OpsTestShapes.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"
#include "offset/zdSelfCrossing.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zdContourGroupOffsettingTest {

using namespace opstest;

namespace {

// Anticlockwise square with its lower left corner at the origin. The last LineTo returns to the
// start point to close the ring, and release() hands the contour over to the group.
std::unique_ptr<zdContourGroup> square(double size) {
    auto g = std::make_unique<zdContourGroup>(true);
    auto c = std::make_unique<zdContour>(0.001);
    c->AppendPoint(0, 0);
    c->LineTo(size, 0);
    c->LineTo(size, size);
    c->LineTo(0, size);
    c->LineTo(0, 0);
    g->AddTail(c.release());
    return g;
}

// Millimetre options at the default tolerance.
zdGroupOffsetOptions Options(double distance, double stepover = 0.0, bool keepArcs = true) {
    // A stepover of 0 asks for no further passes. Fields not set here, the tolerance and pass
    // count among them, keep the defaults of the options type.
    zdGroupOffsetOptions o;
    o.inMM = true;
    o.distance = distance;
    o.stepover = stepover;
    o.keepArcs = keepArcs;
    return o;
}

} // namespace

TEST(zdContourGroupOffsetting, OutwardOffsetOfASquareGrowsItWithRoundCorners) {
    auto g = square(10);
    zdContourGroupOffsetting ops(*g);
    const zdGroupOffsetResult result = ops.OffsetWithOptions(Options(1));
    const zdContourGroup* r = result.contours.get();
    ASSERT_TRUE(r) << result.Reason();
    ASSERT_EQ(r->Count(), 1) << "the frame's own offset is gone";
    const geBox2 box = r->BoundingBox2D();
    EXPECT_NEAR(box.min.x, -1, 1e-3);
    EXPECT_NEAR(box.max.x, 11, 1e-3);
    EXPECT_NEAR(box.min.y, -1, 1e-3);
    EXPECT_NEAR(box.max.y, 11, 1e-3);
    // The sides move out to a 12 x 12 square, area 144. Its four 1 x 1 corners (4 in all) give way
    // to quarter discs of radius 1, together pi, which leaves about 143.14.
    EXPECT_NEAR(r->GetHead()->Area(), 144 - 4 + std::numbers::pi, 0.05);
    double minZ = 0, maxZ = 0;
    r->GetZRange(minZ, maxZ);
    EXPECT_EQ(minZ, 0);
    EXPECT_EQ(maxZ, 0);
    EXPECT_EQ(g->Count(), 1) << "the source is not changed";
}

TEST(zdContourGroupOffsetting, ZeroDistanceReturnsAnOrientedCopy) {
    auto g = letterWithIsland();
    // Turns the outer contour clockwise, so the positive area expected below has to come from the
    // operation turning its own copy.
    g->GetHead()->Reverse();
    zdContourGroupOffsetting ops(*g);
    const zdGroupOffsetResult result = ops.OffsetWithOptions(Options(0));
    const zdContourGroup* r = result.contours.get();
    ASSERT_TRUE(r) << result.Reason();
    ASSERT_EQ(r->Count(), 2);
    EXPECT_GT(r->GetHead()->GetSignedArea(), 0);
    EXPECT_LT(r->GetTail()->GetSignedArea(), 0);
    EXPECT_LT(g->GetHead()->GetSignedArea(), 0) << "the source keeps its direction";
}

TEST(zdContourGroupOffsetting, InwardOffsetOfALetterWithAnIslandLinksIdentities) {
    auto g = letterWithIsland();
    g->NumberContours();
    GUID ids[2];
    // The array has two places, so the shape must have no more than two contours.
    int i = 0;
    for (zdContour* c : g->Contours()) {
        utUuidCreate(&ids[i]);
        c->SetUuid(ids[i++]);
    }
    zdContourGroupOffsetting ops(*g);
    zdGroupOffsetOptions o = Options(-0.5);
    o.linkIdentity = true;
    const zdGroupOffsetResult result = ops.OffsetWithOptions(o);
    const zdContourGroup* r = result.contours.get();
    ASSERT_TRUE(r) << result.Reason();
    ASSERT_EQ(r->Count(), 2);
    EXPECT_EQ(result.status, zdGroupOffsetStatus::Done);
    // The ring between the letter and its island shrinks by 0.5 on both sides.
    for (const zdContour* c : r->Contours())
        for (const gePoint2& p : pointsOf(*c, 1e-4)) {
            // The nearer of the two source contours counts, because a ring follows one of them and
            // may be further from the other. The minimum also catches a ring that comes too close
            // to the contour it does not follow.
            const double d = std::fmin(distanceTo(*g->GetHead(), p), distanceTo(*g->GetTail(), p));
            EXPECT_NEAR(d, 0.5, 2e-3);
        }
    for (const zdContour* c : r->Contours()) {
        EXPECT_TRUE(c->GetUuid() == ids[0] || c->GetUuid() == ids[1]);
    }
}

TEST(zdContourGroupOffsetting, InwardPassesRunUntilTheRegionIsUsedUp) {
    zdContourGroup g(true);
    g.AddTail(jaggedCircle(20).release());
    zdContourGroupOffsetting ops(g);
    // Passes lie 1, 2, 3 mm and so on inside the outline: a positive stepover goes deeper when the
    // distance is negative. No pass count is given, so the shape decides how many rings there are,
    // and the bounds below allow a few more or less.
    const zdGroupOffsetResult result = ops.OffsetWithOptions(Options(-1, 1, false));
    const zdContourGroup* r = result.contours.get();
    ASSERT_TRUE(r) << result.Reason();
    EXPECT_GE(r->Count(), 15);
    EXPECT_LE(r->Count(), 21);
}

TEST(zdContourGroupOffsetting, FollowAxisCarriesTheDepth) {
    auto g = letterWithIsland();
    zdContourGroupOffsetting ops(*g);
    zdGroupOffsetOptions o = Options(-5);
    o.followAxis = true;
    const zdGroupOffsetResult result = ops.OffsetWithOptions(o);
    const zdContourGroup* r = result.contours.get();
    ASSERT_TRUE(r) << result.Reason();
    double minZ = 0, maxZ = 0;
    ASSERT_TRUE(r->GetZRange(minZ, maxZ));
    // A plain offset stays at Z 0, as the square's test expects, so a depth below -0.5 shows that
    // the axis was followed.
    EXPECT_LT(minZ, -0.5);
}

TEST(zdContourGroupOffsetting, OpenLineIsOffsetToTheSideTheSignSelects) {
    for (double d : {2.0, -2.0}) {
        zdContourGroup g(true);
        auto line = std::make_unique<zdContour>(0.001);
        line->AppendPoint(0, 0);
        line->LineTo(10, 0);
        g.AddTail(line.release());
        zdContourGroupOffsetting ops(g);
        const zdGroupOffsetResult result = ops.OffsetOpenAndClosed(Options(d));
        const zdContourGroup* r = result.contours.get();
        ASSERT_TRUE(r) << d << ": " << result.Reason();
        ASSERT_EQ(r->Count(), 1) << d;
        const zdContour* c = r->GetHead();
        EXPECT_TRUE(c->IsOpen());
        EXPECT_NEAR(c->StartPoint2D().x, 0, 1e-3) << d;
        // The line runs towards +x, so a positive distance selects its right side: 2 gives y = -2,
        // and -2 gives y = 2. The offset keeps the line's direction on both sides and ends level
        // with its ends.
        EXPECT_NEAR(c->StartPoint2D().y, -d, 1e-3) << d;
        EXPECT_NEAR(c->EndPoint2D().x, 10, 1e-3) << d;
        EXPECT_NEAR(c->EndPoint2D().y, -d, 1e-3) << d;
    }
}

TEST(zdContourGroupOffsetting, OpenJaggedPolylineAndClosedLetterTogether) {
    auto g = letterWithIsland();
    auto zig = std::make_unique<zdContour>(0.001);
    zig->AppendPoint(20, 0);
    // Zigzag from (20, 0) through (21, 0.3) and (22, 0) to (30, 0), its corners bending
    // alternately to either side.
    for (int i = 1; i <= 10; ++i)
        zig->LineTo(20 + i, (i % 2) * 0.3);
    g->AddTail(zig.release());
    zdContourGroupOffsetting ops(*g);
    const zdGroupOffsetResult result = ops.OffsetOpenAndClosed(Options(0.5));
    const zdContourGroup* r = result.contours.get();
    ASSERT_TRUE(r) << result.Reason();
    int open = 0;
    for (const zdContour* c : r->Contours())
        open += c->IsOpen() ? 1 : 0;
    EXPECT_EQ(open, 1) << "the pieces of the open band rejoin into one offset";
    // One open offset, plus one ring each for the letter and its island.
    EXPECT_EQ(r->Count(), 3);
}

// Two unit squares whose facing corners lie a hair less than twice the distance apart: the round
// corners of their offsets overlap by less than the depth of the polygon offset's chords, so the
// chords pass each other but the arcs put back on them cross.  The offset is one region about
// both (outlines grown), or one hole about both (holes in a frame, offset inwards), its rings
// crossing neither themselves nor each other.
struct FacingCornersCase {
    const char* name;
    double overlap; // how much nearer the corners are than twice the distance, mm
    // In radians, added to the diagonal's quarter pi.
    double turn;    // the second square's direction from the first's corner, off the diagonal
    bool holes;
    // One ring round both outlines, or two for holes: the frame's and that of the merged hole.
    int rings;
};

const FacingCornersCase kFacingCorners[] = {
    {"OutlinesOnTheDiagonal", 0.001, 0.0, false, 1},  {"OutlinesAHairApart", 0.0001, 0.0, false, 1},
    {"OutlinesOffTheDiagonal", 0.002, 0.3, false, 1}, {"HolesOnTheDiagonal", 0.001, 0.0, true, 2},
    {"HolesOffTheDiagonal", 0.002, 0.3, true, 2},
};

class FacingCorners : public ::testing::TestWithParam<FacingCornersCase> {};

TEST_P(FacingCorners, MergeWithoutCrossing) {
    const FacingCornersCase& c = GetParam();
    const double distance = 0.5;
    const double gap = 2.0 * distance - c.overlap;
    // Puts the second square's lower left corner `gap` away from the first one's corner at (1, 1).
    // With an overlap of 0.001 and no turn the gap is 0.999 and dx = dy = 1.7064. The turned
    // direction must stay between 0 and 90 degrees, or these corners would no longer be the
    // nearest points.
    const double dx = 1.0 + gap * std::cos(0.25 * M_PI + c.turn);
    const double dy = 1.0 + gap * std::sin(0.25 * M_PI + c.turn);
    // A square of `size` from (x, y), anticlockwise, or clockwise as a hole.
    auto squareAt = [](double x, double y, double size, bool hole) {
        auto q = std::make_unique<zdContour>(0.001);
        q->AppendPoint(x, y);
        q->LineTo(x + size, y);
        q->LineTo(x + size, y + size);
        q->LineTo(x, y + size);
        q->LineTo(x, y);
        if (hole)
            q->Reverse();
        return q;
    };
    zdContourGroup group(true);
    // The frame spans -4 to 6 on both axes, which leaves its inward offset well clear of the grown
    // holes, so the merged hole stays a ring of its own.
    if (c.holes)
        group.AddTail(squareAt(-4.0, -4.0, 10.0, false).release());
    group.AddTail(squareAt(0.0, 0.0, 1.0, c.holes).release());
    group.AddTail(squareAt(dx, dy, 1.0, c.holes).release());
    // Inwards for the frame means that the holes grow, so their corners meet just as the outlines'
    // corners do.
    const zdGroupOffsetResult r =
        zdContourGroupOffsetting(group).OffsetWithOptions(Options(c.holes ? -distance : distance));
    ASSERT_TRUE(r.contours);
    EXPECT_EQ(r.contours->Count(), c.rings);
    // Null means that no crossing was found. The ring count alone would not notice a merged ring
    // whose arcs cross.
    EXPECT_EQ(zdSelfCrossing::FirstCrossing(*r.contours, 1e-6), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, FacingCorners, ::testing::ValuesIn(kFacingCorners),
                         [](const ::testing::TestParamInfo<FacingCornersCase>& info) {
                             // GoogleTest needs these names to be unique and made of letters,
                             // digits or underscores, which limits what the table's names may be.
                             return std::string(info.param.name);
                         });

TEST(zdContourGroupOffsetting, EmptyGroupGivesNull) {
    zdContourGroup g(true);
    zdContourGroupOffsetting ops(g);
    EXPECT_EQ(ops.OffsetWithOptions(Options(1)).status, zdGroupOffsetStatus::EmptySource);
    EXPECT_EQ(ops.OffsetOpenAndClosed(Options(1)).status, zdGroupOffsetStatus::EmptySource);
    zdContourGroup generated(true);
    // Starts false, so the true expected below must have been written by the call.
    bool missing = false;
    EXPECT_FALSE(ops.LinkGeneratedContours(generated, 1, &missing, nullptr));
    EXPECT_TRUE(missing);
}

TEST(zdContourGroupOffsetting, RemoveLargestContourTakesTheFirstOfEqualAreas) {
    zdContourGroup g(true);
    g.AppendGroup(square(2));
    g.AppendGroup(square(5));
    g.AppendGroup(square(5));
    // Areas are 4, 25 and 25, and the tag marks the last square. Removing the first of the equal
    // pair leaves the tagged one at the tail.
    g.GetTail()->SetTag(7);
    zdContourGroupOffsetting::RemoveLargestContour(g);
    ASSERT_EQ(g.Count(), 2);
    EXPECT_EQ(g.GetTail()->Tag(), 7);
}

} // namespace zdContourGroupOffsettingTest
