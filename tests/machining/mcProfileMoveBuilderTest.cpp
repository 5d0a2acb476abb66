#include "mcMoveListTestSupport.h"

#include "geometry/zdContourCarriage.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdTabLineSpan.h"
#include "machining/mcProfileMoveBuilder.h"

#include <gtest/gtest.h>

#include <numbers>

namespace mcProfileMoveBuilderTest {

namespace {

const mcToolpath& Frame() {
    static const std::unique_ptr<mcToolpath> toolpath = MakeFrameToolpath();
    return *toolpath;
}

mcProfilePassPlan Plan(std::vector<float> levels) {
    mcProfilePassPlan plan;
    plan.startLevel = 0.0f;
    plan.finalLevel = levels.empty() ? 0.0f : levels.back();
    plan.levels = std::move(levels);
    plan.tolerance = 0.03;
    return plan;
}

std::vector<DecodedMove> Build(zdContourGroup& group, const mcProfilePassPlan& plan,
                               const mcRampingData& ramp = mcRampingData(utJobContext::FromApp()),
                               bool arcsWhole = false) {
    QString error;
    auto bytes = BuildTwice(
        Frame(),
        [&](mcMoveBuilder& b) {
            mcProfileMoveBuilder builder(b, plan, ramp);
            return builder.Build(group);
        },
        &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return DecodeMoves(bytes.data(), bytes.size(), arcsWhole);
}

// The cutting records (feeds and plunges that move in XY) at exactly level z.
double LengthAt(const std::vector<DecodedMove>& moves, float z) {
    double length = 0.0;
    for (const auto& m : moves)
        if ((m.kind == kMoveFeed || m.kind == kMovePlunge) && float(m.start.z) == z && float(m.end.z) == z)
            length += DistXY(m.start, m.end);
    return length;
}

mcRampingData Ramp(mcRampType type, double distance) {
    mcRampingData ramp{utJobContext::FromApp()};
    ramp.DoRamping = true;
    ramp.RampType = type;
    ramp.RampConstraint = CONSTRAIN_DISTANCE;
    ramp.RampDistance = distance;
    return ramp;
}

} // namespace

TEST(mcProfileMoveBuilder, TabsRaiseOnlyThePassesThatReachThem) {
    auto c = MakeRoundedOffset(0, 0, 100, 50, 3);
    const double length = c->Length();
    std::vector<gePoint2> centres;
    for (int k = 0; k < 4; ++k) {
        zdContourCarriage at(0, 0.0);
        ASSERT_TRUE(at.Move(c.get(), length * (k + 0.5) / 4.0));
        centres.push_back(at.Position(c.get()));
    }
    for (const gePoint2& p : centres)
        ASSERT_TRUE(c->CreateTab(p, 8.0, 3.0, 0.01));
    ASSERT_TRUE(c->AddZMovesToTabs(false));
    zdContourGroup group;
    group.AddTail(c.release());

    auto moves = Build(group, Plan({-3, -6}));
    // First pass: nothing leaves -3 between the plunges that begin and end it.
    bool second = false;
    std::vector<gePoint3> raised;
    for (const auto& m : moves) {
        if (m.kind == kMovePlunge && float(m.end.z) == -6.0f && !second) {
            second = true;
            continue;
        }
        if (m.kind != kMoveFeed && m.kind != kMovePlunge)
            continue;
        if (!second) {
            if (float(m.start.z) == -3.0f) {
                EXPECT_FLOAT_EQ(m.end.z, -3.0f);
            }
        } else if (float(m.end.z) == -3.0f && float(m.start.z) == -3.0f) {
            raised.push_back(m.end);
        }
        EXPECT_GE(m.end.z, -6.0f);
    }
    ASSERT_TRUE(second);
    // Every raised stretch of the second pass lies on one of the tabs, and every tab is raised.
    ASSERT_FALSE(raised.empty());
    std::vector<bool> hit(centres.size(), false);
    for (const gePoint3& p : raised) {
        bool onTab = false;
        for (size_t k = 0; k < centres.size(); ++k) {
            if (std::hypot(p.x - centres[k].x, p.y - centres[k].y) <= 4.0 + 1e-3) {
                onTab = true;
                hit[k] = true;
            }
        }
        EXPECT_TRUE(onTab) << p.x << ", " << p.y;
    }
    for (size_t k = 0; k < hit.size(); ++k)
        EXPECT_TRUE(hit[k]) << "tab " << k;
    // The cut at -6 is the loop less the four tabs.
    EXPECT_NEAR(LengthAt(moves, -6.0f), length - 4 * 8.0, 0.05);
}

// The lowest Z of the cutting records at points within `reach` of p (in XY).
static double LowestNear(const std::vector<DecodedMove>& moves, const gePoint2& p, double reach) {
    double lowest = 1e300;
    for (const auto& m : moves) {
        if (m.kind != kMoveFeed && m.kind != kMovePlunge)
            continue;
        constexpr int kSamples = 64;
        for (int i = 0; i <= kSamples; ++i) {
            const double t = double(i) / kSamples;
            const gePoint3 q(m.start.x + t * (m.end.x - m.start.x), m.start.y + t * (m.end.y - m.start.y),
                             m.start.z + t * (m.end.z - m.start.z));
            if (std::hypot(q.x - p.x, q.y - p.y) <= reach)
                lowest = std::min(lowest, q.z);
        }
    }
    return lowest;
}

// A tab thicker than one pass was cut down by a step on each pass below its top, because every
// pass was capped at the level of the pass before (which was itself raised over the tab).
TEST(mcProfileMoveBuilder, TabTopIsTheSameOnEveryPass) {
    struct Case {
        const char* name;
        std::vector<float> levels;
        double thickness;
        double top; // expected lowest Z over the tab
        bool ramps;
    };
    const Case cases[] = {
        {"5 thick, three passes of 2", {-2, -4, -6}, 5.0, -1.0, false},
        {"3 thick, six passes of 1", {-1, -2, -3, -4, -5, -6}, 3.0, -3.0, false},
        {"thinner than a pass", {-3, -6}, 1.0, -5.0, false},
        {"as thick as the first pass", {-2, -4, -6}, 4.0, -2.0, false},
        {"5 thick with linear ramps", {-2, -4, -6}, 5.0, -1.0, true},
        {"thicker than the cut", {-2, -4}, 6.0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto contour = MakeRoundedOffset(0, 0, 60, 40, 3);
        const gePoint2 tabs[] = {{30, -3}, {30, 43}};
        for (const gePoint2& at : tabs)
            ASSERT_TRUE(contour->CreateTab(at, 15.0, c.thickness, 0.01));
        ASSERT_TRUE(contour->AddZMovesToTabs(false));
        zdContourGroup group;
        group.AddTail(contour.release());
        auto moves = Build(group, Plan(c.levels),
                           c.ramps ? Ramp(RAMP_LINEAR, 10.0) : mcRampingData(utJobContext::FromApp()));
        for (const gePoint2& at : tabs)
            EXPECT_NEAR(LowestNear(moves, at, 6.0), c.top, 1e-4) << "tab at " << at.x << ", " << at.y;
        // Beside the tabs the cut reaches the final level.
        EXPECT_NEAR(LowestNear(moves, {63, 20}, 1.0), c.levels.back(), 1e-4);
    }
}

TEST(mcProfileMoveBuilder, LinearRampStartsThePassAtTheExactRampEnd) {
    zdContourGroup group;
    group.AddTail(MakeRectangle(0, 0, 100, 50).release());
    auto moves = Build(group, Plan({-3, -6}), Ramp(RAMP_LINEAR, 20.0));
    // Each ramp descends 3 over exactly 20 of the path ...
    double descent = 0.0;
    for (const auto& m : moves)
        if (m.kind == kMovePlunge && m.end.z < m.start.z && DistXY(m.start, m.end) > 0.0)
            descent += DistXY(m.start, m.end);
    EXPECT_NEAR(descent, 40.0, 1e-3);
    // ... and every pass then runs at full depth round the whole contour, the ramp included.
    EXPECT_NEAR(LengthAt(moves, -3.0f), 300.0, 1e-3);
    EXPECT_NEAR(LengthAt(moves, -6.0f), 300.0, 1e-3);
}

TEST(mcProfileMoveBuilder, SpiralRampIsThePassUntilTheLastLevel) {
    zdContourGroup group;
    group.AddTail(MakeRectangle(0, 0, 100, 50).release());
    auto moves = Build(group, Plan({-2, -4, -6}), Ramp(RAMP_SPIRAL, 0.0));
    int feeds = 0;
    for (const auto& m : moves) {
        if (m.kind == kMoveFeed) {
            ++feeds;
            EXPECT_FLOAT_EQ(m.end.z, -6.0f);
        }
    }
    EXPECT_EQ(feeds, 4); // one flat loop at the final level
    // Three spirals of one loop each, 2 down per loop.
    double spiral = 0.0;
    for (const auto& m : moves)
        if (m.kind == kMovePlunge && m.end.z < m.start.z && DistXY(m.start, m.end) > 0.0) {
            spiral += DistXY(m.start, m.end);
            EXPECT_NEAR((m.start.z - m.end.z) / DistXY(m.start, m.end), 2.0 / 300.0, 1e-5);
        }
    EXPECT_NEAR(spiral, 900.0, 1e-3);
}

// A ramp over the whole contour whose start lies on a tab still runs down to each level: the
// pass before ends over the tab at its top, and a ramp measured to that top would have nothing to
// drop, leaving its pass out and the next pass two steps deep.  Whatever the tool cuts comes down
// no more than one step (2) below the deepest point cut before it.
TEST(mcProfileMoveBuilder, WholeLengthRampFromATabAtTheStartCutsEveryLevel) {
    struct Case {
        const char* name;
        mcRampingData ramp;
    };
    const Case cases[] = {{"spiral", Ramp(RAMP_SPIRAL, 0.0)},
                          {"linear over the whole length", Ramp(RAMP_LINEAR, 0.0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto contour = MakeRectangle(0, 0, 100, 50);
        // The contour starts where a tab ends: its first span takes the cut down off the tab.
        ASSERT_TRUE(contour->CreateTab({50, 0}, 15.0, 5.0, 0.01));
        ASSERT_TRUE(contour->AddZMovesToTabs(false));
        contour->ReorderStartPoint(gePoint2(57.5, 0));
        ASSERT_TRUE(contour->GetFirstSpan()->IsTabType());
        zdContourGroup group;
        group.AddTail(contour.release());
        const auto moves = Build(group, Plan({-2, -4, -6}), c.ramp);
        float deepest = 0.0f;
        bool second = false;
        for (const auto& m : moves) {
            if (m.kind != kMoveFeed && m.kind != kMovePlunge)
                continue;
            EXPECT_GE(m.end.z, deepest - 2.0f - 1e-4f) << "to " << m.end.x << ", " << m.end.y;
            second = second || (m.end.z < -2.5f && m.end.z > -4.0f - 1e-4f);
            deepest = std::min(deepest, float(m.end.z));
        }
        EXPECT_TRUE(second) << "no ramp of the second pass";
        EXPECT_FLOAT_EQ(deepest, -6.0f);
    }
}

// A rectangle with a tab at the middle of its lower side.
std::unique_ptr<zdContour> TabbedRectangle() {
    auto tabbed = MakeRectangle(0, 0, 100, 50);
    EXPECT_TRUE(tabbed->CreateTab({50, 0}, 15.0, 3.0, 0.01));
    EXPECT_TRUE(tabbed->AddZMovesToTabs(false));
    return tabbed;
}

// A square below that rectangle, its lead-in coming from just below the tab.
std::unique_ptr<zdContour> SquareLedFromBelowTheTab() {
    auto led = std::make_unique<zdContour>(0, 0.001);
    led->AppendSpan(
        std::make_unique<zdLineSpan>(gePoint3(50, -2, 0), gePoint3(50, -10, 0), zdSpanType::LeadInLine));
    const gePoint3 square[] = {{50, -10, 0}, {60, -10, 0}, {60, -20, 0},
                               {40, -20, 0}, {40, -10, 0}, {50, -10, 0}};
    for (int i = 0; i + 1 < 6; ++i)
        led->AppendSpan(std::make_unique<zdLineSpan>(square[i], square[i + 1]));
    return led;
}

// A lead that runs up to another contour's path reaches into that path's slot: over a tab of it
// the lead rises to the tab's top, as it does near a tab of its own contour.
TEST(mcProfileMoveBuilder, LeadNearAnotherContoursTabRisesOverIt) {
    auto tabbed = TabbedRectangle();
    auto led = SquareLedFromBelowTheTab();
    for (const bool ledFirst : {false, true}) {
        SCOPED_TRACE(ledFirst ? "led contour first" : "tabbed contour first");
        zdContourGroup group;
        group.AddTail((ledFirst ? led : tabbed)->Clone().release());
        group.AddTail((ledFirst ? tabbed : led)->Clone().release());
        mcProfilePassPlan plan = Plan({-3, -6});
        plan.toolRadius = 3.0;
        const auto moves = Build(group, plan);
        EXPECT_NEAR(LowestNear(moves, {50, -2}, 0.5), -3.0, 1e-4);
    }
}

// The lead above, raised to the tab's top (-3), carrying a linear ramp down from the pass before.
// The ramp ends at the tab's top where the lead joins the square; the pass drops from there in
// place, as after a lead walked.  Run on from there sloping down to its level along the square's
// first side, it left a wedge the next pass cut more than a step deep beside that side.
TEST(mcProfileMoveBuilder, RampOnARaisedLeadDropsToThePassWhereTheLeadJoins) {
    auto tabbed = TabbedRectangle();
    auto led = SquareLedFromBelowTheTab();
    zdContourGroup group;
    group.AddTail(tabbed.release());
    group.AddTail(led.release());
    mcProfilePassPlan plan = Plan({-2, -4, -6});
    plan.toolRadius = 3.0;
    mcRampingData ramp = Ramp(RAMP_LINEAR, 10.0);
    ramp.RampOnLeadIn = true;
    const auto moves = Build(group, plan, ramp);
    int alongSquare = 0;
    for (const auto& m : moves) {
        if ((m.kind != kMoveFeed && m.kind != kMovePlunge) || !(DistXY(m.start, m.end) > 0.0) ||
            m.start.y > -10.0 + 1e-4 || m.end.y > -10.0 + 1e-4)
            continue;
        ++alongSquare;
        EXPECT_FLOAT_EQ(m.start.z, m.end.z)
            << "from " << m.start.x << ", " << m.start.y << " to " << m.end.x << ", " << m.end.y;
    }
    EXPECT_GT(alongSquare, 0);
    // The ramps ran on the lead, the last one down to the tab's top.
    EXPECT_NEAR(LowestNear(moves, {50, -2}, 0.5), -3.0, 1e-4);
}

// A ramp on the lead-in over the whole length runs down the lead-in, round the contour and back
// out along the lead-out, ending where the lead-in starts.  The last pass walked on from there as
// if the ramp had ended where the lead-in joins the contour: it left the lead-in out and went
// straight from the lead's start to the contour's first corner at the full depth (through a round
// part, an arc from a point off its circle).  Every move from the lead's start at the last level
// runs along the lead.
TEST(mcProfileMoveBuilder, WholeLengthRampOnALeadInEndsOnTheLeadOutAndTheLastPassWalksTheLeadIn) {
    auto contour = std::make_unique<zdContour>(0, 0.001);
    contour->AppendSpan(
        std::make_unique<zdLineSpan>(gePoint3(50, -20, 0), gePoint3(50, 0, 0), zdSpanType::LeadInLine));
    const gePoint3 rectangle[] = {{50, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}, {0, 0, 0}, {50, 0, 0}};
    for (int i = 0; i + 1 < 6; ++i)
        contour->AppendSpan(std::make_unique<zdLineSpan>(rectangle[i], rectangle[i + 1]));
    contour->AppendSpan(
        std::make_unique<zdLineSpan>(gePoint3(50, 0, 0), gePoint3(50, -20, 0), zdSpanType::LeadOutLine));
    zdContourGroup group;
    group.AddTail(contour.release());
    mcRampingData ramp = Ramp(RAMP_LINEAR, 0.0);
    ramp.RampOnLeadIn = true;
    const auto moves = Build(group, Plan({-3, -6}), ramp);
    int fromLeadStart = 0;
    for (const auto& m : moves) {
        if ((m.kind != kMoveFeed && m.kind != kMovePlunge) || m.start.z > -6.0 + 1e-4 ||
            DistXY(m.start, gePoint3(50, -20, 0)) > 1e-3 || !(DistXY(m.start, m.end) > 0.0))
            continue;
        ++fromLeadStart;
        EXPECT_NEAR(m.end.x, 50.0, 1e-4) << "to " << m.end.x << ", " << m.end.y;
    }
    EXPECT_EQ(fromLeadStart, 1);
    EXPECT_NEAR(LengthAt(moves, -6.0f), 20.0 + 300.0 + 20.0, 1e-3);
}

// A contour shorter than the shortest ramp (1 mm) gets none: a spiral's pass, which is its ramp
// elsewhere, is then walked at its level after the plunge, so that the next pass is one step deep
// all round the contour and not only where the plunges were.
TEST(mcProfileMoveBuilder, SpiralTooShortToMakeIsWalkedAtEveryLevel) {
    zdContourGroup group;
    group.AddTail(MakeRectangle(0, 0, 0.3, 0.1).release());
    const auto moves = Build(group, Plan({-2, -4, -6}), Ramp(RAMP_SPIRAL, 0.0));
    for (const float level : {-2.0f, -4.0f, -6.0f})
        EXPECT_NEAR(LengthAt(moves, level), 0.8, 1e-6) << "at " << level;
}

TEST(mcProfileMoveBuilder, RampLengthsAndAngles) {
    struct Case {
        const char* name;
        mcRampType type;
        mcRampConstraint constraint;
        double distance;
        double angle;
        double forward; // length of the first descending leg
        double slope;   // its drop per unit of path
    };
    const double tan20 = std::tan(20.0 * std::numbers::pi / 180.0);
    const Case cases[] = {
        {"zig-zag by distance", RAMP_ZIG_ZAG, CONSTRAIN_DISTANCE, 10.0, 0.0, 10.0, 1.5 / 10.0},
        {"zig-zag by angle", RAMP_ZIG_ZAG, CONSTRAIN_ANGLE, 100.0, 20.0, 1.5 / tan20, tan20},
        {"linear by distance", RAMP_LINEAR, CONSTRAIN_DISTANCE, 25.0, 0.0, 25.0, 3.0 / 25.0},
        {"linear by angle", RAMP_LINEAR, CONSTRAIN_ANGLE, 100.0, 20.0, 3.0 / tan20, tan20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zdContourGroup group;
        group.AddTail(MakeRectangle(0, 0, 100, 50).release());
        mcRampingData ramp = Ramp(c.type, c.distance);
        ramp.RampConstraint = c.constraint;
        ramp.RampAngle = c.angle;
        ramp.RampMaxAngleDist = c.distance;
        auto moves = Build(group, Plan({-3}), ramp);
        double forward = 0.0;
        size_t i = 0;
        while (i < moves.size() &&
               !(moves[i].kind == kMovePlunge && DistXY(moves[i].start, moves[i].end) > 0.0))
            ++i;
        ASSERT_LT(i, moves.size());
        EXPECT_FLOAT_EQ(moves[i].start.z, 0.0f);
        for (; i < moves.size() && moves[i].kind == kMovePlunge && moves[i].end.x >= moves[i].start.x &&
               DistXY(moves[i].start, moves[i].end) > 0.0;
             ++i) {
            const double run = DistXY(moves[i].start, moves[i].end);
            EXPECT_NEAR((moves[i].start.z - moves[i].end.z) / run, c.slope, 1e-4);
            forward += run;
        }
        EXPECT_NEAR(forward, c.forward, 1e-3);
        EXPECT_NEAR(LengthAt(moves, -3.0f), 300.0, 1e-3);
    }
}

TEST(mcProfileMoveBuilder, ArcsKeptAsArcRecordsAtTheArcTolerance) {
    zdContourGroup group;
    group.AddTail(MakeRoundedOffset(0, 0, 100, 50, 3).release());
    mcProfilePassPlan plan = Plan({-3});
    plan.arcTolerance = 0.001;
    auto moves = Build(group, plan, mcRampingData(utJobContext::FromApp()), true);
    int arcs = 0;
    for (const auto& m : moves)
        if (m.kind == kMoveArc) {
            ++arcs;
            EXPECT_NEAR(m.radius, 3.0, 1e-9);
            EXPECT_FLOAT_EQ(m.end.z, -3.0f);
        }
    EXPECT_EQ(arcs, 4);

    // An arc flatter than the arc tolerance is one feed.
    plan.arcTolerance = 2.0;
    auto flat = Build(group, plan, mcRampingData(utJobContext::FromApp()), true);
    for (const auto& m : flat)
        EXPECT_NE(m.kind, kMoveArc);
}

// A ramp along an arc too flat for an arc record goes on along the contour from the arc's end:
// never across to the next span's end, skipping the corner after the arc.
TEST(mcProfileMoveBuilder, RampOverAFlatArcKeepsToTheCornerAfterIt) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    ASSERT_TRUE(c->AddArc(gePoint2(0, 0), gePoint2(40, 0), 1e-4)); // sagitta 0.002
    c->LineTo(gePoint2(40, 30));
    c->LineTo(gePoint2(0, 30));
    c->LineTo(gePoint2(0, 0));
    zdContourGroup group;
    group.AddTail(c.release());
    mcProfilePassPlan plan = Plan({-3});
    plan.arcTolerance = 0.01;
    const auto moves = Build(group, plan, Ramp(RAMP_LINEAR, 60.0), true);
    const auto offTheRectangle = [](const gePoint3& p) {
        const double inside = std::min({p.x, 40.0 - p.x, p.y, 30.0 - p.y});
        return std::fabs(inside);
    };
    int cutting = 0;
    for (const auto& m : moves) {
        if ((m.kind != kMoveFeed && m.kind != kMovePlunge) || DistXY(m.start, m.end) == 0.0)
            continue;
        ++cutting;
        const gePoint3 middle((m.start.x + m.end.x) / 2, (m.start.y + m.end.y) / 2, 0);
        EXPECT_LT(offTheRectangle(middle), 0.01)
            << m.start.x << ", " << m.start.y << " to " << m.end.x << ", " << m.end.y;
    }
    EXPECT_GT(cutting, 4);
}

// A closed contour of tab spans alone has nothing cut through: refused with a message, never cut
// round at full depth.
TEST(mcProfileMoveBuilder, ContourOfTabsAloneIsRefused) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    const gePoint3 p[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    for (int i = 0; i < 4; ++i)
        c->AppendSpan(std::make_unique<zdTabLineSpan>(p[i], p[(i + 1) % 4], 2.0));
    zdContourGroup group;
    group.AddTail(c.release());
    QString error;
    const auto bytes = BuildTwice(
        Frame(),
        [&](mcMoveBuilder& b) {
            return mcProfileMoveBuilder(b, Plan({-3, -6}), mcRampingData(utJobContext::FromApp()))
                .Build(group);
        },
        &error);
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(error.contains(QStringLiteral("Tabs cover a whole contour"))) << error.toStdString();
}

// The toolpath round a circle of radius 10 (6 mm cutter), with two 60 long tabs asked: the second
// is refused, the loop keeps one tab and is cut through beside it.
TEST(mcProfileMoveBuilder, TabsAskedOverAWholeCircleKeepACutThrough) {
    auto c = zdContour::CreateCircle(0, 0, 13, 0.001, 0.0);
    EXPECT_TRUE(c->CreateTab({0, -13}, 60.0, 2.0, 0.01));
    EXPECT_FALSE(c->CreateTab({0, 13}, 60.0, 2.0, 0.01));
    ASSERT_TRUE(c->AddZMovesToTabs(false));
    zdContourGroup group;
    group.AddTail(c.release());
    auto moves = Build(group, Plan({-3, -6}));
    EXPECT_NEAR(LowestNear(moves, {0, -13}, 1.0), -4.0, 1e-4);
    EXPECT_NEAR(LowestNear(moves, {0, 13}, 1.0), -6.0, 1e-4);
}

// An offset that vanished to a closed contour of no length has nothing to cut round: a plunge
// there would cut into the part (its point lies nearer the part than the tool radius).
TEST(mcProfileMoveBuilder, ContourOfNoLengthIsNotCut) {
    auto point = std::make_unique<zdContour>(0, 0.001);
    point->AppendSpan(std::make_unique<zdLineSpan>(gePoint3(50, 50, 0), gePoint3(50, 50 + 1e-9, 0)));
    point->AppendSpan(std::make_unique<zdLineSpan>(gePoint3(50, 50 + 1e-9, 0), gePoint3(50, 50, 0)));
    zdContourGroup group;
    group.AddTail(point.release());
    group.AddTail(MakeRectangle(0, 0, 20, 10).release());
    for (const auto& m : Build(group, Plan({-3}))) {
        if (m.end.z < 0.0f) {
            EXPECT_GT(std::hypot(m.end.x - 50.0, m.end.y - 50.0), 1.0) << "a cut at the vanished contour";
        }
    }
}

} // namespace mcProfileMoveBuilderTest
