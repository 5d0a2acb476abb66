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

} // namespace

} // namespace zdContourGroupOffsettingStrayPieceTest
