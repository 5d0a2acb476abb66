// Large outlines through the plain group offset: seeded stars of long near-radial sides (where
// Clipper's sweep steps through thousands of active edges in every beam) must be refused by the
// polygon offset and still come out right through the diagrams; smooth traced outlines of as many
// sides keep the polygon offset.  The lower bound of the sweep's work is counted here by brute
// force: the outline's sides crossed by evenly spaced horizontal lines, times its vertices.
#include "offset/ops/zdPolygonGroupOffset.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "offset/OffsetGeometryCheck.h"
#include "offset/OffsetPropertyShapes.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "offset/zdOffsetCreator.h"
#include "offset/zdOffsetInputLimit.h"
#include "offset/zdVoronoiDiagram.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace zdPolygonGroupOffsetGrowthTest {

using namespace offsettest;

namespace {

constexpr double kTolerance = 0.01;
constexpr double kDistance = 1.0;
// Edge-beam pairs of a union sweep Clipper takes in about a second.
constexpr double kAffordableSweep = 1.0e7;

enum class Kind { Star, SmoothTrace };

struct Outline {
    Kind kind;
    std::vector<gePoint2> corners; // anticlockwise
};

Outline Generate(std::mt19937& rng, Kind kind) {
    Outline o{kind, {}};
    if (kind == Kind::Star) {
        const int n = 2 * std::uniform_int_distribution<int>(4000, 7000)(rng);
        std::uniform_real_distribution<double> turn(0.0, 2.0 * std::numbers::pi), inner(0.01, 1.0),
            outer(40.0, 60.0);
        std::vector<double> angles(static_cast<size_t>(n));
        for (double& a : angles)
            a = turn(rng);
        std::sort(angles.begin(), angles.end());
        angles.erase(std::unique(angles.begin(), angles.end()), angles.end());
        for (size_t k = 0; k < angles.size(); ++k) {
            const double r = k % 2 ? outer(rng) : inner(rng);
            o.corners.push_back({r * std::cos(angles[k]), r * std::sin(angles[k])});
        }
        return o;
    }
    const int n = std::uniform_int_distribution<int>(10000, 30000)(rng);
    std::uniform_real_distribution<double> amplitude(1.0, 8.0), phase(0.0, 6.0);
    const double a1 = amplitude(rng), a2 = 0.25 * amplitude(rng), p1 = phase(rng), p2 = phase(rng);
    const int f1 = std::uniform_int_distribution<int>(2, 7)(rng),
              f2 = std::uniform_int_distribution<int>(11, 41)(rng);
    for (int k = 0; k < n; ++k) {
        const double a = 2.0 * std::numbers::pi * k / n;
        const double r = 50.0 + a1 * std::sin(f1 * a + p1) + a2 * std::sin(f2 * a + p2);
        o.corners.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return o;
}

std::unique_ptr<zdContourGroup> GroupOf(const Outline& o) {
    auto group = std::make_unique<zdContourGroup>(true);
    auto c = std::make_unique<zdContour>(0, 0.001);
    c->AppendPoint(o.corners[0].x, o.corners[0].y);
    for (size_t k = 1; k <= o.corners.size(); ++k)
        c->LineTo(o.corners[k % o.corners.size()].x, o.corners[k % o.corners.size()].y);
    group->AddTail(std::move(c));
    return group;
}

// Vertices times the mean count of sides a horizontal line meets: the least edge-beam work any
// sweep over the outline's offset rings (which hold an offset copy of every side) does.
double SweepLowerBound(const std::vector<gePoint2>& corners) {
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (const gePoint2& p : corners) {
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
    }
    constexpr int kLines = 64;
    double crossings = 0.0;
    for (int i = 0; i < kLines; ++i) {
        const double y = lo + (hi - lo) * (i + 0.5) / kLines;
        for (size_t k = 0; k < corners.size(); ++k) {
            const gePoint2& a = corners[k];
            const gePoint2& b = corners[(k + 1) % corners.size()];
            crossings += (a.y > y) != (b.y > y);
        }
    }
    return double(corners.size()) * crossings / kLines;
}

// The worst departure from the distance over `count` evenly spread points of the result.
Departure SampledDeparture(const std::vector<Side>& sides, const zdContourGroup& result, size_t count) {
    const std::vector<Sample> samples = SamplesOf(result, 1);
    Departure d;
    const size_t step = std::max<size_t>(1, samples.size() / count);
    for (size_t i = 0; i < samples.size(); i += step) {
        const double r = DistanceToSides(sides, samples[i].p);
        if (kDistance - r > d.nearer) {
            d.nearer = kDistance - r;
            d.worstNear = samples[i].p;
        }
        d.further = std::max(d.further, r - kDistance);
    }
    return d;
}

} // namespace

TEST(zdPolygonGroupOffsetGrowth, QuadraticSweepsGoToTheDiagramsAndComeOutRight) {
    const int cases = 6 * PropertyRunFactor();
    std::mt19937 rng(20261216);
    int refusedStars = 0, failures = 0;
    for (int i = 0; i < cases; ++i) {
        const Kind kind = i % 2 ? Kind::SmoothTrace : Kind::Star;
        const Outline o = Generate(rng, kind);
        const auto group = GroupOf(o);
        zdPolygonGroupOffset polygons(*group, kTolerance);
        ASSERT_TRUE(polygons.IsReady());
        const bool affords = polygons.Affords(kDistance, 1);
        const double bound = SweepLowerBound(o.corners);
        if (bound > kAffordableSweep) {
            refusedStars += !affords;
            if (affords) {
                ++failures;
                ADD_FAILURE() << "case " << i << ": " << o.corners.size() << " sides, sweep work at least "
                              << bound << ", taken by Clipper";
            }
        }
        if (kind == Kind::SmoothTrace) {
            EXPECT_TRUE(affords) << "case " << i << ": a smooth trace of " << o.corners.size()
                                 << " sides keeps the polygon offset";
        }

        zdGroupOffsetOptions options;
        options.distance = kDistance;
        options.tolerance = kTolerance;
        options.threads = 2;
        zdGroupOffsetResult r = zdContourGroupOffsetting(*group).OffsetWithOptions(options);
        ASSERT_EQ(r.status, zdGroupOffsetStatus::Done) << "case " << i;
        ASSERT_TRUE(r.contours);
        const Departure d = SampledDeparture(SidesOf(*group), *r.contours, 400);
        EXPECT_LE(d.nearer, 1e-6 + 0.01 * kTolerance)
            << "case " << i << " at " << d.worstNear.x << ", " << d.worstNear.y;
        EXPECT_LE(d.further, kTolerance) << "case " << i;
    }
    EXPECT_GT(refusedStars, 0) << "the stars' sweeps are quadratic";
    RecordProperty("cases", cases);
    RecordProperty("failures", failures);
}

// An outline of more spans than the offsets take, as one traced contour or as a group of many
// small ones: the group offset and the diagram refuse it before building anything, with one message
// naming its size.  A million-span trace used to run for up to a minute and take gigabytes before
// the diagram gave up with a general error.
TEST(zdPolygonGroupOffsetGrowth, InputPastTheSpanLimitIsRefusedUpFrontWithItsSize) {
    struct Input {
        const char* name;
        int contours;
        int sidesEach;
    };
    const long spans = kZdMostOffsetSpans + 1;
    const Input inputs[] = {{"one traced outline", 1, int(spans)},
                            {"many small outlines", int((spans + 7) / 8), 8}};
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        auto group = std::make_unique<zdContourGroup>(true);
        for (int i = 0; i < input.contours; ++i) {
            const double cx = 3.0 * (i % 1000), cy = 3.0 * (i / 1000);
            const double r = input.contours == 1 ? 50.0 : 1.0;
            std::vector<gePoint2> corners;
            for (int k = 0; k < input.sidesEach; ++k) {
                const double a = 2.0 * std::numbers::pi * k / input.sidesEach;
                corners.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
            }
            auto ring = GroupOf({Kind::SmoothTrace, corners});
            group->AddTail(ring->RemoveHead());
        }
        const QString size = QString::number(long(input.contours) * input.sidesEach);

        RecordingSink sink;
        zdGroupOffsetOptions options;
        options.distance = kDistance;
        options.tolerance = kTolerance;
        options.diagnostics = &sink;
        const zdGroupOffsetResult r = zdContourGroupOffsetting(*group).OffsetWithOptions(options);
        EXPECT_FALSE(r.contours);
        EXPECT_EQ(r.status, zdGroupOffsetStatus::DiagramFailed);
        ASSERT_EQ(sink.Ids(), QStringList{"ZdTooManySpansText"});
        EXPECT_EQ(sink.reports[0].arguments, (QStringList{size, QString::number(kZdMostOffsetSpans)}));
        EXPECT_TRUE(sink.reports[0].text.contains(size)) << sink.reports[0].text.toStdString();

        RecordingSink diagramSink;
        zdVoronoiDiagram diagram(group.get(), zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(),
                                                                        .keepArcs = true,
                                                                        .diagnostics = &diagramSink});
        EXPECT_TRUE(diagram.IsFailed());
        EXPECT_EQ(diagramSink.Ids(), QStringList{"ZdTooManySpansText"});
    }
}

} // namespace zdPolygonGroupOffsetGrowthTest
