// Property test of one-sided offsets of open polylines (OffsetOpenAndClosed): seeded polylines of
// line and arc sides, hooks whose ends come back near their own sides among them, at two scales,
// in millimetres and inches, offset to the right and to the left.  Every point of a result lies at
// the distance from the polyline and on the asked side of it; the result passes through the true
// offset wherever a disc a little larger than the distance fits on that side.
#include "offset/OffsetGeometryCheck.h"
#include "offset/OffsetPropertyShapes.h"
#include "offset/ops/zdContourGroupOffsetting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zdOffsetOpenPropertyTest {

using namespace offsettest;

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr int kUsualPolylines = 40;
#else
constexpr int kUsualPolylines = 300;
#endif
const int kPolylines = kUsualPolylines * PropertyRunFactor();
constexpr double kToleranceMM = 0.01;
constexpr double kMMPerInch = 25.4;

struct Setting {
    const char* name;
    bool inMM;
    double scale;
};
constexpr Setting kSettings[] = {
    {"mm x1", true, 1.0}, {"inch x1", false, 1.0}, {"mm x25", true, 25.0}, {"inch x25", false, 25.0}};

std::vector<RawSide> RandomPolyline(OutlineGenerator& gen) {
    const int n = gen.Int(2, 6);
    std::vector<gePoint2> pts = {{gen.Uniform(-10, 10), gen.Uniform(-10, 10)}};
    while (int(pts.size()) <= n) {
        const double ang = gen.Uniform(0, 2 * std::numbers::pi), len = gen.Uniform(3, 12);
        pts.push_back({pts.back().x + len * std::cos(ang), pts.back().y + len * std::sin(ang)});
    }
    std::vector<RawSide> sides;
    for (size_t k = 0; k + 1 < pts.size(); ++k)
        sides.push_back({pts[k], pts[k + 1], gen.Uniform(0, 1) < 0.4 ? gen.Uniform(-0.5, 0.5) : 0.0});
    return sides;
}

// Whether p lies on the other side of the polyline than `wanted` (1 right, -1 left): every side
// within `tol` of its nearest (where two sides' offsets meet, either may be nearest) has p's foot
// inside it, on that other side.
bool OnOtherSide(const std::vector<Side>& sides, const gePoint2& p, int wanted, double tol) {
    double best = HUGE_VAL;
    for (const Side& s : sides)
        best = std::min(best, SideDistance(s, p));
    for (const Side& s : sides) {
        const double d = SideDistance(s, p);
        if (d > best + tol)
            continue;
        const double left = LeftOfSide(s, p);
        if (left == 0.0 || std::fabs(std::fabs(left) - d) > 1e-9 * (1.0 + d))
            return false; // nearest an end or a vertex
        if ((left > 0.0 ? -1 : 1) == wanted)
            return false;
    }
    return true;
}

// Hooks and curls: every turn the same way, by 60 to 150 degrees, sides 1 to 6 long, so that the
// polyline comes back within the distance of itself and the asked side's offset breaks into
// pieces.
std::vector<RawSide> CurledPolyline(OutlineGenerator& gen) {
    const int n = gen.Int(3, 7);
    const double way = gen.Uniform(0, 1) < 0.5 ? 1.0 : -1.0;
    double ang = gen.Uniform(0, 2 * std::numbers::pi);
    std::vector<gePoint2> pts = {{gen.Uniform(-5, 5), gen.Uniform(-5, 5)}};
    while (int(pts.size()) <= n) {
        const double len = gen.Uniform(1, 6);
        pts.push_back({pts.back().x + len * std::cos(ang), pts.back().y + len * std::sin(ang)});
        ang += way * gen.Uniform(std::numbers::pi / 3, 5 * std::numbers::pi / 6);
    }
    std::vector<RawSide> sides;
    for (size_t k = 0; k + 1 < pts.size(); ++k)
        sides.push_back({pts[k], pts[k + 1], gen.Uniform(0, 1) < 0.4 ? gen.Uniform(-0.4, 0.4) : 0.0});
    return sides;
}

struct Findings {
    int checked = 0;
    int failures = 0;
    std::vector<std::string> reports;
    void Fail(const std::string& what) {
        ++failures;
        if (reports.size() < 12)
            reports.push_back(what);
    }
};

void Check(const std::string& name, const std::vector<Side>& sides, double distance, double tol,
           const zdGroupOffsetResult& r, Findings& f) {
    const int wanted = distance > 0.0 ? 1 : -1;
    const double d = std::fabs(distance);
    // Points of the true offset on the asked side that the result must pass through.
    std::vector<gePoint2> sure;
    for (const Side& s : sides)
        for (double u : {0.25, 0.5, 0.75}) {
            const gePoint2 q = PointOfSide(s, u);
            const gePoint2 a = PointOfSide(s, u - 1e-6), b = PointOfSide(s, u + 1e-6);
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            const geVector2 right((b.y - a.y) / len, -(b.x - a.x) / len);
            const geVector2 n = wanted > 0 ? right : -right;
            const gePoint2 probe = q + n * (d + 3 * tol);
            if (DistanceToSides(sides, probe) >= d + 3 * tol - 1e-9 * d)
                sure.push_back(q + n * d);
        }
    if (!r.contours) {
        if (!sure.empty())
            f.Fail(name + ": null (" + r.Reason() + "), though the offset exists");
        return;
    }
    double nearer = 0.0, further = 0.0;
    int wrongSide = 0;
    for (const Sample& s : SamplesOf(*r.contours, 6)) {
        const double dist = DistanceToSides(sides, s.p);
        nearer = std::max(nearer, d - dist);
        further = std::max(further, dist - d);
        if (OnOtherSide(sides, s.p, wanted, tol))
            ++wrongSide;
    }
    std::ostringstream m;
    if (nearer > tol || further > tol)
        m << " " << nearer << " nearer, " << further << " further;";
    if (wrongSide > 0)
        m << " " << wrongSide << " points on the other side;";
    const std::vector<Side> out = SidesOf(*r.contours);
    for (const gePoint2& p : sure)
        if (DistanceToSides(out, p) > 2 * tol) {
            m << " misses the offset at " << p.x << ", " << p.y << ";";
            break;
        }
    if (!m.str().empty())
        f.Fail(name + ":" + m.str());
}

template <class MakePolyline> Findings RunPolylines(unsigned seed, int count, MakePolyline&& make) {
    OutlineGenerator gen(seed);
    Findings f;
    for (int drawn = 0; f.checked < count && drawn < 4 * count; ++drawn) {
        const std::vector<RawSide> raw = make(gen);
        const double u = gen.Uniform(0, 1);
        // Simple polylines only: the sides' offsets are then the whole story.
        std::vector<Side> unscaled = SidesOfRaw(raw);
        bool clean = true;
        for (size_t i = 0; i < unscaled.size() && clean; ++i)
            for (size_t j = i + 2; j < unscaled.size() && clean; ++j)
                clean =
                    !SidesNear(unscaled[i], unscaled[j], 1e-2) && !SidesNear(unscaled[j], unscaled[i], 1e-2);
        for (size_t i = 0; i + 1 < unscaled.size() && clean; ++i)
            clean = !SidesNear(unscaled[i], unscaled[i + 1], 1e-3, true);
        if (!clean)
            continue;
        const Setting& setting = kSettings[size_t(f.checked) % std::size(kSettings)];
        const double unit = setting.inMM ? 1.0 : 1.0 / kMMPerInch;
        const double scale = setting.scale * unit;
        const double tol = kToleranceMM * unit;
        std::vector<RawSide> scaled = raw;
        for (RawSide& s : scaled) {
            s.a = gePoint2(s.a.x * scale, s.a.y * scale);
            s.b = gePoint2(s.b.x * scale, s.b.y * scale);
        }
        const std::vector<Side> sides = SidesOfRaw(scaled);
        const double distance = (0.1 + 3.0 * u) * scale;
        for (double signedDistance : {distance, -distance}) {
            zdContourGroup g(true);
            g.AddTail(ContourOf(scaled, 0.001 * unit).release());
            zdGroupOffsetOptions o;
            o.inMM = setting.inMM;
            o.tolerance = tol;
            o.distance = signedDistance;
            const zdGroupOffsetResult r = zdContourGroupOffsetting(g).OffsetOpenAndClosed(o);
            std::ostringstream name;
            name << "polyline " << f.checked << " (" << setting.name << ") at " << signedDistance;
            Check(name.str(), sides, signedDistance, tol, r, f);
        }
        ++f.checked;
    }
    std::printf("[ offsets ] %d polylines, %d failures\n", f.checked, f.failures);
    for (const std::string& r : f.reports)
        std::printf("[ offsets ] %s\n", r.c_str());
    return f;
}

} // namespace

TEST(zdOffsetOpenProperty, EachSideOfAPolylineLiesAtItsDistanceOnThatSide) {
    const Findings f = RunPolylines(20261216, kPolylines, RandomPolyline);
    EXPECT_EQ(f.checked, kPolylines);
    EXPECT_EQ(f.failures, 0);
}

// Hooks and curls whose asked side's offset comes in pieces: none of the other side's.
TEST(zdOffsetOpenProperty, CurledPolylinesKeepToTheAskedSide) {
    const Findings f = RunPolylines(20261222, kPolylines, CurledPolyline);
    EXPECT_EQ(f.checked, kPolylines);
    EXPECT_EQ(f.failures, 0);
}

} // namespace zdOffsetOpenPropertyTest
