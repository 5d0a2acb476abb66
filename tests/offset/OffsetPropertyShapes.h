#pragma once
// Seeded random outlines for the offset property tests: star-shaped outlines of line and arc sides,
// with islands, a near-touching second part, tiny sides, and notches whose apex is a tiny arc.
// Outer contours run anticlockwise and islands clockwise, so the region lies left of every side.
#include "offset/OffsetGeometryCheck.h"

#include "geometry/geMatrix3.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "support/PropertySeed.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace offsettest {

enum class OutlineFeature {
    Plain,
    Island,
    NearTouching,
    TinySide,
    TinyArcNotch,
    Count, // the features of clean outlines end here
    TouchingIsland,
    TouchingParts,
    NearCoincidentPair,
    NearlyTouchingParts,
    SelfTouching,
    Annulus,
    Slot,
    PointCluster,
    TinyFillets,
};

inline const char* FeatureName(OutlineFeature f) {
    switch (f) {
    case OutlineFeature::Plain:
        return "plain";
    case OutlineFeature::Island:
        return "island";
    case OutlineFeature::NearTouching:
        return "near-touching";
    case OutlineFeature::TinySide:
        return "tiny side";
    case OutlineFeature::TinyArcNotch:
        return "tiny arc at a notch";
    case OutlineFeature::TouchingIsland:
        return "island touching the outline";
    case OutlineFeature::TouchingParts:
        return "parts touching at a vertex";
    case OutlineFeature::NearCoincidentPair:
        return "near-coincident vertex pair";
    case OutlineFeature::NearlyTouchingParts:
        return "parts 1e-9 to 1e-5 apart at a vertex";
    case OutlineFeature::SelfTouching:
        return "outline touching itself at a vertex (a second part or a hole)";
    case OutlineFeature::Annulus:
        return "annulus";
    case OutlineFeature::Slot:
        return "slot";
    case OutlineFeature::PointCluster:
        return "cluster of vertices";
    case OutlineFeature::TinyFillets:
        return "corners rounded by near-vanishing tangent arcs";
    case OutlineFeature::Count:
        break;
    }
    return "";
}

// How many times the usual number of cases the property tests run: GRAVIX_OFFSET_PROPERTY_RUNS
// (a whole number, 1 when unset) for a larger run by hand; CI runs the usual number.
inline int PropertyRunFactor() {
    const char* runs = std::getenv("GRAVIX_OFFSET_PROPERTY_RUNS");
    const int factor = runs ? std::atoi(runs) : 1;
    return factor > 0 ? factor : 1;
}

// GRAVIX_OFFSET_PROPERTY_ONLY: the one generated outline (by index) whose offsets a run by hand
// checks, the others drawn but skipped; -1 when unset: all.
inline int OnlyPropertyOutline() {
    const char* only = std::getenv("GRAVIX_OFFSET_PROPERTY_ONLY");
    return only && *only ? std::atoi(only) : -1;
}

// One side of a generated outline before it becomes spans: a line (bulge 0) or an arc.
struct RawSide {
    gePoint2 a, b;
    double bulge = 0.0;
};

class OutlineGenerator {
public:
    // GRAVIX_PROPERTY_SEED mixes another seed into the test's own.
    explicit OutlineGenerator(unsigned seed) : m_rng(MixedPropertySeed(seed)) {}

    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_rng); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    // A star about c with radii in [rMin, rMax]; a share of the sides are arcs of |bulge| <= maxBulge.
    std::vector<RawSide> Star(const gePoint2& c, double rMin, double rMax, int nMin, int nMax,
                              double maxBulge) {
        const int n = Int(nMin, nMax);
        std::vector<gePoint2> pts;
        for (int k = 0; k < n; ++k) {
            const double a = 2 * std::numbers::pi * (k + 0.8 * Uniform(0, 1)) / n;
            const double r = Uniform(rMin, rMax);
            pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
        }
        std::vector<RawSide> sides;
        for (int k = 0; k < n; ++k)
            sides.push_back(
                {pts[k], pts[(k + 1) % n], Uniform(0, 1) < 0.6 ? Uniform(-maxBulge, maxBulge) : 0.0});
        return sides;
    }

    // Replaces side k (made straight) by a V notch whose apex is a tiny arc, pointing into the
    // region or out of it.
    void InsertTinyArcNotch(std::vector<RawSide>& sides, int k) {
        const RawSide s = sides[k];
        const geVector2 t = s.b - s.a;
        const double len = t.Length();
        const geVector2 u(t.x / len, t.y / len);
        const geVector2 in(-u.y, u.x); // left: into the region
        const double width = std::min(Uniform(0.2, 2.0), 0.6 * len);
        const double depth = Uniform(0.05, 1.0);
        const double chord = Uniform(0.005, 0.06);
        const gePoint2 m = s.a + t * 0.5;
        const gePoint2 p1 = m - u * (width / 2), p2 = m + u * (width / 2);
        const gePoint2 apex = m + in * (Uniform(0, 1) < 0.5 ? depth : -depth);
        const gePoint2 a1 = apex - u * (chord / 2), a2 = apex + u * (chord / 2);
        const double bulge = (Uniform(0, 1) < 0.5 ? 1 : -1) * Uniform(0.02, 0.6);
        std::vector<RawSide> notch = {
            {s.a, p1, 0.0}, {p1, a1, 0.0}, {a1, a2, bulge}, {a2, p2, 0.0}, {p2, s.b, 0.0}};
        sides.erase(sides.begin() + k);
        sides.insert(sides.begin() + k, notch.begin(), notch.end());
    }

    // Splits side k (made straight) near its start, leaving a side of tiny length: 10^lo to
    // 10^hi long.
    // kink: the tiny side's turn off the side, a share of its length to the right.
    void InsertTinySide(std::vector<RawSide>& sides, int k, double lo = -5, double hi = -2.5,
                        double kink = 0.3) {
        RawSide& s = sides[k];
        s.bulge = 0.0;
        const geVector2 t = s.b - s.a;
        const double tiny = std::pow(10.0, Uniform(lo, hi)) / t.Length();
        const gePoint2 p = s.a + t * tiny;
        // A small kink so the tiny side is not collinear with the rest.
        const gePoint2 q(p.x + kink * tiny * t.y, p.y - kink * tiny * t.x);
        const RawSide rest{q, s.b, 0.0};
        s.b = q;
        sides.insert(sides.begin() + k + 1, rest);
    }

    std::mt19937& Rng() { return m_rng; }

private:
    std::mt19937 m_rng;
};

inline std::unique_ptr<zdContour> ContourOf(const std::vector<RawSide>& sides, double tol) {
    auto c = std::make_unique<zdContour>(0, tol);
    for (const RawSide& s : sides) {
        if (s.bulge == 0.0)
            c->AddLine(s.a, s.b);
        else
            c->AddArc(s.a, s.b, s.bulge);
    }
    return c;
}

inline std::vector<Side> SidesOfRaw(const std::vector<RawSide>& raw) {
    std::vector<Side> v;
    for (const RawSide& s : raw)
        v.push_back(SideOf(s.a, s.b, s.bulge));
    return v;
}

// The signed distance of p from side t's line or circle, positive on its left (for an arc: towards
// its centre when it turns anticlockwise); 0 where p's foot lies outside the side.
inline double LeftOfSide(const Side& t, const gePoint2& p) {
    if (!t.arc) {
        const double dx = t.b.x - t.a.x, dy = t.b.y - t.a.y;
        const double len2 = dx * dx + dy * dy;
        const double u = len2 > 0.0 ? ((p.x - t.a.x) * dx + (p.y - t.a.y) * dy) / len2 : -1.0;
        if (u <= 0.0 || u >= 1.0)
            return 0.0;
        return (dx * (p.y - t.a.y) - dy * (p.x - t.a.x)) / std::sqrt(len2);
    }
    if (!WithinSweep(t, p))
        return 0.0;
    const double out = std::hypot(p.x - t.centre.x, p.y - t.centre.y) - t.radius;
    return t.sweep > 0 ? -out : out;
}

inline gePoint2 PointOfSide(const Side& s, double u) {
    if (!s.arc)
        return gePoint2(s.a.x + u * (s.b.x - s.a.x), s.a.y + u * (s.b.y - s.a.y));
    const double ang = std::atan2(s.a.y - s.centre.y, s.a.x - s.centre.x) + u * s.sweep;
    return gePoint2(s.centre.x + s.radius * std::cos(ang), s.centre.y + s.radius * std::sin(ang));
}

// Whether side s comes nearer than `gap` to side t or crosses it (two samples in a row on opposite
// sides of t), by dense sampling of s against t's exact geometry.  With `sharedEnd` (s ends where t
// starts) the samples at that end are left out of the distance test: two arcs meeting at a sharp
// spike can still bend into each other further on.
inline bool SidesNear(const Side& s, const Side& t, double gap, bool sharedEnd = false) {
    const int n = 48;
    double previous = 0.0;
    for (int i = 0; i <= n; ++i) {
        const gePoint2 p = PointOfSide(s, double(i) / n);
        const double left = LeftOfSide(t, p);
        if (left != 0.0 && previous != 0.0 && (left > 0.0) != (previous > 0.0))
            return true;
        previous = left;
        if (sharedEnd) {
            if (i < n && left != 0.0 && std::fabs(left) < gap)
                return true;
        } else if (SideDistance(t, p) < gap) {
            return true;
        }
    }
    return false;
}

// Whether the outlines are simple and apart from each other: no two non-adjacent sides nearer
// than `gap`, no two sides crossing.  Rejects self-crossing stars, islands touching the outline and the like.
inline bool IsCleanOutline(const std::vector<std::vector<RawSide>>& contours, double gap) {
    std::vector<std::vector<Side>> all;
    for (const auto& c : contours)
        all.push_back(SidesOfRaw(c));
    for (size_t ci = 0; ci < all.size(); ++ci)
        for (size_t cj = ci; cj < all.size(); ++cj)
            for (size_t i = 0; i < all[ci].size(); ++i)
                for (size_t j = ci == cj ? i + 1 : 0; j < all[cj].size(); ++j) {
                    const size_t n = all[ci].size();
                    if (ci == cj && (j == i + 1 || (i == 0 && j == n - 1))) {
                        const Side& before = j == i + 1 ? all[ci][i] : all[cj][j];
                        const Side& after = j == i + 1 ? all[cj][j] : all[ci][i];
                        if (SidesNear(before, after, gap, true))
                            return false;
                        continue;
                    }
                    if (SidesNear(all[ci][i], all[cj][j], gap) || SidesNear(all[cj][j], all[ci][i], gap))
                        return false;
                }
    return true;
}

// As IsCleanOutline, for outlines that touch at `touch` only: samples within `around` of it are
// left out, and sides meeting there are not tested against each other.
inline bool IsCleanTouchingOutline(const std::vector<std::vector<RawSide>>& contours, const gePoint2& touch,
                                   double around, double gap) {
    std::vector<std::vector<Side>> all;
    for (const auto& c : contours) {
        all.push_back(SidesOfRaw(c));
        if (!IsCleanOutline({c}, gap))
            return false;
    }
    auto atTouch = [&](const Side& s) {
        return std::hypot(s.a.x - touch.x, s.a.y - touch.y) < 1e-12 ||
               std::hypot(s.b.x - touch.x, s.b.y - touch.y) < 1e-12;
    };
    for (size_t ci = 0; ci < all.size(); ++ci)
        for (size_t cj = 0; cj < all.size(); ++cj) {
            if (ci == cj)
                continue;
            for (const Side& s : all[ci])
                for (const Side& t : all[cj]) {
                    const bool bothAtTouch = atTouch(s) && atTouch(t);
                    constexpr int n = 48;
                    for (int i = 0; i <= n; ++i) {
                        const gePoint2 p = PointOfSide(s, double(i) / n);
                        if (std::hypot(p.x - touch.x, p.y - touch.y) < around)
                            continue;
                        if (SideDistance(t, p) < (bothAtTouch ? 0.0 : gap))
                            return false;
                    }
                }
        }
    // No crossing: every sample of one contour off the touch lies on one side of the other.
    for (size_t ci = 0; ci < all.size(); ++ci)
        for (size_t cj = 0; cj < all.size(); ++cj) {
            if (ci == cj)
                continue;
            int inside = 0, outside = 0;
            for (const Side& s : all[ci])
                for (int i = 0; i <= 8; ++i) {
                    const gePoint2 p = PointOfSide(s, i / 8.0);
                    if (std::hypot(p.x - touch.x, p.y - touch.y) < around)
                        continue;
                    (IsInside(all[cj], p) ? inside : outside)++;
                }
            if (inside > 0 && outside > 0)
                return false;
        }
    return true;
}

// The ring started at another of its sides.
inline std::vector<RawSide> StartingAt(const std::vector<RawSide>& sides, size_t start) {
    std::vector<RawSide> out(sides.begin() + long(start), sides.end());
    out.insert(out.end(), sides.begin(), sides.begin() + long(start));
    return out;
}

struct GeneratedOutline {
    std::vector<std::vector<RawSide>> contours; // outer outlines anticlockwise, islands clockwise
    OutlineFeature feature = OutlineFeature::Plain;
    double smallestGap = 0.0; // the narrowest designed gap between parts, unscaled
};

inline std::vector<RawSide> Reversed(std::vector<RawSide> sides) {
    std::reverse(sides.begin(), sides.end());
    for (RawSide& s : sides) {
        std::swap(s.a, s.b);
        s.bulge = -s.bulge;
    }
    return sides;
}

// One outline with the feature; empty when the draw gave an unclean outline (the caller skips it).
inline GeneratedOutline Generate(OutlineGenerator& gen, OutlineFeature feature) {
    GeneratedOutline out;
    out.feature = feature;
    switch (feature) {
    case OutlineFeature::Plain:
        out.contours.push_back(gen.Star({0, 0}, 2, 10, 3, 16, 0.3));
        break;
    case OutlineFeature::Island: {
        out.contours.push_back(gen.Star({0, 0}, 5, 10, 6, 14, 0.25));
        const int islands = gen.Int(1, 2);
        for (int i = 0; i < islands; ++i) {
            const gePoint2 c(islands == 1 ? 0.0 : (i == 0 ? -2.2 : 2.2), gen.Uniform(-0.5, 0.5));
            out.contours.push_back(Reversed(gen.Star(c, 0.4, 1.6, 3, 9, 0.4)));
        }
        break;
    }
    case OutlineFeature::NearTouching: {
        std::vector<RawSide> a = gen.Star({0, 0}, 2, 4, 4, 10, 0.3);
        double maxX = -HUGE_VAL;
        for (const Side& s : SidesOfRaw(a)) {
            maxX = std::max({maxX, s.a.x, s.b.x});
            if (s.arc && WithinSweep(s, gePoint2(s.centre.x + 1.0, s.centre.y)))
                maxX = std::max(maxX, s.centre.x + s.radius);
        }
        const double gap = std::pow(10.0, gen.Uniform(-2.7, -0.7));
        const double x0 = maxX + gap, w = gen.Uniform(1, 4), h = gen.Uniform(1, 4);
        std::vector<RawSide> b = {{{x0, -h}, {x0 + w, -h}, 0.0},
                                  {{x0 + w, -h}, {x0 + w, h}, gen.Uniform(0, 0.4)},
                                  {{x0 + w, h}, {x0, h}, 0.0},
                                  {{x0, h}, {x0, -h}, 0.0}};
        out.contours.push_back(std::move(a));
        out.contours.push_back(std::move(b));
        out.smallestGap = gap;
        break;
    }
    case OutlineFeature::TinySide: {
        std::vector<RawSide> a = gen.Star({0, 0}, 2, 10, 4, 14, 0.3);
        gen.InsertTinySide(a, gen.Int(0, int(a.size()) - 1));
        out.contours.push_back(std::move(a));
        break;
    }
    case OutlineFeature::NearCoincidentPair: {
        // Two vertices 1e-9 to 1e-5 apart, at one or two places of a clean star (the sides either
        // side of such a pair come nearer than any gap the clean test allows).
        std::vector<RawSide> a = gen.Star({0, 0}, 2, 10, 4, 14, 0.3);
        if (!IsCleanOutline({a}, 5e-4))
            return out;
        const int pairs = gen.Int(1, 2);
        for (int p = 0; p < pairs; ++p)
            gen.InsertTinySide(a, gen.Int(0, int(a.size()) - 1), -9, -5, gen.Uniform(-1, 1));
        out.contours.push_back(std::move(a));
        return out;
    }
    case OutlineFeature::TinyFillets: {
        // A star of straight sides whose corners are rounded by arcs tangent to both sides, of
        // radii down to 1e-5 (some corners left sharp), among them corners turning by a hair.  Or
        // a star whose arcs leave each corner within a hair of the side before it (or exactly along
        // it): arc-line and arc-arc joints turning by nearly nothing.
        if (gen.Uniform(0, 1) < 0.5) {
            std::vector<RawSide> a = gen.Star({0, 0}, 2, 10, 4, 14, 0.0);
            auto direction = [](const geVector2& v) { return std::atan2(v.y, v.x); };
            auto wrap = [](double x) { return std::remainder(x, 2 * std::numbers::pi); };
            for (size_t k = 1; k < a.size(); ++k) {
                if (gen.Uniform(0, 1) < 0.3)
                    continue;
                const RawSide& in = a[k - 1];
                const double chordIn = direction(in.b - in.a);
                const double endIn = chordIn + 2.0 * std::atan(in.bulge); // the sweep's half
                const double hair = gen.Uniform(0, 1) < 0.3 ? 0.0
                                                            : std::pow(10.0, gen.Uniform(-7, -2)) *
                                                                  (gen.Uniform(0, 1) < 0.5 ? 1 : -1);
                const double sweep = 2.0 * wrap(direction(a[k].b - a[k].a) - endIn - hair);
                if (std::fabs(sweep) < 2.0)
                    a[k].bulge = std::tan(sweep / 4);
            }
            out.contours.push_back(std::move(a));
            if (!IsCleanOutline(out.contours, 1e-6))
                out.contours.clear();
            return out;
        }
        std::vector<RawSide> star = gen.Star({0, 0}, 2, 10, 3, 14, 0.0);
        const size_t n = star.size();
        if (gen.Uniform(0, 1) < 0.5) {
            // A corner that hardly turns: a side split at its middle, the point moved a hair aside.
            const size_t k = size_t(gen.Int(0, int(n) - 1));
            const RawSide sk = star[k];
            const geVector2 t = sk.b - sk.a;
            const double lean = std::pow(10.0, gen.Uniform(-6, -2)) * (gen.Uniform(0, 1) < 0.5 ? 1 : -1);
            const gePoint2 m(sk.a.x + 0.5 * t.x - lean * t.y, sk.a.y + 0.5 * t.y + lean * t.x);
            star[k].b = m;
            star.insert(star.begin() + long(k) + 1, RawSide{m, sk.b, 0.0});
        }
        std::vector<RawSide> a;
        std::vector<gePoint2> from(star.size()), to(star.size()); // each side's ends after rounding
        std::vector<RawSide> fillets(star.size());
        for (size_t k = 0; k < star.size(); ++k) {
            from[k] = star[k].a;
            to[k] = star[k].b;
        }
        for (size_t k = 0; k < star.size(); ++k) {
            // The corner at the start of side k, between side k - 1 and side k.
            const RawSide& in = star[(k + star.size() - 1) % star.size()];
            const RawSide& out = star[k];
            if (gen.Uniform(0, 1) < 0.2)
                continue; // sharp
            const geVector2 u1 = (in.b - in.a) * (1.0 / (in.b - in.a).Length());
            const geVector2 u2 = (out.b - out.a) * (1.0 / (out.b - out.a).Length());
            const double turn = std::atan2(u1.x * u2.y - u1.y * u2.x, u1.x * u2.x + u1.y * u2.y);
            const double r = std::pow(10.0, gen.Uniform(-5, -1));
            const double t = r * std::tan(std::fabs(turn) / 2);
            if (t > 0.3 * (in.b - in.a).Length() || t > 0.3 * (out.b - out.a).Length() || t < 1e-12)
                continue;
            const gePoint2 p = out.a;
            const gePoint2 s0 = p - u1 * t, s1 = p + u2 * t;
            to[(k + star.size() - 1) % star.size()] = s0;
            from[k] = s1;
            fillets[k] = RawSide{s0, s1, std::tan(turn / 4)};
        }
        for (size_t k = 0; k < star.size(); ++k) {
            if (fillets[k].bulge != 0.0)
                a.push_back(fillets[k]);
            a.push_back({from[k], to[k], 0.0});
        }
        // The star's sides are in angular order, so it is simple; the rounding stays at its corners
        // (where the clean test would find the tangent sides too near each other).
        out.contours.push_back(std::move(a));
        return out;
    }
    case OutlineFeature::PointCluster: {
        // Three to eight vertices within 1e-9 to 1e-4 of each other at one corner of a clean star,
        // turning every way (a trace's or a digitiser's jitter).
        std::vector<RawSide> a = gen.Star({0, 0}, 2, 10, 4, 14, 0.3);
        if (!IsCleanOutline({a}, 5e-4))
            return out;
        const int k = gen.Int(0, int(a.size()) - 1);
        const int extra = gen.Int(2, 7);
        for (int p = 0; p < extra; ++p)
            gen.InsertTinySide(a, k + p, -9, -4, gen.Uniform(-3, 3));
        out.contours.push_back(std::move(a));
        return out;
    }
    case OutlineFeature::TinyArcNotch: {
        std::vector<RawSide> a = gen.Star({0, 0}, 4, 10, 3, 10, 0.3);
        const int k = gen.Int(0, int(a.size()) - 1);
        a[k].bulge = 0.0;
        gen.InsertTinyArcNotch(a, k);
        out.contours.push_back(std::move(a));
        break;
    }
    case OutlineFeature::TouchingIsland:
    case OutlineFeature::TouchingParts:
    case OutlineFeature::NearlyTouchingParts:
    case OutlineFeature::SelfTouching: {
        // A star and a second ring that shares one point with it: an island whose vertex lies on
        // a straight side of the outline, or a part whose vertex is one of the outline's vertices.
        std::vector<RawSide> a = gen.Star({0, 0}, 5, 10, 5, 12, 0.25);
        const int k = gen.Int(0, int(a.size()) - 1);
        const bool island = feature == OutlineFeature::TouchingIsland;
        // One contour touching itself: the second part spliced into the star where they touch.
        const bool spliced = feature == OutlineFeature::SelfTouching;
        RawSide& side = a[size_t(k)];
        side.bulge = 0.0;
        if (!island)
            a[size_t(k + 1) % a.size()].bulge = 0.0;
        const geVector2 t = side.b - side.a;
        const double len = t.Length();
        const geVector2 u(t.x / len, t.y / len);
        const geVector2 in(-u.y, u.x); // left of an anticlockwise outline: into it
        // The island's vertex inside the side; the part's at the side's end, pointing outwards
        // between the two sides that meet there.
        gePoint2 touch = island ? side.a + t * gen.Uniform(0.3, 0.7) : side.b;
        geVector2 away = in;
        if (!island) {
            const RawSide& next = a[size_t(k + 1) % a.size()];
            const geVector2 tn = next.b - next.a;
            const geVector2 un(tn.x / tn.Length(), tn.y / tn.Length());
            const geVector2 bis(u.x - un.x, u.y - un.y);
            const double bl = bis.Length();
            if (bl < 1e-6)
                break;
            away = geVector2(bis.x / bl, bis.y / bl);
        }
        const double size = gen.Uniform(0.5, 2.0);
        const gePoint2 centre = touch + away * size;
        // The ring's other vertices round its centre, clear of the touching point's direction.
        // Nearly touching: the second part's vertex a hair away from the outline's.
        const double hair =
            feature == OutlineFeature::NearlyTouchingParts ? std::pow(10.0, gen.Uniform(-9, -5)) : 0.0;
        std::vector<gePoint2> pts = {touch + away * hair};
        const double base = std::atan2(-away.y, -away.x);
        const int n = gen.Int(3, 7);
        for (int v = 1; v <= n; ++v) {
            const double ang = base + 2 * std::numbers::pi * (v + gen.Uniform(-0.3, 0.3)) / (n + 1);
            const double r = size * gen.Uniform(0.4, 0.9);
            pts.push_back({centre.x + r * std::cos(ang), centre.y + r * std::sin(ang)});
        }
        std::vector<RawSide> b;
        for (size_t v = 0; v < pts.size(); ++v)
            b.push_back({pts[v], pts[(v + 1) % pts.size()],
                         v == 0 || v + 1 == pts.size() ? 0.0 : gen.Uniform(-0.3, 0.3)});
        if (island)
            b = Reversed(std::move(b));
        // Where each ring starts: at the touching point half the time.
        const auto startOf = [&](size_t count, size_t atTouch) {
            return gen.Uniform(0, 1) < 0.5 ? atTouch : size_t(gen.Int(0, int(count) - 1));
        };
        if (spliced) {
            if (!IsCleanTouchingOutline({a, b}, touch, 0.2 * size, 1e-3))
                return out;
            // At a reflex vertex of the star the second loop lies inside it: a hole there, run
            // the other way or (half the time) the same way round as the outline, which the
            // contours' nesting still reads as a hole.
            if (IsInside(SidesOfRaw(a), pts[1]) && gen.Uniform(0, 1) < 0.5)
                b = Reversed(std::move(b));
            std::vector<RawSide> one(a.begin(), a.begin() + k + 1);
            one.insert(one.end(), b.begin(), b.end());
            one.insert(one.end(), a.begin() + k + 1, a.end());
            out.contours.push_back(StartingAt(one, startOf(one.size(), size_t(k + 1))));
            return out;
        }
        a = StartingAt(a, island ? size_t(gen.Int(0, int(a.size()) - 1))
                                 : startOf(a.size(), size_t(k + 1) % a.size()));
        b = StartingAt(b, startOf(b.size(), 0)); // its first side runs from the touching point
        out.contours.push_back(std::move(a));
        out.contours.push_back(std::move(b));
        if (!IsCleanTouchingOutline(out.contours, touch, 0.2 * size, 1e-3))
            out.contours.clear();
        return out;
    }
    case OutlineFeature::Annulus: // made by the half-width test itself
    case OutlineFeature::Slot:
    case OutlineFeature::Count:
        break;
    }
    const double gap = out.smallestGap > 0.0 ? out.smallestGap / 2 : 1e-3;
    if (!IsCleanOutline(out.contours, std::min(gap, 1e-3) * 0.5))
        out.contours.clear();
    return out;
}

// The outline as a contour group, every coordinate multiplied by scale.
// Brute force over a closed polygon: every two edges not next to each other tested for a proper
// crossing (each edge's ends on either side of the other's line by more than `margin`); a crossing
// counts when both loops it closes (through the crossing point) enclose more than `leastLobe`
// (square units): lobes, not hairline slivers.  Quadratic: for checks, not for the program.
inline bool PolygonCrossesItself(const std::vector<gePoint2>& p, double leastLobe, double margin) {
    const size_t n = p.size();
    auto orient = [margin](const gePoint2& a, const gePoint2& b, const gePoint2& c) {
        const double v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        return std::fabs(v) <= margin ? 0 : (v > 0 ? 1 : -1);
    };
    // The loop x, p[from], ..., p[to], back to x.
    auto loopArea = [&](const gePoint2& x, size_t from, size_t to) {
        double twice = 0.0;
        gePoint2 a = x;
        for (size_t k = from;; k = (k + 1) % n) {
            twice += (a.x - x.x) * (p[k].y - x.y) - (p[k].x - x.x) * (a.y - x.y);
            a = p[k];
            if (k == to)
                break;
        }
        return 0.5 * std::fabs(twice);
    };
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue;
            const gePoint2 &a = p[i], &b = p[(i + 1) % n], &c = p[j], &d = p[(j + 1) % n];
            if (orient(a, b, c) * orient(a, b, d) >= 0 || orient(c, d, a) * orient(c, d, b) >= 0)
                continue;
            const double t = ((c.x - a.x) * (d.y - c.y) - (c.y - a.y) * (d.x - c.x)) /
                             ((b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x));
            const gePoint2 x(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
            if (loopArea(x, (i + 1) % n, j) > leastLobe && loopArea(x, (j + 1) % n, i) > leastLobe)
                return true;
        }
    return false;
}

inline std::unique_ptr<zdContourGroup> GroupOf(const GeneratedOutline& o, double scale, double contourTol) {
    auto g = std::make_unique<zdContourGroup>(true);
    for (const auto& raw : o.contours) {
        std::vector<RawSide> scaled = raw;
        for (RawSide& s : scaled) {
            s.a = gePoint2(s.a.x * scale, s.a.y * scale);
            s.b = gePoint2(s.b.x * scale, s.b.y * scale);
        }
        g->AddTail(ContourOf(scaled, contourTol).release());
    }
    return g;
}

// One side of a corner that doubles back: the arc from the corner's tip at the origin through
// (length, 0), bulging by `sag` between them (up for sag > 0), run on to x = 2.3 length.  Two of
// them, one bulging each way, close a sliver between the tip and (length, 0).
struct DoubledBackArc {
    gePoint2 end;
    double bulge = 0.0; // from the tip to the end
};

inline DoubledBackArc DoubledBackArcThrough(double length, double sag) {
    const double h = std::fabs(sag), r = (length * length / 4 + h * h) / (2 * h);
    const double side = sag > 0 ? 1.0 : -1.0; // the arc's side of the axis; its centre is across
    const gePoint2 centre(length / 2, -side * (r - h));
    const gePoint2 end(2.3 * length, centre.y + side * std::sqrt(r * r - 3.24 * length * length));
    const double sweep = std::atan2(end.y - centre.y, end.x - centre.x) - std::atan2(-centre.y, -centre.x);
    return {end, std::tan(sweep / 4)};
}

} // namespace offsettest
