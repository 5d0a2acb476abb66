// Several offsets of one group through a kept session, and regions offset on several threads: the
// results must be exactly those of fresh serial calls.
#include "offset/ops/zdGroupOffsetSession.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "offset/ops/zdRegionDiagrams.h"
#include "util/utDiagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <random>
#include <string>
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

TEST(zdGroupOffsetSession, TenOffsetsThroughOneSessionEqualTenFreshCalls) {
    auto group = RandomLayout(7, 6);
    zdGroupOffsetSession session;
    for (int k = 1; k <= 10; ++k) {
        zdGroupOffsetOptions o = Options(-0.5 * k, 1);
        const zdGroupOffsetResult fresh = zdContourGroupOffsetting(*group).OffsetWithOptions(o);
        o.session = &session;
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
            const zdGroupOffsetResult serial = zdContourGroupOffsetting(*group).OffsetWithOptions(c.options(1));
            ASSERT_TRUE(serial.contours) << c.name << " seed " << seed;
            const Trace expected = TraceOf(serial.contours.get());
            for (int threads : {2, 8}) {
                const zdGroupOffsetResult r = zdContourGroupOffsetting(*group).OffsetWithOptions(c.options(threads));
                EXPECT_EQ(r.status, serial.status) << c.name << " seed " << seed << " threads " << threads;
                EXPECT_TRUE(TraceOf(r.contours.get()) == expected)
                    << c.name << " seed " << seed << " threads " << threads;
            }
        }
    }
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
