#include "offset/ops/zdPolygonGroupOffset.h"

#include "geometry/geBox2.h"
#include "geometry/gePointFunctions.h"
#include "geometry/utIntersect.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"
#include "offset/zdVoronoiEdgeGeometry.h"
#include "util/utTaskPool.h"
#include "util/zdProgress.h"

#include <clipper.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Integer units per tolerance on the grid, and the largest integer coordinate allowed (Clipper's
// wide arithmetic reaches 2^62; the offset's own frame and rounding keep well below).
constexpr double kGridStepsPerTolerance = 1000.0;
constexpr double kLargestGridCoordinate = 1.0e18;
// Grid steps added to the distance for the rounding of the facets and of Clipper's vertices.
constexpr double kBiasGridSteps = 4.0;
// Spike pairs the union may meet (each run of spikes, from the facets of an arc offset past its
// centre, crosses itself pairwise): more are left to the diagrams, whose work stays linear.
constexpr double kMostSpikePairs = 3.0e5;
// Edge-beam pairs of the union's sweep (see SweepWork) Clipper may meet: its sweep walks every
// active edge in every beam between consecutive vertex heights, so a ring whose scanlines cross
// thousands of edges (a star's long near-radial sides, the spikes of a dense jagged trace) costs
// the square of its size (about 0.1 microsecond a pair: a jagged 100,000-side trace offset by
// 1 mm makes 1e9 pairs, 90 s).  About a second of Clipper's time; more are left to the diagrams.
constexpr double kMostSweepWork = 1.0e7;
// Facets no longer than this many tolerances may close a micro loop (CutMicroLoops).
constexpr double kMicroLoopFacetTolerances = 10.0;
// A micro loop reaching less than this share of the tolerance past its crossing is cut off on
// either side (CutMicroLoops): turned round, the jitter of a cluster would send its contour through
// the lobes for hardly any distance.
constexpr double kMicroLoopLeastTurnedReach = 0.05;
// Share of kFacetShare for the arcs of a contour that splits into lobes (LobesOf).
constexpr double kLobeFacetShare = 0.01;
// Most cells along either side of the restoration grid.
constexpr int kMaxGridCells = 1024;
// Restored arcs are split at this sweep (a quarter turn keeps bulges well inside [-1, 1]).
constexpr double kMaxArcSweep = std::numbers::pi / 2.0;

// A circle a result vertex may lie on: about a source corner at the distance, or about a source
// arc's centre at its radius plus or minus the distance.
struct Circle {
    int id = -1; // 2 * source item + side
    gePoint2 centre;
    double radius = 0.0;
};

struct SourceArc {
    gePoint2 centre;
    double radius = 0.0;
    geVector2 from, to; // unit directions from the centre to the start and the end
    double sweep = 0.0; // radians, signed: positive anticlockwise
    geBox2 box;
};

double AngleOf(const gePoint2& p, const gePoint2& c) {
    return std::atan2(p.y - c.y, p.x - c.x);
}

geVector2 UnitFrom(const gePoint2& c, const gePoint2& p) {
    const geVector2 v = p - c;
    const double len = std::sqrt(v.x * v.x + v.y * v.y);
    return len > 0.0 ? v * (1.0 / len) : geVector2(1, 0);
}

// Whether p's direction from the arc's centre lies within the arc's sweep (with a slack of a
// nanoradian), by the sides of the directions to its ends: called once per result vertex on a
// circle, where an arctangent each would cost a tenth of the offset.
bool InSweep(const SourceArc& a, const gePoint2& p) {
    const double slack = 1e-9;
    const geVector2 v = p - a.centre;
    const double len = std::sqrt(v.x * v.x + v.y * v.y);
    if (len == 0.0)
        return true;
    const double turn = a.sweep < 0.0 ? -1.0 : 1.0;
    auto cross = [](const geVector2& u, const geVector2& w) { return u.x * w.y - u.y * w.x; };
    if (std::fabs(a.sweep) <= std::numbers::pi) // the wedge from `from` round to `to`
        return turn * cross(a.from, v) >= -slack * len && turn * cross(v, a.to) >= -slack * len;
    // Beyond a half turn: anywhere but strictly inside the wedge left over, from `to` to `from`.
    return !(turn * cross(a.to, v) > slack * len && turn * cross(v, a.from) > slack * len);
}

// The sweep about `centre` from a to b turning `turn` (+1 anticlockwise, -1 clockwise), radians in
// [0, 2 pi).  Result edges on a circle turn a few degrees at most: their arctangent series (to the
// seventh power, within 1e-8 radians) spares an arctangent per edge; larger turns take the exact one.
double EdgeSweep(const gePoint2& a, const gePoint2& b, const gePoint2& centre, int turn) {
    const geVector2 u = a - centre, v = b - centre;
    const double cross = turn * (u.x * v.y - u.y * v.x), dot = u.x * v.x + u.y * v.y;
    if (dot > 0.0 && cross >= 0.0 && cross < 0.15 * dot) {
        const double t = cross / dot, t2 = t * t;
        return t * (1.0 - t2 * (1.0 / 3.0 - t2 * (1.0 / 5.0 - t2 * (1.0 / 7.0))));
    }
    return zdVoronoiEdgeGeometry::Sweep(a, b, centre, turn);
}

// Source items (corners first, then arcs) by cells of a uniform grid, each item in every cell its
// reach touches.
class ItemGrid {
public:
    ItemGrid(const geBox2& box, double reach, size_t items) {
        m_origin = gePoint2(box.min.x - reach, box.min.y - reach);
        const double w = box.max.x - box.min.x + 2 * reach, h = box.max.y - box.min.y + 2 * reach;
        const double side = std::max({reach, std::sqrt(w * h / double(std::max<size_t>(items, 1))), 1e-300});
        m_cell = std::max({side, w / kMaxGridCells, h / kMaxGridCells});
        m_nx = std::max(1, int(std::ceil(w / m_cell)));
        m_ny = std::max(1, int(std::ceil(h / m_cell)));
        m_start.assign(size_t(m_nx) * size_t(m_ny) + 1, 0);
    }
    // Two passes: count every item's cells, then fill.
    template <class F> void Build(size_t items, F&& boxOf) {
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<uint32_t> at;
            if (pass == 1) {
                for (size_t i = 1; i < m_start.size(); ++i)
                    m_start[i] += m_start[i - 1];
                m_items.resize(m_start.back());
                at.assign(m_start.begin(), m_start.end() - 1);
            }
            for (size_t i = 0; i < items; ++i) {
                const geBox2 b = boxOf(i);
                const int x0 = Clamp(b.min.x - m_origin.x, m_nx), x1 = Clamp(b.max.x - m_origin.x, m_nx);
                const int y0 = Clamp(b.min.y - m_origin.y, m_ny), y1 = Clamp(b.max.y - m_origin.y, m_ny);
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x) {
                        const size_t cell = size_t(y) * size_t(m_nx) + size_t(x);
                        if (pass == 0)
                            ++m_start[cell + 1];
                        else
                            m_items[at[cell]++] = uint32_t(i);
                    }
            }
        }
    }
    template <class F> void ForEachAt(const gePoint2& p, F&& f) const {
        const double fx = (p.x - m_origin.x) / m_cell, fy = (p.y - m_origin.y) / m_cell;
        if (!(fx >= 0.0 && fy >= 0.0 && fx < m_nx && fy < m_ny))
            return;
        const size_t cell = size_t(fy) * size_t(m_nx) + size_t(fx);
        for (uint32_t k = m_start[cell]; k < m_start[cell + 1]; ++k)
            f(m_items[k]);
    }

private:
    int Clamp(double offset, int n) const { return std::clamp(int(std::floor(offset / m_cell)), 0, n - 1); }

    gePoint2 m_origin;
    double m_cell = 1.0;
    int m_nx = 1, m_ny = 1;
    std::vector<uint32_t> m_start;
    std::vector<uint32_t> m_items;
};

// Clipper's offset of closed polygons with round joins, built here so that a concave join inside
// a smooth run of facets joins the two offset edges directly: Clipper routes every concave join
// through the source vertex, and at distances of many facet lengths those spikes cross each other
// and the offset edges so often that the union's sweep grows with their square.  A spike is only
// needed where an offset edge may run backwards (its joins eat more than its length); elsewhere
// the two offset edges end where they cross (the mitre point), which spares the union the small
// loop of the wrong winding that joining their ends would leave and half the join's vertices.
class RawOffset {
public:
    // delta: grid units, positive to the right of each path's direction (outwards of an
    // anticlockwise ring).  arcTolerance: grid units, the depth of the round joins' chords.
    RawOffset(double delta, double arcTolerance) : m_delta(delta) {
        double y = arcTolerance;
        if (y > std::fabs(delta) * kClipperDefaultArcShare)
            y = std::fabs(delta) * kClipperDefaultArcShare;
        double steps = std::numbers::pi / std::acos(1.0 - y / std::fabs(delta));
        if (steps > std::fabs(delta) * std::numbers::pi)
            steps = std::fabs(delta) * std::numbers::pi;
        m_sin = std::sin(2.0 * std::numbers::pi / steps);
        m_cos = std::cos(2.0 * std::numbers::pi / steps);
        m_stepsPerRad = steps / (2.0 * std::numbers::pi);
        if (delta < 0.0)
            m_sin = -m_sin;
    }

    // Appends the raw offset of one closed path (consecutive duplicates allowed) to `out`, or
    // with `out` null only counts its spikes.
    void Add(const ClipperLib::Path& path, ClipperLib::Paths* out) {
        m_src.clear();
        for (const ClipperLib::IntPoint& p : path)
            if (m_src.empty() || !(p == m_src.back()))
                m_src.push_back(p);
        while (m_src.size() > 1 && m_src.back() == m_src.front())
            m_src.pop_back();
        const size_t n = m_src.size();
        // A sliver narrower than a grid step comes down to a there-and-back of two vertices: no
        // area to offset inwards, but outwards the band round it (two offset sides joined by half
        // circles) is its offset.
        if (n < 2 || (n == 2 && m_delta < 0.0))
            return;
        m_normals.resize(n);
        m_lengths.resize(n);
        for (size_t j = 0; j < n; ++j) {
            const ClipperLib::IntPoint& a = m_src[j];
            const ClipperLib::IntPoint& b = m_src[(j + 1) % n];
            const double dx = double(b.X - a.X), dy = double(b.Y - a.Y);
            const double len = std::sqrt(dx * dx + dy * dy); // grid units: no overflow
            m_lengths[j] = len;
            m_normals[j] =
                len > 0.0 ? ClipperLib::DoublePoint(dy / len, -dx / len) : ClipperLib::DoublePoint(0, 0);
        }
        // How much of each edge its concave joins eat: a join turning by t between edges offset
        // by |delta| cuts |delta| tan(t / 2) = |delta| sin t / (1 + cos t) off both.
        m_eaten.assign(n, 0.0);
        m_smooth.assign(n, 0);
        for (size_t j = 0; j < n; ++j) {
            const size_t k = (j + n - 1) % n;
            const double sinA = Cross(k, j), cosA = Dot(k, j);
            if (sinA * m_delta >= 0.0)
                continue;
            m_smooth[j] = cosA > kSmoothTurnCos;
            const double cut = m_smooth[j] ? std::fabs(m_delta * sinA) / (1.0 + cosA)
                                           : std::numeric_limits<double>::infinity();
            m_eaten[k] += cut;
            m_eaten[j] += cut;
        }
        m_out = out ? &m_dest : nullptr;
        m_dest.clear();
        m_run = 0;
        for (size_t j = 0; j < n; ++j)
            Join(j, (j + n - 1) % n);
        EndRun();
        if (out) {
            out->push_back(std::move(m_dest));
            m_dest = {};
        }
    }

    // Pairs of spikes within each run of consecutive spiked joins, over all paths added.
    double SpikePairs() const { return m_spikePairs; }

private:
    // Clipper's default arc tolerance as a share of the distance (its cap on the join's depth).
    static constexpr double kClipperDefaultArcShare = 0.25;
    // Concave joins turning less than about 8 degrees (the cosine of the turn above this) may skip
    // the spike.
    static constexpr double kSmoothTurnCos = 0.99;
    // An edge keeps its direction while its joins eat less than this share of it.
    static constexpr double kMostEaten = 0.9;

    double Cross(size_t k, size_t j) const {
        return m_normals[k].X * m_normals[j].Y - m_normals[j].X * m_normals[k].Y;
    }
    double Dot(size_t k, size_t j) const {
        return m_normals[k].X * m_normals[j].X + m_normals[k].Y * m_normals[j].Y;
    }
    ClipperLib::IntPoint Along(size_t j, const ClipperLib::DoublePoint& normal) const {
        return {Round(double(m_src[j].X) + normal.X * m_delta),
                Round(double(m_src[j].Y) + normal.Y * m_delta)};
    }
    static ClipperLib::cInt Round(double v) {
        return v < 0.0 ? static_cast<ClipperLib::cInt>(v - 0.5) : static_cast<ClipperLib::cInt>(v + 0.5);
    }
    bool Sound(size_t e) const { return m_eaten[e] < kMostEaten * m_lengths[e]; }
    void EndRun() {
        m_spikePairs += double(m_run) * double(m_run);
        m_run = 0;
    }

    // The join at vertex j between edge k (into j) and edge j (out of j).
    void Join(size_t j, size_t k) {
        double sinA = Cross(k, j);
        const double cosA = Dot(k, j);
        if (std::fabs(sinA * m_delta) < 1.0) {
            if (cosA > 0.0) {
                Emit(Along(j, m_normals[k]));
                return;
            }
        } else {
            sinA = std::clamp(sinA, -1.0, 1.0);
        }
        if (sinA * m_delta < 0.0) {
            if (m_smooth[j] && Sound(k) && Sound(j)) {
                // The two offset edges cross at the mitre point, at the distance from both: the
                // loop the union would cut off is left out here.
                EndRun();
                const double s = m_delta / (1.0 + cosA);
                Emit({Round(double(m_src[j].X) + (m_normals[k].X + m_normals[j].X) * s),
                      Round(double(m_src[j].Y) + (m_normals[k].Y + m_normals[j].Y) * s)});
                return;
            }
            Emit(Along(j, m_normals[k]));
            Emit(m_src[j]);
            ++m_run;
            Emit(Along(j, m_normals[j]));
            return;
        }
        EndRun();
        if (!m_out)
            return;
        // Round join: steps about the vertex from edge k's normal to edge j's.  Between facets of
        // an arc the turn is small: its arcsine series (to the seventh power, under 1e-7 of it)
        // spares an arctangent per facet.
        const double s = std::fabs(sinA);
        const double a = cosA > kSmoothTurnCos ? s * (1.0 + s * s * (1.0 / 6.0 + s * s * (3.0 / 40.0)))
                                               : std::atan2(sinA, cosA);
        const int steps = std::max(int(Round(m_stepsPerRad * std::fabs(a))), 1);
        double x = m_normals[k].X, y = m_normals[k].Y;
        for (int i = 0; i < steps; ++i) {
            Emit(Along(j, ClipperLib::DoublePoint(x, y)));
            const double x2 = x;
            x = x * m_cos - m_sin * y;
            y = x2 * m_sin + y * m_cos;
        }
        Emit(Along(j, m_normals[j]));
    }
    void Emit(const ClipperLib::IntPoint& p) {
        if (m_out)
            m_out->push_back(p);
    }

    double m_delta;
    double m_sin = 0.0, m_cos = 1.0, m_stepsPerRad = 1.0;
    ClipperLib::Path m_src, m_dest;
    std::vector<ClipperLib::DoublePoint> m_normals;
    std::vector<double> m_lengths, m_eaten;
    std::vector<char> m_smooth; // concave joins turning little
    ClipperLib::Path* m_out = nullptr;
    size_t m_run = 0;
    double m_spikePairs = 0.0;
};

// A cluster of vertices a hair apart (a trace's or a digitiser's jitter) can leave a loop of a few
// tiny facets crossing each other: the self-crossing check lets loops of up to a hundred square
// tolerances through, for the diagram's input cleaning takes them away.  Here such a loop kept its
// own winding, the opposite one, and the union cut a notch from every outward ring back to the
// cluster.  Each loop that a facet shorter than `shortEdge` (grid units) closes over a few short
// facets before it (and the facet before those) is taken out of the way at the crossing.  A loop
// on the side the offset grows into is part of what it must keep its distance from (a tip the
// cluster turns the wrong way round, a loop standing out of the region, for outward offsets; a
// curl into the region for inward ones): it is turned round, a lobe touching the rest at the
// crossing, as the lobes of larger crossings are read (LobesOf).  Cut off, its sides were lost and
// the offset came as much nearer them as the loop reached past the crossing.  A loop on the other
// side, or reaching no farther than `leastReach` (grid units), is cut off: the offset stays beyond
// it whatever it holds, or within that reach of it.
void CutMicroLoops(ClipperLib::Path& path, double shortEdge, double leastReach, bool outwards) {
    constexpr size_t kWindow = 12; // facets back that a loop may close over
    const size_t n = path.size();
    if (n < 4)
        return;
    // The region lies on the left: a loop turning the path's way lies inside it, one turning the
    // other way outside.
    const bool anticlockwise = ClipperLib::Orientation(path);
    // Start in the middle of the longest facet, so that no cluster straddles the path's start.
    size_t longest = 0;
    double longestSq = -1.0;
    for (size_t k = 0; k < n; ++k) {
        const ClipperLib::IntPoint& a = path[k];
        const ClipperLib::IntPoint& b = path[(k + 1) % n];
        const double dx = double(b.X - a.X), dy = double(b.Y - a.Y);
        if (dx * dx + dy * dy > longestSq) {
            longestSq = dx * dx + dy * dy;
            longest = k;
        }
    }
    const ClipperLib::IntPoint& la = path[longest];
    const ClipperLib::IntPoint& lb = path[(longest + 1) % n];
    const ClipperLib::IntPoint middle{la.X + (lb.X - la.X) / 2, la.Y + (lb.Y - la.Y) / 2};
    auto isShort = [&](const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) {
        const double dx = double(b.X - a.X), dy = double(b.Y - a.Y);
        return dx * dx + dy * dy <= shortEdge * shortEdge;
    };
    // Twice the signed area of a, b, c, in coordinates relative to a (short facets: exact enough).
    auto turn = [](const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b,
                   const ClipperLib::IntPoint& c) {
        return double(b.X - a.X) * double(c.Y - a.Y) - double(b.Y - a.Y) * double(c.X - a.X);
    };
    auto near = [&](const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) {
        const double dx = double(b.X - a.X), dy = double(b.Y - a.Y);
        return dx * dx + dy * dy <= kWindow * kWindow * shortEdge * shortEdge;
    };
    // Twice the signed area of the loop from x through out[first..last] back to x, relative to x,
    // and whether a vertex of it lies farther than leastReach from x.
    auto loopArea = [leastReach](const ClipperLib::IntPoint& x, const ClipperLib::Path& out, size_t first,
                                 size_t last, bool* reaches) {
        double area = 0.0;
        double px = 0.0, py = 0.0;
        *reaches = false;
        for (size_t k = first; k <= last + 1; ++k) {
            const double qx = k <= last ? double(out[k].X - x.X) : 0.0;
            const double qy = k <= last ? double(out[k].Y - x.Y) : 0.0;
            area += px * qy - py * qx;
            *reaches = *reaches || qx * qx + qy * qy > leastReach * leastReach;
            px = qx;
            py = qy;
        }
        return area;
    };
    ClipperLib::Path out, loop;
    out.reserve(n);
    bool cut = false;
    // Facets before this index are not looked at again: a loop turned round there stays.
    size_t fence = 0;
    out.push_back(middle);
    for (size_t i = 1; i <= n + 1; ++i) {
        out.push_back(i <= n ? path[(longest + i) % n] : middle);
        // The last facet against the facets before it across a run of short ones, nearest first.
        for (bool again = true; again;) {
            again = false;
            const size_t m = out.size();
            if (m < 4 || m - 4 < fence)
                break;
            const ClipperLib::IntPoint &c = out[m - 2], &d = out[m - 1];
            for (size_t k = m - 4; m - 1 - k <= kWindow && k >= fence; --k) {
                const ClipperLib::IntPoint &a = out[k], &b = out[k + 1];
                if (!isShort(out[k + 1], out[k + 2]))
                    break; // a long facet between: no micro loop
                const double ta = turn(c, d, a), tb = turn(c, d, b);
                const double tc = turn(a, b, c), td = turn(a, b, d);
                if (((ta > 0 && tb < 0) || (ta < 0 && tb > 0)) &&
                    ((tc > 0 && td < 0) || (tc < 0 && td > 0))) {
                    const double u = tc / (tc - td); // along c -> d
                    const ClipperLib::IntPoint x{c.X + ClipperLib::cInt(std::llround(u * double(d.X - c.X))),
                                                 c.Y + ClipperLib::cInt(std::llround(u * double(d.Y - c.Y)))};
                    if (near(x, b) && near(x, c)) {
                        const ClipperLib::IntPoint end = d;
                        bool reaches = false;
                        const double area = loopArea(x, out, k + 1, m - 2, &reaches);
                        const bool outside = area != 0.0 && (area > 0.0) != anticlockwise;
                        const bool turnRound = outside == outwards && area != 0.0 && reaches;
                        if (turnRound)
                            loop.assign(out.begin() + std::ptrdiff_t(k + 1), out.end() - 1);
                        out.resize(k + 1);
                        if (!(x == out.back()))
                            out.push_back(x);
                        if (turnRound) {
                            for (auto q = loop.rbegin(); q != loop.rend(); ++q)
                                if (!(*q == out.back()))
                                    out.push_back(*q);
                            if (!(x == out.back()))
                                out.push_back(x);
                            fence = out.size() - 1;
                        }
                        if (!(end == out.back()))
                            out.push_back(end);
                        cut = true;
                        again = !turnRound;
                        break;
                    }
                }
                if (k == 0)
                    break;
            }
        }
    }
    out.pop_back(); // the middle again, where the path closes
    if (cut)
        path = std::move(out);
}

// Unites raw offset rings by their winding as Clipper's own offset does: outwards the positive
// region; inwards the negative region of the rings inside a reversed frame, less the frame.
ClipperLib::Paths UniteRawOffset(const ClipperLib::Paths& raw, bool outwards) {
    ClipperLib::Paths solution;
    ClipperLib::Clipper clipper;
    clipper.AddPaths(raw, ClipperLib::ptSubject, true);
    if (outwards) {
        clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftPositive, ClipperLib::pftPositive);
        return solution;
    }
    const ClipperLib::IntRect r = clipper.GetBounds();
    const ClipperLib::Path frame = {{r.left - 10, r.bottom + 10},
                                    {r.right + 10, r.bottom + 10},
                                    {r.right + 10, r.top - 10},
                                    {r.left - 10, r.top - 10}};
    clipper.AddPath(frame, ClipperLib::ptSubject, true);
    clipper.ReverseSolution(true);
    clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNegative, ClipperLib::pftNegative);
    if (!solution.empty())
        solution.erase(solution.begin());
    return solution;
}

// The work of Clipper's sweep over `rings`: for every edge the beams between consecutive distinct
// vertex heights it spans (the active edges the sweep steps through, beam by beam).  Sorting the
// heights makes it O(n log n) for n vertices, without the sweep.
double SweepWork(const ClipperLib::Paths& rings) {
    std::vector<ClipperLib::cInt> heights;
    for (const ClipperLib::Path& ring : rings)
        for (const ClipperLib::IntPoint& p : ring)
            heights.push_back(p.Y);
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    auto rank = [&](ClipperLib::cInt y) {
        return double(std::lower_bound(heights.begin(), heights.end(), y) - heights.begin());
    };
    double work = 0.0;
    std::vector<double> ranks; // each vertex's, looked up once
    for (const ClipperLib::Path& ring : rings) {
        ranks.resize(ring.size());
        for (size_t k = 0; k < ring.size(); ++k)
            ranks[k] = rank(ring[k].Y);
        for (size_t k = 0; k < ring.size(); ++k)
            work += std::fabs(ranks[(k + 1) % ring.size()] - ranks[k]);
    }
    return work;
}

// Whether the closed path turns once round, the way its area says, as a path that does not cross
// itself does.  One that crosses itself once turns an even number of times (0 for a figure eight,
// 2 for a curl), and a cluster that turns a tip the wrong way round takes a whole turn back.  Two
// loops turning opposite ways leave the count as it is: those are not caught here.  Linear, where
// finding the crossings themselves costs a sweep.
bool TurnsOnceItsAreasWay(const ClipperLib::Path& path) {
    const size_t n = path.size();
    double turn = 0.0;
    size_t counted = 0;
    // Each vertex's turn between its edges to the previous and the next distinct vertex.
    auto previousOf = [&](size_t k) {
        size_t j = (k + n - 1) % n;
        while (j != k && path[j] == path[k])
            j = (j + n - 1) % n;
        return j;
    };
    for (size_t k = 0; k < n; ++k) {
        const size_t next = (k + 1) % n;
        if (path[next] == path[k])
            continue; // the vertex again: its turn is counted once, at its last copy
        const size_t previous = previousOf(k);
        if (previous == k)
            return true; // a single point
        const double ux = double(path[k].X - path[previous].X), uy = double(path[k].Y - path[previous].Y);
        const double vx = double(path[next].X - path[k].X), vy = double(path[next].Y - path[k].Y);
        turn += std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
        ++counted;
    }
    if (counted < 3)
        return true;
    const long turns = std::lround(turn / (2.0 * std::numbers::pi));
    return turns == (ClipperLib::Orientation(path) ? 1 : -1);
}

// A contour whose facets still cross after CutMicroLoops (the two sides of a sharp tip crossing
// facets away from it, where a cluster of vertices turned the tip the wrong way round) holds a
// loop of the opposite winding.  Offset as one path, its turns at the tip add up to a half turn
// the wrong way: the raw ring has no round join about the tip, and the union cuts a notch from
// every outward ring back to it.  Such a path becomes its lobes, each a simple path, read even-odd
// (a lobe beside the region is part of it, a loop inside it a hole), turned the source's way:
// every side keeps the distance, as the diagrams keep it.  A path that turns once round its area's
// way stays as it is, and so does one that gives a single lobe (its slivers and needles narrower
// than a grid step are kept) or whose sweep Clipper could not afford (`costly`: the raw rings are
// just as costly, and the offset goes to the diagrams).
ClipperLib::Paths LobesOf(ClipperLib::Path path, bool* costly) {
    ClipperLib::Paths lobes;
    if (TurnsOnceItsAreasWay(path)) {
        lobes.push_back(std::move(path));
        return lobes;
    }
    if (SweepWork({path}) > kMostSweepWork) {
        *costly = true;
        lobes.push_back(std::move(path));
        return lobes;
    }
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    clipper.PreserveCollinear(true);
    clipper.AddPath(path, ClipperLib::ptSubject, true);
    clipper.Execute(ClipperLib::ctUnion, lobes, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    if (lobes.size() < 2) {
        lobes.assign(1, std::move(path));
        return lobes;
    }
    if (!ClipperLib::Orientation(path))
        for (ClipperLib::Path& lobe : lobes)
            std::reverse(lobe.begin(), lobe.end());
    return lobes;
}

// One span of a restored ring, as the crossing check reads it.
struct RingSpan {
    gePoint2 a, b;
    double bulge = 0.0; // 0: a line
    gePoint2 centre;
    double radius = 0.0;
    geBox2 box;
};

// Whether q, a point of the span's circle or line, lies on the span away from its ends by more
// than `slack`.  Restored arcs sweep at most a quarter turn: a point of the circle is on the arc
// when it lies on the arc's side of the chord.
bool WithinSpan(const RingSpan& s, const gePoint2& q, double slack) {
    if (DistBetweenPointsSq(q, s.a) <= slack * slack || DistBetweenPointsSq(q, s.b) <= slack * slack)
        return false;
    const double cross = (s.b.x - s.a.x) * (q.y - s.a.y) - (s.b.y - s.a.y) * (q.x - s.a.x);
    if (s.bulge != 0.0)
        return s.bulge > 0.0 ? cross < 0.0 : cross > 0.0;
    const double along = (q.x - s.a.x) * (s.b.x - s.a.x) + (q.y - s.a.y) * (s.b.y - s.a.y);
    return along > 0.0 && along < DistBetweenPointsSq(s.a, s.b);
}

// Whether the arc `arc` and the span `other` cross away from their ends.
bool ArcCrosses(const RingSpan& arc, const RingSpan& other, double slack) {
    gePoint2 hits[2];
    int count = 0;
    if (other.bulge != 0.0) {
        // Arcs of one circle (consecutive pieces of a restored run) follow each other, never cross.
        if (DistBetweenPointsSq(arc.centre, other.centre) <= slack * slack &&
            std::fabs(arc.radius - other.radius) <= slack)
            return false;
        double x1, y1, x2, y2;
        if (!utIntersectCircles(arc.centre.x, arc.centre.y, arc.radius, other.centre.x, other.centre.y,
                                other.radius, &x1, &y1, &x2, &y2))
            return false;
        hits[count++] = {x1, y1};
        hits[count++] = {x2, y2};
    } else {
        // The line a + t (b - a) meets the circle where |a - c + t d|^2 = r^2.
        const double dx = other.b.x - other.a.x, dy = other.b.y - other.a.y;
        const double fx = other.a.x - arc.centre.x, fy = other.a.y - arc.centre.y;
        const double qa = dx * dx + dy * dy, qb = 2.0 * (fx * dx + fy * dy);
        const double qc = fx * fx + fy * fy - arc.radius * arc.radius;
        const double disc = qb * qb - 4.0 * qa * qc;
        if (!(qa > 0.0) || !(disc > 0.0))
            return false;
        for (const double t : {(-qb - std::sqrt(disc)) / (2.0 * qa), (-qb + std::sqrt(disc)) / (2.0 * qa)})
            hits[count++] = {other.a.x + t * dx, other.a.y + t * dy};
    }
    for (int k = 0; k < count; ++k)
        if (WithinSpan(arc, hits[k], slack) && WithinSpan(other, hits[k], slack))
            return true;
    return false;
}

// Whether a restored arc of the rings crosses another span of them.  Clipper's union gives rings
// that neither cross themselves nor each other, but an arc put back over a run of its chords
// bulges past them by up to the chords' depth: where two rings (or two sides of one) pass within
// that of each other, as the round corners of two outlines closing a gap narrower than twice the
// distance by less than the depth, their arcs cross.  Such a result is no region: the diagrams,
// which close the gap, take the offset instead.  Crossings within `slack` of a span's end are
// shared vertices.
bool RestoredArcsCross(const std::vector<std::unique_ptr<zdContour>>& rings, double slack) {
    std::vector<RingSpan> spans;
    bool anyArc = false;
    for (const std::unique_ptr<zdContour>& ring : rings) {
        if (!ring)
            continue;
        ring->ForEachSpan([&](const zdSpan& s) {
            RingSpan r;
            r.a = s.StartPoint2D();
            r.b = s.EndPoint2D();
            r.box = geBox2(r.a, r.b);
            if (s.Type() == zdSpanType::Arc) {
                r.bulge = static_cast<const zdArcSpan&>(s).Bulge();
                gePoint3 centre;
                r.radius = RadiusAndCentreFromBulge(s.StartPoint(), s.EndPoint(), r.bulge, &centre);
                r.centre = centre.XY();
                // The arc stands off its chord by its sagitta at most.
                const double sagitta = 0.5 * std::fabs(r.bulge) * std::sqrt(DistBetweenPointsSq(r.a, r.b));
                r.box.Expand(sagitta);
                anyArc = anyArc || r.radius > 0.0;
                if (!(r.radius > 0.0))
                    r.bulge = 0.0;
            }
            spans.push_back(r);
        });
    }
    if (!anyArc)
        return false;
    // Sweep along x: each span meets the spans whose boxes start before its own ends.
    std::vector<size_t> order(spans.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(),
              [&](size_t i, size_t j) { return spans[i].box.min.x < spans[j].box.min.x; });
    std::vector<size_t> active;
    for (const size_t k : order) {
        const RingSpan& s = spans[k];
        size_t kept = 0;
        for (const size_t j : active) {
            const RingSpan& t = spans[j];
            if (t.box.max.x < s.box.min.x)
                continue;
            active[kept++] = j;
            if (t.box.max.y < s.box.min.y || s.box.max.y < t.box.min.y)
                continue;
            if ((s.bulge != 0.0 && ArcCrosses(s, t, slack)) || (t.bulge != 0.0 && ArcCrosses(t, s, slack)))
                return true;
        }
        active.resize(kept);
        active.push_back(k);
    }
    return false;
}

} // namespace

// One span of the oriented source: a line (bulge 0) or an arc.
struct SourceSpan {
    gePoint2 a, b;
    double bulge = 0.0;
    gePoint2 centre;
    double radius = 0.0;
};

struct zdPolygonGroupOffset::Impl {
    double tol = 0.0;
    double scale = 1.0;
    double maxAbs = 0.0;
    bool ready = false;
    geBox2 box;
    std::vector<std::vector<SourceSpan>> contours;
    std::vector<gePoint2> corners;
    std::vector<SourceArc> arcs;
    std::vector<geBox2> contourBoxes; // of the facets' reach: the contours' own boxes
    // The facetted contours for outward (0) and inward (1) offsets, each as its lobes (LobesOf),
    // built on first need; costly: a contour too costly to split into lobes.
    std::vector<ClipperLib::Paths> paths[2];
    bool built[2] = {false, false};
    bool costly[2] = {false, false};

    gePoint2 ToWorld(const ClipperLib::IntPoint& p) const {
        return {double(p.X) / scale, double(p.Y) / scale};
    }
    ClipperLib::IntPoint ToGrid(const gePoint2& p) const {
        return {ClipperLib::cInt(std::llround(p.x * scale)), ClipperLib::cInt(std::llround(p.y * scale))};
    }
    const std::vector<ClipperLib::Paths>& PathsFor(bool outwards);
    // One contour's facets on the grid for outward or inward offsets, arcs within `share` of the
    // tolerance, its micro loops cut (CutMicroLoops).
    ClipperLib::Path Facets(const std::vector<SourceSpan>& contour, bool outwards, double share) const;
    // Whether a contour passes through one grid point twice (it touches itself at a vertex).  The
    // union reads the region by winding, which counts a loop nested inside its own contour (an
    // outline closing on itself round an inner loop of its own direction) twice where the
    // contours' nesting, the offsets' reading, makes it a hole: such groups go to the diagrams.
    bool AnyTouchesItself() const;
    // What the union of a distance's raw rings costs Clipper: the pairs of spikes within each run
    // of them (each pair may cross) and the sweep's edge-beam pairs (SweepWork).
    struct UnionCost {
        double spikePairs = 0.0;
        double sweepWork = 0.0;
        bool Affordable(int offsets) const {
            const double n = std::max(offsets, 1);
            return spikePairs * n <= kMostSpikePairs && sweepWork * n <= kMostSweepWork;
        }
    };
    // The raw offset rings of each cluster at `distance` (document units, signed), and their cost,
    // the clusters on up to `threads` threads (see utTaskPool).  With `rings` false only the cost
    // is measured (a cluster's rings held only while it is measured) and nothing is returned.
    // Null when a background run's Cancel stopped the clusters part way.
    std::optional<std::vector<ClipperLib::Paths>> RawRings(double distance, UnionCost* cost, bool rings,
                                                           int threads);
    // Rings Affords measured for a single offset, kept for the Offset that follows at that
    // distance (the forms ask both of one distance): else it would build them again.
    struct KeptRings {
        bool valid = false;
        double distance = 0.0;
        UnionCost cost;
        std::vector<ClipperLib::Paths> rings;
    } kept;
    // Contours whose boxes grown by reach overlap, transitively, in the order of their first.
    std::vector<std::vector<size_t>> Clusters(double reach) const;
    std::unique_ptr<zdContour> Restore(const ClipperLib::Path& path, double reach, const ItemGrid& grid,
                                       int tag) const;
};

// The facets keep to one side of the source: for outward offsets the facetted region holds the
// true one, for inward ones the true region holds it, so the offset of the facets is never nearer
// the source than the distance.  Region on the left of every contour: an anticlockwise arc has it
// inside its circle.  Chords lie inside the circle; a polygon of tangents (vertices at
// r / cos(step / 2)) outside it.
const std::vector<ClipperLib::Paths>& zdPolygonGroupOffset::Impl::PathsFor(bool outwards) {
    std::vector<ClipperLib::Paths>& side = paths[outwards ? 0 : 1];
    if (built[outwards ? 0 : 1])
        return side;
    built[outwards ? 0 : 1] = true;
    side.reserve(contours.size());
    for (const std::vector<SourceSpan>& contour : contours) {
        ClipperLib::Paths lobes = LobesOf(Facets(contour, outwards, kFacetShare), &costly[outwards ? 0 : 1]);
        // Within a lobe the region lies on the other side of its arcs, so their facets come as near
        // as their depth: finer facets keep that within a grid step.
        if (lobes.size() > 1 &&
            std::any_of(contour.begin(), contour.end(), [](const SourceSpan& s) { return s.bulge != 0.0; }))
            lobes =
                LobesOf(Facets(contour, outwards, kFacetShare * kLobeFacetShare), &costly[outwards ? 0 : 1]);
        side.push_back(std::move(lobes));
    }
    return side;
}

ClipperLib::Path zdPolygonGroupOffset::Impl::Facets(const std::vector<SourceSpan>& contour, bool outwards,
                                                    double share) const {
    const double facet = tol * share;
    ClipperLib::Path path;
    for (const SourceSpan& s : contour) {
        path.push_back(ToGrid(s.a));
        if (s.bulge == 0.0)
            continue;
        const double sweep = 4.0 * std::atan(s.bulge);
        const bool regionInside = s.bulge > 0.0;
        const bool tangents = regionInside == outwards;
        // Steps whose chord sagitta and tangent overshoot both stay within the facet share.
        const double step = 2.0 * std::acos(std::clamp(s.radius / (s.radius + facet), -1.0, 1.0));
        const int n = std::clamp(int(std::ceil(std::fabs(sweep) / std::max(step, 1e-9))), 1, 1 << 20);
        const double a0 = AngleOf(s.a, s.centre), da = sweep / n;
        if (tangents) {
            const double r = s.radius / std::cos(da / 2.0);
            for (int k = 0; k < n; ++k) {
                const double a = a0 + (k + 0.5) * da;
                path.push_back(ToGrid(gePoint2(s.centre.x + r * std::cos(a), s.centre.y + r * std::sin(a))));
            }
        } else {
            for (int k = 1; k < n; ++k) {
                const double a = a0 + k * da;
                path.push_back(ToGrid(
                    gePoint2(s.centre.x + s.radius * std::cos(a), s.centre.y + s.radius * std::sin(a))));
            }
        }
    }
    CutMicroLoops(path, kMicroLoopFacetTolerances * tol * scale, kMicroLoopLeastTurnedReach * tol * scale,
                  outwards);
    return path;
}

std::vector<std::vector<size_t>> zdPolygonGroupOffset::Impl::Clusters(double reach) const {
    const size_t n = contourBoxes.size();
    std::vector<size_t> parent(n);
    for (size_t i = 0; i < n; ++i)
        parent[i] = i;
    auto root = [&](size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    // A sweep along x: each box meets the boxes still open at its left side.
    std::vector<size_t> byLeft(n);
    for (size_t i = 0; i < n; ++i)
        byLeft[i] = i;
    std::sort(byLeft.begin(), byLeft.end(),
              [&](size_t a, size_t b) { return contourBoxes[a].min.x < contourBoxes[b].min.x; });
    std::vector<size_t> open;
    for (size_t i : byLeft) {
        const geBox2& b = contourBoxes[i];
        std::erase_if(open, [&](size_t j) { return contourBoxes[j].max.x + 2 * reach < b.min.x; });
        for (size_t j : open) {
            const geBox2& o = contourBoxes[j];
            if (o.min.y - 2 * reach <= b.max.y && b.min.y - 2 * reach <= o.max.y)
                parent[root(i)] = root(j);
        }
        open.push_back(i);
    }
    std::vector<std::vector<size_t>> clusters;
    std::vector<int> clusterOf(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const size_t r = root(i);
        if (clusterOf[r] < 0) {
            clusterOf[r] = int(clusters.size());
            clusters.emplace_back();
        }
        clusters[size_t(clusterOf[r])].push_back(i);
    }
    return clusters;
}

zdPolygonGroupOffset::zdPolygonGroupOffset(const zdContourGroup& group, double tolerance)
    : m_impl(std::make_unique<Impl>()) {
    Impl& m = *m_impl;
    m.tol = tolerance;
    if (!(tolerance > 0.0) || !std::isfinite(tolerance))
        return;
    for (const zdContour* c : group.Contours()) {
        if (!c->IsClosed() || c->IsSinglePoint())
            continue;
        std::vector<SourceSpan> spans;
        geBox2 contourBox;
        bool finite = true;
        c->ForEachSpan([&](const zdSpan& s) {
            SourceSpan span{s.StartPoint2D(), s.EndPoint2D(), 0.0, {}, 0.0};
            m.corners.push_back(span.a);
            for (const gePoint2& p : {span.a, span.b}) {
                finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
                m.box.Merge(p);
                contourBox.Merge(p);
                m.maxAbs = std::max({m.maxAbs, std::fabs(p.x), std::fabs(p.y)});
            }
            if (s.Type() == zdSpanType::Arc && static_cast<const zdArcSpan&>(s).Bulge() != 0.0) {
                const auto& arc = static_cast<const zdArcSpan&>(s);
                gePoint3 centre;
                span.bulge = arc.Bulge();
                span.radius = arc.RadiusAndCentre(&centre);
                span.centre = centre.XY();
                SourceArc a;
                a.radius = span.radius;
                a.centre = span.centre;
                a.from = UnitFrom(a.centre, span.a);
                a.to = UnitFrom(a.centre, span.b);
                a.sweep = 4.0 * std::atan(span.bulge);
                a.box = geBox2(span.a, span.b);
                for (const geVector2 axis :
                     {geVector2(1, 0), geVector2(0, 1), geVector2(-1, 0), geVector2(0, -1)}) {
                    const gePoint2 extreme = a.centre + axis * a.radius;
                    if (InSweep(a, extreme))
                        a.box.Merge(extreme);
                }
                m.maxAbs = std::max({m.maxAbs, std::fabs(a.box.min.x), std::fabs(a.box.min.y),
                                     std::fabs(a.box.max.x), std::fabs(a.box.max.y)});
                m.box.Merge(a.box);
                contourBox.Merge(a.box);
                m.arcs.push_back(a);
            } else if (s.Type() != zdSpanType::Arc && !s.IsLineType()) {
                finite = false; // curves other than arcs: the diagrams take them
            }
            spans.push_back(span);
        });
        if (!finite)
            return;
        if (spans.size() >= 2 || (spans.size() == 1 && spans[0].bulge != 0.0)) {
            m.contours.push_back(std::move(spans));
            m.contourBoxes.push_back(contourBox);
        }
    }
    if (m.contours.empty())
        return;
    m.scale = kGridStepsPerTolerance / tolerance;
    m.ready = (m.maxAbs + tolerance) * m.scale <= kLargestGridCoordinate && !m.AnyTouchesItself();
}

bool zdPolygonGroupOffset::Impl::AnyTouchesItself() const {
    std::vector<std::pair<long long, long long>> corners;
    for (const std::vector<SourceSpan>& contour : contours) {
        corners.clear();
        // Corners a hair apart (on one grid point) in a row are no touching.
        for (const SourceSpan& s : contour) {
            const std::pair<long long, long long> p(std::llround(s.a.x * scale), std::llround(s.a.y * scale));
            if (corners.empty() || corners.back() != p)
                corners.push_back(p);
        }
        while (corners.size() > 1 && corners.back() == corners.front())
            corners.pop_back();
        std::sort(corners.begin(), corners.end());
        if (std::adjacent_find(corners.begin(), corners.end()) != corners.end())
            return true;
    }
    return false;
}

zdPolygonGroupOffset::~zdPolygonGroupOffset() = default;

bool zdPolygonGroupOffset::IsReady() const {
    return m_impl->ready;
}

double zdPolygonGroupOffset::Tolerance() const {
    return m_impl->tol;
}

std::optional<std::vector<ClipperLib::Paths>>
zdPolygonGroupOffset::Impl::RawRings(double distance, UnionCost* cost, bool rings, int threads) {
    const std::vector<ClipperLib::Paths>& paths = PathsFor(distance > 0.0);
    const bool costlyLobes = costly[distance > 0.0 ? 0 : 1];
    // Clipper's vertices round to the grid: the distance grows by a few grid steps, so no vertex
    // comes nearer.  Its round joins (chords inside their circles) become exact arcs later.
    const double bias = kBiasGridSteps / scale;
    const double delta = (distance > 0.0 ? distance + bias : distance - bias) * scale;
    // The union's sweep meets every edge across a beam: contours beyond each other's reach are
    // offset apart (their offsets cannot meet), which keeps the beams short.
    const std::vector<std::vector<size_t>> clusters = Clusters(std::fabs(distance) + tol);
    std::vector<ClipperLib::Paths> raw(rings ? clusters.size() : 0);
    std::vector<UnionCost> costs(clusters.size());
    auto ringsOf = [&](size_t c, const std::atomic<bool>&) {
        RawOffset offset(delta, tol * kJoinShare * scale);
        // Each contour on its own, oriented with the region on its left: the union takes the
        // rings by their winding, and a shared side stays a wall between two pockets.
        ClipperLib::Paths clusterRings;
        for (size_t i : clusters[c])
            for (const ClipperLib::Path& lobe : paths[i])
                offset.Add(lobe, &clusterRings);
        costs[c] = {offset.SpikePairs(), SweepWork(clusterRings)};
        if (rings)
            raw[c] = std::move(clusterRings);
    };
    // Measuring is quick: no hook of its own (in a background run the pool polls its Cancel).
    utTaskPool::Options pool;
    pool.threads = threads;
    pool.callerTakesTasks = true;
    if (!utTaskPool::Run(clusters.size(), ringsOf, pool))
        return std::nullopt;
    *cost = {};
    for (const UnionCost& c : costs) {
        cost->spikePairs += c.spikePairs;
        cost->sweepWork += c.sweepWork;
    }
    if (costlyLobes)
        cost->sweepWork = std::numeric_limits<double>::infinity();
    return raw;
}

bool zdPolygonGroupOffset::Affords(double distance, int offsets, int threads) {
    Impl& m = *m_impl;
    m.kept = {};
    if (!m.ready || !std::isfinite(distance) || distance == 0.0 ||
        (m.maxAbs + std::fabs(distance)) * m.scale > kLargestGridCoordinate)
        return false;
    Impl::UnionCost cost;
    const bool keep = offsets == 1;
    std::optional<std::vector<ClipperLib::Paths>> rings = m.RawRings(distance, &cost, keep, threads);
    if (!rings || !cost.Affordable(offsets))
        return false;
    if (keep)
        m.kept = {true, distance, cost, std::move(*rings)};
    return true;
}

zdPolygonGroupOffset::Result zdPolygonGroupOffset::Offset(double distance, int threads) {
    Impl& m = *m_impl;
    Impl::KeptRings kept = std::exchange(m.kept, {});
    if (!m.ready || !std::isfinite(distance) || distance == 0.0)
        return {nullptr, Status::Failed};
    if ((m.maxAbs + std::fabs(distance)) * m.scale > kLargestGridCoordinate)
        return {nullptr, Status::TooLarge};
    const double bias = kBiasGridSteps / m.scale;
    Impl::UnionCost cost = kept.cost;
    std::optional<std::vector<ClipperLib::Paths>> built;
    if (!(kept.valid && kept.distance == distance)) {
        built = m.RawRings(distance, &cost, true, threads);
        if (!built)
            return {nullptr, Status::Cancelled};
    }
    std::vector<ClipperLib::Paths>& raw = built ? *built : kept.rings;
    if (!cost.Affordable(1))
        return {nullptr, Status::TooLarge};

    const double reach = std::fabs(distance) + m.tol;
    const double onDistance = std::fabs(distance) + bias;
    const double slack = kBiasGridSteps / m.scale;
    const size_t items = m.corners.size() + m.arcs.size();
    ItemGrid grid(m.box, reach, items);
    grid.Build(items, [&](size_t i) {
        geBox2 b =
            i < m.corners.size() ? geBox2(m.corners[i], m.corners[i]) : m.arcs[i - m.corners.size()].box;
        b.Expand(reach);
        return b;
    });
    // Clusters are independent: each is united and its rings restored in a slot of its own, joined
    // in cluster order below, so the result is the same on any number of threads.  A ring the
    // restoration leaves open keeps its slot (null), for the rings' tags count it.
    struct ClusterRings {
        std::vector<std::unique_ptr<zdContour>> rings;
        bool failed = false;
        bool cancelled = false;
    };
    std::vector<ClusterRings> clusters(raw.size());
    auto offsetCluster = [&](size_t c, const std::atomic<bool>& stop) {
        ClusterRings& out = clusters[c];
        if (stop.load() || !zdProgress::ReportUnitOfWork()) {
            out.cancelled = true;
            return;
        }
        const ClipperLib::Paths solution = UniteRawOffset(raw[c], distance > 0.0);
        ClipperLib::Paths().swap(raw[c]);
        for (const ClipperLib::Path& path : solution) {
            if (path.size() < 3)
                continue;
            if (!zdProgress::ReportUnitOfWork()) {
                out.cancelled = true;
                return;
            }
            std::unique_ptr<zdContour> ring = m.Restore(path, onDistance, grid, 0);
            if (!ring) {
                out.failed = true;
                return;
            }
            out.rings.push_back(ring->IsClosed() ? std::move(ring) : nullptr);
        }
        out.failed = RestoredArcsCross(out.rings, slack);
    };
    utTaskPool::Options pool;
    pool.threads = threads;
    pool.callerTakesTasks = true;
    pool.keepWaiting = [] { return zdProgress::ReportUnitOfWork(); };
    const bool finished = utTaskPool::Run(clusters.size(), offsetCluster, pool);
    bool cancelled = !finished, failed = false;
    for (const ClusterRings& c : clusters) {
        cancelled = cancelled || c.cancelled;
        failed = failed || c.failed;
    }
    if (cancelled)
        return {nullptr, Status::Cancelled};
    if (failed)
        return {nullptr, Status::Failed};
    auto result = std::make_unique<zdContourGroup>(true);
    int tag = 0;
    for (ClusterRings& c : clusters)
        for (std::unique_ptr<zdContour>& ring : c.rings) {
            if (ring) {
                ring->SetTag(tag);
                result->AddTail(ring.release());
            }
            ++tag;
        }
    if (result->IsEmpty())
        return {nullptr, Status::Empty};
    return {std::move(result), Status::Done};
}

std::unique_ptr<zdContour> zdPolygonGroupOffset::Impl::Restore(const ClipperLib::Path& path, double d,
                                                               const ItemGrid& grid, int tag) const {
    const size_t n = path.size();
    std::vector<gePoint2> p(n);
    for (size_t k = 0; k < n; ++k)
        p[k] = ToWorld(path[k]);
    // The circles each vertex lies on.
    const double onCircle = kOnCircleShare * tol;
    std::vector<uint32_t> first(n + 1, 0);
    std::vector<Circle> circles;
    for (size_t k = 0; k < n; ++k) {
        grid.ForEachAt(p[k], [&](uint32_t item) {
            if (item < corners.size()) {
                const gePoint2& c = corners[item];
                if (std::fabs(std::sqrt(DistBetweenPointsSq(p[k], c)) - d) <= onCircle)
                    circles.push_back({int(2 * item), c, d});
                return;
            }
            const SourceArc& a = arcs[item - corners.size()];
            const double r = std::sqrt(DistBetweenPointsSq(p[k], a.centre));
            for (int side = 0; side < 2; ++side) {
                const double radius = side == 0 ? a.radius + d : a.radius - d;
                if (radius > 0.0 && std::fabs(r - radius) <= onCircle && InSweep(a, p[k]))
                    circles.push_back({int(2 * item + side), a.centre, radius});
            }
        });
        first[k + 1] = uint32_t(circles.size());
    }
    // The circle each edge k -> k + 1 follows, or none: both ends on it and the edge a shallow
    // chord of it.
    const double deepest = kChordDepthShare * tol;
    std::vector<int> edgeCircle(n, -1); // index into circles (of the edge's start vertex)
    std::vector<int> edgeTurn(n, 0);
    for (size_t k = 0; k < n; ++k) {
        const size_t next = (k + 1) % n;
        const int previous = k > 0 ? edgeCircle[k - 1] : -1;
        const int previousId = previous >= 0 ? circles[size_t(previous)].id : -1;
        for (uint32_t i = first[k]; i < first[k + 1]; ++i) {
            const Circle& c = circles[i];
            bool onNext = false;
            for (uint32_t j = first[next]; j < first[next + 1] && !onNext; ++j)
                onNext = circles[j].id == c.id;
            if (!onNext)
                continue;
            const double half = 0.5 * std::sqrt(DistBetweenPointsSq(p[k], p[next]));
            if (half >= c.radius || c.radius - std::sqrt(c.radius * c.radius - half * half) > deepest)
                continue;
            const geVector2 u = p[k] - c.centre, v = p[next] - c.centre;
            const double cross = u.x * v.y - u.y * v.x;
            if (cross == 0.0)
                continue;
            if (edgeCircle[k] < 0 || c.id == previousId) {
                edgeCircle[k] = int(i);
                edgeTurn[k] = cross > 0.0 ? 1 : -1;
            }
        }
    }
    auto sameRun = [&](size_t a, size_t b) {
        return edgeCircle[a] >= 0 && edgeCircle[b] >= 0 &&
               circles[size_t(edgeCircle[a])].id == circles[size_t(edgeCircle[b])].id &&
               edgeTurn[a] == edgeTurn[b];
    };
    // Start at the start of a run (or anywhere when the whole ring is one run or has none).
    size_t start = 0;
    for (size_t k = 0; k < n; ++k)
        if (!sameRun((k + n - 1) % n, k)) {
            start = k;
            break;
        }
    auto ring = std::make_unique<zdContour>(tag, tol);
    size_t k = 0;
    while (k < n) {
        const size_t e = (start + k) % n;
        const gePoint2& from = p[e];
        if (edgeCircle[e] < 0) {
            const gePoint2& to = p[(e + 1) % n];
            if (!(from == to) && !ring->AddLine(from, to))
                return nullptr;
            ++k;
            continue;
        }
        const Circle& c = circles[size_t(edgeCircle[e])];
        const int turn = edgeTurn[e];
        double sweep = EdgeSweep(from, p[(e + 1) % n], c.centre, turn);
        size_t m = k + 1;
        while (m < n && sameRun((start + m - 1) % n, (start + m) % n)) {
            const size_t f = (start + m) % n;
            const double more = EdgeSweep(p[f], p[(f + 1) % n], c.centre, turn);
            if (sweep + more > kMaxArcSweep)
                break;
            sweep += more;
            ++m;
        }
        const gePoint2& to = p[(start + m) % n];
        if (!(from == to)) {
            const double bulge = zdVoronoiEdgeGeometry::Bulge(from, to, c.centre, turn);
            if (!ring->AddArc(from, to, bulge))
                return nullptr;
        }
        k = m;
    }
    ring->CloseEnds(0.0);
    return ring;
}
