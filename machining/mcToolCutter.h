#pragma once
// Cuts a tool's shape into a height grid (mcHeightGrid) and asks where the tool touches it.  One
// cutter per simulation or projection: PrepareCutting once per grid, then many cuts, then
// ReleaseSimulationData.  The cutter borrows the tool (which must outlive it) and keeps the
// working state: the grid, step and search radii, and the tool's shape in the grid's unit, so
// that no cut asks the tool again per cell: in closed form for flat, ball, V (cone), radiused
// (torus), tapered ball (sphere and cone) and engraving (flat and cone) undersides, otherwise
// sampled once from the tool's profile, the samples' chords kept from standing above its corners
// (a step, a ledge), where they would hold the tool too low.
//
// A grid point (i, j) stands at (origin x + i * cell x, origin y + j * cell y); points without a
// height (kNoHeight) are never lowered or touched.  Cutting lowers a point to the tool surface
// there (tip z + the surface height at the point's horizontal distance d from the axis) when that
// is below it: a min-update, so the order of cuts does not change the result.
//
// A straight move is cut as stamps of the tool one step (the cell size) apart.  The fast sweep
// gives exactly the heights those stamps would leave, but in one pass over the cells the move
// covers: per cell it finds the stamp that cuts it deepest (the nearest stamp for a level move of
// a tool whose surface rises outwards) instead of visiting every cell once per stamp.  For level
// moves of tools with a closed-form surface the cells well inside the swept outline (a capsule a
// margin inside the stamps' radius and window) are cut per row by a branch-free loop over the two
// stamps bracketing each cell (a plain vectorised min for flat bottoms); only the thin rim goes
// through the per-stamp tests.  Level moves longer than 5 cells of tools other than end mills are
// cut as one band (the exact swept surface between the two end stamps), row by row in vectorised
// loops built per tool shape.  Cost: O(cells covered) for level moves, O(cells covered x stamps
// within the tool radius) for sloping ones.  The inner loops allocate nothing and make no
// virtual call.  Not thread-safe: one cutter per thread (mcBandedToolCutter splits the rows).
#include "geometry/gePoint3.h"
#include "machining/mcCutListener.h"
#include "machining/mcHeightGrid.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

class mcTool;

// The window of grid cells [firstColumn, lastColumn] x [firstRow, lastRow].
struct mcCellWindow {
    int firstColumn = 0;
    int lastColumn = -1;
    int firstRow = 0;
    int lastRow = -1;
};

// Upper bounds on g(u) = -SurfaceHeight(u * u + e2) - u * slope, the tool's underside seen from a
// straight move whose tip rises by `slope` per unit of horizontal travel, u along the move from the
// place nearest a point e2 (squared) off it.  Every float value SurfaceHeight gives stays under
// them.  The ball (a half circle on a tilt), the cone (a hyperbola's branch on a tilt), the flat
// end (the tilt alone) and the radiused end mill's torus (the ball of its corner swept over the
// disc of its flat) have them, and the undersides that lie above a cone lowered by a height (the
// engraving tool's and the tapered ball nose's) that cone's, raised by that height; other shapes get
// none.
class mcTiltedUnderside {
public:
    mcTiltedUnderside() = default;
    mcTiltedUnderside(double ballRadius, double slope)
        : m_shape(Shape::Ball), m_radius(ballRadius), m_slope(slope), m_stretch2(1.0 + slope * slope),
          m_top(-slope / std::sqrt(1.0 + slope * slope)) {}
    // A cone rising `coneSlope` per unit of distance from the axis, on a tool of `radius`.
    static mcTiltedUnderside Cone(double coneSlope, double radius, double slope) {
        mcTiltedUnderside t;
        // SurfaceHeight rounds the squared distance, its root and the product to float: less
        // than 3 * 2^-24 of the height together, so the cone a millionth flatter lies under
        // every height it gives (at any distance, beyond the radius too).
        const double k = coneSlope * (1.0 - 1e-6);
        t.m_shape = Shape::Cone;
        t.m_radius = radius;
        t.m_slope = slope;
        t.m_cone = k;
        t.m_stretch2 = k * k - slope * slope;
        t.m_top = t.m_stretch2 > 0.0 ? -slope / std::sqrt(t.m_stretch2) : 0.0;
        return t;
    }
    // An underside that lies nowhere below the cone rising `coneSlope` from `lowered` below the
    // tip, out to `radius`, and is `rimHeight` beyond it: the cone's bounds raised by `lowered`,
    // and beyond the rim the tilt less the rim's height.  Its float rounding (a few units in the
    // last place of the radius times the slope, and of the height) is taken into `lowered`.
    static mcTiltedUnderside LoweredCone(double coneSlope, double radius, double lowered, double rimHeight,
                                         double slope) {
        mcTiltedUnderside t = Cone(coneSlope, radius, slope);
        t.m_shape = Shape::LoweredCone;
        t.m_lowered = lowered + 1e-5 * (1.0 + radius * coneSlope + rimHeight);
        t.m_rimHeight = rimHeight;
        return t;
    }
    // A radiused end mill's underside (mcCornerSurface): flat out to `flat`, then a quarter circle
    // of radius `corner` up to the rim, and the corner's height beyond it.  The torus is the ball of
    // the corner swept over the disc of the flat, so g(u) is the greatest, over the disc's points x
    // (along and across the move), of the ball's sqrt(c^2 - (u + x_a)^2 - (|e| - x_p)^2) - c -
    // u * slope; by Cauchy-Schwarz on each part, for any t it is at most the plane of tilt t under
    // the tilted sweep, flat * sqrt(t^2 + slope^2) + c * sqrt(1 + slope^2 + t^2) - c - t * |e|, and
    // equal to it where that plane touches the sweep (above |e|).  A few planes, their tilts spread
    // over the quarter turn, bound every e.  A tilt so steep that its planes' squares could overflow
    // gets none.
    static mcTiltedUnderside Corner(double flat, double corner, double slope) {
        mcTiltedUnderside t;
        if (!(std::fabs(slope) < 1e100))
            return t;
        t.m_shape = Shape::Corner;
        t.m_radius = flat + corner;
        t.m_flat = flat;
        t.m_rimHeight = corner;
        t.m_slope = slope;
        t.m_stretch2 = 1.0 + slope * slope;
        t.m_cornerMargin = 1e-3 * std::sqrt(corner * t.m_radius) + 1e-6 * t.m_radius +
                           1e-9 * (1.0 + t.m_radius * (1.0 + std::fabs(slope)));
        // Scaled by the stretch, the tilts touch the sweep at about the same places on any slope.
        const double stretch = std::sqrt(t.m_stretch2);
        t.m_stretch = stretch;
        for (int k = 0; k < kCornerPlanes; ++k) {
            const double tilt = stretch * kCornerPlaneTilts[k];
            t.m_planeTilt[k] = tilt;
            t.m_planeTilt2[k] = tilt * tilt;
            t.m_planeTop[k] = flat * std::sqrt(tilt * tilt + slope * slope) +
                              corner * std::sqrt(t.m_stretch2 + tilt * tilt) - corner;
        }
        return t;
    }
    // A flat end: SurfaceHeight is 0 wherever it is asked.
    static mcTiltedUnderside Flat(double radius, double slope) {
        mcTiltedUnderside t;
        t.m_shape = Shape::Flat;
        t.m_radius = radius;
        t.m_slope = slope;
        return t;
    }
    // Whether g is the tilt alone (the flat end): a sample's excess over a straight move then runs
    // one way along it, its greatest at an end of the stretch the tool covers it.
    bool IsLine() const { return m_shape == Shape::Flat; }
    // Whether g(u) <= limit wherever u * u + e2 <= reach2, by squares alone.  The ball's g is at
    // most sqrt(R^2 - e2) * sqrt(1 + slope^2) - R on the circle (Cauchy-Schwarz) and |u * slope| - R
    // beyond it.  The cone's (slope k) is at most -|e| * sqrt(k^2 - slope^2), its top, where the
    // tilt is gentler than the flank, and at most (|slope| - k) |u| otherwise.  The flat end's is
    // at most |slope| * sqrt(reach2 - e2).  The torus's is under one of its planes, and beyond the rim
    // the tilt less the corner's height.
    bool StaysUnder(double e2, double reach2, double limit) const {
        if (m_shape == Shape::Ball) {
            const double r = limit + m_radius - Margin();
            return m_radius > 0.0 && r >= 0.0 && (m_radius * m_radius - e2) * m_stretch2 <= r * r &&
                   (reach2 - e2) * (m_slope * m_slope) <= r * r;
        }
        const double t = limit - Margin();
        if (m_shape == Shape::Cone)
            return ConeStaysUnder(e2, reach2, t);
        if (m_shape == Shape::LoweredCone)
            return BeyondRimStaysUnder(e2, reach2, limit) && ConeStaysUnder(e2, reach2, t - m_lowered);
        if (m_shape == Shape::Corner)
            return BeyondRimStaysUnder(e2, reach2, limit) && CornerStaysUnder(e2, t);
        return m_shape == Shape::Flat && t >= 0.0 && (reach2 - e2) * (m_slope * m_slope) <= t * t;
    }
#if defined(__GNUC__)
    // Four lanes of doubles, and of the masks their comparisons give.
    using Four = double __attribute__((vector_size(32)));
    using FourMask = decltype(Four{} < Four{});
    // StaysUnder for four samples, bit k for lane k: each lane the very same operations.
    unsigned StaysUnderFour(const Four& e2, double reach2, const Four& limit) const {
        FourMask under{};
        if (m_shape == Shape::Ball) {
            const Four r = limit + m_radius - Margin();
            under = ((m_radius * m_radius - e2) * m_stretch2 <= r * r) &
                    ((reach2 - e2) * (m_slope * m_slope) <= r * r) & (r >= 0.0);
            if (!(m_radius > 0.0))
                under = FourMask{};
        } else if (m_shape == Shape::Cone) {
            const Four t = limit - Margin();
            if (m_stretch2 > 0.0) {
                under = (t >= 0.0) | (e2 * m_stretch2 >= t * t);
            } else {
                const double steeper = std::fabs(m_slope) - m_cone;
                under = (t >= 0.0) & ((reach2 - e2) * (steeper * steeper) <= t * t);
            }
        } else if (m_shape == Shape::LoweredCone) {
            for (int k = 0; k < 4; ++k)
                under[k] = StaysUnder(e2[k], reach2, limit[k]) ? -1 : 0;
        } else if (m_shape == Shape::Corner) {
            const Four t = limit - Margin();
            for (int k = 0; k < kCornerPlanes; ++k) {
                const Four over = m_planeTop[k] - t;
                under |= (over <= 0.0) | (m_planeTilt2[k] * e2 >= over * over);
            }
            // BeyondRimStaysUnder, lane by lane.
            const double rim2 = m_radius * m_radius;
            const Four rimT = limit + m_rimHeight - Margin();
            const FourMask inside = reach2 > rim2 ? FourMask{} : ~(e2 > rim2);
            under &= inside | ((rimT >= 0.0) & ((reach2 - e2) * (m_slope * m_slope) <= rimT * rimT));
        } else if (m_shape == Shape::Flat) {
            const Four t = limit - Margin();
            under = (t >= 0.0) & ((reach2 - e2) * (m_slope * m_slope) <= t * t);
        }
        return unsigned((under[0] & 1) | (under[1] & 2) | (under[2] & 4) | (under[3] & 8));
    }
#endif
    // The greatest of g over u in [lo, hi] (+infinity without a bound).  The ball's: on the circle,
    // its top u = -slope * q / sqrt(1 + slope^2) clamped into the stretch; beyond it, a line.  The
    // cone's g is concave: its top u = -slope * |e| / sqrt(k^2 - slope^2) (or the low end of the
    // stretch for a tilt steeper than the flank) clamped into it.  The flat end's: at an end.  The
    // torus's: within the rim the lower of its planes' and CornerHighest's, beyond it a line.
    double Highest(double e2, double lo, double hi) const {
        if (!(lo <= hi))
            return std::numeric_limits<double>::infinity();
        if (m_shape == Shape::Ball && m_radius > 0.0) {
            const double q2 = m_radius * m_radius - e2;
            double best = std::max(-lo * m_slope, -hi * m_slope);
            if (q2 > 0.0) {
                const double q = std::sqrt(q2);
                const double from = std::max(lo, -q), to = std::min(hi, q);
                if (from <= to) {
                    const double u = std::clamp(m_top * q, from, to);
                    best = std::max(best, std::sqrt(std::max(0.0, q2 - u * u)) - u * m_slope);
                }
            }
            return best - m_radius + Margin();
        }
        if (m_shape == Shape::Cone) {
            const double top = m_stretch2 > 0.0 ? m_top * std::sqrt(e2) : (m_slope > 0.0 ? lo : hi);
            const double u = std::clamp(top, lo, hi);
            return -m_cone * std::sqrt(u * u + e2) - u * m_slope + Margin();
        }
        if (m_shape == Shape::LoweredCone) {
            const double top = m_stretch2 > 0.0 ? m_top * std::sqrt(e2) : (m_slope > 0.0 ? lo : hi);
            const double u = std::clamp(top, lo, hi);
            double best = -m_cone * std::sqrt(u * u + e2) - u * m_slope + m_lowered;
            if (std::max(lo * lo, hi * hi) + e2 > m_radius * m_radius)
                best = std::max(best, std::max(-lo * m_slope, -hi * m_slope) - m_rimHeight);
            return best + Margin();
        }
        if (m_shape == Shape::Corner) {
            double best = -std::numeric_limits<double>::infinity();
            const double rim2 = m_radius * m_radius;
            // On the rim and beyond it a line; the rim's own points belong to both.
            if (std::max(lo * lo, hi * hi) + e2 >= rim2)
                best = std::max(-lo * m_slope, -hi * m_slope) - m_rimHeight;
            if (e2 < rim2) {
                const double inside = std::sqrt(rim2 - e2);
                const double from = std::max(lo, -inside), to = std::min(hi, inside);
                if (from <= to)
                    best = std::max(best, CornerHighest(e2, from, to));
            }
            return best + Margin();
        }
        if (m_shape == Shape::Flat)
            return std::max(-lo * m_slope, -hi * m_slope) + Margin();
        return std::numeric_limits<double>::infinity();
    }

private:
    enum class Shape { None, Ball, Cone, Flat, LoweredCone, Corner };
    // The torus's planes: tan(k * pi / 16), times the stretch.
    static constexpr int kCornerPlanes = 8;
    static constexpr double kCornerPlaneTilts[kCornerPlanes] = {
        0.0, 0.198912367379658, 0.41421356237309503, 0.6681786379192989,
        1.0, 1.496605762665489, 2.414213562373095,   5.027339492125846};
    // The torus's StaysUnder within the rim, with t the limit less the margin: under one of the
    // planes, by squares (t_k |e| >= top_k - t).
    bool CornerStaysUnder(double e2, double t) const {
        for (int k = 0; k < kCornerPlanes; ++k) {
            const double over = m_planeTop[k] - t;
            if (over <= 0.0 || m_planeTilt2[k] * e2 >= over * over)
                return true;
        }
        return false;
    }
    // The greatest of the exact torus's g over [from, to], within the rim (without the margin).
    // The lowest plane at |e| bounds it; better, g is concave there, so it lies under its tangent
    // at any place.  The tangent is taken at the top of g, clamped into the stretch: where the plane
    // touching the sweep above |e| touches it.  With z = t / sqrt(1 + slope^2 + t^2) for its tilt t,
    // that plane touches above |e| = z * (flat * stretch / sqrt(slope^2 + z^2) + c), which rises ever
    // more slowly from 0 to the rim as z goes from 0 to 1, and the top of g lies at u = -slope *
    // sqrt(1 - z^2) * (c / stretch + flat / sqrt(slope^2 + z^2)).  Newton's steps towards that z
    // from below it stay below it; wherever they end, the tangent bounds g.
    double CornerHighest(double e2, double from, double to) const {
        const double e = std::sqrt(e2);
        double bound = m_planeTop[0] - m_planeTilt[0] * e;
        for (int k = 1; k < kCornerPlanes; ++k)
            bound = std::min(bound, m_planeTop[k] - m_planeTilt[k] * e);
        const double c = m_rimHeight, s2 = m_slope * m_slope;
        double top = 0.0; // a level move's g is highest nearest the sample
        if (s2 > 0.0) {
            // |e|(z) is at most z * (flat * stretch / |slope| + c) and flat * stretch + c * z.
            const double flat = m_flat * m_stretch;
            const double below = std::max(e / (flat / std::fabs(m_slope) + c), (e - flat) / c);
            double z = below;
            for (int step = 0; step < kCornerSteps; ++step) {
                const double r2 = s2 + z * z, r = std::sqrt(r2);
                z = std::clamp(z - (z * (flat / r + c) - e) / (flat * s2 / (r2 * r) + c), below, 1.0);
            }
            top = -m_slope * std::sqrt(1.0 - z * z) * (c / m_stretch + m_flat / std::sqrt(s2 + z * z));
        }
        const double u = std::clamp(top, from, to);
        const double d = std::sqrt(u * u + e2);
        const double reach = std::clamp(d - m_flat, 0.0, c);
        const double root = std::sqrt((c - reach) * (c + reach));
        if (reach > 0.0 && !(root > 0.0))
            return bound; // on the rim, where the tangent stands upright
        const double rate = (reach > 0.0 ? -(reach / root) * (u / d) : 0.0) - m_slope;
        const double tangent = root - c - u * m_slope + std::max(rate * (from - u), rate * (to - u));
        // The tangent's double rounding, relative to the heights it spans.
        return std::min(bound, tangent + 1e-12 * (m_radius + std::fabs(rate) * (to - from)));
    }
    // Newton's steps towards the place where the plane touching the torus's sweep above a sample
    // touches it.
    static constexpr int kCornerSteps = 3;
    // The cone's StaysUnder, with t the limit less the margin.
    bool ConeStaysUnder(double e2, double reach2, double t) const {
        if (m_stretch2 > 0.0)
            return t >= 0.0 || e2 * m_stretch2 >= t * t;
        const double steeper = std::fabs(m_slope) - m_cone;
        return t >= 0.0 && (reach2 - e2) * (steeper * steeper) <= t * t;
    }
    // Beyond the rim of an underside that stops rising there, g is the tilt less the rim's height:
    // whether that stays under `limit` wherever u * u + e2 <= reach2 (true within the rim), and at
    // u = 0 for a place beyond the reach.
    bool BeyondRimStaysUnder(double e2, double reach2, double limit) const {
        if (!(std::max(reach2, e2) > m_radius * m_radius))
            return true;
        const double t = limit + m_rimHeight - Margin();
        return t >= 0.0 && (reach2 - e2) * (m_slope * m_slope) <= t * t;
    }
    // The ball's SurfaceHeight rounds the squared distance, R^2 and their difference to float, a
    // few units in the last place of R^2 at most, before the root: near the rim the root moves by
    // up to the root of that, R * sqrt(4 * 2^-24) < 5e-4 R.  Twice that covers it and the double
    // sums here.  The cone's and the flat end's rounding is in their slopes; these cover the double
    // sums of the tilt and the root.  The torus's SurfaceHeight rounds the squared distance, its root
    // and the flat's subtraction (moving t = d - flat by (1.5 R + c) 2^-24 at most) and the corner's
    // (c - t)(c + t) before its root: that root moves by at most sqrt(2 c dt + 3 c^2 2^-24) <
    // 7e-4 sqrt(c R), and its own rounding and the last subtraction by a few units of c.
    double Margin() const {
        if (m_shape == Shape::Ball)
            return 1e-3 * m_radius;
        if (m_shape == Shape::Corner)
            return m_cornerMargin;
        return 1e-9 * (1.0 + m_radius * (m_cone + std::fabs(m_slope)));
    }

    Shape m_shape = Shape::None;
    double m_radius = 0.0; // the tool's, in grid units
    double m_slope = 0.0;
    double m_cone = 0.0;      // the cone's slope, a hair flatter than the tool's
    double m_lowered = 0.0;   // how far below the tip the cone starts, its rounding taken in
    double m_rimHeight = 0.0; // the lowered cone's underside's height beyond the radius; the corner's
    double m_stretch2 = 1.0;  // the ball: 1 + slope^2; the cone: k^2 - slope^2
    double m_top = 0.0;       // where g peaks on a unit circle (ball), per unit of |e| (cone)
    double m_flat = 0.0;      // the torus's flat radius
    double m_stretch = 1.0;   // the torus's sqrt(1 + slope^2)
    double m_cornerMargin = 0.0;
    // The torus's planes: each one's tilt, its square and its height above the axis.
    double m_planeTilt[kCornerPlanes] = {};
    double m_planeTilt2[kCornerPlanes] = {};
    double m_planeTop[kCornerPlanes] = {};
};

// The underside of a radiused end mill, a torus about the axis: flat out to `flat`, then a
// quarter circle of radius `corner` up to the rim, at squared distance d2 from the axis, in float.
// Beyond the rim it answers the corner's full height.  The root's argument is (corner - t) *
// (corner + t) with t clamped into [0, corner], never negative however the root of d2 rounds, and
// exact in its first factor near the rim, where the circle's tangent is vertical; no branch, so
// that the row loops vectorise it.  On the flat it is exactly 0 (the root of a float's rounded
// square is the float).
struct mcCornerSurface {
    float flat = 0.0f;
    float corner = 0.0f;
    float operator()(float d2) const {
        const float t = std::min(std::max(std::sqrt(d2) - flat, 0.0f), corner);
        return corner - std::sqrt((corner - t) * (corner + t));
    }
};

// The underside of a tapered ball nose at squared distance d2 from the axis, in float: a sphere
// of radius `tip` out to `joint` (tip * cos a for a cone of half-angle a), where the cone rising
// `slope` per unit of distance takes over on the sphere's tangent, up to the tool's `radius`;
// beyond it the height at the radius.  The sphere is asked at the distance clamped to the joint
// (joint <= tip, so the root's argument is never negative) and the cone adds the rest, so the two
// meet without a step however the joint's height rounds; no branch, so that the row loops
// vectorise it.  No tip (0) leaves the cone alone; 0 on the axis exactly.
struct mcTaperedBallSurface {
    float tip = 0.0f;
    float joint = 0.0f;
    float slope = 0.0f;
    float radius = 0.0f;
    float operator()(float d2) const {
        const float d = std::min(std::sqrt(d2), radius);
        const float t = std::min(d, joint);
        return (tip - std::sqrt((tip - t) * (tip + t))) + (d - t) * slope;
    }
};

// The underside of an engraving tool at squared distance d2 from the axis, in float: flat out to
// `flat`, then the cone rising `slope` per unit of distance for `width` more (up to the tool's
// radius), beyond it the height at the radius.  Clamped, not branched, so that rounding makes no
// step and the row loops vectorise it; exactly 0 on the flat.
struct mcEngravingSurface {
    float flat = 0.0f;
    float width = 0.0f;
    float slope = 0.0f;
    float operator()(float d2) const { return std::min(std::max(std::sqrt(d2) - flat, 0.0f), width) * slope; }
};

class mcToolCutter {
public:
    // The tool's underside as SurfaceHeight gives it.  Corner: a radiused end mill's torus (a corner
    // as large as the radius is a Ball, none a Flat).  TaperedBall: a tapered ball nose's sphere and
    // cone.  Engraving: a flat tip and a cone.  Every kind but Sampled is in closed form and rises
    // away from the axis (to within a float rounding of its height); Flat, Ball and Corner are
    // moreover zero on the axis and convex in the squared distance.  Sampled: the tool's profile
    // in a table, as the tool gives it.
    enum class ShapeKind { Flat, Ball, Cone, Corner, TaperedBall, Engraving, Sampled };
    // A move is level when its ends differ in Z by at most this (millimetres).
    static constexpr float kLevelToleranceMM = 0.001f;
    // Level moves longer than this many cells are cut as one band.
    static constexpr float kBandMinCells = 5.0f;
    // Tools narrower than this many cells also touch by ring samples.
    static constexpr float kRingSampleMaxCells = 8.0f;
    // Entries of the sampled surface-height table from the axis to the radius.
    static constexpr int kShapeSamples = 1024;

    explicit mcToolCutter(const mcTool& tool);
    mcToolCutter(const mcToolCutter&) = delete;
    mcToolCutter& operator=(const mcToolCutter&) = delete;

    // Sets up for `grid` in its unit (`inMM`); false when the grid has no heights.  `listener`
    // (may be null) hears of every change.  `outsideHeight` is the height assumed outside the grid.
    bool PrepareCutting(mcHeightGrid& grid, mcCutListener* listener, bool inMM, float outsideHeight);
    // Takes the prepared state of `other` (same tool kind and grid) without scanning the grid again.
    bool PrepareCuttingLike(const mcToolCutter& other, mcCutListener* listener);
    void ReleaseSimulationData();
    bool IsPrepared() const { return m_grid != nullptr; }
    // Restricts every cut to the grid rows first..last (inclusive), so that cutters over disjoint
    // bands of one grid can run on separate threads (min-updates commute).  Whole grid by default.
    void SetRowBand(int firstRow, int lastRow);
    // The caller begins the grid's lowering before cutting, so that cutters on several threads
    // never write its range; cuts then only mark the rows they lower.
    void LeaveRangeInvalidationToCaller() { m_rangeLeftToCaller = true; }

    // Stamps the tool with its tip at `p`; answers the radius it cut with (0 when the tip is at
    // or above `top`).
    float CutAtPoint(const mcCutPoint& p, float top);
    // Stamps along a straight move in steps of one cell: at `from` when asked and the tip is below
    // the top, at the inner division points and at `to`.  `horizontalLength` sets the number of
    // steps (at least 1).  Answers the radius of the stamp at `to`.
    float CutSegment(const mcCutPoint& from, const mcCutPoint& to, bool cutStart, float top,
                     double horizontalLength);
    // One move as the simulation hands it: long level moves of tools other than end mills as a
    // band, everything else through CutSegment.
    float CutMove(const mcCutPoint& from, const mcCutPoint& to, bool cutStart, float top);
    // Lowers the defined points of `window` within sqrt(radiusSquared) of `p` to the tool surface;
    // true when any point changed.
    bool CutIntoGrid(const mcCutPoint& p, const mcCellWindow& window, double radiusSquared);

    // The highest tip height at which the tool over (x, y) rests on the defined points of the
    // window within the radius, starting from `start` (-99999 when start is kNoHeight);
    // kNoHeight when no point counted.
    float GetLowestTouch(double x, double y, float start, const mcCellWindow& window,
                         double radiusSquared) const;
    // The lowest tip height at which the tool over `p` touches the grid; kNoHeight when it cannot
    // tell.  Outside the grid (or over an undefined point) the stored outside height (or 0) counts
    // when `outsideCounts`.  Small tools (under 8 cells across) also test ring samples of their
    // shape on the surface between the samples.
    float DropOntoMesh(const mcCutPoint& p, bool outsideCounts) const;
    // [column - n, column + n] x [row - n, row + n] clipped to the grid; false when wholly outside.
    bool GetCellWindow(int column, int row, int n, mcCellWindow& window) const;

    // The three wire outlines of the tool for display, and which one to show: with `turn` they
    // take turns 0, 1, 2, 0, ...; without it outline 0.  Points in `inMM` units.  Built on the
    // first call: the cutters that only cut (one per thread of a banded cut) never build them.
    const std::vector<gePoint3>& GetOutline(bool inMM, bool turn);

    // The tool's surface height above its tip at squared horizontal distance `d2` (grid units).
    // Inline: the accelerated drops pay for it per cell that could win, and a call there costs
    // them their registers.
    float SurfaceHeight(float d2) const;
    // Whether the surface rises ever faster away from the axis (never falls, and convex in the
    // distance to within a few roundings of its height), so that along any straight line its
    // height is convex.  Every closed-form shape does; a sampled profile with a cove, a step or a
    // ledge does not.
    bool SurfaceRisesEverFaster() const { return m_shapeConvex; }
    // Whether a sampled surface's table never falls away from the axis (true for the closed forms).
    bool SurfaceTableRises() const { return m_shapeTableRises; }
    // The lowest height SurfaceHeight gives at squared distance `d2` or farther out: a sampled
    // surface may fall again (a ridge past its crest), and its bound stands above none of them; the
    // closed forms rise away from the axis and answer their height at `d2`, which may stand above
    // those farther out by their own rounding (callers allow for it).
    float SurfaceLowestFrom(float d2) const;
    // Whether SurfaceHeight never gives a height below the tip's (0).
    bool SurfaceNeverBelowTip() const;
    // The sampled surface's steepest rise per unit of distance from the axis (grid units); 0 for
    // the closed-form shapes, which rise ever faster and need no such bound.
    double SurfaceSteepest() const { return m_shapeSteepest; }
    // The sampled surface's gentlest rise per unit of distance between distances d0 and d1 from
    // the axis (grid units), for a surface that does not rise ever faster; 0 otherwise, or where
    // the range reaches the rim.
    double SurfaceGentlestRise(double d0, double d1) const;
    // Bounds on the tool's underside tilted by `slope` (see mcTiltedUnderside).
    mcTiltedUnderside TiltedUnderside(double slope) const;
    // Set by PrepareCutting.
    ShapeKind GetShapeKind() const { return m_shapeKind; }
    float GetCellSize() const { return m_cellSize; }
    float GetStep() const { return m_step; }
    // The tool's radius in the grid's unit (0 before PrepareCutting).
    float GetToolRadius() const { return m_toolRadius; }
    // The farthest from its axis a stamp with the tip at `tipZ` or higher cuts below `top` (grid
    // units): the radius at that depth for the closed-form shapes, which narrow upwards (0 at or
    // above the top), the tool's radius for a sampled shape or a depth that is not a number.
    float GetCutReach(float tipZ, float top) const;
    // How DropOntoMesh searches: ring samples (small tools) and the cells within this many cells and this
    // squared radius (grid units) of the axis.
    bool UsesRingSamples() const { return !m_ringSamples.empty(); }
    int GetSearchCells() const { return m_searchCells; }
    double GetSearchRadiusSquared() const { return m_searchRadiusSquared; }

private:
    // Whether the closed-form shape stands for the tool's sampled profile wherever the cutter
    // would otherwise ask the profile: the profile's samples lie above these undersides.
    bool ShapeOverridesProfile() const {
        return m_shapeKind == ShapeKind::Corner || m_shapeKind == ShapeKind::TaperedBall ||
               m_shapeKind == ShapeKind::Engraving;
    }
    struct Frame {
        mcHeightGridFrame frame;
        float* heights = nullptr;
        int nx = 0;
        int ny = 0;
        mcLoweringMarks marks;
    };
    // One stamp of a segment: tip (z relative to the grid), cutting radius (0: cuts nothing), its
    // square as the cell test compares it, its cell and window half-width.
    struct Stamp {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        float radius = 0.0f;
        float radiusSquared = 0.0f;
        int column = 0;
        int row = 0;
        int cells = 0;
    };
    // The column span a sweep covers in one row.
    struct RowSpan {
        int first;
        int last;
    };
    // The lowest and highest row a move's stamps stand on.
    struct StampRows {
        int lowest;
        int highest;
    };

    Frame CurrentFrame() const;
    // At the first change of a cut: the grid's cached range no longer holds (the rows lowered
    // are marked on the frame's marks).
    void BeginLowering();
    // The cutting radius of a stamp `depth` below the top (0 when not below it): the closed-form
    // undersides' exact reach, the sampled ones' profile radius.
    float StampRadius(float depth) const;
    // How far from the axis a closed-form underside rises `depth` above its tip (past the tool's
    // radius where it never does).
    double ClosedFormReach(double depth) const;
    // How far from the axis the tool's underside stays below `depth` above its tip: a sample
    // farther out cannot lift a tool resting `depth` below it.  The closed-form undersides answer
    // from their own surface (the profile's table, facetted in chords inside a curved underside,
    // falls short of it); sampled ones from the profile's widest radius at the depth.
    float ReachBelow(float depth) const;
    // A stamp's radius, its square and its window's half-width in cells: one for all the stamps
    // of a level move.
    struct StampSize {
        float radius = 0.0f;
        float radiusSquared = 0.0f;
        int cells = 0;
    };
    // `radius` is StampRadius(top - z).
    StampSize SizeOfStamp(float radius) const;
    void MakeStamp(const Frame& f, float x, float y, float z, const StampSize& size, Stamp& stamp) const;
    // Every stamp of m_stamps in one pass over the covered cells; `along` is the step between
    // consecutive stamps (the sweep's direction).  A level move's stamps share one z and size:
    // then `levelRows` holds the rows they stand on, so that the plan need not walk them (null
    // for any other move).  Answers whether anything changed.
    bool SweepStamps(const Frame& f, float alongX, float alongY, const StampRows* levelRows);
    // The steps of a sweep (mcToolCutterSweep.cpp).
    struct SweepPlan;
    bool PlanSweepRows(const Frame& f, SweepPlan& plan) const;
    bool PlanLevelSweepRows(const Frame& f, const StampRows& stampRows, SweepPlan& plan) const;
    void CollectRowSpans(const Frame& f, const SweepPlan& plan);
    void PlanSweepReach(const Frame& f, SweepPlan& plan) const;
    double InteriorCross(const SweepPlan& plan) const;
    double SafeStampReach(const Stamp& s, const SweepPlan& plan) const;
    void LowestStampColumns(const SweepPlan& plan, float gy, const RowSpan& span, int& first,
                            int& last) const;
    void SweepRow(const Frame& f, const SweepPlan& plan, int j, bool& changed);
    bool CutInteriorRun(const SweepPlan& plan, float* row, int first, int last, float gy) const;
    void SweepCell(const SweepPlan& plan, float* row, int i, int j, float gy, bool& changed);
    float NearestStampsValue(const SweepPlan& plan, int i, int j, float gx, float gy, double t,
                             float best) const;
    float ReachedStampsValue(const SweepPlan& plan, int i, int j, float gx, float gy, double t,
                             float best) const;
    float StampValue(const Stamp& s, int i, int j, float gx, float gy, bool& far) const;
    // At the first change of a cut: begins the lowering once and notes the change.
    void MarkChanged(bool& changed);
    float CutBand(const mcCutPoint& from, const mcCutPoint& to, bool cutStart, float top);
    void SampleShape();
    // Lowers the sampled table where it stands above the tool's drawn profile: at its entries and
    // at the profile's corners between them.
    void KeepTableUnderProfile();
    // The sampled table's steepest rise and whether it rises ever faster.
    void MeasureSampledShape();

    const mcTool& m_tool;
    mcHeightGrid* m_grid = nullptr;
    mcCutListener* m_listener = nullptr;
    bool m_inMM = true;
    float m_cellSize = 0.0f;
    float m_step = 0.0f;
    float m_nearLimit = 0.0f;
    float m_lowestLevel = 0.0f;
    float m_lowestSurface = 0.0f;
    double m_searchRadiusSquared = 0.0;
    int m_searchCells = 0;
    float m_outsideHeight = 0.0f;
    float m_toolRadius = 0.0f; // grid units
    int m_bandFirstRow = 0;
    int m_bandLastRow = INT_MAX;
    bool m_rangeLeftToCaller = false;

    ShapeKind m_shapeKind = ShapeKind::Sampled;
    bool m_shapeRisesOutwards = true;
    bool m_shapeConvex = true;
    bool m_shapeTableRises = true; // m_shapeRisesOutwards also asks the tip to stand at 0 or higher
    double m_shapeSteepest = 0.0;
    // The table's gentlest rise per cell over runs of 2^level cells from each, per level; empty
    // where the surface rises ever faster.
    std::vector<std::vector<float>> m_gentlest;
    float m_coneSlope = 0.0f;
    mcCornerSurface m_corner;           // grid units
    mcTaperedBallSurface m_taperedBall; // grid units
    mcEngravingSurface m_engraving;     // grid units
    std::vector<float> m_shapeTable;    // surface height at d = k * radius / kShapeSamples
    // The lowest of the table's entries from k out to the rim, and +infinity past it; and how far
    // the table's float interpolation may land below the entries it runs between.
    std::vector<float> m_shapeLowestOutwards;
    float m_shapeRounding = 0.0f;

    void BuildRingSamples();
    std::vector<mcCutPoint> m_ringSamples; // offsets from the axis, z = surface height; may be empty
    std::vector<Stamp> m_stamps;           // reused between moves
    std::vector<RowSpan> m_spans;          // reused between moves

    // Empty outlines when the tool has no profile to draw.
    void BuildOutlines();
    bool m_outlinesBuilt = false;
    int m_outlineCounter = 0;
    std::array<std::vector<gePoint3>, 3> m_outlines;
    std::array<bool, 3> m_outlineInMM{true, true, true};
};

inline float mcToolCutter::SurfaceHeight(float d2) const {
    switch (m_shapeKind) {
    case ShapeKind::Flat:
        return 0.0f;
    case ShapeKind::Ball:
        return m_toolRadius - std::sqrt(std::max(0.0f, m_toolRadius * m_toolRadius - d2));
    case ShapeKind::Cone:
        return std::sqrt(d2) * m_coneSlope;
    case ShapeKind::Corner:
        return m_corner(d2);
    case ShapeKind::TaperedBall:
        return m_taperedBall(d2);
    case ShapeKind::Engraving:
        return m_engraving(d2);
    case ShapeKind::Sampled:
        break;
    }
    if (!(m_toolRadius > 0.0f))
        return 0.0f;
    const float u = std::sqrt(d2) * (float(kShapeSamples) / m_toolRadius);
    if (!(u < float(kShapeSamples)))
        return m_shapeTable[kShapeSamples];
    const int k = int(u);
    const float f = u - float(k);
    return m_shapeTable[size_t(k)] + f * (m_shapeTable[size_t(k) + 1] - m_shapeTable[size_t(k)]);
}
