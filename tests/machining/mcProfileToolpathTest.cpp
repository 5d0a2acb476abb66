// Profile and contour-group toolpaths as a form makes them: a tool, position data, depths and
// offset contours in, a move buffer and its statistics out.
#include "PostTestSupport.h"
#include "app/document/job/AppJob.h"
#include "mcMachiningTestSupport.h"
#include "mcMoveListTestSupport.h"

#include "cad/zeEntityGroup.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcContourGroupToolpath.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcProfileToolpath.h"
#include "machining/mcToolpathDepths.h"
#include "machining/mcToolpathOutput.h"

#include <gtest/gtest.h>

#include <numbers>

namespace mcProfileToolpathTest {

namespace {

// Magnitude for a quarter-circle corner; the sign is put on where it is used, negative for
// clockwise arcs.
constexpr double kCornerBulge = kZdQuarterCircleBulge;

// Takes the shared test tool data and changes just the diameter. The default of 6 gives a radius
// of 3, which matches the 3 mm rounded offset in the move-by-move test; passing 0 gives the
// zero-radius case.
std::unique_ptr<mcTool> EndMill(double diameter = 6.0) {
    mcToolData data = TestTool();
    data.ToolDia = diameter;
    return std::make_unique<mcEndMillTool>(data);
}

// Depths count downwards as positive numbers and are measured from the start depth, so depths 1
// and 2 with a start of 1 are cut at Z -2 and Z -3.
mcToolpathDepths Depths(std::initializer_list<double> depths, double start = 0.0) {
    mcToolpathDepths list;
    list.SetStartDepth(start);
    for (double d : depths)
        list.AddDepth(d);
    return list;
}

// Holds a ready-to-build set of arguments that a test alters before building. args.group points at
// this object's own group, so contours added after construction are seen by the build, but a
// copied or moved ProfileJob would still point at the group of the old one.
struct ProfileJob {
    zdContourGroup group;
    mcProfileToolpathArgs args{utJobContext::FromApp()};

    ProfileJob(int side, int direction) {
        args.material = &GetAppMaterialBlock();
        args.name = QStringLiteral("Profile 1");
        args.tool = EndMill();
        args.profileData.Side = side;
        args.profileData.Direction = direction;
        args.profileData.SetDepths(Depths({3.0, 6.0}));
        args.posData = TestPosition();
        args.group = &group;
        // A tolerance above zero keeps arcs as arc moves; the facet test sets it to 0 to get plain
        // straight feeds instead.
        args.arcTolerance = 0.001;
    }
    // Returns the whole result. Tests that look at groupUsed or leadsChanged need this one,
    // because Make() keeps just the toolpath and drops the rest.
    mcProfileBuildResult Build() const { return mcBuildProfileToolpath(args); }
    std::unique_ptr<mcProfileToolpath> Make() const { return Build().toolpath; }
};

// With arcsWhole the pieces of an arc are folded into one arc move that carries bulge, radius and
// piece count. Without it the pieces come out one by one, which is what the tests that measure
// distances along the real path need.
std::vector<DecodedMove> Moves(const mcToolpath& tp, bool arcsWhole = true) {
    return DecodeMoves(tp.GetMoveData(), size_t(tp.GetMoveByteCount()), arcsWhole);
}

// Signed area of the feeds of the first pass (positive anticlockwise).
double FirstPassArea(const std::vector<DecodedMove>& moves) {
    // Shoelace sum over the feeds. A 40 x 20 rectangle adds up to 1600 or -1600, halved to 800 or
    // -800. The sum means an area only if the feeds close the loop, so it suits contours without
    // arcs: an arc move is not a feed and would end the sum early.
    double area = 0.0;
    bool started = false;
    for (const auto& m : moves) {
        if (m.kind == kMoveFeed) {
            started = true;
            area += m.start.x * m.end.y - m.end.x * m.start.y;
        } else if (started) {
            // The first move of another kind after the feeds, such as the plunge to the next
            // depth, ends the pass. Going on would add the same loop again for each depth.
            break;
        }
    }
    return area / 2.0;
}

// The guard is a member, so it is constructed before SetUp() sets the material and lives until the
// test body is done. The jobs rely on that, since they take the job context and the material block
// from the application.
class ProfileToolpathTest : public ::testing::Test {
protected:
    void SetUp() override { SetTestMaterial(true); }
    AppJobGuard guard;
};

} // namespace

// Pins the full move order for a closed loop cut at two depths: 3 opening moves, 9 for each pass
// and 3 closing ones, 24 in all.
TEST_F(ProfileToolpathTest, OutsideClimbOfARectangleMoveByMove) {
    ProfileJob job(PROFILE_OUTSIDE, CLIMB_DIRECTION);
    job.group.AddTail(MakeRoundedOffset(0, 0, 100, 50, 3).release());
    auto tp = job.Make();
    ASSERT_TRUE(tp->BuildError().isEmpty()) << tp->BuildError().toStdString();
    const auto moves = Moves(*tp);

    struct Expected {
        int32_t kind;
        double x, y, z; // end point
        double bulge;   // arcs only
    };
    const double b = -kCornerBulge; // the loop runs clockwise: climb milling outside
    std::vector<Expected> expected = {
        {kMoveStart, 0, 0, 20, 0},
        {kMoveRapid, 0, -3, 6, 0},
        {kMoveSegmentStart, 0, -3, 6, 0},
    };
    // The loop ends where it began, at (0, -3), so the second pass plunges straight on from Z -3
    // to Z -6 without a retract or a rapid between the passes.
    for (double z : {-3.0, -6.0}) {
        expected.push_back({kMovePlunge, 0, -3, z, 0});
        expected.push_back({kMoveArc, -3, 0, z, b});
        expected.push_back({kMoveFeed, -3, 50, z, 0});
        expected.push_back({kMoveArc, 0, 53, z, b});
        expected.push_back({kMoveFeed, 100, 53, z, 0});
        expected.push_back({kMoveArc, 103, 50, z, b});
        expected.push_back({kMoveFeed, 103, 0, z, 0});
        expected.push_back({kMoveArc, 100, -3, z, b});
        expected.push_back({kMoveFeed, 0, -3, z, 0});
    }
    expected.push_back({kMoveRetract, 0, -3, 6, 0});
    expected.push_back({kMoveSegmentEnd, 0, -3, 6, 0});
    expected.push_back({kMoveEnd, 0, 0, 20, 0});

    ASSERT_EQ(moves.size(), expected.size());
    for (size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "move " << i);
        EXPECT_EQ(moves[i].kind, expected[i].kind);
        EXPECT_NEAR(moves[i].end.x, expected[i].x, 1e-5);
        EXPECT_NEAR(moves[i].end.y, expected[i].y, 1e-5);
        EXPECT_NEAR(moves[i].end.z, expected[i].z, 1e-5);
        // Moves must join without gaps. The segment start is a marker and not a motion, so the
        // move behind it is compared with the one before the marker, here the rapid. The first
        // move has no predecessor, and the end move is left out.
        if (i > 0 && expected[i].kind != kMoveEnd) {
            EXPECT_EQ(moves[i].start,
                      moves[i - 1].kind == kMoveSegmentStart ? moves[i - 2].end : moves[i - 1].end);
        }
        if (expected[i].kind == kMoveArc) {
            EXPECT_NEAR(moves[i].radius, 3.0, 1e-9);
            EXPECT_NEAR(moves[i].bulge, expected[i].bulge, 1e-9);
            // A corner must really be divided: at least three pieces for the quarter circle.
            EXPECT_GT(moves[i].pieces, 2);
        }
    }

    const mcToolpathStatistics& stats = tp->GetStatistics();
    // Two sides of 100 and two of 50 make 300, and the four quarter corners make one full circle
    // of radius 3, so a pass is about 318.85 long.
    const double loop = 300.0 + 2.0 * std::numbers::pi * 3.0;
    // Arcs count as their pieces: tangents just outside them, which keep off the part.
    EXPECT_NEAR(stats.feedLength, 2.0 * loop, 0.01);
    EXPECT_GT(stats.feedLength, 2.0 * loop);
    // From safe Z 6 down to -3 is 9, then 3 more down to -6.
    EXPECT_NEAR(stats.plungeLength, 9.0 + 3.0, 1e-5);
    // One retract at the very end, from -6 up to 6.
    EXPECT_NEAR(stats.retractLength, 12.0, 1e-5);
    // The rapid from (0, 0, 20) to (0, -3, 6) goes 3 in Y and 14 in Z. The closing move home is
    // just as long but is not counted, or the sum would be double.
    EXPECT_NEAR(stats.rapidLength, std::sqrt(3.0 * 3.0 + 14.0 * 14.0), 1e-5);
    EXPECT_NEAR(stats.minZ, -6.0, 1e-6);
    // The caller's contour comes back as it was given: anticlockwise.
    EXPECT_TRUE(job.group.GetHead()->IsAntiClockwise());
}

// Climb milling keeps the part on the right of the travel: clockwise round the outside,
// anticlockwise within a hole. Conventional turns both round, and a closed contour cut on the
// vector follows the outside rule.
TEST_F(ProfileToolpathTest, SideAndDirectionTurnTheContours) {
    struct Case {
        const char* name;
        int side;
        int direction;
        bool anticlockwise; // the cut
    };
    const Case cases[] = {
        {"outside climb", PROFILE_OUTSIDE, CLIMB_DIRECTION, false},
        {"outside conventional", PROFILE_OUTSIDE, CONVENTIONAL_DIRECTION, true},
        {"inside climb", PROFILE_INSIDE, CLIMB_DIRECTION, true},
        {"inside conventional", PROFILE_INSIDE, CONVENTIONAL_DIRECTION, false},
        {"on the vector, climb", PROFILE_ON, CLIMB_DIRECTION, false},
        {"on the vector, conventional", PROFILE_ON, CONVENTIONAL_DIRECTION, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileJob job(c.side, c.direction);
        job.group.AddTail(MakeRectangle(0, 0, 40, 20).release());
        auto tp = job.Make();
        const double area = FirstPassArea(Moves(*tp));
        // The size shows that the whole 40 x 20 loop was cut once in the first pass, whichever way
        // it ran; the sign is checked apart from it.
        EXPECT_NEAR(std::fabs(area), 800.0, 1e-3);
        EXPECT_EQ(area > 0.0, c.anticlockwise);
        // The build may turn contours to suit the cut, but the caller's group must come back in
        // its own direction in all six cases.
        EXPECT_TRUE(job.group.GetHead()->IsAntiClockwise());
    }
}

TEST_F(ProfileToolpathTest, OnTheVectorKeepsAnOpenVectorsDirection) {
    for (bool reorder : {false, true}) {
        SCOPED_TRACE(reorder ? "reordered" : "in drawing order");
        ProfileJob job(PROFILE_ON, CLIMB_DIRECTION);
        auto open = std::make_unique<zdContour>(0, 0.001);
        open->AppendSpan(std::make_unique<zdLineSpan>(gePoint3(10, 10, 0), gePoint3(60, 10, 0)));
        job.group.AddTail(open.release());
        job.args.reorderStartPoints = reorder;
        auto tp = job.Make();
        const auto moves = Moves(*tp);
        // The start of the first feed is the end of the line at which cutting begins: x 10 as
        // drawn, x 60 when turned.
        const auto feed =
            std::find_if(moves.begin(), moves.end(), [](const auto& m) { return m.kind == kMoveFeed; });
        ASSERT_NE(feed, moves.end());
        // Kept as drawn, unless start points are reordered: then every contour is turned.
        EXPECT_FLOAT_EQ(feed->start.x, reorder ? 60.0f : 10.0f);
        // Checked for both settings: reordering affects the cut and not the caller's contour.
        EXPECT_FLOAT_EQ(job.group.GetHead()->StartPoint3D().x, 10.0f);
    }
}

// A missing tool is reported through an empty toolpath with an error text, not through a null
// pointer, so callers can ask for BuildError() without a check first. Both the profile builder and
// the contour group class are held to this.
TEST_F(ProfileToolpathTest, ToolIsRequired) {
    ProfileJob job(PROFILE_OUTSIDE, CLIMB_DIRECTION);
    job.group.AddTail(MakeRectangle(0, 0, 40, 20).release());
    job.args.tool.reset();
    auto tp = job.Make();
    EXPECT_TRUE(tp->IsEmpty());
    EXPECT_FALSE(tp->BuildError().isEmpty());
    EXPECT_TRUE(job.group.GetHead()->IsAntiClockwise()) << "turned back even when nothing is built";

    // This class builds in its constructor, so the failure can be read from the object straight
    // away.
    mcContourGroupToolpath cg(QStringLiteral("Pocket"), nullptr, Depths({2.0}), false, false, TestPosition(),
                              mcRampingData(utJobContext::FromApp()), &job.group, nullptr,
                              GetAppMaterialBlock());
    EXPECT_TRUE(cg.IsEmpty());
    EXPECT_FALSE(cg.BuildError().isEmpty());
}

// The facet tolerance is a share of the tool radius, so a radius of 0 leaves nothing to derive it
// from. Arcs must still be split finely and not collapse to a few chords.
TEST_F(ProfileToolpathTest, ZeroRadiusToolStillDividesArcs) {
    zdContourGroup group;
    group.AddTail(zdContour::CreateCircle(0, 0, 10, 0.001, 0).release());
    mcContourGroupToolpath tp(QStringLiteral("Engrave"), EndMill(0.0), Depths({1.0}), false, false,
                              TestPosition(), mcRampingData(utJobContext::FromApp()), &group, nullptr,
                              GetAppMaterialBlock());
    ASSERT_TRUE(tp.BuildError().isEmpty()) << tp.BuildError().toStdString();
    int arcs = 0;
    for (const auto& m : Moves(tp)) {
        arcs += m.kind == kMoveArc;
        if (m.kind == kMoveArc) {
            // At least nine pieces for a quarter circle, thus 36 or more round the whole circle.
            EXPECT_GT(m.pieces, 8);
        }
    }
    // The circle is made of four quarter arcs and there is a single depth, so four arc moves are
    // expected.
    EXPECT_EQ(arcs, 4);
}

TEST_F(ProfileToolpathTest, ContourGroupToolpathCutsEveryPass) {
    zdContourGroup group;
    group.AddTail(MakeRectangle(0, 0, 30, 20).release());
    mcContourGroupToolpath tp(QStringLiteral("Pocket"), EndMill(), Depths({1.0, 2.0}, 1.0), false, false,
                              TestPosition(), mcRampingData(utJobContext::FromApp()), &group, nullptr,
                              GetAppMaterialBlock());
    ASSERT_FALSE(tp.IsEmpty());
    const mcToolpathStatistics& stats = tp.GetStatistics();
    // The perimeter is 2 x (30 + 20) = 100, cut once at each of the two depths.
    EXPECT_NEAR(stats.feedLength, 200.0, 1e-4);
    EXPECT_NEAR(stats.minZ, -3.0, 1e-6);                      // start depth 1 added to each pass
    EXPECT_NEAR(stats.plungeLength, (6.0 + 2.0) + 1.0, 1e-5); // safe Z to -2, then -2 to -3
}

// Outputs that rapid down to the start height: a plunge ending above it is all rapid, ending at
// its own end, never below.
TEST_F(ProfileToolpathTest, RapidPlungeStopsAtThePlungesEnd) {
    // Minimal output that collects the moves. It claims support for the rapid plunge feature alone
    // and returns true from the other calls so that the output runs to its end.
    class Recorder : public mcToolpathOutput {
    public:
        bool SupportsFeature(int32_t feature) const override {
            return feature == kFeatureRapidPlungeToStartZ;
        }
        bool BeginOutput(mcToolpathOutputInfo*, mcToolpathMoveSource*, utParameterList*) override {
            return true;
        }
        bool BeginToolpath(mcToolpathOutputInfo*) override { return true; }
        bool OutputMove(const mcToolpathMove* move, bool) override {
            // Stored by value, so the moves can be examined after OutputMoves() has returned.
            moves.push_back(*move);
            return true;
        }
        bool EndOutput() override { return true; }
        std::vector<mcToolpathMove> moves;
    };
    zdContourGroup group;
    auto line = std::make_unique<zdContour>(0, 0.001);
    // With a depth of 0 the cut stays at the line's own height of 5, so the plunge from safe Z
    // ends above the start height of 2. A rapid taken down to 2 regardless would pass below the
    // cut.
    line->AppendSpan(
        std::make_unique<zdLineSpan>(gePoint3(0, 0, 5), gePoint3(10, 0, 5))); // 5 above the surface
    group.AddTail(line.release());
    mcContourGroupToolpath tp(QStringLiteral("Air"), EndMill(), Depths({0.0}), false, false, TestPosition(),
                              mcRampingData(utJobContext::FromApp()), &group, nullptr, GetAppMaterialBlock());
    Recorder out;
    ASSERT_TRUE(tp.OutputMoves(&out, GetAppMaterialBlock()));
    // Starts far above any real height, so the check also fails if no rapid was recorded at all.
    float lowest = 1e9f;
    for (const auto& m : out.moves)
        if (m.kind == mcMoveKind::rapid)
            lowest = std::min(lowest, float(m.z));
    EXPECT_FLOAT_EQ(lowest, 5.0f) << "the start height lies at 2, below the plunge's end at 5";
}

TEST_F(ProfileToolpathTest, RampAlongTheLeadInWhichIsNotCutAgain) {
    ProfileJob job(PROFILE_OUTSIDE, CLIMB_DIRECTION);
    job.group.AddTail(MakeRectangle(0, 0, 40, 20).release());
    job.args.profileData.SetDepths(Depths({3.0}));
    job.args.leads.DoLeadIn = true;
    job.args.leads.LeadType = LINEAR_LEAD;
    job.args.leads.LeadLength = 5.0;
    job.args.leads.LinearLeadAngle = 90.0;
    job.args.ramping.DoRamping = true;
    job.args.ramping.RampType = RAMP_LINEAR;
    // Longer than the lead of 5. The ramp must still reach full depth by the end of the lead, as
    // the checks on its end point show.
    job.args.ramping.RampDistance = 20.0;
    job.args.ramping.RampOnLeadIn = true;
    mcProfileBuildResult built = job.Build();
    EXPECT_FALSE(built.leadsChanged);
    ASSERT_TRUE(built.groupUsed);
    // groupUsed holds the contours as they were cut, leads included, so the lead-in comes first
    // there.
    EXPECT_EQ(built.groupUsed->GetHead()->GetFirstSpan()->Type(), zdSpanType::LeadInLine);
    ASSERT_TRUE(built.toolpath);
    const auto& tp = built.toolpath;

    const auto moves = Moves(*tp);
    // The lead stands outside the clockwise cut, on its left; the ramp runs down it.
    const auto ramp = std::find_if(moves.begin(), moves.end(), [](const DecodedMove& m) {
        // Ramps are plunge moves too; movement in XY tells them from a vertical plunge.
        return m.kind == kMovePlunge && DistXY(m.start, m.end) > 0.0;
    });
    ASSERT_NE(ramp, moves.end());
    EXPECT_NEAR(ramp->start.x, -5.0, 1e-5);
    EXPECT_NEAR(ramp->start.z, 0.0, 1e-6);
    EXPECT_NEAR(ramp->end.x, 0.0, 1e-5);
    EXPECT_NEAR(ramp->end.z, -3.0, 1e-6);
    double cut = 0.0;
    for (const auto& m : moves)
        if (m.kind == kMoveFeed) {
            // The contour begins at x 0 and the lead lies at negative x, so a feed starting left
            // of 0 would be the lead cut a second time.
            EXPECT_GE(m.start.x, -1e-5) << "the lead-in is not cut again at the level";
            cut += DistXY(m.start, m.end);
        }
    // Just the rectangle, 2 x (40 + 20). Cutting the lead again at depth would make it 125.
    EXPECT_NEAR(cut, 120.0, 1e-4);
}

// The ramp is spread over the whole length of 30 + 10 = 40 for a depth of 4, a drop of 0.1 per
// unit, and reaches full depth only at the far end.
TEST_F(ProfileToolpathTest, SingleRampModeOnAnOpenVector) {
    ProfileJob job(PROFILE_ON, CLIMB_DIRECTION);
    auto open = std::make_unique<zdContour>(0, 0.001);
    open->AppendSpan(std::make_unique<zdLineSpan>(gePoint3(0, 0, 0), gePoint3(30, 0, 0)));
    open->AppendSpan(std::make_unique<zdLineSpan>(gePoint3(30, 0, 0), gePoint3(30, 10, 0)));
    job.group.AddTail(open.release());
    job.args.profileData.SetDepths(Depths({4.0}));
    job.args.singleRamp = true;
    job.args.ramping.DoRamping = true;
    job.args.ramping.RampType = RAMP_LINEAR;
    job.args.ramping.RampDistance = 0.0; // the whole vector
    auto tp = job.Make();
    const auto moves = Moves(*tp);
    std::vector<DecodedMove> cutting;
    // Leaves out vertical plunges, so what remains are the moves that travel along the vector.
    for (const auto& m : moves)
        if ((m.kind == kMoveFeed || m.kind == kMovePlunge) && DistXY(m.start, m.end) > 0.0)
            cutting.push_back(m);
    // One move for each span and nothing after them: no level pass follows the ramp.
    ASSERT_EQ(cutting.size(), 2u);
    EXPECT_EQ(cutting[0].kind, kMovePlunge);
    EXPECT_NEAR(cutting[0].start.z, 0.0, 1e-6);
    EXPECT_NEAR(cutting[0].end.z, -3.0, 1e-5); // 30 of the 40 along the vector
    EXPECT_NEAR(cutting[1].end.z, -4.0, 1e-6);
    EXPECT_NEAR(cutting[1].end.y, 10.0, 1e-6);
}

// A circle of radius 20 round a 12 mm end mill, arcs not kept: facets at even steps of the arc's
// rational parameter were 4.3 long in the middle and cut 0.09 into the part (1 % of the tool
// radius is allowed); inside, they left a skin.  Facets now stray at most that tolerance, and
// only away from the part: outside the ring round the part, inside the ring within a hole.
TEST_F(ProfileToolpathTest, ArcFacetsStayOffThePartWithinTheTolerance) {
    struct Case {
        const char* name;
        int side;
        int direction;
        double ring; // radius of the toolpath round the part's circle of radius 20
    };
    // The tool centre runs one tool radius of 6 off the part's circle: 20 + 6 = 26 outside, 20 - 6
    // = 14 inside.
    const Case cases[] = {
        {"outside climb", PROFILE_OUTSIDE, CLIMB_DIRECTION, 26.0},
        {"outside conventional", PROFILE_OUTSIDE, CONVENTIONAL_DIRECTION, 26.0},
        {"inside climb", PROFILE_INSIDE, CLIMB_DIRECTION, 14.0},
        {"inside conventional", PROFILE_INSIDE, CONVENTIONAL_DIRECTION, 14.0},
    };
    constexpr double kToolRadius = 6.0;
    constexpr double kAllowed = 0.01 * kToolRadius;
    constexpr double kFloatSlack = 1e-4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileJob job(c.side, c.direction);
        job.args.tool = EndMill(2.0 * kToolRadius);
        job.args.arcTolerance = 0.0;
        job.group.AddTail(zdContour::CreateCircle(50, 40, c.ring, 0.001, 0.0).release());
        auto tp = job.Make();
        ASSERT_TRUE(tp->BuildError().isEmpty()) << tp->BuildError().toStdString();
        const bool outside = c.side == PROFILE_OUTSIDE;
        int checked = 0;
        for (const DecodedMove& m : Moves(*tp, false)) {
            // Keeps cutting moves that end below the surface; moves that stay at or above Z 0
            // cannot touch the part.
            if ((m.kind != kMoveFeed && m.kind != kMovePlunge) || !(m.end.z < 0.0))
                continue;
            // Points along the facet are needed, not just its ends, because a chord strays most in
            // its middle. One of 4.3 across the ring of 26 dips 4.3² / (8 x 26) = 0.09 there, and
            // k = 4 lands on that spot.
            for (int k = 0; k <= 8; ++k) {
                const double t = k / 8.0;
                const double d = std::hypot(m.start.x + t * (m.end.x - m.start.x) - 50.0,
                                            m.start.y + t * (m.end.y - m.start.y) - 40.0);
                // Nearer the part than the ring: into it.  Farther: material left.
                const double intoPart = outside ? c.ring - d : d - c.ring;
                EXPECT_LE(intoPart, kFloatSlack) << m.end.x << ", " << m.end.y;
                // Straying away from the part may take up the allowance of 0.06; straying towards
                // it, checked above, gets rounding slack only.
                EXPECT_LE(-intoPart, kAllowed + kFloatSlack) << m.end.x << ", " << m.end.y;
                ++checked;
            }
        }
        // Each move gives nine samples, so this asks for at least twelve cutting moves and keeps
        // the test from passing on an empty path.
        EXPECT_GT(checked, 100);
    }
}

// Inside a circle, one pass, a tab just past the start: the leads ran at full depth beside the
// tab, their cutter reaching into its slot.  Leads within reach of a tab rise over it as the
// pass does; the overcut rises over the tab too.
TEST_F(ProfileToolpathTest, LeadsRiseOverTabsLikeThePass) {
    struct Case {
        const char* name;
        mcLeadType type;
        double length;
        double overcut;
    };
    const Case cases[] = {
        {"linear leads", LINEAR_LEAD, 5.0, 0.0},
        {"linear leads after an overcut into the tab", LINEAR_LEAD, 5.0, 4.0},
        {"circular leads", CIRCULAR_LEAD, 6.0, 0.0},
    };
    // The tab is 2 thick on a cut 6 deep, so its top lies at -6 + 2 = -4.
    constexpr double kToolRadius = 3.0, kRing = 17.0, kTabTop = -4.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileJob job(PROFILE_INSIDE, CLIMB_DIRECTION);
        job.args.profileData.SetDepths(Depths({6.0}));
        auto ring = zdContour::CreateCircle(0, 0, kRing, 0.001, 0.0);
        // The inside climb cut runs anticlockwise, so 20 degrees more than the start at 90 is just
        // ahead of it, about 17 x 0.349 = 5.9 along the ring.
        const double a = (90.0 + 20.0) * std::numbers::pi / 180.0; // just past the start, at the top
        ASSERT_TRUE(ring->CreateTab({kRing * std::cos(a), kRing * std::sin(a)}, 8.0, 2.0, 0.01));
        // Has to follow CreateTab() and come before the spans are sorted below, which recognises
        // the tab by its TabLine spans.
        ASSERT_TRUE(ring->AddZMovesToTabs(false));
        std::vector<std::pair<gePoint2, gePoint2>> tab;
        std::vector<std::unique_ptr<zdSpan>> ordinary; // the loop but its tab
        // The reference geometry is taken as copies before the ring is released to the group,
        // since the pointer is empty from then on and the build works on that contour.
        ring->ForEachSpan([&](const zdSpan& span) {
            if (span.Type() == zdSpanType::TabLine)
                tab.emplace_back(span.StartPoint2D(), span.EndPoint2D());
            else
                ordinary.push_back(span.Clone());
        });
        job.group.AddTail(ring.release());
        job.args.leads.DoLeadIn = job.args.leads.DoLeadOut = true;
        job.args.leads.LeadType = c.type;
        job.args.leads.LeadLength = c.length;
        job.args.leads.LinearLeadAngle = 90.0;
        job.args.leads.CircularLeadRadius = 4.0;
        job.args.leads.OvercutDistance = c.overcut;
        auto tp = job.Make();
        ASSERT_TRUE(tp->BuildError().isEmpty()) << tp->BuildError().toStdString();
        int offTheLoop = 0;
        for (const DecodedMove& m : Moves(*tp, false)) {
            if (m.kind != kMoveFeed && m.kind != kMovePlunge)
                continue;
            // Z is interpolated along with XY, so a sloping move that is still too low when it
            // comes within reach of the tab is caught between its ends.
            for (int k = 0; k <= 16; ++k) {
                const double t = k / 16.0;
                const gePoint2 q(m.start.x + t * (m.end.x - m.start.x),
                                 m.start.y + t * (m.end.y - m.start.y));
                const double z = m.start.z + t * (m.end.z - m.start.z);
                double toTab = 1e300;
                for (const auto& [p0, p1] : tab) {
                    // The tab piece is laid flat at Z 0, since the distance wanted is the one seen
                    // from above.
                    const zdLineSpan piece(gePoint3(p0, 0), gePoint3(p1, 0));
                    toTab = std::min(toTab, std::sqrt(piece.ClosestDistSq(q, nullptr, nullptr, 1e-6)));
                }
                double toLoop = 1e300;
                for (const auto& span : ordinary)
                    toLoop = std::min(toLoop, std::sqrt(span->ClosestDistSq(q, nullptr, nullptr, 1e-6)));
                if (toLoop > 0.01)
                    ++offTheLoop;
                // The tab stands one tool radius to either side of the path, and the cutter
                // reaches one radius from its centre, so a centre nearer than 3 + 3 = 6 touches
                // it. Points on the ordinary loop are exempt because the pass itself runs at full
                // depth right up to the tab.
                if (toLoop > 0.01 && toTab < 2.0 * kToolRadius - 0.01) {
                    EXPECT_GE(z, kTabTop - 1e-4) << "at " << q.x << ", " << q.y;
                }
            }
        }
        EXPECT_GT(offTheLoop, 0) << "the leads were cut";
    }
}

} // namespace mcProfileToolpathTest
