// Several offsets of one group through a kept session, and regions offset on several threads: the
// results must be exactly those of fresh serial calls.
#include "offset/ops/zdGroupOffsetSession.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "offset/ops/zdRegionDiagrams.h"
#include "util/utDiagnostics.h"
#include "util/utTaskPool.h"
#include "util/zdProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zdGroupOffsetSessionTest {

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr int kSeeds = 1;
#else
constexpr int kSeeds = 2;
#endif
constexpr double kTolMM = 0.01;
constexpr double kPitch = 30.0; // mm between the cells of the random layouts

// The exact trace of a result: every contour's span count, arc count and facet points.
struct Trace {
    std::vector<int> spans;
    std::vector<int> arcs;
    std::vector<std::vector<gePoint2>> points;
    bool operator==(const Trace&) const = default;
};

Trace TraceOf(const zdContourGroup* g) {
    Trace t;
    if (!g)
        return t;
    for (const zdContour* c : g->Contours()) {
        t.spans.push_back(c->Count());
        int arcs = 0;
        c->ForEachSpan([&](const zdSpan& s) { arcs += s.Type() == zdSpanType::Arc; });
        t.arcs.push_back(arcs);
        std::vector<gePoint2> pts;
        c->GetPolygon(pts, 0.001);
        t.points.push_back(pts);
    }
    return t;
}

// A star of line sides about (cx, cy) with radii in [rMin, rMax].
std::unique_ptr<zdContour> Star(std::mt19937& rng, double cx, double cy, double rMin, double rMax) {
    std::uniform_int_distribution<int> corners(5, 14);
    std::uniform_real_distribution<double> radius(rMin, rMax);
    const int n = corners(rng);
    auto c = std::make_unique<zdContour>(0, 0.001);
    for (int k = 0; k <= n; ++k) {
        const double a = 2 * std::numbers::pi * (k % n) / n;
        const double r = k == n ? 0.0 : radius(rng);
        const gePoint2 p = k == n ? c->StartPoint2D() : gePoint2(cx + r * std::cos(a), cy + r * std::sin(a));
        if (k == 0)
            c->AppendPoint(p);
        else
            c->LineTo(p);
    }
    return c;
}

// Cells of outers (stars or circles), some with a hole, some holes with an island inside.
std::unique_ptr<zdContourGroup> RandomLayout(unsigned seed, int cells) {
    std::mt19937 rng(seed);
    std::bernoulli_distribution coin(0.5);
    auto g = std::make_unique<zdContourGroup>(true);
    for (int i = 0; i < cells; ++i) {
        const double cx = (i % 4) * kPitch, cy = (i / 4) * kPitch;
        if (coin(rng))
            g->AddTail(Star(rng, cx, cy, 9.0, 13.0).release());
        else
            g->AddTail(zdContour::CreateCircle(cx, cy, 12.0, 0.001, 0.0).release());
        if (coin(rng)) {
            g->AddTail(zdContour::CreateCircle(cx, cy, 6.0, 0.001, 0.0).release());
            if (coin(rng))
                g->AddTail(Star(rng, cx, cy, 2.0, 4.0).release());
        }
    }
    return g;
}

zdGroupOffsetOptions Options(double distance, int threads) {
    zdGroupOffsetOptions o;
    o.distance = distance;
    o.tolerance = kTolMM;
    o.inMM = true;
    o.threads = threads;
    return o;
}

zdGroupOffsetOptions PassOptions(double distance, double stepover, int passes, int threads) {
    zdGroupOffsetOptions o = Options(distance, threads);
    o.stepover = stepover;
    o.passCount = passes;
    return o;
}

} // namespace

// Follow-the-axis offsets need the diagrams: ten through one session build them once.
TEST(zdGroupOffsetSession, TenOffsetsThroughOneSessionEqualTenFreshCalls) {
    auto group = RandomLayout(7, 6);
    zdGroupOffsetSession session;
    for (int k = 1; k <= 10; ++k) {
        zdGroupOffsetOptions o = Options(-0.5 * k, 1);
        o.followAxis = true;
        const zdGroupOffsetResult fresh = zdContourGroupOffsetting(*group).OffsetWithOptions(o);
        o.session = &session;
        o.threads = k % 2 ? 1 : 8; // walks of kept diagrams on the caller's thread or the workers
        const zdGroupOffsetResult reused = zdContourGroupOffsetting(*group).OffsetWithOptions(o);
        ASSERT_EQ(fresh.status, reused.status) << "offset " << k;
        ASSERT_TRUE(fresh.contours) << "offset " << k;
        EXPECT_TRUE(TraceOf(fresh.contours.get()) == TraceOf(reused.contours.get())) << "offset " << k;
    }
    // One diagram per region, built by the first call only.
    auto regions = zdRegionDiagrams(group->Clone(), {}).RegionCount();
    EXPECT_EQ(session.DiagramsBuilt(), static_cast<int>(regions));
    EXPECT_GT(regions, 1u);
}

TEST(zdGroupOffsetSession, NewDiagramsWhenWhatShapesThemChanges) {
    auto group = RandomLayout(3, 4);
    auto other = RandomLayout(4, 4);
    zdGroupOffsetSession session;
    auto run = [&](zdContourGroup& g, zdGroupOffsetOptions o) {
        o.session = &session;
        o.followAxis = true;
        const int before = session.DiagramsBuilt();
        const zdGroupOffsetResult r = zdContourGroupOffsetting(g).OffsetWithOptions(o);
        EXPECT_TRUE(r.contours);
        return session.DiagramsBuilt() - before;
    };
    EXPECT_GT(run(*group, Options(-1.0, 2)), 0);
    EXPECT_EQ(run(*group, Options(-2.0, 2)), 0) << "inward offsets share the diagrams";
    EXPECT_EQ(run(*group, PassOptions(-1.0, 0.5, 3, 2)), 0) << "passes too";
    EXPECT_GT(run(*group, Options(1.0, 2)), 0) << "an outward offset adds a frame";
    EXPECT_EQ(run(*group, Options(1.0, 2)), 0);
    EXPECT_GT(run(*group, Options(2.0, 2)), 0) << "a wider frame";
    zdGroupOffsetOptions facets = Options(-1.0, 2);
    facets.keepArcs = false;
    EXPECT_GT(run(*group, facets), 0) << "arcs fed as facets";
    EXPECT_GT(run(*other, Options(-1.0, 2)), 0) << "another group";
    session.Clear();
    EXPECT_GT(run(*other, Options(-1.0, 2)), 0) << "after Clear";
}

// Plain offsets and passes of closed contours keep the group's polygon offset: prepared once for
// the group and tolerance whatever the distance or side, again for another group, tolerance or
// after Clear, and the same result as a fresh call.
TEST(zdGroupOffsetSession, PlainOffsetsShareOnePolygonOffset) {
    auto group = RandomLayout(3, 4);
    auto other = RandomLayout(4, 4);
    zdGroupOffsetSession session;
    auto run = [&](zdContourGroup& g, zdGroupOffsetOptions o) {
        const zdGroupOffsetResult fresh = zdContourGroupOffsetting(g).OffsetWithOptions(o);
        o.session = &session;
        const int before = session.PolygonsPrepared();
        const zdGroupOffsetResult r = zdContourGroupOffsetting(g).OffsetWithOptions(o);
        EXPECT_TRUE(r.contours);
        EXPECT_TRUE(TraceOf(fresh.contours.get()) == TraceOf(r.contours.get()));
        return session.PolygonsPrepared() - before;
    };
    EXPECT_EQ(run(*group, Options(-1.0, 1)), 1);
    EXPECT_EQ(run(*group, Options(-2.0, 1)), 0) << "inward offsets share it";
    EXPECT_EQ(run(*group, PassOptions(-1.0, 0.5, 3, 1)), 0) << "passes too";
    EXPECT_EQ(run(*group, Options(1.0, 1)), 0) << "and outward ones";
    zdGroupOffsetOptions finer = Options(-1.0, 1);
    finer.tolerance = kTolMM / 2;
    EXPECT_EQ(run(*group, finer), 1) << "another tolerance";
    EXPECT_EQ(run(*other, Options(-1.0, 1)), 1) << "another group";
    session.Clear();
    EXPECT_EQ(run(*other, Options(-1.0, 1)), 1) << "after Clear";
    EXPECT_EQ(session.DiagramsBuilt(), 0);
}

// Inward passes of a 1 m circle until nothing is left: the last pass offsets the circle's 2,200
// facets past its centre, where Clipper's spikes would cross by the million, so the whole call goes
// to the diagrams from the start (never a pass stopped part way) and every ring is there.
TEST(zdGroupOffsetSession, PassesPastAnArcsCentreAreLeftToTheDiagrams) {
    zdContourGroup circle(true);
    circle.AddTail(zdContour::CreateCircle(0, 0, 1000.0, 0.001, 0.0).release());
    zdGroupOffsetSession session;
    zdGroupOffsetOptions o = PassOptions(-300.0, 300.0, 0, 1);
    o.session = &session;
    const zdGroupOffsetResult r = zdContourGroupOffsetting(circle).OffsetWithOptions(o);
    ASSERT_EQ(r.status, zdGroupOffsetStatus::Done);
    ASSERT_TRUE(r.contours);
    ASSERT_EQ(r.contours->Count(), 3);
    std::vector<double> radii;
    for (const zdContour* ring : r.contours->Contours()) {
        EXPECT_TRUE(ring->IsClosed());
        double least = std::numeric_limits<double>::max(), most = 0.0;
        ring->ForEachSpan([&](const zdSpan& span) {
            const double at = std::hypot(span.StartPoint2D().x, span.StartPoint2D().y);
            least = std::min(least, at);
            most = std::max(most, at);
        });
        EXPECT_LE(most - least, kTolMM);
        radii.push_back(most);
    }
    std::sort(radii.begin(), radii.end());
    for (size_t k = 0; k < radii.size(); ++k)
        EXPECT_NEAR(radii[k], 100.0 + 300.0 * double(k), kTolMM) << "ring " << k;
    EXPECT_EQ(session.DiagramsBuilt(), 1);
}

// The regions' diagrams and walks run on 1, 2 or 8 threads; the joined result never differs.
TEST(zdGroupOffsetSession, ResultsDoNotDependOnTheThreadCount) {
    struct Case {
        const char* name;
        zdGroupOffsetOptions (*options)(int threads);
    };
    const Case cases[] = {
        {"Inward", [](int t) { return Options(-1.5, t); }},
        {"Outward", [](int t) { return Options(2.0, t); }},
        {"InwardPasses", [](int t) { return PassOptions(-0.5, 2.0, 0, t); }},
        {"OutwardPasses", [](int t) { return PassOptions(0.5, 1.0, 3, t); }},
    };
    for (int seed = 1; seed <= kSeeds; ++seed) {
        auto group = RandomLayout(static_cast<unsigned>(seed), 8);
        for (const Case& c : cases) {
            const zdGroupOffsetResult serial =
                zdContourGroupOffsetting(*group).OffsetWithOptions(c.options(1));
            ASSERT_TRUE(serial.contours) << c.name << " seed " << seed;
            const Trace expected = TraceOf(serial.contours.get());
            for (int threads : {2, 8}) {
                const zdGroupOffsetResult r =
                    zdContourGroupOffsetting(*group).OffsetWithOptions(c.options(threads));
                EXPECT_EQ(r.status, serial.status) << c.name << " seed " << seed << " threads " << threads;
                EXPECT_TRUE(TraceOf(r.contours.get()) == expected)
                    << c.name << " seed " << seed << " threads " << threads;
            }
        }
    }
}

// Group offsets run as tasks of a parallel run (as a calculation runs its regions), each asking for
// threads of its own and keeping its diagrams for a second offset: the results are those of serial
// calls.
TEST(zdGroupOffsetSession, OffsetsInsideParallelTasksEqualSerialCalls) {
    auto group = RandomLayout(3, 6);
    constexpr size_t kTasks = 4;
    auto distanceOf = [](size_t task, int k) { return -0.5 * double(task + 1) - 0.25 * k; };
    std::vector<Trace> expected;
    for (size_t i = 0; i < kTasks; ++i)
        for (int k = 0; k < 2; ++k) {
            const zdGroupOffsetResult r =
                zdContourGroupOffsetting(*group).OffsetWithOptions(Options(distanceOf(i, k), 1));
            ASSERT_TRUE(r.contours) << "task " << i << " offset " << k;
            expected.push_back(TraceOf(r.contours.get()));
        }
    std::vector<Trace> traces(expected.size());
    utTaskPool::Options pool;
    pool.threads = int(kTasks);
    ASSERT_TRUE(utTaskPool::Run(
        kTasks,
        [&](size_t i, const std::atomic<bool>&) {
            zdGroupOffsetSession session;
            for (int k = 0; k < 2; ++k) {
                zdGroupOffsetOptions o = Options(distanceOf(i, k), 8);
                o.session = &session;
                const zdGroupOffsetResult r = zdContourGroupOffsetting(*group).OffsetWithOptions(o);
                traces[2 * i + k] = TraceOf(r.contours.get());
            }
        },
        pool));
    for (size_t j = 0; j < expected.size(); ++j)
        EXPECT_TRUE(traces[j] == expected[j]) << "task " << j / 2 << " offset " << j % 2;
}

// Each region is an outer with the contours right inside it; an island in a hole is a region of
// its own, and a group with an open contour stays whole.
TEST(zdRegionDiagrams, RegionsAreOutersWithTheirHoles) {
    auto nested = std::make_unique<zdContourGroup>(true);
    nested->AddTail(zdContour::CreateCircle(0, 0, 10, 0.001, 0).release());
    nested->AddTail(zdContour::CreateCircle(0, 0, 6, 0.001, 0).release());
    nested->AddTail(zdContour::CreateCircle(0, 0, 3, 0.001, 0).release());
    nested->AddTail(zdContour::CreateCircle(30, 0, 5, 0.001, 0).release());
    EXPECT_EQ(zdRegionDiagrams(nested->Clone(), {}).RegionCount(), 3u);
    zdRegionDiagrams::Settings whole;
    whole.split = false;
    EXPECT_EQ(zdRegionDiagrams(nested->Clone(), whole).RegionCount(), 1u);

    auto open = nested->Clone();
    auto line = std::make_unique<zdContour>(0, 0.001);
    line->AddLine(gePoint2(50, 0), gePoint2(60, 0));
    open->AddTail(line.release());
    EXPECT_EQ(zdRegionDiagrams(std::move(open), {}).RegionCount(), 1u);
}

namespace {

// Text-like strokes: in each cell an open polyline running left to right (so it never crosses
// itself), a few cells with a closed circle round a short stroke.  Kept as plain data too, so the
// tests measure distances to the source without the code under test.
constexpr double kStrokePitch = 6.0; // mm between cells; the strokes span 4 mm of each
struct StrokeLayout {
    std::unique_ptr<zdContourGroup> group;
    std::vector<std::vector<gePoint2>> polylines;
    struct Circle {
        gePoint2 centre;
        double radius;
    };
    std::vector<Circle> circles;

    // Distance (mm) from p to the nearest source.
    double DistanceTo(const gePoint2& p) const {
        double best = std::numeric_limits<double>::max();
        for (const auto& line : polylines)
            for (size_t k = 1; k < line.size(); ++k) {
                const geVector2 ab = line[k] - line[k - 1], ap = p - line[k - 1];
                const double t =
                    std::clamp((ab.x * ap.x + ab.y * ap.y) / (ab.x * ab.x + ab.y * ab.y), 0.0, 1.0);
                best = std::min(best, std::hypot(ap.x - t * ab.x, ap.y - t * ab.y));
            }
        for (const Circle& c : circles)
            best = std::min(best, std::fabs(std::hypot(p.x - c.centre.x, p.y - c.centre.y) - c.radius));
        return best;
    }
};

StrokeLayout RandomStrokes(unsigned seed, int cells) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> wobble(-1.6, 1.6);
    std::uniform_int_distribution<int> points(2, 6);
    std::bernoulli_distribution ringed(0.25);
    StrokeLayout layout;
    layout.group = std::make_unique<zdContourGroup>(true);
    auto addPolyline = [&](std::vector<gePoint2> line) {
        auto c = std::make_unique<zdContour>(0, 0.001);
        c->AppendPoint(line.front());
        for (size_t k = 1; k < line.size(); ++k)
            c->LineTo(line[k]);
        layout.group->AddTail(c.release());
        layout.polylines.push_back(std::move(line));
    };
    for (int i = 0; i < cells; ++i) {
        const double cx = (i % 6) * kStrokePitch, cy = (i / 6) * kStrokePitch;
        if (ringed(rng)) {
            layout.group->AddTail(zdContour::CreateCircle(cx, cy, 2.0, 0.001, 0.0).release());
            layout.circles.push_back({gePoint2(cx, cy), 2.0});
            addPolyline(
                {gePoint2(cx - 1.0, cy - 0.3), gePoint2(cx + 0.2, cy + 0.4), gePoint2(cx + 1.0, cy - 0.2)});
            continue;
        }
        const int n = points(rng);
        std::vector<gePoint2> line;
        for (int k = 0; k < n; ++k)
            line.emplace_back(cx - 2.0 + 4.0 * k / (n - 1), cy + wobble(rng));
        addPolyline(std::move(line));
    }
    return layout;
}

// Every facet point of `a` within `slack` (mm) of a contour of `b`.
bool LiesAlong(const zdContourGroup& a, const zdContourGroup& b, double slack) {
    for (const zdContour* c : a.Contours()) {
        std::vector<gePoint2> pts;
        c->GetPolygon(pts, 0.001);
        for (const gePoint2& p : pts) {
            bool near = false;
            for (const zdContour* other : b.Contours()) {
                if (!other->BoundingBox2D().IsInsideOrOn(p, slack))
                    continue;
                gePoint2 q;
                other->FindClosestPoint(q, p, nullptr, nullptr, 0.001);
                if (!q.IsInvalid() && std::hypot(p.x - q.x, p.y - q.y) <= slack) {
                    near = true;
                    break;
                }
            }
            if (!near)
                return false;
        }
    }
    return true;
}

// Circles 10 mm apart, each with a line inside and one above it, outside every circle.
std::unique_ptr<zdContourGroup> RingsWithStrokes() {
    auto group = std::make_unique<zdContourGroup>(true);
    for (int i = 0; i < 4; ++i) {
        const double x = 10.0 * i;
        group->AddTail(zdContour::CreateCircle(x, 0, 2.0, 0.001, 0.0).release());
        auto inside = std::make_unique<zdContour>(0, 0.001);
        inside->AddLine(gePoint2(x - 1, 0), gePoint2(x + 1, 0.3));
        group->AddTail(inside.release());
        auto outside = std::make_unique<zdContour>(0, 0.001);
        outside->AddLine(gePoint2(x, 5), gePoint2(x + 1, 5.3));
        group->AddTail(outside.release());
    }
    return group;
}

zdGroupOffsetOptions BandOptions(double distance, int threads) {
    zdGroupOffsetOptions o = Options(distance, threads);
    o.bothSides = true;
    return o;
}

struct OpenCase {
    const char* name;
    zdGroupOffsetOptions (*options)(int threads);
    // Of every offset point from the nearest source, mm: the first pass's and the last pass's.
    double nearestMM;
    double farthestMM;
};

const OpenCase kOpenCases[] = {
    {"Band", [](int t) { return BandOptions(0.5, t); }, 0.5, 0.5},
    {"WideBand", [](int t) { return BandOptions(0.9, t); }, 0.9, 0.9},
    {"BandPasses",
     [](int t) {
         zdGroupOffsetOptions o = BandOptions(0.2, t);
         o.stepover = 0.3;
         o.passCount = 2;
         return o;
     },
     0.2, 0.5},
    {"OpenOutward", [](int t) { return Options(0.4, t); }, 0.4, 0.4},
};

} // namespace

// Bands and groups with open contours split into clusters of contours within reach of each other;
// the joined result is the same on 1, 2 or 8 threads, lies at the distance from the sources and
// agrees with the whole group's single diagram.  The two may differ by about a grid cell, not
// exactly: each cluster's kernel scales its integer grid to its own box.
TEST(zdGroupOffsetSession, OpenContoursAndBandsDoNotDependOnTheThreadCountOrTheSplit) {
    constexpr double kSlackMM = 2.0 * kTolMM;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        const StrokeLayout layout = RandomStrokes(static_cast<unsigned>(seed), 12);
        for (const OpenCase& c : kOpenCases) {
            const std::string at = std::string(c.name) + " seed " + std::to_string(seed);
            zdGroupOffsetOptions clustered = c.options(1);
            zdRegionDiagrams::Settings settings;
            settings.bothSides = clustered.bothSides;
            settings.reach = std::fabs(clustered.distance) + clustered.stepover * clustered.passCount;
            ASSERT_GT(zdRegionDiagrams(layout.group->Clone(), settings).RegionCount(), 1u) << at;

            const zdGroupOffsetResult serial =
                zdContourGroupOffsetting(*layout.group).OffsetWithOptions(clustered);
            ASSERT_TRUE(serial.contours) << at;
            const Trace expected = TraceOf(serial.contours.get());
            for (int threads : {2, 8}) {
                const zdGroupOffsetResult r =
                    zdContourGroupOffsetting(*layout.group).OffsetWithOptions(c.options(threads));
                EXPECT_EQ(r.status, serial.status) << at << " threads " << threads;
                EXPECT_TRUE(TraceOf(r.contours.get()) == expected) << at << " threads " << threads;
            }

            zdGroupOffsetOptions whole = c.options(1);
            whole.splitRegions = false;
            const zdGroupOffsetResult one = zdContourGroupOffsetting(*layout.group).OffsetWithOptions(whole);
            ASSERT_TRUE(one.contours) << at;
            EXPECT_EQ(one.status, serial.status) << at;
            EXPECT_EQ(one.contours->Count(), serial.contours->Count()) << at;
            EXPECT_TRUE(LiesAlong(*serial.contours, *one.contours, kSlackMM)) << at;
            EXPECT_TRUE(LiesAlong(*one.contours, *serial.contours, kSlackMM)) << at;

            for (const zdContourGroup* result : {serial.contours.get(), one.contours.get()})
                for (const zdContour* offset : result->Contours()) {
                    std::vector<gePoint2> pts;
                    offset->GetPolygon(pts, 0.001);
                    pts.push_back(offset->StartPoint2D()); // a single point has no polygon
                    for (const gePoint2& p : pts) {
                        const double distance = layout.DistanceTo(p);
                        ASSERT_GE(distance, c.nearestMM - kSlackMM) << at << " at " << p.x << ", " << p.y;
                        ASSERT_LE(distance, c.farthestMM + kSlackMM) << at << " at " << p.x << ", " << p.y;
                    }
                }
        }
    }
}

// Inwards, an open contour outside every ring has no offset, as in the whole group's diagram; open
// contours inside a ring share its cluster.
TEST(zdGroupOffsetSession, InwardOffsetsOfRingsAndOpenContoursMatchTheWholeGroup) {
    auto group = RingsWithStrokes();
    zdGroupOffsetOptions whole = Options(-0.4, 1);
    whole.splitRegions = false;
    const zdGroupOffsetResult one = zdContourGroupOffsetting(*group).OffsetWithOptions(whole);
    ASSERT_TRUE(one.contours);
    ASSERT_GE(one.contours->Count(), 8) << "a ring and a band in each circle";
    for (int threads : {1, 8}) {
        const zdGroupOffsetResult r =
            zdContourGroupOffsetting(*group).OffsetWithOptions(Options(-0.4, threads));
        ASSERT_TRUE(r.contours) << threads;
        EXPECT_EQ(r.contours->Count(), one.contours->Count()) << threads;
        EXPECT_TRUE(LiesAlong(*r.contours, *one.contours, 2.0 * kTolMM)) << threads;
        EXPECT_TRUE(LiesAlong(*one.contours, *r.contours, 2.0 * kTolMM)) << threads;
    }
}

// The bands of the open and closed offset run on several threads; the joined result is the same.
TEST(zdGroupOffsetSession, OpenAndClosedBandsDoNotDependOnTheThreadCount) {
    const StrokeLayout layout = RandomStrokes(11, 18);
    for (double d : {0.4, -0.4}) {
        const zdGroupOffsetResult serial =
            zdContourGroupOffsetting(*layout.group).OffsetOpenAndClosed(Options(d, 1));
        ASSERT_TRUE(serial.contours) << d;
        EXPECT_GE(serial.contours->Count(), static_cast<int>(layout.polylines.size())) << d;
        const Trace expected = TraceOf(serial.contours.get());
        for (int threads : {2, 8}) {
            const zdGroupOffsetResult r =
                zdContourGroupOffsetting(*layout.group).OffsetOpenAndClosed(Options(d, threads));
            EXPECT_EQ(r.status, serial.status) << d << " threads " << threads;
            EXPECT_TRUE(TraceOf(r.contours.get()) == expected) << d << " threads " << threads;
        }
    }
}

// Contours fall into one cluster when their boxes, grown by the reach, overlap (directly or
// through another); a contour inside a closed one always shares its cluster.  Clusters come in the
// group order of their first contour, each with its own frame when asked for.
TEST(zdRegionDiagrams, ClustersAreContoursWithinReachOfEachOther) {
    auto line = [](double x0, double y0, double x1, double y1) {
        auto c = std::make_unique<zdContour>(0, 0.001);
        c->AddLine(gePoint2(x0, y0), gePoint2(x1, y1));
        return c.release();
    };
    auto group = std::make_unique<zdContourGroup>(true);
    group->AddTail(line(0, 20, 10, 20));                                   // 0: alone
    group->AddTail(line(0, 0, 10, 0));                                     // 1
    group->AddTail(line(0, 3, 10, 3));                                     // 2: 3 mm above 1
    group->AddTail(zdContour::CreateCircle(50, 0, 8, 0.001, 0).release()); // 3
    group->AddTail(line(49, 0, 51, 0));                                    // 4: inside 3
    group->AddTail(line(0, 6, 10, 6));                                     // 5: 3 mm above 2
    group->AddTail(zdContour::CreateCircle(80, 0, 3, 0.001, 0).release()); // 6
    using Clusters = std::vector<std::vector<int>>;
    auto clusters = [&](const zdRegionDiagrams::Settings& settings) {
        auto copy = group->Clone();
        int i = 0;
        for (zdContour* c : copy->Contours())
            c->SetTag(i++);
        zdRegionDiagrams diagrams(std::move(copy), settings);
        Clusters tags;
        for (size_t r = 0; r < diagrams.RegionCount(); ++r) {
            tags.emplace_back();
            for (const zdContour* c : diagrams.Region(r).Contours())
                tags.back().push_back(c->Tag());
            EXPECT_TRUE(diagrams.Diagram(r)) << "cluster " << r;
            EXPECT_EQ(diagrams.HasFrame(r), settings.frameGrow > 0.0) << "cluster " << r;
        }
        return tags;
    };
    zdRegionDiagrams::Settings narrow;
    narrow.bothSides = true;
    narrow.reach = 1.0;
    EXPECT_EQ(clusters(narrow), (Clusters{{0}, {1}, {2}, {3, 4}, {5}, {6}}))
        << "gaps of 3 mm part bands 1 mm wide";
    zdRegionDiagrams::Settings wide = narrow;
    wide.reach = 1.6;
    EXPECT_EQ(clusters(wide), (Clusters{{0}, {1, 2, 5}, {3, 4}, {6}})) << "1, 2 and 5 chain up";
    wide.frameGrow = 5.0;
    wide.frameTag = -2;
    EXPECT_EQ(clusters(wide), (Clusters{{-2, 0}, {-2, 1, 2, 5}, {-2, 3, 4}, {-2, 6}}));
    zdRegionDiagrams::Settings oneSided;
    oneSided.reach = 1.0;
    EXPECT_EQ(clusters(oneSided), (Clusters{{0, 1, 2, 3, 4, 5}, {6}}))
        << "inwards, open contours outside every ring join the first cluster with a ring";
    oneSided.frameGrow = 4.0;
    oneSided.frameTag = -2;
    EXPECT_EQ(clusters(oneSided), (Clusters{{-2, 0}, {-2, 1}, {-2, 2}, {-2, 3, 4}, {-2, 5}, {-2, 6}}))
        << "outwards each cluster lies inside its own frame";
    zdRegionDiagrams::Settings unbounded = narrow;
    unbounded.reach = 0.0;
    EXPECT_EQ(clusters(unbounded).size(), 1u) << "without a reach the group stays whole";
    unbounded.reach = std::numeric_limits<double>::infinity();
    EXPECT_EQ(clusters(unbounded).size(), 1u);
}

namespace {
class RecordingSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic& d) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        ids.push_back(d.messageId);
    }
    std::vector<std::string> ids;

private:
    std::mutex m_mutex;
};
} // namespace

// A diagram that fails reports to the caller's sink, not to a message box; the call fails as a
// whole and the session keeps nothing.
// The clusters of bands and open contours depend on the offset's reach: the session keeps them for
// that reach only, and for the split it was asked for.
TEST(zdGroupOffsetSession, ClustersAreKeptForOneReach) {
    const StrokeLayout layout = RandomStrokes(5, 12);
    zdGroupOffsetSession session;
    auto built = [&](zdContourGroup& group, zdGroupOffsetOptions o) {
        o.session = &session;
        const int before = session.DiagramsBuilt();
        const zdGroupOffsetResult r = zdContourGroupOffsetting(group).OffsetWithOptions(o);
        EXPECT_TRUE(r.contours);
        return session.DiagramsBuilt() - before;
    };
    auto rings = RingsWithStrokes();
    EXPECT_GT(built(*rings, Options(-0.3, 2)), 1) << "one diagram per cluster";
    EXPECT_EQ(built(*rings, Options(-0.3, 2)), 0);
    EXPECT_GT(built(*rings, Options(-1.0, 2)), 0) << "inwards too the clusters depend on the reach";
    EXPECT_GT(built(*layout.group, Options(0.3, 2)), 1) << "one diagram per cluster";
    EXPECT_EQ(built(*layout.group, Options(0.3, 2)), 0);
    EXPECT_GT(built(*layout.group, Options(0.5, 2)), 0) << "another reach, other clusters";
    EXPECT_GT(built(*layout.group, BandOptions(0.5, 2)), 0) << "both sides";
    EXPECT_EQ(built(*layout.group, BandOptions(0.5, 2)), 0);
    zdGroupOffsetOptions whole = BandOptions(0.5, 2);
    whole.splitRegions = false;
    EXPECT_EQ(built(*layout.group, whole), 1) << "one diagram for the whole group";
}

namespace {

// RandomLayout's cells (outers, holes, islands) and below them rows of squares, some sharing a
// side with the next one, some a corner.
std::unique_ptr<zdContourGroup> NestedAndTouchingLayout(unsigned seed, int cells) {
    auto group = RandomLayout(seed, cells);
    auto square = [&](double x, double y, double side) {
        auto c = std::make_unique<zdContour>(0, 0.001);
        c->AppendPoint(x, y);
        c->LineTo(x + side, y);
        c->LineTo(x + side, y + side);
        c->LineTo(x, y + side);
        c->LineTo(x, y);
        group->AddTail(c.release());
    };
    for (int i = 0; i < 4; ++i) {
        const double x = i * kPitch - 10.0;
        square(x, -40.0, 8.0);
        if (i % 2 == 0)
            square(x + 8.0, -40.0, 8.0); // a side shared
        else
            square(x + 8.0, -32.0, 6.0); // a corner shared
    }
    return group;
}

// Contours inside an odd number of others' boxes (exact for these layouts): outwards, each is a
// region of its own besides the frame's.
int HoleCount(const zdContourGroup& group) {
    int holes = 0;
    for (const zdContour* c : group.Contours()) {
        int around = 0;
        for (const zdContour* other : group.Contours())
            around += other != c && other->BoundingBox2D().IsInside(c->BoundingBox2D());
        holes += around % 2;
    }
    return holes;
}

// Outward offsets that need the diagrams: facets, passes, the medial axis.
zdGroupOffsetOptions OutwardOnTheDiagrams(int kind, int threads) {
    zdGroupOffsetOptions o = kind == 1 ? PassOptions(0.5, 1.0, 3, threads) : Options(2.0, threads);
    if (kind == 2)
        o.followAxis = true;
    else
        o.keepArcs = false;
    return o;
}

} // namespace

// An outward offset's outside splits into clusters of outers within reach of each other, each
// in its own frame: on generated layouts with nested and touching contours the result is the
// whole group's single diagram's (the same rings, within a grid cell or two: each kernel scales its
// grid to its own box), and the same on 1, 2 or 8 threads.
TEST(zdGroupOffsetSession, OutwardOffsetsSplitIntoClustersMatchTheWholeGroup) {
    constexpr double kSlackMM = 2.0 * kTolMM;
    const char* const kinds[] = {"Facets", "Passes", "Axis"};
    for (int seed = 1; seed <= kSeeds; ++seed) {
        auto group = NestedAndTouchingLayout(static_cast<unsigned>(seed), 12);
        for (int kind = 0; kind < 3; ++kind) {
            const std::string at = std::string(kinds[kind]) + " seed " + std::to_string(seed);
            zdGroupOffsetSession session;
            zdGroupOffsetOptions split = OutwardOnTheDiagrams(kind, 1);
            split.session = &session;
            const zdGroupOffsetResult serial = zdContourGroupOffsetting(*group).OffsetWithOptions(split);
            ASSERT_TRUE(serial.contours) << at;
            EXPECT_GT(session.DiagramsBuilt(), 1 + HoleCount(*group))
                << at << ": the outside is more than one diagram";

            zdGroupOffsetOptions whole = OutwardOnTheDiagrams(kind, 1);
            whole.splitRegions = false;
            const zdGroupOffsetResult one = zdContourGroupOffsetting(*group).OffsetWithOptions(whole);
            ASSERT_TRUE(one.contours) << at;
            EXPECT_EQ(serial.status, one.status) << at;
            EXPECT_EQ(serial.contours->Count(), one.contours->Count()) << at;
            EXPECT_TRUE(LiesAlong(*serial.contours, *one.contours, kSlackMM)) << at;
            EXPECT_TRUE(LiesAlong(*one.contours, *serial.contours, kSlackMM)) << at;

            const Trace expected = TraceOf(serial.contours.get());
            for (int threads : {2, 8}) {
                const zdGroupOffsetResult r =
                    zdContourGroupOffsetting(*group).OffsetWithOptions(OutwardOnTheDiagrams(kind, threads));
                EXPECT_EQ(r.status, serial.status) << at << " threads " << threads;
                EXPECT_TRUE(TraceOf(r.contours.get()) == expected) << at << " threads " << threads;
            }
        }
    }
}

namespace {
// Presses Cancel (the worker scope's flag) as the offset opens its third region; the regions
// opened after it wait until their run sees the press (on a pool worker, until the pool has
// polled it), so none of them builds a diagram whatever the timing.
std::atomic<int> g_regionsOpened{0};
std::atomic<bool> g_cancel{false};
void CancelAtTheThirdRegion(const char* stage) {
    if (std::string(stage) != zdContourGroupOffsetting::kRegionStage)
        return;
    if (++g_regionsOpened == 3)
        g_cancel = true;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (g_cancel.load() && !zdProgress::CancelPressed() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace

// Cancel pressed while an outward offset of 400 circles runs stops it between its clusters: no
// more diagrams are built, and the call gives no result.
TEST(zdGroupOffsetSession, CancelStopsAnOutwardOffsetBetweenItsClusters) {
    auto group = std::make_unique<zdContourGroup>(true);
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            group->AddTail(zdContour::CreateCircle(9.0 * i, 9.0 * j, 2.5, 0.001, 0.0).release());
    for (int threads : {1, 4}) {
        g_regionsOpened = 0;
        g_cancel = false;
        zdProgress::SetStageHook(&CancelAtTheThirdRegion);
        zdGroupOffsetSession session;
        zdGroupOffsetOptions o = Options(1.5, threads);
        o.keepArcs = false;
        o.session = &session;
        zdGroupOffsetResult r;
        {
            const zdProgress::WorkerScope scope(g_cancel);
            r = zdContourGroupOffsetting(*group).OffsetWithOptions(o);
        }
        zdProgress::SetStageHook(nullptr);
        EXPECT_TRUE(g_cancel.load()) << threads << " threads: Cancel was pressed";
        EXPECT_EQ(r.status, zdGroupOffsetStatus::WalkFailed) << threads << " threads";
        EXPECT_FALSE(r.contours) << threads << " threads";
        // Two before the press (serially exactly those), and on each other thread at most the one
        // it was building.
        if (threads == 1) {
            EXPECT_EQ(session.DiagramsBuilt(), 2);
        }
        EXPECT_LE(session.DiagramsBuilt(), 2 + (threads - 1)) << threads << " threads, of 400";
    }
}

TEST(zdGroupOffsetSession, AFailingDiagramReportsToTheCallersSink) {
    auto group = RandomLayout(5, 4);
    auto far = std::make_unique<zdContour>(0, 0.001);
    // An extent that overflows: the diagram is refused.
    far->AppendPoint(1.7e308, 0);
    far->LineTo(1.7e308, 1e300);
    far->LineTo(-1.7e308, 1e300);
    far->LineTo(1.7e308, 0);
    group->AddTail(far.release());
    RecordingSink sink;
    zdGroupOffsetSession session;
    zdGroupOffsetOptions o = Options(-1.0, 4);
    o.diagnostics = &sink;
    o.session = &session;
    const zdGroupOffsetResult r = zdContourGroupOffsetting(*group).OffsetWithOptions(o);
    EXPECT_EQ(r.status, zdGroupOffsetStatus::DiagramFailed);
    EXPECT_FALSE(r.contours);
    ASSERT_FALSE(sink.ids.empty());
    EXPECT_EQ(sink.ids.front(), "ZdProcessingDataErrorText");
    const int built = session.DiagramsBuilt();
    zdContourGroupOffsetting(*group).OffsetWithOptions(o);
    EXPECT_GT(session.DiagramsBuilt(), built) << "a failed set of diagrams is not reused";
}

} // namespace zdGroupOffsetSessionTest
