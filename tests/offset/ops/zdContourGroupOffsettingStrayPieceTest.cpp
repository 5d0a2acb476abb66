// Offsets of closed outlines are closed rings only: an open sliver a ring closed across (a few
// thousandths of a millimetre at a joint of arcs beside an island) goes, and any other open piece
// makes the result incomplete instead of passing for a ring.
#include "offset/ops/zdContourGroupOffsetting.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "offset/OffsetPropertyShapes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zdContourGroupOffsettingStrayPieceTest {

using namespace offsettest;

namespace {

constexpr double kTolMM = 0.01;

std::unique_ptr<zdContour> Piece(const std::vector<gePoint2>& points) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    const gePoint2* prev = nullptr;
    for (const gePoint2& p : points) {
        if (prev)
            c->AddLine(*prev, p);
        prev = &p;
    }
    return c;
}

// A closed 10 x 10 square ring from (0, 0).
std::unique_ptr<zdContour> Ring() {
    return Piece({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
}

struct PieceCase {
    const char* name;
    std::vector<gePoint2> piece;
    int left; // open pieces left
};

const PieceCase kPieces[] = {
    // 0.002 long across the corner at (10, 0), a hair off the ring.
    {"SliverAtAJoint", {{9.999, 0.0005}, {10.0005, 0.001}}, 0},
    {"SliverAlongASide", {{4.0, 0.003}, {4.002, 0.003}}, 0},
    {"PieceLeavingTheRing", {{9.0, 0.0}, {10.0, 0.0}, {10.5, 0.5}}, 1},
    {"PieceFarOff", {{20.0, 0.0}, {20.002, 0.0}}, 1},
};

class StrayPiece : public ::testing::TestWithParam<PieceCase> {};

TEST_P(StrayPiece, GoesOnlyWhenARingCoversIt) {
    const PieceCase& c = GetParam();
    zdContourGroup g(true);
    g.AddTail(Ring().release());
    g.AddTail(Piece(c.piece).release());
    EXPECT_EQ(zdContourGroupOffsetting::DropPiecesAlongRings(g, kTolMM), c.left);
    EXPECT_EQ(g.Count(), 1 + c.left);
    EXPECT_TRUE(g.GetHead()->IsClosed()) << "the ring stays";
}

INSTANTIATE_TEST_SUITE_P(Cases, StrayPiece, ::testing::ValuesIn(kPieces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(zdContourGroupOffsettingStrayPiece, OpenPiecesWithoutRingsStay) {
    zdContourGroup g(true);
    g.AddTail(Piece({{0, 0}, {0.002, 0}}).release());
    EXPECT_EQ(zdContourGroupOffsetting::DropPiecesAlongRings(g, kTolMM), 1);
    EXPECT_EQ(g.Count(), 1);
}

// Seeded outlines of line and arc sides with islands, offset inwards and outwards in mm and inches:
// closed rings only, or a result that says it is incomplete.
TEST(zdContourGroupOffsettingStrayPiece, OutlinesWithArcsAndIslandsGiveClosedRingsOnly) {
#ifdef __SANITIZE_ADDRESS__
    constexpr int kOutlines = 12;
#else
    constexpr int kOutlines = 40;
#endif
    OutlineGenerator gen(20261215);
    int checked = 0;
    for (int drawn = 0; checked < kOutlines && drawn < 10 * kOutlines; ++drawn) {
        const GeneratedOutline outline = Generate(gen, OutlineFeature::Island);
        const double u = gen.Uniform(0, 1);
        if (outline.contours.empty())
            continue;
        const bool inMM = checked % 2 == 0;
        const double unit = inMM ? 1.0 : 1.0 / 25.4;
        for (double distance : {-(0.05 + 2.5 * u), 0.05 + 0.5 * u}) {
            const auto source = GroupOf(outline, unit, 0.001 * unit);
            zdGroupOffsetOptions o;
            o.inMM = inMM;
            o.tolerance = kTolMM * unit;
            o.distance = distance * unit;
            zdContourGroupOffsetting ops(*source);
            const zdGroupOffsetResult r = ops.OffsetWithOptions(o);
            if (!r.contours || r.status != zdGroupOffsetStatus::Done)
                continue;
            for (const zdContour* ring : r.contours->Contours())
                EXPECT_TRUE(ring->IsClosed()) << "outline " << checked << " at " << distance;
        }
        ++checked;
    }
    EXPECT_EQ(checked, kOutlines);
}

// A part about 0.018 inch across beside a near-touching block, offset outwards by more than twice
// its size: where the two parts' offsets meet, a piece of the offset ran backwards at the end of
// its path of the medial axis and the ring stayed open by its length.
TEST(zdContourGroupOffsettingStrayPiece, OutwardOffsetOfNearTouchingPartsIsOneClosedRing) {
    constexpr double kMMPerInch = 25.4;
    const std::vector<RawSide> part = {
        {{0.0054637064703309335, 0.0007110993012772863},
         {0.0038284488798486153, 0.0052589700885145802},
         -0.22468166357962649},
        {{0.0038284488798486153, 0.0052589700885145802},
         {-6.2959133794319433e-05, 0.0061856861187368304},
         -0.014578604931872297},
        {{-6.2959133794319433e-05, 0.0061856861187368304},
         {-0.0064993377390985081, 0.0015185727795523391},
         0.28779098091515237},
        {{-0.0064993377390985081, 0.0015185727795523391},
         {-0.0051605927616201015, -0.0035550879201041792},
         0.10716225078907349},
        {{-0.0051605927616201015, -0.0035550879201041792},
         {-0.0016366161418964471, -0.007197036834227729},
         -0.25411422394959499},
        {{-0.0016366161418964471, -0.007197036834227729}, {0.0021117322093607621, -0.0062127415604529401}, 0},
        {{0.0021117322093607621, -0.0062127415604529401}, {0.0055596322868608477, -0.0017200692476358719}, 0},
        {{0.0055596322868608477, -0.0017200692476358719},
         {0.0054637064703309335, 0.0007110993012772863},
         -0.12560977826590536}};
    const std::vector<RawSide> block = {
        {{0.005573087913625571, -0.0070412932995592313}, {0.011285142042741983, -0.0070412932995592313}, 0},
        {{0.011285142042741983, -0.0070412932995592313},
         {0.011285142042741983, 0.0070412932995592313},
         0.13342143599836703},
        {{0.011285142042741983, 0.0070412932995592313}, {0.005573087913625571, 0.0070412932995592313}, 0},
        {{0.005573087913625571, 0.0070412932995592313}, {0.005573087913625571, -0.0070412932995592313}, 0}};
    GeneratedOutline outline;
    outline.contours = {part, block};
    const double tol = kTolMM / kMMPerInch;
    for (double distance : {0.041744632571198446, 0.03, 0.05}) {
        SCOPED_TRACE(distance);
        const auto source = GroupOf(outline, 1.0, 0.001 / kMMPerInch);
        zdGroupOffsetOptions o;
        o.inMM = false;
        o.tolerance = tol;
        o.distance = distance;
        zdContourGroupOffsetting ops(*source);
        const zdGroupOffsetResult r = ops.OffsetWithOptions(o);
        EXPECT_EQ(r.status, zdGroupOffsetStatus::Done) << r.Reason();
        ASSERT_TRUE(r.contours);
        ASSERT_EQ(r.contours->Count(), 1);
        EXPECT_TRUE(r.contours->GetHead()->IsClosed());
        const Departure d = DepartureOf(SidesOf(*source), *r.contours, distance);
        EXPECT_LE(d.nearer, tol) << "at " << d.worstNear.x << ", " << d.worstNear.y;
        EXPECT_LE(d.further, tol);
    }
}

} // namespace

} // namespace zdContourGroupOffsettingStrayPieceTest
