#include "mcMoveListTestSupport.h"

#include "geometry/zdContourCarriage.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcProfileMoveBuilder.h"

#include <gtest/gtest.h>

#include <numbers>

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
                               const mcRampingData& ramp = {}, bool arcsWhole = false) {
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
    mcRampingData ramp;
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
    auto moves = Build(group, plan, {}, true);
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
    auto flat = Build(group, plan, {}, true);
    for (const auto& m : flat)
        EXPECT_NE(m.kind, kMoveArc);
}
