// Closed contours that cross themselves (bow-ties with line or arc sides, figure eights, rings
// running twice round, random polygons), seeded: the group offset refuses every one, outwards and
// inwards, with no result and a message to the caller's diagnostics sink, never a silent offset of
// one lobe.  Each case is confirmed to cross itself here by brute force over its sides' chords;
// clean generated outlines are offset as before.
#include "offset/OffsetGeometryCheck.h"
#include "offset/OffsetPropertyShapes.h"
#include "offset/ops/zdContourGroupOffsetting.h"
#include "util/utDiagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace zdContourGroupOffsettingSelfCrossingTest {

using namespace offsettest;

namespace {

constexpr double kTolerance = 0.01;

class CountingSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic&) override { ++reports; }
    int reports = 0;
};

enum class Kind { BowTie, ArcBowTie, FigureEight, TwiceRound, RandomPolygon, Count };

const char* KindName(Kind k) {
    switch (k) {
    case Kind::BowTie:
        return "bow-tie";
    case Kind::ArcBowTie:
        return "bow-tie of arcs";
    case Kind::FigureEight:
        return "figure eight";
    case Kind::TwiceRound:
        return "ring running twice round";
    case Kind::RandomPolygon:
        return "random polygon";
    case Kind::Count:
        break;
    }
    return "";
}

struct Shape {
    std::vector<gePoint2> corners;
    std::vector<double> bulges; // one per side
};

Shape Generate(std::mt19937& rng, Kind kind) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double size = 5.0 + 20.0 * unit(rng);
    Shape s;
    switch (kind) {
    case Kind::BowTie:
    case Kind::ArcBowTie: {
        const double w = size, h = size * (0.3 + unit(rng));
        auto jitter = [&] { return (unit(rng) - 0.5) * 0.2 * size; };
        s.corners = {{jitter(), jitter()},
                     {w + jitter(), h + jitter()},
                     {w + jitter(), jitter()},
                     {jitter(), h + jitter()}};
        break;
    }
    case Kind::FigureEight: {
        const int n = 8 + int(unit(rng) * 50);
        const double skew = 0.5 + unit(rng);
        for (int k = 0; k < n; ++k) {
            const double t = 2.0 * std::numbers::pi * (k + 0.5) / n;
            s.corners.push_back({size * std::cos(t), skew * size * std::sin(t) * std::cos(t)});
        }
        break;
    }
    case Kind::TwiceRound: {
        const int n = 16 + int(unit(rng) * 60);
        const double amp = 0.1 + 0.3 * unit(rng);
        for (int k = 0; k < n; ++k) {
            const double t = 4.0 * std::numbers::pi * (k + 0.25) / n;
            const double r = size * (1.0 + amp * std::cos(1.5 * t));
            s.corners.push_back({r * std::cos(t), r * std::sin(t)});
        }
        break;
    }
    case Kind::RandomPolygon: {
        const int n = 5 + int(unit(rng) * 8);
        for (int k = 0; k < n; ++k)
            s.corners.push_back({size * unit(rng), size * unit(rng)});
        break;
    }
    case Kind::Count:
        break;
    }
    s.bulges.assign(s.corners.size(), 0.0);
    if (kind == Kind::ArcBowTie)
        for (double& b : s.bulges)
            b = (unit(rng) - 0.5) * 0.3;
    return s;
}

std::vector<Side> SidesOfShape(const Shape& s) {
    std::vector<Side> sides;
    for (size_t k = 0; k < s.corners.size(); ++k)
        sides.push_back(SideOf(s.corners[k], s.corners[(k + 1) % s.corners.size()], s.bulges[k]));
    return sides;
}

// Brute force: chords of every side (arcs in 32), each pair of chords not next to each other
// tested for a transversal crossing with a margin well above rounding.
bool CrossesItself(const Shape& s) {
    std::vector<gePoint2> p;
    for (const Side& side : SidesOfShape(s)) {
        const int pieces = side.arc ? 32 : 1;
        for (int i = 0; i < pieces; ++i)
            p.push_back(PointOfSide(side, double(i) / pieces));
    }
    const size_t n = p.size();
    auto orient = [](const gePoint2& a, const gePoint2& b, const gePoint2& c) {
        const double v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        return std::fabs(v) < 1e-9 ? 0 : (v > 0 ? 1 : -1);
    };
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue;
            const gePoint2 &a = p[i], &b = p[(i + 1) % n], &c = p[j], &d = p[(j + 1) % n];
            if (orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0)
                return true;
        }
    return false;
}

std::unique_ptr<zdContourGroup> GroupOf(const Shape& s) {
    auto group = std::make_unique<zdContourGroup>(true);
    auto c = std::make_unique<zdContour>(0, 0.001);
    for (size_t k = 0; k < s.corners.size(); ++k) {
        const gePoint2& a = s.corners[k];
        const gePoint2& b = s.corners[(k + 1) % s.corners.size()];
        if (s.bulges[k] != 0.0)
            c->AddArc(a, b, s.bulges[k]);
        else
            c->AddLine(a, b);
    }
    group->AddTail(std::move(c));
    return group;
}

} // namespace

TEST(zdContourGroupOffsettingSelfCrossing, EveryKindIsRefusedWithAMessage) {
    const int cases = 100 * PropertyRunFactor();
    std::mt19937 rng(1216);
    int tried = 0, failures = 0;
    for (int i = 0; i < cases; ++i) {
        const Kind kind = Kind(i % int(Kind::Count));
        const Shape s = Generate(rng, kind);
        if (!CrossesItself(s))
            continue; // a random polygon that happens to be simple
        ++tried;
        const auto group = GroupOf(s);
        const double distance = (i % 3 == 0 ? -1.0 : 1.0) * (0.1 + 0.03 * (i % 50));
        CountingSink sink;
        zdGroupOffsetOptions options;
        options.distance = distance;
        options.tolerance = kTolerance;
        options.threads = 1;
        options.diagnostics = &sink;
        const zdGroupOffsetResult r = zdContourGroupOffsetting(*group).OffsetWithOptions(options);
        if (r.contours || sink.reports == 0) {
            ++failures;
            ADD_FAILURE() << "case " << i << " (" << KindName(kind) << ", offset " << distance
                          << "): a result without a refusal, status " << int(r.status) << ", " << sink.reports
                          << " messages";
        }
    }
    EXPECT_GT(tried, cases / 2);
    RecordProperty("cases", tried);
    RecordProperty("failures", failures);
}

TEST(zdContourGroupOffsettingSelfCrossing, CleanOutlinesAreStillOffset) {
    OutlineGenerator gen(77);
    for (int i = 0; i < 40; ++i) {
        const OutlineFeature feature = OutlineFeature(i % int(OutlineFeature::Count));
        const GeneratedOutline o = Generate(gen, feature);
        const auto group = offsettest::GroupOf(o, 1.0, 0.001);
        CountingSink sink;
        zdGroupOffsetOptions options;
        options.distance = i % 2 ? 0.3 : -0.2;
        options.tolerance = kTolerance;
        options.threads = 1;
        options.diagnostics = &sink;
        const zdGroupOffsetResult r = zdContourGroupOffsetting(*group).OffsetWithOptions(options);
        EXPECT_NE(r.status, zdGroupOffsetStatus::DiagramFailed)
            << "case " << i << ": " << FeatureName(feature);
        EXPECT_EQ(sink.reports, 0) << "case " << i << ": " << FeatureName(feature);
    }
}

} // namespace zdContourGroupOffsettingSelfCrossingTest
