#include "offset/zdSelfCrossing.h"

#include "geometry/geBox2.h"
#include "geometry/gePointFunctions.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"
#include "offset/zdSegmentPairFinder.h"
#include "util/utTaskPool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Chords of arcs no deeper than this share of the tolerance.
constexpr double kChordShare = 0.01;
// Grid steps across the contour's larger side (well inside the pair finder's reach).
constexpr double kGridSteps = 1.0e9;
// A loop enclosing no more than this many square tolerances is a micro loop the diagram's input
// cleaning takes away (a corner stepping a hair past a side, a line leaving an arc back along its
// tangent, an arc bulging past its neighbour near their shared vertex): not a lobe of the region.
constexpr double kMicroLoopSquareTolerances = 100.0;
// A loop lying within a strip no wider than this many tolerances is a hairline sliver however long
// it is (two arcs meeting at a corner that nearly doubles back and crossing again a little way
// from it): the region reads within the tolerance the same with or without it.
constexpr double kMostSliverWidthTolerances = 1.0;
// Loops of more facets than this are lobes whatever their area or width.
constexpr size_t kMostMicroLoopFacets = size_t(1) << 16;
// Contours of up to this many facets are first tried pair by pair (a few microseconds): most have
// no facets meeting but neighbours, and the pair finder's tree costs several times that.
constexpr size_t kMostFacetsPairByPair = 128;

// The area of the loop a crossing at x closes: from x to the vertices from..to (inclusive,
// wrapping) of p and back to x; infinity past kMostMicroLoopFacets vertices.  The crossing point is
// a corner of the loop: a loop of two vertices (a bow-tie's lobe, a star's tip) is a triangle.
double LoopArea(const std::vector<gePoint2>& p, const gePoint2& x, size_t from, size_t to) {
    const size_t n = p.size();
    double twice = 0.0;
    size_t count = 0;
    for (size_t k = from; k != to; k = (k + 1) % n) {
        if (++count > kMostMicroLoopFacets)
            return HUGE_VAL;
        const gePoint2& a = p[k];
        const gePoint2& b = p[(k + 1) % n];
        twice += (a.x - x.x) * (b.y - x.y) - (b.x - x.x) * (a.y - x.y);
    }
    return 0.5 * std::fabs(twice);
}

// The width of the strip that holds the loop from x to the vertices from..to (inclusive, wrapping)
// of p, the strip running from x to the loop's vertex farthest from it; infinity past
// kMostMicroLoopFacets vertices.  No narrower than the loop's least width, and equal to it for a
// straight sliver ending at x.
double LoopStripWidth(const std::vector<gePoint2>& p, const gePoint2& x, size_t from, size_t to) {
    const size_t n = p.size();
    gePoint2 far = x;
    double farthest = 0.0;
    size_t count = 0;
    for (size_t k = from;; k = (k + 1) % n) {
        if (++count > kMostMicroLoopFacets)
            return HUGE_VAL;
        const double d = DistBetweenPointsSq(x, p[k]);
        if (d > farthest) {
            farthest = d;
            far = p[k];
        }
        if (k == to)
            break;
    }
    const double length = std::sqrt(farthest);
    if (!(length > 0.0))
        return 0.0;
    const double ux = (far.x - x.x) / length, uy = (far.y - x.y) / length;
    double lo = 0.0, hi = 0.0;
    for (size_t k = from;; k = (k + 1) % n) {
        const double across = ux * (p[k].y - x.y) - uy * (p[k].x - x.x);
        lo = std::min(lo, across);
        hi = std::max(hi, across);
        if (k == to)
            break;
    }
    return hi - lo;
}

// Whether the loop from x to the vertices from..to of p is a lobe of the region: neither a micro
// loop (`most` square units or less) nor a hairline sliver (within a strip `width` wide).
bool IsLobe(const std::vector<gePoint2>& p, const gePoint2& x, size_t from, size_t to, double most,
            double width) {
    return LoopArea(p, x, from, to) > most && LoopStripWidth(p, x, from, to) > width;
}

std::vector<gePoint2> Facets(const zdContour& contour, double tolerance) {
    std::vector<gePoint2> points;
    contour.ForEachSpan([&](const zdSpan& s) {
        const gePoint2 a = s.StartPoint2D();
        points.push_back(a);
        if (s.Type() != zdSpanType::Arc)
            return;
        const auto& arc = static_cast<const zdArcSpan&>(s);
        if (arc.Bulge() == 0.0)
            return;
        gePoint3 centre3;
        const double r = arc.RadiusAndCentre(&centre3);
        const gePoint2 c = centre3.XY();
        const double sweep = 4.0 * std::atan(arc.Bulge());
        const double depth = std::min(kChordShare * tolerance, r);
        const double step = 2.0 * std::acos(std::clamp(1.0 - depth / r, -1.0, 1.0));
        const int n = std::clamp(int(std::ceil(std::fabs(sweep) / std::max(step, 1e-9))), 1, 1 << 16);
        const double a0 = std::atan2(a.y - c.y, a.x - c.x);
        for (int k = 1; k < n; ++k) {
            const double t = a0 + sweep * k / n;
            points.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
        }
    });
    return points;
}

// The side of c from the line a -> b: positive left, negative right, 0 on it (within rounding).
int Side(const gePoint2& a, const gePoint2& b, const gePoint2& c) {
    const double abx = b.x - a.x, aby = b.y - a.y, acx = c.x - a.x, acy = c.y - a.y;
    const double cross = abx * acy - aby * acx;
    const double scale = std::fabs(abx * acy) + std::fabs(aby * acx);
    if (std::fabs(cross) <= 1e-12 * scale)
        return 0;
    return cross > 0.0 ? 1 : -1;
}

// Whether the interiors of p0 -> p1 and q0 -> q1 cross each other transversally.
bool CrossProperly(const gePoint2& p0, const gePoint2& p1, const gePoint2& q0, const gePoint2& q1) {
    const int a = Side(p0, p1, q0), b = Side(p0, p1, q1);
    const int c = Side(q0, q1, p0), d = Side(q0, q1, p1);
    return a * b < 0 && c * d < 0;
}

// Where the lines through p0 -> p1 and q0 -> q1 meet; for facets that cross properly.
gePoint2 CrossingPoint(const gePoint2& p0, const gePoint2& p1, const gePoint2& q0, const gePoint2& q1) {
    const double px = p1.x - p0.x, py = p1.y - p0.y, qx = q1.x - q0.x, qy = q1.y - q0.y;
    const double t = std::clamp(((q0.x - p0.x) * qy - (q0.y - p0.y) * qx) / (px * qy - py * qx), 0.0, 1.0);
    return {p0.x + t * px, p0.y + t * py};
}

// The sign of the turn a -> b -> c on the grid, exact (coordinates within the grid's 1e9 steps).
int Turn(const zdGridPoint& a, const zdGridPoint& b, const zdGridPoint& c) {
    const __int128 cross = __int128(b.x - a.x) * (c.y - a.y) - __int128(b.y - a.y) * (c.x - a.x);
    return cross > 0 ? 1 : cross < 0 ? -1 : 0;
}

// Whether two grid segments have a point in common, exactly.
bool Meet(const zdGridSegment& s, const zdGridSegment& t) {
    if (std::max(s.a.x, s.b.x) < std::min(t.a.x, t.b.x) || std::max(t.a.x, t.b.x) < std::min(s.a.x, s.b.x) ||
        std::max(s.a.y, s.b.y) < std::min(t.a.y, t.b.y) || std::max(t.a.y, t.b.y) < std::min(s.a.y, s.b.y))
        return false;
    return Turn(s.a, s.b, t.a) * Turn(s.a, s.b, t.b) <= 0 && Turn(t.a, t.b, s.a) * Turn(t.a, t.b, s.b) <= 0;
}

// Whether any two facets but neighbours (of the closed ring `segs`) have a point in common: when
// none do, the pair finder has no pair to give that could cross.
bool AnyButNeighboursMeet(const std::vector<zdGridSegment>& segs) {
    const size_t n = segs.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j)
            if ((j + 1) % n != i && Meet(segs[i], segs[j]))
                return true;
    return false;
}

} // namespace

bool zdSelfCrossing::CrossesItself(const zdContour& contour, double tolerance) {
    if (!contour.IsClosed() || contour.IsSinglePoint())
        return false;
    std::vector<gePoint2> p = Facets(contour, tolerance);
    while (p.size() > 1 && p.back() == p.front())
        p.pop_back();
    const size_t n = p.size();
    if (n < 4)
        return false;
    geBox2 box;
    for (const gePoint2& q : p)
        box.Merge(q);
    const double side = std::max(box.max.x - box.min.x, box.max.y - box.min.y);
    if (!(side > 0.0) || !std::isfinite(side))
        return false;
    const double scale = kGridSteps / side;
    std::vector<zdGridSegment> segs(n);
    for (size_t k = 0; k < n; ++k) {
        const gePoint2& a = p[k];
        const gePoint2& b = p[(k + 1) % n];
        segs[k].a = {std::llround((a.x - box.min.x) * scale), std::llround((a.y - box.min.y) * scale)};
        segs[k].b = {std::llround((b.x - box.min.x) * scale), std::llround((b.y - box.min.y) * scale)};
        segs[k].input = int(k);
    }
    if (n <= kMostFacetsPairByPair && !AnyButNeighboursMeet(segs))
        return false;
    std::vector<zdSegmentPairFinder::Pair> pairs;
    if (!zdSegmentPairFinder::FindPairs(segs, pairs))
        return false;
    const double most = kMicroLoopSquareTolerances * tolerance * tolerance;
    const double width = kMostSliverWidthTolerances * tolerance;
    for (auto [i, j] : pairs) {
        if (i > j)
            std::swap(i, j);
        if ((i + 1) % n == j || (j + 1) % n == i)
            continue; // neighbours meet at their shared vertex
        if (!CrossProperly(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n]))
            continue;
        // The two loops the crossing closes: facets i + 1 .. j and j + 1 .. i round the end; the
        // one of fewer facets first, so a micro loop costs its own length.
        const bool inner = j - i <= n - (j - i);
        const size_t a0 = inner ? (i + 1) % n : (j + 1) % n, a1 = inner ? j : i;
        const size_t b0 = inner ? (j + 1) % n : (i + 1) % n, b1 = inner ? i : j;
        const gePoint2 x = CrossingPoint(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n]);
        if (IsLobe(p, x, a0, a1, most, width) && IsLobe(p, x, b0, b1, most, width))
            return true;
    }
    return false;
}

const zdContour* zdSelfCrossing::FirstCrossing(const zdContourGroup& group, double tolerance, int threads) {
    std::vector<const zdContour*> contours;
    for (const zdContour* c : group.Contours())
        contours.push_back(c);
    // Each contour on its own; those after the first crossing found so far are skipped.  No
    // contour before the first crossing one is ever skipped, so it is found on any thread count.
    std::atomic<size_t> first{contours.size()};
    utTaskPool::Options pool;
    pool.threads = threads;
    pool.callerTakesTasks = true;
    utTaskPool::Run(
        contours.size(),
        [&](size_t i, const std::atomic<bool>&) {
            if (i > first.load() || !CrossesItself(*contours[i], tolerance))
                return;
            size_t found = first.load();
            while (i < found && !first.compare_exchange_weak(found, i)) {
            }
        },
        pool);
    return first.load() < contours.size() ? contours[first.load()] : nullptr;
}
