#include "calc/nest/nestTrueShape.h"

#include "calc/nest/nestKickStrength.h"
#include "calc/nest/nestMeasuredCosts.h"
#include "calc/nest/nestWindowCover.h"

#include <clipper.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;
using Clock = std::chrono::steady_clock;

constexpr double kPi = 3.14159265358979323846;
constexpr double kFullTurnDegrees = 360.0;
constexpr double kIdenticalPlacement = 1e-9;
constexpr int kMessageWarning = 2;
// Library units added to every copy's half spacing: vertices of the free region made where
// edges cross are rounded to whole units.
constexpr cInt kRoundingSlack = 2;
// A window covered deeper than this by no-fit regions has no free place, whatever rounding
// Clipper's vertices take, and any place there overlaps by the exact outlines as well, which lie
// within the slack of the grown ones.
constexpr double kCoveredMargin = 4.0 * kRoundingSlack;
// Cells and depths at most to tell a window or a band of the sheet covered before clipping it
// instead.
constexpr int kCoverBudget = 256;
// A hole of a no-fit region narrower than this many units on average is a rounding sliver.
constexpr double kSliverWidth = 10.0;
// Copies grow by this many job units more than half the spacing: the chord tolerance of a
// millimetre job's outlines, whose arcs bulge that far past their chords.  Corners grow mitred
// (squared when sharp), which keeps the spacing everywhere with few vertices.
constexpr double kArcToleranceJobUnits = 0.05;
// A part filling this much of its box is nested only at the turns that keep its box smallest.
constexpr double kBoxLikeFill = 0.95;
constexpr double kBoxAreaMargin = 1.02;
// The greedy layout's share of the progress bar; the search has the rest.
constexpr int kGreedyPercent = 20;
// The progress callback is heard at least this often, so Cancel stops the search promptly.
constexpr auto kProgressInterval = std::chrono::milliseconds(40);
// The search ends after this many layouts without a better one (per copy, at least the minimum).
constexpr int kStallPerCopy = 60;
constexpr int kStallMinimum = 400;
// Worse layouts are still taken as the search's base while they are within this fraction.
constexpr double kAcceptWorse = 0.01;
// Greedy layouts the search may start from: larger, longer and wider parts first.
constexpr int kStartingOrders = 3;
// A stuck search starts again from its best layout shaken by this many steps, this many times at
// most without finding better.
constexpr int kShake = 4;
constexpr int kRestarts = 3;
constexpr int kCopiesPerRestart = 4; // and one more for every so many copies
// The reordering search has this share of the budget; shrinking the pile by overlap minimisation
// has the rest.  Shrinking soon takes a pile well below what reordering reaches, and long runs end
// lower and far more alike the more of the budget it has (a larger share left a third of them
// stalled a few percent higher).
constexpr double kReorderShare = 0.15;
// Each shrink takes this share of the pile's height off, halved after a failure down to the least;
// so many failures at the least end the shrinking.
constexpr double kShrinkFirst = 0.01;
constexpr double kShrinkLeast = 0.002;
constexpr double kShrinkBackOff = 0.5;
constexpr double kShrinkRegrowth = 1.5;
constexpr int kShrinkGiveUp = 20;
// A pile that fails the least step is shaken: two copies of different parts trade places and are
// separated again at the pile's height, so many times at most.
constexpr int kShakeAttempts = 3;
// After so many such failures in a row the pile is kicked harder: pairs trade places (as many as
// nestKickStrength says, at most so many) and are separated below a pile this share of its height
// taller, from where the shrinking goes on.  A kick is given to the lowest pile separated so far:
// a kicked pile that has not shrunk below it by the next kick is dropped rather than kicked again,
// which walked the search away from its best pile.
constexpr int kKickAfter = 4;
constexpr int kKickTradesMost = 4;
constexpr double kKickRelax = 0.01;
// Kicks that bring no lower pile, so many in a row, end the shrinking as the failures would.
constexpr int kKicksWithoutGain = 16;
// Draws for a copy of another part than the first one drawn.
constexpr int kTradeDraws = 16;
// Rounds of overlap minimisation a shrink may take.
constexpr int kSeparationRounds = 150;

struct Point {
    double x = 0.0;
    double y = 0.0;
};
using Profile = std::vector<Point>;

cInt ToUnits(double v) {
    return cInt(std::llround(v * kNestTrueShapeUnitsPerJobUnit));
}

struct Box {
    cInt minX = std::numeric_limits<cInt>::max();
    cInt minY = std::numeric_limits<cInt>::max();
    cInt maxX = std::numeric_limits<cInt>::min();
    cInt maxY = std::numeric_limits<cInt>::min();
    void Add(const IntPoint& p) {
        minX = std::min(minX, p.X);
        minY = std::min(minY, p.Y);
        maxX = std::max(maxX, p.X);
        maxY = std::max(maxY, p.Y);
    }
    void Add(const Paths& paths) {
        for (const Path& path : paths)
            for (const IntPoint& p : path)
                Add(p);
    }
    bool Empty() const { return minX > maxX; }
    bool Overlaps(const Box& o, const IntPoint& by) const {
        return !(maxX + by.X < o.minX || minX + by.X > o.maxX || maxY + by.Y < o.minY ||
                 minY + by.Y > o.maxY);
    }
    double Area() const { return Empty() ? 0.0 : double(maxX - minX) * double(maxY - minY); }
};

Paths Translated(const Paths& paths, const IntPoint& by) {
    Paths out = paths;
    for (Path& path : out)
        for (IntPoint& p : path)
            p = {p.X + by.X, p.Y + by.Y};
    return out;
}

// Which sides of `window` the point lies beyond: one bit per side.
unsigned Beyond(const IntPoint& p, const Box& window) {
    return (p.X < window.minX ? 1u : 0u) | (p.X > window.maxX ? 2u : 0u) | (p.Y < window.minY ? 4u : 0u) |
           (p.Y > window.maxY ? 8u : 0u);
}

// `path` moved by `by` into `out`, less what only winds around outside `window`: of a run of
// vertices all beyond one side, just the ends are kept, since the chain between them and the
// straight edge that replaces it wind alike (not at all) around every point of the window.  The
// window's points are thus inside exactly as before, by the same edges.  `out` is left empty when
// the whole path lies beyond one side.
void MovedWithin(const Path& path, const IntPoint& by, const Box& window, Path& out) {
    out.clear();
    const size_t n = path.size();
    auto moved = [&](size_t i) { return IntPoint{path[i].X + by.X, path[i].Y + by.Y}; };
    // Starting where one run ends keeps a run from being cut in two by the path's first vertex.
    size_t first = 0;
    for (unsigned before = n > 0 ? Beyond(moved(n - 1), window) : 0u; first < n; ++first) {
        const unsigned code = Beyond(moved(first), window);
        if ((code & before) == 0u)
            break;
        before = code;
    }
    if (first == n)
        first = 0;
    unsigned all = ~0u;
    unsigned common = 0; // the sides the current run lies beyond; 0 when there is no run
    IntPoint runEnd;
    bool runLong = false; // whether the run has vertices past its first
    for (size_t k = 0; k < n; ++k) {
        const IntPoint p = moved((first + k) % n);
        const unsigned code = Beyond(p, window);
        all &= code;
        if (common & code) {
            common &= code;
            runEnd = p;
            runLong = true;
            continue;
        }
        if (runLong)
            out.push_back(runEnd);
        out.push_back(p);
        common = code;
        runLong = false;
    }
    if (all != 0u) {
        out.clear();
        return;
    }
    if (runLong)
        out.push_back(runEnd);
}

Path Negated(const Path& path) {
    Path out;
    out.reserve(path.size());
    for (const IntPoint& p : path)
        out.push_back({-p.X, -p.Y});
    return out;
}

Paths Execute(ClipperLib::ClipType kind, const Paths& subject, const Paths& clip) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    clipper.AddPaths(clip, ClipperLib::ptClip, true);
    Paths out;
    clipper.Execute(kind, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return out;
}

Paths Offset(const Paths& paths, double delta, double arcTolerance, ClipperLib::JoinType join) {
    ClipperLib::ClipperOffset offset(2.0, arcTolerance);
    offset.AddPaths(paths, join, ClipperLib::etClosedPolygon);
    Paths out;
    offset.Execute(out, delta);
    return out;
}

// Anticlockwise convex hull (monotone chain).
Path ConvexHull(const Paths& paths) {
    Path points;
    for (const Path& path : paths)
        points.insert(points.end(), path.begin(), path.end());
    std::sort(points.begin(), points.end(),
              [](const IntPoint& a, const IntPoint& b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3)
        return points;
    auto cross = [](const IntPoint& o, const IntPoint& a, const IntPoint& b) {
        return double(a.X - o.X) * double(b.Y - o.Y) - double(a.Y - o.Y) * double(b.X - o.X);
    };
    Path hull(2 * points.size());
    size_t k = 0;
    for (const IntPoint& p : points) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0)
            --k;
        hull[k++] = p;
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

double Perimeter(const Path& path) {
    double length = 0.0;
    for (size_t i = 0, n = path.size(); i < n; ++i) {
        const IntPoint& a = path[i];
        const IntPoint& b = path[(i + 1) % n];
        length += std::hypot(double(b.X - a.X), double(b.Y - a.Y));
    }
    return length;
}

bool IsConvex(const Path& path) {
    const size_t n = path.size();
    if (n < 3)
        return false;
    int sign = 0;
    for (size_t i = 0; i < n; ++i) {
        const IntPoint& a = path[i];
        const IntPoint& b = path[(i + 1) % n];
        const IntPoint& c = path[(i + 2) % n];
        const double cross = double(b.X - a.X) * double(c.Y - b.Y) - double(b.Y - a.Y) * double(c.X - b.X);
        const int s = cross > 0.0 ? 1 : (cross < 0.0 ? -1 : 0);
        if (s != 0 && sign != 0 && s != sign)
            return false;
        if (s != 0)
            sign = s;
    }
    return sign != 0;
}

// Whether p lies inside the region (outer paths anticlockwise, holes clockwise), not on its edge.
bool StrictlyInside(const Paths& region, const IntPoint& p) {
    int winding = 0;
    for (const Path& path : region) {
        const int where = ClipperLib::PointInPolygon(p, path);
        if (where == -1)
            return false;
        if (where == 1)
            winding += ClipperLib::Orientation(path) ? 1 : -1;
    }
    return winding > 0;
}

// A convex shape swept along each edge of the paths: per edge, the hull of the shape at its ends.
Paths ConvexSweeps(const Path& convex, const Paths& along) {
    Paths out;
    for (const Path& path : along) {
        for (size_t i = 0, n = path.size(); i < n; ++i) {
            const IntPoint& a = path[i];
            const IntPoint& b = path[(i + 1) % n];
            Path ends;
            ends.reserve(2 * convex.size());
            for (const IntPoint& p : convex)
                ends.push_back({p.X + a.X, p.Y + a.Y});
            for (const IntPoint& p : convex)
                ends.push_back({p.X + b.X, p.Y + b.Y});
            out.push_back(ConvexHull({ends}));
        }
    }
    return out;
}

// The translations t at which `guest` + t meets `material` (a region, holes clockwise): where their
// edges meet, where the guest lies inside the material, and where a piece of material lies inside
// the guest.
Paths NoFitRegion(const Paths& material, const Path& guest, bool keepSlivers = false) {
    // Two convex shapes: the hull of the differences of their vertices.
    if (material.size() == 1 && IsConvex(material.front()) && IsConvex(guest)) {
        Path differences;
        differences.reserve(material.front().size() * guest.size());
        for (const IntPoint& a : material.front())
            for (const IntPoint& b : guest)
                differences.push_back({a.X - b.X, a.Y - b.Y});
        return {ConvexHull({differences})};
    }
    const Path reflected = Negated(guest);
    // The band the guest's edges sweep along the material's: with either side convex, one hull per
    // edge of the other, far fewer and simpler pieces to unite than a quad per pair of edges.
    Paths all;
    if (IsConvex(reflected)) {
        all = ConvexSweeps(reflected, material);
    } else if (material.size() == 1 && IsConvex(material.front())) {
        all = ConvexSweeps(material.front(), {reflected});
    } else {
        for (const Path& edge : material) {
            Paths swept;
            ClipperLib::MinkowskiSum(reflected, edge, swept, true);
            all.insert(all.end(), swept.begin(), swept.end());
        }
    }
    const Paths inside = Translated(material, {-guest.front().X, -guest.front().Y});
    ClipperLib::Clipper clipper;
    clipper.AddPaths(all, ClipperLib::ptSubject, true);
    clipper.AddPaths(inside, ClipperLib::ptSubject, true);
    for (const Path& edge : material) {
        if (!ClipperLib::Orientation(edge))
            continue;
        Path around = reflected;
        for (IntPoint& p : around)
            p = {p.X + edge.front().X, p.Y + edge.front().Y};
        clipper.AddPath(around, ClipperLib::ptSubject, true);
    }
    Paths out;
    clipper.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    // The pieces meet along shared edges, where rounding leaves slivers open: holes narrower than
    // a few units are no room for the guest, only a false way in.
    if (keepSlivers)
        return out;
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const Path& path) {
                                 return !ClipperLib::Orientation(path) &&
                                        2.0 * std::abs(ClipperLib::Area(path)) <
                                            kSliverWidth * Perimeter(path);
                             }),
              out.end());
    return out;
}

// The translations t at which `guest` + t lies inside `region` (holes clockwise, as obstacles).
Paths InnerFitRegion(const Paths& region, const Path& guest) {
    const Path reflected = Negated(guest);
    Paths forbidden;
    for (const Path& edge : region) {
        Paths swept;
        ClipperLib::MinkowskiSum(reflected, edge, swept, true);
        forbidden.insert(forbidden.end(), swept.begin(), swept.end());
        if (!ClipperLib::Orientation(edge)) {
            Path around = reflected;
            for (IntPoint& p : around)
                p = {p.X + edge.front().X, p.Y + edge.front().Y};
            forbidden.push_back(around);
        }
    }
    return Execute(ClipperLib::ctDifference, Translated(region, {-guest.front().X, -guest.front().Y}),
                   forbidden);
}

// Twice the signed area of the triangle o, a, b, exact for the library's coordinates.
cInt Cross(const IntPoint& o, const IntPoint& a, const IntPoint& b) {
    return (a.X - o.X) * (b.Y - o.Y) - (a.Y - o.Y) * (b.X - o.X);
}

// The outline's corners without those on a straight run.
Path WithoutStraightCorners(Path path) {
    for (bool removed = true; removed && path.size() > 3;) {
        removed = false;
        for (size_t i = 0; i < path.size() && path.size() > 3; ++i) {
            const size_t n = path.size();
            if (Cross(path[(i + n - 1) % n], path[i], path[(i + 1) % n]) == 0) {
                path.erase(path.begin() + std::ptrdiff_t(i));
                removed = true;
            }
        }
    }
    return path;
}

cInt TwiceArea(const Path& path) {
    cInt area = 0;
    for (size_t i = 1; i + 1 < path.size(); ++i)
        area += Cross(path.front(), path[i], path[i + 1]);
    return area;
}

bool IsConvexCorner(const Path& path, size_t i) {
    const size_t n = path.size();
    return Cross(path[(i + n - 1) % n], path[i], path[(i + 1) % n]) >= 0;
}

// An anticlockwise simple outline cut into convex pieces: ears clipped into triangles, then
// neighbours joined across their shared edge while the join stays convex.  Empty when the outline
// is too large for that or not simple enough to clip.
Paths ConvexPieces(const Path& outline) {
    constexpr size_t kMostCorners = 96;
    const Path path = WithoutStraightCorners(outline);
    if (path.size() < 3 || path.size() > kMostCorners)
        return {};
    if (IsConvex(path))
        return {path};
    // Triangles as corner numbers, each anticlockwise.
    std::vector<std::vector<size_t>> pieces;
    std::vector<size_t> left(path.size());
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = i;
    while (left.size() > 3) {
        bool clipped = false;
        const size_t n = left.size();
        for (size_t k = 0; k < n && !clipped; ++k) {
            const IntPoint& a = path[left[(k + n - 1) % n]];
            const IntPoint& b = path[left[k]];
            const IntPoint& c = path[left[(k + 1) % n]];
            if (Cross(a, b, c) <= 0)
                continue;
            // No other corner left may lie in the ear or on its edges.
            bool empty = true;
            for (size_t m = 0; m < n && empty; ++m) {
                const IntPoint& q = path[left[m]];
                if (m == k || m == (k + 1) % n || m == (k + n - 1) % n)
                    continue;
                empty = !(Cross(a, b, q) >= 0 && Cross(b, c, q) >= 0 && Cross(c, a, q) >= 0);
            }
            if (!empty)
                continue;
            pieces.push_back({left[(k + n - 1) % n], left[k], left[(k + 1) % n]});
            left.erase(left.begin() + std::ptrdiff_t(k));
            clipped = true;
        }
        if (!clipped)
            return {};
    }
    const IntPoint& a = path[left[0]];
    if (Cross(a, path[left[1]], path[left[2]]) <= 0)
        return {};
    pieces.push_back(left);
    // Join two pieces across an edge one runs i to j and the other j to i.
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t p = 0; p < pieces.size() && !joined; ++p) {
            for (size_t q = p + 1; q < pieces.size() && !joined; ++q) {
                const std::vector<size_t>& one = pieces[p];
                const std::vector<size_t>& two = pieces[q];
                for (size_t e = 0; e < one.size() && !joined; ++e) {
                    const size_t i = one[e], j = one[(e + 1) % one.size()];
                    const auto at = std::find(two.begin(), two.end(), j);
                    if (at == two.end() || two[size_t(at - two.begin() + 1) % two.size()] != i)
                        continue;
                    // One's corners from j round to i, then two's from i round to j, each end once.
                    std::vector<size_t> both;
                    for (size_t k = 0; k < one.size(); ++k)
                        both.push_back(one[(e + 1 + k) % one.size()]);
                    const size_t from = size_t(at - two.begin());
                    for (size_t k = 2; k < two.size(); ++k)
                        both.push_back(two[(from + k) % two.size()]);
                    Path joinedPath;
                    for (size_t v : both)
                        joinedPath.push_back(path[v]);
                    bool convex = true;
                    for (size_t k = 0; k < joinedPath.size() && convex; ++k)
                        convex = IsConvexCorner(joinedPath, k);
                    if (!convex)
                        continue;
                    pieces[p] = std::move(both);
                    pieces.erase(pieces.begin() + std::ptrdiff_t(q));
                    joined = true;
                }
            }
        }
    }
    // The pieces must cover the outline exactly once, or overlaps could go unseen: their areas,
    // summed in integers, are the outline's.
    Paths out;
    cInt covered = 0;
    for (const std::vector<size_t>& piece : pieces) {
        Path convex;
        for (size_t v : piece)
            convex.push_back(path[v]);
        covered += TwiceArea(convex);
        out.push_back(std::move(convex));
    }
    return covered == TwiceArea(path) ? out : Paths();
}

// One turn (and image) of a part in the nesting frame, grown by half the spacing.
struct Shape {
    double angleDegrees = 0.0;
    bool mirrored = false;
    Paths material; // outers anticlockwise, holes clockwise
    Paths solid;    // the outers alone: the material with its holes filled
    Path guest;     // what must stay clear of others: the outer, or the outers' hull
    // The outline at the spacing without the rounding slack, in convex pieces: where two copies
    // both have them, overlap is measured exactly, touching allowed.  Empty for outlines with
    // holes or several outers.
    Paths convex;
    Path shrunk;
    Box box;         // its lower left corner at the origin: equal parts share no-fit regions
    IntPoint origin; // where that corner is with the part as drawn
};

struct PartInfo {
    std::string identifier;
    int copies = 1;
    double rotationStepDegrees = 360.0;
    bool allowMirroring = false;
    std::vector<Shape> shapes;
    int geometry = 0;  // the first part of the same outline, turns and images
    double area = 0.0; // of the material, library units squared
    double Step() const { return rotationStepDegrees > 0.0 ? rotationStepDegrees : kFullTurnDegrees; }
};

struct SheetInfo {
    std::string identifier;
    bool rectangular = true;
    double width = 0.0;
    double height = 0.0;
    int startCorner = 1;
    int direction = 'X';
    double borderGap = 0.0;
};

// The nesting frame: the start corner at the lower left and rows along X.  A flips and swaps axes.
struct Frame {
    int flipX = 1;
    int flipY = 1;
    bool swap = false;
    Point Apply(Point p) const {
        p = {p.x * flipX, p.y * flipY};
        return swap ? Point{p.y, p.x} : p;
    }
    Point Undo(Point p) const {
        if (swap)
            p = {p.y, p.x};
        return {p.x * flipX, p.y * flipY};
    }
    bool Reverses() const { return (flipX * flipY < 0) != swap; }
};

// One copy of the search's sequence: its part and turn (-1: the best of all).
struct Gene {
    int part = 0;
    int shape = -1;
    bool operator==(const Gene& o) const { return part == o.part && shape == o.shape; }
};

struct Placed {
    int part = 0;
    int shape = 0;
    int sheet = -1; // -1: not placed
    IntPoint at;
};

// A place's worth, smaller first: the pile's reach across the rows, then along them, then the
// copy's own bottom and left.  Holes and gaps inside the pile so come before new room.
using Key = std::array<cInt, 4>;

struct Score {
    double value = std::numeric_limits<double>::infinity();
    bool operator<(const Score& o) const { return value < o.value; }
};

struct Layout {
    std::vector<Gene> genes;
    std::vector<Placed> placed; // one per gene
    int sheets = 0;
    int unplaced = 0;
    Score score;
};

struct Placement {
    int part = 0;
    double x = 0.0; // job units, the sheet's frame
    double y = 0.0;
    double angleDegrees = 0.0;
    int mirrored = 0;
};
using SheetLayout = std::vector<Placement>; // grouped by part, parts in list order

bool SameLayout(const SheetLayout& a, const SheetLayout& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].part != b[i].part || a[i].mirrored != b[i].mirrored ||
            std::abs(a[i].x - b[i].x) > kIdenticalPlacement ||
            std::abs(a[i].y - b[i].y) > kIdenticalPlacement ||
            std::abs(a[i].angleDegrees - b[i].angleDegrees) > kIdenticalPlacement)
            return false;
    }
    return true;
}

double SignedArea(const Profile& profile) {
    double area = 0.0;
    for (size_t i = 0, n = profile.size(); i < n; ++i) {
        const Point& a = profile[i];
        const Point& b = profile[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    return area * 0.5;
}

// The shape's outline normalised to its box corner, sorted: equal keys mean the same shape.
std::vector<std::pair<cInt, cInt>> ShapeKey(const Shape& shape);

bool SameGeometry(const PartInfo& a, const PartInfo& b) {
    if (a.shapes.size() != b.shapes.size())
        return false;
    for (size_t s = 0; s < a.shapes.size(); ++s) {
        const Shape& x = a.shapes[s];
        const Shape& y = b.shapes[s];
        if (x.mirrored != y.mirrored || x.material != y.material || x.guest != y.guest)
            return false;
    }
    return true;
}

std::vector<std::pair<cInt, cInt>> ShapeKey(const Shape& shape) {
    std::vector<std::pair<cInt, cInt>> key;
    constexpr cInt kGrid = 20;
    for (const Path& path : shape.material)
        for (const IntPoint& p : path)
            key.emplace_back((p.X - shape.box.minX + kGrid / 2) / kGrid,
                             (p.Y - shape.box.minY + kGrid / 2) / kGrid);
    std::sort(key.begin(), key.end());
    return key;
}
// Edges of a region laid out for measuring how deep a point lies inside it.
class RegionDepthMeasure {
public:
    explicit RegionDepthMeasure(const Paths& region) {
        m_box.Add(region);
        for (const Path& path : region) {
            for (size_t i = 0, n = path.size(); i < n; ++i) {
                const IntPoint& a = path[i];
                const IntPoint& b = path[(i + 1) % n];
                const double dx = double(b.X - a.X), dy = double(b.Y - a.Y);
                const double length = dx * dx + dy * dy;
                m_edges.push_back({double(a.X), double(a.Y), dx, dy, length > 0.0 ? 1.0 / length : 0.0});
            }
            m_pathEnds.push_back(m_edges.size());
            m_pathWinding.push_back(ClipperLib::Orientation(path) ? 1 : -1);
        }
    }

    // The distance from `at` to the region's edge when `at` lies inside it (outers anticlockwise,
    // holes clockwise), else 0.  One pass over the edges counts crossings and distances alike; on an
    // edge the distance is 0 whatever the count says.  When `atLeast` is given, the greater of the
    // two comes back, and the pass ends at an edge nearer than that.
    double Depth(const IntPoint& at, double atLeast = 0.0) const {
        if (m_edges.empty() || at.X <= m_box.minX || at.X >= m_box.maxX || at.Y <= m_box.minY ||
            at.Y >= m_box.maxY)
            return atLeast;
        const double x = double(at.X), y = double(at.Y);
        // Below this the square root is surely less than `atLeast`, whatever its rounding.
        const double enough = atLeast * atLeast * (1.0 - 1e-12);
        double nearest = std::numeric_limits<double>::infinity();
        int winding = 0;
        size_t begin = 0;
        for (size_t k = 0; k < m_pathEnds.size(); ++k) {
            bool odd = false;
            for (size_t e = begin; e < m_pathEnds[k]; ++e) {
                const Edge& edge = m_edges[e];
                const double px = x - edge.ax, py = y - edge.ay;
                if ((py >= 0.0) != (py >= edge.dy)) {
                    const double side = edge.dx * py - edge.dy * px;
                    if (edge.dy > 0.0 ? side > 0.0 : side < 0.0)
                        odd = !odd;
                }
                const double t =
                    std::min(1.0, std::max(0.0, (px * edge.dx + py * edge.dy) * edge.inverseLength));
                const double ex = px - t * edge.dx, ey = py - t * edge.dy;
                nearest = std::min(nearest, ex * ex + ey * ey);
                if (nearest < enough)
                    return atLeast;
            }
            if (odd)
                winding += m_pathWinding[k];
            begin = m_pathEnds[k];
        }
        return winding > 0 ? std::max(atLeast, std::sqrt(nearest)) : atLeast;
    }

private:
    struct Edge {
        double ax, ay, dx, dy, inverseLength; // over the length squared
    };
    Box m_box;
    std::vector<Edge> m_edges;
    std::vector<size_t> m_pathEnds;
    std::vector<int> m_pathWinding;
};

// A weighted sum of overlaps being added up against a bound: once the sum reaches it, the search
// rejects the place whatever the rest adds, so a depth large enough to reach it need not be
// measured to the end.
struct CostBound {
    double sum = 0.0;
    double weight = 1.0;
    double bound = std::numeric_limits<double>::infinity();
    double With(double depth) const { return sum + weight * depth; }
    bool Reached(double depth) const { return With(depth) >= bound; }
};

// How two copies without holes overlap, told exactly: their outlines' convex pieces pairwise give
// convex no-fit regions, and the copies' insides meet exactly where a translation lies strictly
// inside one of them.  Once they overlap at all, the depth is measured in the no-fit region of the
// outlines shrunk by a unit, where zero-width slits (notches that fit exactly) stay open.
class ExactOverlapMeasure {
public:
    ExactOverlapMeasure(const Shape& host, const Shape& guest)
        : m_slitsOpen(NoFitRegion({host.shrunk}, guest.shrunk, true)) {
        for (const Path& a : host.convex) {
            for (const Path& b : guest.convex) {
                Path differences;
                differences.reserve(a.size() * b.size());
                for (const IntPoint& p : a)
                    for (const IntPoint& q : b)
                        differences.push_back({p.X - q.X, p.Y - q.Y});
                const Path hull = ConvexHull({differences});
                if (hull.size() < 3)
                    continue;
                ConvexPiece piece;
                for (const IntPoint& p : hull)
                    piece.box.Add(p);
                piece.begin = m_edges.size();
                for (size_t i = 0, n = hull.size(); i < n; ++i) {
                    const IntPoint& from = hull[i];
                    const IntPoint& to = hull[(i + 1) % n];
                    const double length = std::hypot(double(to.X - from.X), double(to.Y - from.Y));
                    m_edges.push_back({from.X, from.Y, to.X - from.X, to.Y - from.Y, 1.0 / length});
                }
                piece.end = m_edges.size();
                m_pieces.push_back(piece);
            }
        }
    }

    // With `stop`, a depth that reaches its bound may come back short of the whole (but reaching it).
    double Depth(const IntPoint& at, const CostBound* stop) const {
        const double inPieces = PieceDepth(at, stop);
        // A single piece is the whole region.
        if (inPieces == 0.0 || m_pieces.size() == 1 || (stop && stop->Reached(inPieces)))
            return inPieces;
        return m_slitsOpen.Depth(at, inPieces);
    }

private:
    struct PieceEdge {
        cInt ax, ay, dx, dy;
        double inverseLength;
    };
    struct ConvexPiece {
        Box box;
        size_t begin = 0, end = 0; // its edges, anticlockwise
    };

    // The deepest `at` lies in any piece: in one, the least distance to its edges' lines.  Which
    // side of an edge a point lies is decided in integers, so touching is told exactly.
    double PieceDepth(const IntPoint& at, const CostBound* stop) const {
        double deepest = 0.0;
        for (const ConvexPiece& piece : m_pieces) {
            if (at.X <= piece.box.minX || at.X >= piece.box.maxX || at.Y <= piece.box.minY ||
                at.Y >= piece.box.maxY)
                continue;
            // A piece `at` lies outside of, or no deeper in than the deepest so far, changes nothing:
            // its edges are left as soon as that shows.
            const PieceEdge* edge = m_edges.data() + piece.begin;
            const PieceEdge* const end = m_edges.data() + piece.end;
            double nearest = std::numeric_limits<double>::infinity();
            for (; edge != end; ++edge) {
                const cInt side = edge->dx * (at.Y - edge->ay) - edge->dy * (at.X - edge->ax);
                if (side <= 0)
                    break;
                nearest = std::min(nearest, double(side) * edge->inverseLength);
                if (nearest <= deepest)
                    break;
            }
            if (edge != end)
                continue;
            deepest = nearest;
            if (stop && stop->Reached(deepest))
                break;
        }
        return deepest;
    }

    RegionDepthMeasure m_slitsOpen;
    std::vector<ConvexPiece> m_pieces;
    std::vector<PieceEdge> m_edges;
};

// A no-fit region as the run keeps it: its paths, its box, and how deep a point lies inside.
class NoFitEntry {
public:
    // `host` and `guest` outlive the entry; with both in convex pieces, overlap is measured exactly,
    // prepared the first time it is asked for (placing copies needs the region alone).
    NoFitEntry(Paths region, const Shape& host, const Shape& guest)
        : m_region(std::move(region)), m_regionDepth(m_region) {
        m_box.Add(m_region);
        if (!host.convex.empty() && !guest.convex.empty()) {
            m_host = &host;
            m_guest = &guest;
        }
    }
    const Paths& Region() const { return m_region; }
    const Box& Bounds() const { return m_box; }
    // Whether `at` lies inside the region farther than `depth` from its edge.
    bool Deeper(const IntPoint& at, double depth) const { return m_regionDepth.Depth(at, depth) > depth; }
    // Whether Depth is exact: 0 exactly where the copies only touch or lie apart.
    bool Exact() const { return m_host != nullptr; }

    // How deep `at` lies in the region: the shortest move that parts the copies.
    // With `stop`, an exact depth that reaches its bound may come back short of the whole.
    double Depth(const IntPoint& at, const CostBound* stop = nullptr) const {
        if (!m_host)
            return m_regionDepth.Depth(at);
        if (!m_exact)
            m_exact = std::make_unique<ExactOverlapMeasure>(*m_host, *m_guest);
        return m_exact->Depth(at, stop);
    }

private:
    Paths m_region;
    Box m_box;
    RegionDepthMeasure m_regionDepth;
    const Shape* m_host = nullptr;
    const Shape* m_guest = nullptr;
    mutable std::unique_ptr<ExactOverlapMeasure> m_exact;
};
using NoFitLookup =
    std::function<const NoFitEntry&(int hostPart, int hostShape, int guestPart, int guestShape)>;

// A no-fit region where its host copy stands, for telling a window covered before clipping it.
struct StandingNoFit {
    const NoFitEntry* nfp;
    IntPoint at;

    nestWindowCover::Bounds Bounds() const {
        const Box& b = nfp->Bounds();
        return {b.minX + at.X, b.minY + at.Y, b.maxX + at.X, b.maxY + at.Y};
    }
    bool Deeper(const IntPoint& v, double depth) const {
        return nfp->Deeper({v.X - at.X, v.Y - at.Y}, depth);
    }
};

// Overlap minimisation on one sheet: copies may overlap for a while.  Each round moves every
// overlapping copy, one at a time, to the place (and turn) where it overlaps the others least, and
// weighs the overlaps that remain more heavily, so the next rounds work on them, until none is
// left below the limit of the pile or the rounds run out.  An overlap is measured by how deep one
// copy lies in the other's no-fit region: the shortest move that parts them.
class OverlapSeparator {
public:
    OverlapSeparator(const std::vector<PartInfo>& parts, const Box& region, bool partInPart,
                     NoFitLookup noFit, std::mt19937& random)
        : m_parts(parts), m_region(region), m_partInPart(partInPart), m_noFit(std::move(noFit)),
          m_random(random) {
        for (const PartInfo& part : parts) {
            m_firstShape.push_back(m_shapes);
            m_shapes += part.shapes.size();
        }
        if (m_shapes <= kMostShapesKept)
            m_known.assign(m_shapes * m_shapes, nullptr);
    }

    // Moves the copies (one sheet's) to lie below `limit` without overlap.  `keepGoing` is asked
    // after every move and `roundDone` after every round; false from either ends the attempt.
    bool Separate(std::vector<Placed>& pieces, cInt limit, int rounds, const std::function<bool()>& keepGoing,
                  const std::function<bool()>& roundDone) {
        const size_t n = pieces.size();
        m_weights.assign(n * n, 1.0);
        for (Placed& p : pieces) {
            const Box& box = ShapeOf(p).box;
            if (limit - box.maxY < m_region.minY - box.minY)
                return false; // taller than the limit leaves room for
            p.at.Y = std::min(p.at.Y, limit - box.maxY);
        }
        m_boxes.resize(n);
        for (size_t i = 0; i < n; ++i)
            m_boxes[i] = WorldBox(pieces[i]);
        std::vector<size_t> order;
        for (int round = 0; round < rounds; ++round) {
            order.clear();
            for (size_t i = 0; i < n; ++i)
                if (Cost(pieces, i, pieces[i]) > 0.0)
                    order.push_back(i);
            if (order.empty())
                return true;
            std::shuffle(order.begin(), order.end(), m_random);
            for (size_t i : order) {
                Move(pieces, i, limit);
                if (!keepGoing())
                    return false;
            }
            double deepest = 0.0;
            std::vector<double>& depth = m_depths;
            depth.assign(n * n, 0.0);
            for (size_t i = 0; i < n; ++i)
                for (size_t j = i + 1; j < n; ++j) {
                    depth[i * n + j] = PairOverlap(i, pieces[i], j, pieces[j]);
                    deepest = std::max(deepest, depth[i * n + j]);
                }
            if (deepest == 0.0)
                return true;
            for (size_t i = 0; i < n; ++i)
                for (size_t j = i + 1; j < n; ++j) {
                    double& w = m_weights[i * n + j];
                    const double d = depth[i * n + j];
                    w = d > 0.0 ? w * (kWeightGrowth + kWeightGrowthByDepth * d / deepest)
                                : std::max(1.0, w * kWeightDecay);
                    m_weights[j * n + i] = w;
                }
            if (!roundDone())
                return false;
        }
        return false;
    }

private:
    static constexpr int kWideSamples = 80;  // anywhere in the sheet
    static constexpr int kNearSamples = 40;  // within the copy's size of where it is
    static constexpr int kOtherTurnOdds = 3; // one move in so many also tries another turn
    static constexpr size_t kDescents = 3;   // the best samples followed downhill
    static constexpr std::array<std::array<int, 2>, 8> kDirections = {
        {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}}};
    static constexpr size_t kMostShapesKept = 1024; // a table of pointers of 8 MB at most
    static constexpr double kWeightGrowth = 1.2;
    static constexpr double kWeightGrowthByDepth = 0.8;
    static constexpr double kWeightDecay = 0.95;

    const Shape& ShapeOf(const Placed& p) const { return m_parts[size_t(p.part)].shapes[size_t(p.shape)]; }
    bool HasHoles(const Placed& p) const {
        const Shape& shape = ShapeOf(p);
        return shape.material.size() > shape.solid.size();
    }

    // The run's no-fit region of the pair, looked up once (the run keeps it as long as this lives).
    const NoFitEntry& NoFit(const Placed& host, const Placed& guest) const {
        if (m_known.empty())
            return m_noFit(host.part, host.shape, guest.part, guest.shape);
        const NoFitEntry*& known = m_known[(m_firstShape[size_t(host.part)] + size_t(host.shape)) * m_shapes +
                                           m_firstShape[size_t(guest.part)] + size_t(guest.shape)];
        if (!known)
            known = &m_noFit(host.part, host.shape, guest.part, guest.shape);
        return *known;
    }

    // How deep the guest lies in the host's no-fit region (0 where they only touch).
    // With `stop`, a depth that reaches its bound may come back short of the whole (but reaching it).
    // With `meeting`, the caller knows their boxes overlap.
    double Depth(const Placed& guest, const Placed& host, const CostBound* stop = nullptr,
                 bool meeting = false) const {
        if (!meeting) {
            const Box& g = ShapeOf(guest).box;
            const Box& h = ShapeOf(host).box;
            if (guest.at.X + g.maxX <= host.at.X + h.minX || host.at.X + h.maxX <= guest.at.X + g.minX ||
                guest.at.Y + g.maxY <= host.at.Y + h.minY || host.at.Y + h.maxY <= guest.at.Y + g.minY)
                return 0.0;
        }
        const NoFitEntry& nfp = NoFit(host, guest);
        const double depth = nfp.Depth({guest.at.X - host.at.X, guest.at.Y - host.at.Y}, stop);
        // Within a unit the copies, each grown by the rounding slack, still keep apart.
        return nfp.Exact() || depth > 1.0 ? depth : 0.0;
    }

    // A place near the copy's own where it overlaps nothing: the free region's vertex nearest to it
    // within a window of the copy's size around it.
    bool FreePlaceNear(const std::vector<Placed>& pieces, size_t i, const Placed& turned, const Box& fit,
                       IntPoint& at) const {
        const Box& box = ShapeOf(turned).box;
        const IntPoint from = turned.at;
        Box window;
        window.minX = std::max(fit.minX, from.X - (box.maxX - box.minX));
        window.maxX = std::min(fit.maxX, from.X + (box.maxX - box.minX));
        window.minY = std::max(fit.minY, from.Y - (box.maxY - box.minY));
        window.maxY = std::min(fit.maxY, from.Y + (box.maxY - box.minY));
        if (window.Empty())
            return false;
        window.maxX = std::max(window.maxX, window.minX + 1);
        window.maxY = std::max(window.maxY, window.minY + 1);
        m_freeHosts.clear();
        m_freeHostBounds.clear();
        for (size_t j = 0; j < pieces.size(); ++j) {
            if (j == i)
                continue;
            const Placed& host = pieces[j];
            const NoFitEntry& nfp = NoFit(host, turned);
            if (nfp.Region().empty() || !nfp.Bounds().Overlaps(window, host.at))
                continue;
            m_freeHosts.push_back({&nfp, host.at});
            m_freeHostBounds.push_back(m_freeHosts.back().Bounds());
        }
        // Most windows round a wedged copy lie deep inside the others' no-fit regions: told so from
        // a few depths, they need no clipping, which would find nothing there.
        if (m_cover.Covered({window.minX, window.minY, window.maxX, window.maxY}, m_freeHostBounds,
                            kCoveredMargin, kCoverBudget, [this](size_t k, const IntPoint& at, double depth) {
                                return m_freeHosts[k].Deeper(at, depth);
                            }))
            return false;
        ClipperLib::Clipper& clipper = m_freeClipper; // kept, so its storage is reused
        clipper.Clear();
        clipper.AddPath({{window.minX, window.minY},
                         {window.maxX, window.minY},
                         {window.maxX, window.maxY},
                         {window.minX, window.maxY}},
                        ClipperLib::ptSubject, true);
        for (const StandingNoFit& host : m_freeHosts) {
            for (const Path& path : host.nfp->Region()) {
                MovedWithin(path, host.at, window, m_moved);
                if (!m_moved.empty())
                    clipper.AddPath(m_moved, ClipperLib::ptClip, true);
            }
        }
        Paths& free = m_free;
        clipper.Execute(ClipperLib::ctDifference, free, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        // Squared distances of whole units are exact, so they order the vertices as the distances do.
        double nearest = std::numeric_limits<double>::infinity();
        for (const Path& path : free)
            for (const IntPoint& v : path) {
                const double dx = double(v.X - from.X), dy = double(v.Y - from.Y);
                const double d = dx * dx + dy * dy;
                if (d < nearest) {
                    nearest = d;
                    at = v;
                }
            }
        return nearest < std::numeric_limits<double>::infinity();
    }

    // How far the copies `a` and `b`, numbered `first` < `second` in the sheet, lie in each other.
    // Rounding makes the two no-fit regions of a pair differ by a few units, so the pair is always
    // measured the same way round, whichever of them moves: a pair that one side saw overlap and the
    // other not kept the free side still while the other stayed wedged.
    double PairOverlap(size_t first, const Placed& a, size_t second, const Placed& b,
                       const CostBound* stop = nullptr, bool meeting = false) const {
        return first < second ? Overlap(a, b, stop, meeting) : Overlap(b, a, stop, meeting);
    }

    // One copy in another's hole is apart from it, which only the hole's owner as host tells.
    // The lesser of two depths each whole or reaching the bound is whole or reaching it too.
    double Overlap(const Placed& a, const Placed& b, const CostBound* stop = nullptr,
                   bool meeting = false) const {
        const double depth = Depth(a, b, stop, meeting);
        if (depth > 0.0 && m_partInPart && (HasHoles(a) || HasHoles(b)))
            return std::min(depth, Depth(b, a, stop, true));
        return depth;
    }

    // The copies other than `moving`, in order, whose boxes may meet its box (of `shape`) placed
    // anywhere in `places`: all that Cost need look at there.
    void Near(size_t moving, const Box& shape, const Box& places, std::vector<size_t>& near) const {
        const Box reach = {places.minX + shape.minX, places.minY + shape.minY, places.maxX + shape.maxX,
                           places.maxY + shape.maxY};
        near.clear();
        for (size_t j = 0; j < m_boxes.size(); ++j) {
            const Box& other = m_boxes[j];
            if (j != moving && reach.maxX > other.minX && other.maxX > reach.minX &&
                reach.maxY > other.minY && other.maxY > reach.minY)
                near.push_back(j);
        }
    }

    // The moving copy's weighted overlap at `at`, summed over the copies `near` holds (all the
    // copies whose boxes meet its box there, in order); once it reaches `bound` the rest is not
    // summed.  A pair's depth is measured only as far as it takes to reach the bound.
    double Cost(const std::vector<Placed>& pieces, size_t moving, const Placed& at,
                const std::vector<size_t>& near,
                double bound = std::numeric_limits<double>::infinity()) const {
        const size_t n = pieces.size();
        const Box mine = WorldBox(at);
        const bool bounded = bound < std::numeric_limits<double>::infinity();
        CostBound stop;
        stop.bound = bound;
        for (size_t k = 0; k < near.size() && stop.sum < bound; ++k) {
            const size_t j = near[k];
            const Box& other = m_boxes[j];
            if (mine.maxX > other.minX && other.maxX > mine.minX && mine.maxY > other.minY &&
                other.maxY > mine.minY) {
                stop.weight = m_weights[moving * n + j];
                stop.sum = stop.With(PairOverlap(moving, at, j, pieces[j], bounded ? &stop : nullptr, true));
            }
        }
        return stop.sum;
    }
    double Cost(const std::vector<Placed>& pieces, size_t moving, const Placed& at) {
        Near(moving, ShapeOf(at).box, {at.at.X, at.at.Y, at.at.X, at.at.Y}, m_nearAll);
        return Cost(pieces, moving, at, m_nearAll);
    }

    // Cost against `bound` as Cost gives it (whole when below the bound, else at least the bound),
    // taken from what the move measured already where that tells.
    double MeasuredCost(const std::vector<Placed>& pieces, size_t moving, const Placed& at,
                        const std::vector<size_t>& near, double bound) {
        if (const nestMeasuredCosts::Known* known = m_measured.Find(at.at))
            if (known->whole || known->cost >= bound)
                return known->cost;
        const double cost = Cost(pieces, moving, at, near, bound);
        m_measured.Keep(at.at, cost, bound);
        return cost;
    }

    // Where the copy's box lies on the sheet.
    Box WorldBox(const Placed& p) const {
        const Box& box = ShapeOf(p).box;
        return {box.minX + p.at.X, box.minY + p.at.Y, box.maxX + p.at.X, box.maxY + p.at.Y};
    }
    void Put(std::vector<Placed>& pieces, size_t i, const Placed& p) {
        pieces[i] = p;
        m_boxes[i] = WorldBox(p);
    }

    void Move(std::vector<Placed>& pieces, size_t i, cInt limit) {
        Placed best = pieces[i];
        double bestCost = Cost(pieces, i, best);
        if (bestCost == 0.0)
            return;
        const PartInfo& part = m_parts[size_t(best.part)];
        std::array<int, 2> turns = {best.shape, best.shape};
        size_t turnCount = 1;
        if (part.shapes.size() > 1 &&
            std::uniform_int_distribution<int>(0, kOtherTurnOdds - 1)(m_random) == 0) {
            const int other = std::uniform_int_distribution<int>(0, int(part.shapes.size()) - 2)(m_random);
            turns[turnCount++] = other >= best.shape ? other + 1 : other;
        }
        const IntPoint from = pieces[i].at;
        for (size_t t = 0; t < turnCount; ++t) {
            const int turn = turns[t];
            m_measured.Clear();
            if (t == 0)
                m_measured.Keep(from, bestCost, std::numeric_limits<double>::infinity());
            const Box& box = part.shapes[size_t(turn)].box;
            const cInt x0 = m_region.minX - box.minX, x1 = m_region.maxX - box.maxX;
            const cInt y0 = m_region.minY - box.minY, y1 = limit - box.maxY;
            if (x1 < x0 || y1 < y0)
                continue;
            Placed trial = best;
            trial.shape = turn;
            trial.at = {std::clamp(from.X, x0, x1), std::clamp(from.Y, y0, y1)};
            Box fit;
            fit.minX = x0, fit.maxX = x1, fit.minY = y0, fit.maxY = y1;
            // Places anywhere on the sheet may meet any copy.
            Near(i, box, fit, m_nearWide);
            IntPoint free;
            if (FreePlaceNear(pieces, i, trial, fit, free)) {
                trial.at = free;
                if (MeasuredCost(pieces, i, trial, m_nearWide, std::numeric_limits<double>::infinity()) ==
                    0.0) {
                    Put(pieces, i, trial);
                    return;
                }
            }
            auto clamped = [&](cInt x, cInt y) {
                return IntPoint{std::clamp(x, x0, x1), std::clamp(y, y0, y1)};
            };
            // The few best samples, each then followed downhill in steps halving down to a unit.
            std::array<Placed, kDescents> starts;
            std::array<double, kDescents> startCost;
            startCost.fill(std::numeric_limits<double>::infinity());
            const std::vector<size_t>* near = &m_nearWide;
            auto consider = [&](const IntPoint& at) {
                trial.at = at;
                const double cost = MeasuredCost(pieces, i, trial, *near, startCost[kDescents - 1]);
                for (size_t k = 0; k < kDescents; ++k) {
                    if (cost < startCost[k]) {
                        for (size_t m = kDescents - 1; m > k; --m) {
                            startCost[m] = startCost[m - 1];
                            starts[m] = starts[m - 1];
                        }
                        startCost[k] = cost;
                        starts[k] = trial;
                        break;
                    }
                }
            };
            consider(clamped(from.X, from.Y));
            std::uniform_int_distribution<cInt> anyX(x0, x1), anyY(y0, y1);
            for (int k = 0; k < kWideSamples && startCost[0] > 0.0; ++k)
                consider({anyX(m_random), anyY(m_random)});
            const cInt reachX = std::max<cInt>(1, (box.maxX - box.minX) / 2);
            const cInt reachY = std::max<cInt>(1, (box.maxY - box.minY) / 2);
            std::uniform_int_distribution<cInt> nearX(-reachX, reachX), nearY(-reachY, reachY);
            const IntPoint low = clamped(from.X - reachX, from.Y - reachY);
            const IntPoint high = clamped(from.X + reachX, from.Y + reachY);
            Near(i, box, {low.X, low.Y, high.X, high.Y}, m_nearHere);
            near = &m_nearHere;
            for (int k = 0; k < kNearSamples && startCost[0] > 0.0; ++k)
                consider(clamped(from.X + nearX(m_random), from.Y + nearY(m_random)));
            for (size_t k = 0; k < kDescents && startCost[k] < std::numeric_limits<double>::infinity(); ++k) {
                Placed here = starts[k];
                double hereCost = startCost[k];
                cInt step = std::max(reachX, reachY) / 2;
                while (step >= 1 && hereCost > 0.0) {
                    bool better = false;
                    const IntPoint low = clamped(here.at.X - step, here.at.Y - step);
                    const IntPoint high = clamped(here.at.X + step, here.at.Y + step);
                    Near(i, box, {low.X, low.Y, high.X, high.Y}, m_nearHere);
                    for (const auto& d : kDirections) {
                        trial.at = clamped(here.at.X + d[0] * step, here.at.Y + d[1] * step);
                        const double cost = MeasuredCost(pieces, i, trial, m_nearHere, hereCost);
                        if (cost < hereCost) {
                            hereCost = cost;
                            here = trial;
                            better = true;
                            break;
                        }
                    }
                    if (!better)
                        step /= 2;
                }
                if (hereCost < bestCost) {
                    bestCost = hereCost;
                    best = here;
                }
                if (bestCost == 0.0)
                    break;
            }
        }
        Put(pieces, i, best);
    }

    const std::vector<PartInfo>& m_parts;
    Box m_region;
    bool m_partInPart;
    NoFitLookup m_noFit;
    std::vector<size_t> m_firstShape; // per part: its first shape's number over all parts
    size_t m_shapes = 0;
    mutable std::vector<const NoFitEntry*> m_known; // per pair of shape numbers, when there are few
    std::mt19937& m_random;
    std::vector<double> m_weights;                         // per pair, both ways
    std::vector<Box> m_boxes;                              // per copy, where its box lies
    std::vector<double> m_depths;                          // per pair, the round's overlaps
    nestMeasuredCosts m_measured;                          // the moving copy's, at its turn being tried
    std::vector<size_t> m_nearAll, m_nearWide, m_nearHere; // what Near gives, kept for their storage
    mutable std::vector<StandingNoFit> m_freeHosts;        // FreePlaceNear's, kept for their storage
    mutable std::vector<nestWindowCover::Bounds> m_freeHostBounds;
    mutable nestWindowCover m_cover;
    mutable ClipperLib::Clipper m_freeClipper;
    mutable Paths m_free;
    mutable Path m_moved;
};
} // namespace

struct nestTrueShape::State {
    nestMessageCallback message = nullptr;
    nestProgressCallback progress = nullptr;
    nestGeometryCallback partGeometry = nullptr;
    nestGeometryCallback sheetGeometry = nullptr;
    nestSheetResultCallback sheetResult = nullptr;
    bool open = false;
    bool partInPart = true;
    double resolution = 0.5;
    double halfDiameter = 0.0;
    double clearance = 0.0;
    double searchSeconds = 10.0;
    int searchTries = 0;
    unsigned seed = 1;
    int triesDone = 0;
    int kicksDone = 0;

    std::vector<PartInfo> parts;
    std::vector<SheetInfo> sheets;
    std::vector<Profile> profiles; // the outline being received

    // The run.
    Frame frame;
    Paths region; // where grown copies may lie, nesting frame
    Box regionBox;
    bool regionIsBox = true;
    std::vector<std::vector<Paths>> innerFit; // [part][shape]
    std::vector<std::vector<Box>> innerFitBox;
    std::unordered_map<unsigned long long, NoFitEntry> noFit;
    // BestPosition's, kept so that their storage is reused.
    std::vector<StandingNoFit> placeHosts;
    std::vector<nestWindowCover::Bounds> placeHostBounds;
    nestWindowCover placeCover;
    ClipperLib::Clipper placeClipper;
    Paths placeFree;
    Path placeMoved;
    bool stopped = false;
    int lastPercent = -1;
    Clock::time_point lastReport;

    // The layouts being reported, with the part types of the current one.
    const SheetLayout* reported = nullptr;
    std::vector<int> types;

    void Message(int kind, const std::string& text) const {
        if (message)
            message(0, kind, 0, text.c_str());
    }
    bool AskOutline(nestGeometryCallback callback, const std::string& identifier) {
        profiles.clear();
        return callback && callback(identifier.c_str(), 0) != 0;
    }
    // False once the user cancelled.
    bool Report(int percent, bool force) {
        const Clock::time_point now = Clock::now();
        if (!progress || (!force && percent == lastPercent && now - lastReport < kProgressInterval))
            return !stopped;
        lastPercent = percent;
        lastReport = now;
        if (!progress(kNestProgressPercent, std::to_string(std::clamp(percent, 0, 100)).c_str()))
            stopped = true;
        return !stopped;
    }

    Paths ToPaths(const Profile& profile, double degrees, bool mirrored) const;
    bool ReadParts(double grow, double exactGrow, double arcTolerance);
    bool ReadSheet(const SheetInfo& sheet, double grow, double arcTolerance);
    void PrepareInnerFits();
    const NoFitEntry& NoFit(int hostPart, int hostShape, int guestPart, int guestShape);
    bool BestPosition(const Layout& layout, int sheet, int part, int shape, IntPoint& at, Key& key,
                      const Key* toBeat);
    cInt SheetTop(const Layout& layout, int sheet) const;
    cInt SheetRight(const Layout& layout, int sheet) const;
    void ScoreLayout(Layout& layout) const;
    bool Evaluate(Layout& layout, const Layout* base, int totalForProgress);
    Layout OwnArrangement();
    Layout StartingLayout(int order) const;
    void Mutate(std::vector<Gene>& genes, const Layout& current, std::mt19937& random) const;
    void Shrink(Layout& best, std::mt19937& random, const std::function<double()>& used);
    bool TradePlaces(std::vector<Placed>& pieces, cInt top, std::mt19937& random) const;
    bool Finish(Layout best);
    std::vector<SheetLayout> SheetLayouts(const Layout& layout) const;
    bool Nest(const SheetInfo& sheet);
};

Paths nestTrueShape::State::ToPaths(const Profile& profile, double degrees, bool mirrored) const {
    const double a = degrees * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    Path path;
    path.reserve(profile.size());
    for (Point p : profile) {
        if (mirrored)
            p.x = -p.x;
        const Point q = frame.Apply({p.x * c - p.y * s, p.x * s + p.y * c});
        path.push_back({ToUnits(q.x), ToUnits(q.y)});
    }
    return {path};
}

bool nestTrueShape::State::ReadParts(double grow, double exactGrow, double arcTolerance) {
    for (PartInfo& part : parts) {
        if (!AskOutline(partGeometry, part.identifier))
            return false;
        profiles.erase(std::remove_if(profiles.begin(), profiles.end(),
                                      [](const Profile& p) { return p.size() < 3 || SignedArea(p) == 0.0; }),
                       profiles.end());
        if (profiles.empty()) {
            Message(kNestMessageFatal, "A part has no outline to nest: " + part.identifier);
            return false;
        }
        part.shapes.clear();
        std::vector<std::vector<std::pair<cInt, cInt>>> keys;
        double smallestBox = std::numeric_limits<double>::infinity();
        const int turns = std::max(1, int(std::ceil(kFullTurnDegrees / part.Step() - 1e-9)));
        for (int image = 0; image < (part.allowMirroring ? 2 : 1); ++image) {
            for (int k = 0; k < turns; ++k) {
                Shape shape;
                shape.angleDegrees = k * part.Step();
                shape.mirrored = image == 1;
                Paths all;
                for (const Profile& profile : profiles) {
                    Paths one = ToPaths(profile, shape.angleDegrees, shape.mirrored);
                    all.insert(all.end(), one.begin(), one.end());
                }
                // The material is what the profiles enclose an odd number of times.
                Paths material;
                ClipperLib::SimplifyPolygons(all, material, ClipperLib::pftEvenOdd);
                ClipperLib::CleanPolygons(material, 1.415);
                if (image == 0 && k == 0) {
                    part.area = 0.0;
                    for (const Path& path : material)
                        part.area += ClipperLib::Area(path);
                }
                shape.material =
                    grow > 0.0 ? Offset(material, grow, arcTolerance, ClipperLib::jtMiter) : material;
                for (const Path& path : shape.material)
                    if (ClipperLib::Orientation(path))
                        shape.solid.push_back(path);
                if (shape.solid.empty())
                    continue;
                shape.guest = shape.solid.size() == 1 ? shape.solid.front() : ConvexHull(shape.solid);
                shape.box.Add(shape.material);
                shape.origin = {shape.box.minX, shape.box.minY};
                const IntPoint back = {-shape.origin.X, -shape.origin.Y};
                shape.material = Translated(shape.material, back);
                shape.solid = Translated(shape.solid, back);
                shape.guest = Translated({shape.guest}, back).front();
                const Paths exact = exactGrow > 0.0
                                        ? Offset(material, exactGrow, arcTolerance, ClipperLib::jtMiter)
                                        : material;
                if (shape.material.size() == 1 && exact.size() == 1 &&
                    ClipperLib::Orientation(exact.front())) {
                    shape.convex = ConvexPieces(Translated(exact, back).front());
                    const Paths shrunk =
                        Offset(Translated(exact, back), -1.0, arcTolerance, ClipperLib::jtMiter);
                    if (shrunk.size() == 1)
                        shape.shrunk = shrunk.front();
                    else
                        shape.convex.clear();
                }
                shape.box = Box();
                shape.box.Add(shape.material);
                auto key = ShapeKey(shape);
                if (std::find(keys.begin(), keys.end(), key) != keys.end())
                    continue; // a turn that only repeats another's shape
                keys.push_back(std::move(key));
                smallestBox = std::min(smallestBox, shape.box.Area());
                part.shapes.push_back(std::move(shape));
            }
        }
        if (part.shapes.empty()) {
            Message(kNestMessageFatal, "A part has no outline to nest: " + part.identifier);
            return false;
        }
        // Box-like parts gain nothing from turns that tilt them.
        if (part.area >= kBoxLikeFill * part.shapes.front().box.Area() ||
            part.area >= kBoxLikeFill * smallestBox) {
            std::vector<Shape> kept;
            for (Shape& shape : part.shapes)
                if (shape.box.Area() <= smallestBox * kBoxAreaMargin)
                    kept.push_back(std::move(shape));
            part.shapes = std::move(kept);
        }
        part.geometry = int(&part - parts.data());
        for (const PartInfo& other : parts) {
            if (&other == &part)
                break;
            if (SameGeometry(other, part)) {
                part.geometry = other.geometry;
                break;
            }
        }
    }
    return true;
}

bool nestTrueShape::State::ReadSheet(const SheetInfo& sheet, double grow, double arcTolerance) {
    const double inset = sheet.borderGap - grow / kNestTrueShapeUnitsPerJobUnit;
    region.clear();
    regionIsBox = sheet.rectangular;
    if (sheet.rectangular) {
        const Point a = frame.Apply({inset, inset});
        const Point b = frame.Apply({sheet.width - inset, sheet.height - inset});
        const cInt x0 = ToUnits(std::min(a.x, b.x)), x1 = ToUnits(std::max(a.x, b.x));
        const cInt y0 = ToUnits(std::min(a.y, b.y)), y1 = ToUnits(std::max(a.y, b.y));
        if (x1 <= x0 || y1 <= y0) {
            Message(kNestMessageFatal, "The sheet is smaller than its border gap");
            return false;
        }
        region = {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
    } else {
        if (!AskOutline(sheetGeometry, sheet.identifier) || profiles.empty())
            return false;
        Paths all;
        for (const Profile& profile : profiles) {
            if (profile.size() < 3)
                continue;
            Paths one = ToPaths(profile, 0.0, false);
            all.insert(all.end(), one.begin(), one.end());
        }
        Paths area;
        ClipperLib::SimplifyPolygons(all, area, ClipperLib::pftEvenOdd);
        region = Offset(area, -inset * kNestTrueShapeUnitsPerJobUnit, arcTolerance, ClipperLib::jtMiter);
        if (region.empty()) {
            Message(kNestMessageFatal, "The sheet is smaller than its border gap");
            return false;
        }
    }
    regionBox = Box();
    regionBox.Add(region);
    return true;
}

void nestTrueShape::State::PrepareInnerFits() {
    innerFit.assign(parts.size(), {});
    innerFitBox.assign(parts.size(), {});
    for (size_t p = 0; p < parts.size(); ++p) {
        for (const Shape& shape : parts[p].shapes) {
            Paths fit;
            if (regionIsBox) {
                const cInt x0 = regionBox.minX - shape.box.minX, x1 = regionBox.maxX - shape.box.maxX;
                const cInt y0 = regionBox.minY - shape.box.minY, y1 = regionBox.maxY - shape.box.maxY;
                if (x1 >= x0 && y1 >= y0)
                    fit = {{{x0, y0},
                            {std::max(x1, x0 + 1), y0},
                            {std::max(x1, x0 + 1), std::max(y1, y0 + 1)},
                            {x0, std::max(y1, y0 + 1)}}};
            } else {
                fit = InnerFitRegion(region, shape.guest);
            }
            Box box;
            box.Add(fit);
            innerFit[p].push_back(std::move(fit));
            innerFitBox[p].push_back(box);
        }
    }
}

const NoFitEntry& nestTrueShape::State::NoFit(int hostPart, int hostShape, int guestPart, int guestShape) {
    const unsigned long long key =
        (unsigned long long)parts[size_t(hostPart)].geometry << 48 | (unsigned long long)hostShape << 32 |
        (unsigned long long)parts[size_t(guestPart)].geometry << 16 | (unsigned long long)guestShape;
    auto found = noFit.find(key);
    if (found != noFit.end())
        return found->second;
    const Shape& host = parts[size_t(hostPart)].shapes[size_t(hostShape)];
    const Shape& guest = parts[size_t(guestPart)].shapes[size_t(guestShape)];
    return noFit
        .emplace(key,
                 NoFitEntry(NoFitRegion(partInPart ? host.material : host.solid, guest.guest), host, guest))
        .first->second;
}

cInt nestTrueShape::State::SheetTop(const Layout& layout, int sheet) const {
    cInt top = regionBox.minY;
    for (const Placed& p : layout.placed)
        if (p.sheet == sheet)
            top = std::max(top, p.at.Y + parts[size_t(p.part)].shapes[size_t(p.shape)].box.maxY);
    return top;
}

cInt nestTrueShape::State::SheetRight(const Layout& layout, int sheet) const {
    cInt right = regionBox.minX;
    for (const Placed& p : layout.placed)
        if (p.sheet == sheet)
            right = std::max(right, p.at.X + parts[size_t(p.part)].shapes[size_t(p.shape)].box.maxX);
    return right;
}

// The best free place of the part's shape on the sheet: the vertices of the inner-fit region less
// every placed copy's no-fit region, the one of least key.
bool nestTrueShape::State::BestPosition(const Layout& layout, int sheet, int part, int shape, IntPoint& at,
                                        Key& key, const Key* toBeat) {
    const Paths& fit = innerFit[size_t(part)][size_t(shape)];
    if (fit.empty())
        return false;
    const Box& fitBox = innerFitBox[size_t(part)][size_t(shape)];
    // No place of this shape can raise the pile less than the best place found so far.
    const cInt top = SheetTop(layout, sheet);
    if (toBeat &&
        std::max(top, fitBox.minY + parts[size_t(part)].shapes[size_t(shape)].box.maxY) > (*toBeat)[0])
        return false;
    const Box& box = parts[size_t(part)].shapes[size_t(shape)].box;
    const cInt right = SheetRight(layout, sheet);
    // The free places within `area` (part of the inner-fit region), and the best of them.
    // Vertices on a band's cut edges are no corners of the free region: they are left out.
    auto search = [&](const Paths& area, const Box& areaBox) {
        const cInt cutLow = areaBox.minY > fitBox.minY ? areaBox.minY : std::numeric_limits<cInt>::min();
        const cInt cutHigh = areaBox.maxY < fitBox.maxY ? areaBox.maxY : std::numeric_limits<cInt>::max();
        const cInt cutRight = areaBox.maxX < fitBox.maxX ? areaBox.maxX : std::numeric_limits<cInt>::max();
        placeHosts.clear();
        placeHostBounds.clear();
        for (const Placed& p : layout.placed) {
            if (p.sheet != sheet)
                continue;
            // The no-fit region lies within the host's box less the guest's: far copies cost nothing.
            const Box& host = parts[size_t(p.part)].shapes[size_t(p.shape)].box;
            if (host.maxX + p.at.X - box.minX < areaBox.minX ||
                host.minX + p.at.X - box.maxX > areaBox.maxX ||
                host.maxY + p.at.Y - box.minY < areaBox.minY || host.minY + p.at.Y - box.maxY > areaBox.maxY)
                continue;
            const NoFitEntry& nfp = NoFit(p.part, p.shape, part, shape);
            if (nfp.Region().empty() || !nfp.Bounds().Overlaps(areaBox, p.at))
                continue;
            placeHosts.push_back({&nfp, p.at});
            placeHostBounds.push_back(placeHosts.back().Bounds());
        }
        // A band the placed copies' no-fit regions cover with room to spare has no free place.
        if (placeCover.Covered(
                {areaBox.minX, areaBox.minY, areaBox.maxX, areaBox.maxY}, placeHostBounds, kCoveredMargin,
                kCoverBudget,
                [this](size_t k, const IntPoint& v, double depth) { return placeHosts[k].Deeper(v, depth); }))
            return false;
        ClipperLib::Clipper& clipper = placeClipper;
        clipper.Clear();
        clipper.AddPaths(area, ClipperLib::ptSubject, true);
        bool any = false;
        Path& moved = placeMoved;
        for (const StandingNoFit& host : placeHosts) {
            for (const Path& path : host.nfp->Region()) {
                MovedWithin(path, host.at, areaBox, moved);
                if (!moved.empty())
                    any = clipper.AddPath(moved, ClipperLib::ptClip, true) || any;
            }
        }
        if (any)
            clipper.Execute(ClipperLib::ctDifference, placeFree, ClipperLib::pftNonZero,
                            ClipperLib::pftNonZero);
        bool found = false;
        for (const Path& path : any ? placeFree : area) {
            for (const IntPoint& v : path) {
                if (v.Y == cutLow || v.Y == cutHigh || v.X == cutRight)
                    continue;
                const Key k = {std::max(top, v.Y + box.maxY), std::max(right, v.X + box.maxX), v.Y + box.minY,
                               v.X + box.minX};
                if (!found || k < key) {
                    key = k;
                    at = v;
                    found = true;
                }
            }
        }
        return found;
    };
    if (!regionIsBox)
        return search(fit, fitBox);
    // On a rectangular sheet the inner-fit region is a box: places that leave the pile as high as it
    // is are looked for first, in the box's lower part alone, and only then the rest, up to where
    // a place could still beat the best one found so far.
    auto band = [&fitBox](cInt low, cInt high) {
        Box b = fitBox;
        b.minY = std::max(fitBox.minY, low);
        b.maxY = std::max(b.minY + 1, std::min(fitBox.maxY, high));
        return b;
    };
    auto boxPath = [](const Box& b) {
        return Paths{{{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}}};
    };
    const cInt level = top - box.maxY;
    if (level >= fitBox.minY) {
        Box lower = band(fitBox.minY, level + 1);
        // Beside a best place that keeps the pile as high, only places that reach no further right
        // can beat it, and when it reaches no further than the pile, only those no higher up: the
        // band ends a unit past them.
        if (toBeat && (*toBeat)[0] <= top) {
            const cInt reachX = (*toBeat)[1] - box.maxX;
            if (reachX < lower.minX)
                return false;
            lower.maxX = std::min(lower.maxX, reachX + 1);
            if ((*toBeat)[1] <= right) {
                const cInt reachY = (*toBeat)[2] - box.minY;
                if (reachY < lower.minY)
                    return false;
                lower.maxY = std::min(lower.maxY, reachY + 1);
            }
        }
        if (search(boxPath(lower), lower))
            return true;
        if (toBeat && (*toBeat)[0] <= top)
            return false;
    }
    const cInt limit = toBeat ? (*toBeat)[0] - box.maxY : fitBox.maxY;
    if (limit < std::max(fitBox.minY, level))
        return false;
    const Box upper = band(level, limit + 1);
    return search(boxPath(upper), upper);
}

void nestTrueShape::State::ScoreLayout(Layout& layout) const {
    const double height = std::max(1.0, double(regionBox.maxY - regionBox.minY));
    const double width = std::max(1.0, double(regionBox.maxX - regionBox.minX));
    const int last = layout.sheets - 1;
    double pile = 0.0, reach = 0.0, moment = 0.0, area = 0.0;
    if (last >= 0) {
        pile = double(SheetTop(layout, last) - regionBox.minY) / height;
        reach = double(SheetRight(layout, last) - regionBox.minX) / width;
        for (const Placed& p : layout.placed) {
            if (p.sheet != last)
                continue;
            const Box& box = parts[size_t(p.part)].shapes[size_t(p.shape)].box;
            const double centre = double(p.at.Y - regionBox.minY) + 0.5 * double(box.minY + box.maxY);
            moment += parts[size_t(p.part)].area * centre / height;
            area += parts[size_t(p.part)].area;
        }
    }
    // Fewer copies left out, fewer sheets, a shorter pile on the last one, then a narrower one, then
    // the material lower on average.
    layout.score.value = layout.unplaced * 1000.0 + std::max(0, last) * 2.0 + pile + 1e-3 * reach +
                         (area > 0.0 ? 1e-4 * moment / area : 0.0);
}

// Places the layout's genes in order; those the base layout shares from the start keep its
// placements.  False when cancelled.
bool nestTrueShape::State::Evaluate(Layout& layout, const Layout* base, int totalForProgress) {
    size_t same = 0;
    if (base) {
        while (same < layout.genes.size() && same < base->genes.size() &&
               layout.genes[same] == base->genes[same])
            ++same;
    }
    layout.placed.assign(layout.genes.size(), Placed());
    layout.sheets = 0;
    for (size_t i = 0; i < same; ++i) {
        layout.placed[i] = base->placed[i];
        layout.sheets = std::max(layout.sheets, layout.placed[i].sheet + 1);
    }
    for (size_t i = same; i < layout.genes.size(); ++i) {
        const Gene gene = layout.genes[i];
        const PartInfo& part = parts[size_t(gene.part)];
        Placed& placed = layout.placed[i];
        placed.part = gene.part;
        for (int sheet = 0; sheet <= layout.sheets && placed.sheet < 0; ++sheet) {
            Key bestKey{};
            bool found = false;
            for (int s = 0; s < int(part.shapes.size()); ++s) {
                if (gene.shape >= 0 && s != gene.shape)
                    continue;
                IntPoint at;
                Key key;
                if (BestPosition(layout, sheet, gene.part, s, at, key, found ? &bestKey : nullptr) &&
                    (!found || key < bestKey)) {
                    found = true;
                    bestKey = key;
                    placed.shape = s;
                    placed.at = at;
                }
            }
            if (found)
                placed.sheet = sheet;
        }
        layout.sheets = std::max(layout.sheets, placed.sheet + 1);
        const int percent =
            totalForProgress > 0 ? int((i + 1) * kGreedyPercent / size_t(totalForProgress)) : -1;
        if (!Report(percent >= 0 ? percent : lastPercent, false))
            return false;
    }
    layout.unplaced = int(std::count_if(layout.placed.begin(), layout.placed.end(),
                                        [](const Placed& p) { return p.sheet < 0; }));
    ScoreLayout(layout);
    return true;
}

// The parts where the drawing has them, moved together into the start corner; no layout (infinite
// score) unless every part is one copy and the arrangement keeps the spacing inside the sheet.
Layout nestTrueShape::State::OwnArrangement() {
    Layout layout;
    Box all;
    for (size_t p = 0; p < parts.size(); ++p) {
        const Shape& shape = parts[p].shapes.front();
        if (parts[p].copies != 1 || shape.angleDegrees != 0.0 || shape.mirrored)
            return Layout();
        layout.genes.push_back({int(p), 0});
        all.Add(IntPoint{shape.origin.X, shape.origin.Y});
        all.Add(IntPoint{shape.origin.X + shape.box.maxX, shape.origin.Y + shape.box.maxY});
    }
    const IntPoint shift = {regionBox.minX - all.minX, regionBox.minY - all.minY};
    for (size_t p = 0; p < parts.size(); ++p) {
        const IntPoint& origin = parts[p].shapes.front().origin;
        const IntPoint at = {origin.X + shift.X, origin.Y + shift.Y};
        const Paths& fit = innerFit[p][0];
        const bool onEdge = std::any_of(fit.begin(), fit.end(), [&at](const Path& path) {
            return ClipperLib::PointInPolygon(at, path) == -1;
        });
        if (fit.empty() || (!StrictlyInside(fit, at) && !onEdge))
            return Layout();
        for (size_t q = 0; q < p; ++q) {
            const Placed& host = layout.placed[q];
            if (StrictlyInside(NoFit(int(q), 0, int(p), 0).Region(), {at.X - host.at.X, at.Y - host.at.Y}))
                return Layout();
        }
        layout.placed.push_back({int(p), 0, 0, at});
    }
    layout.sheets = 1;
    ScoreLayout(layout);
    return layout;
}

std::vector<SheetLayout> nestTrueShape::State::SheetLayouts(const Layout& layout) const {
    std::vector<SheetLayout> out(size_t(std::max(0, layout.sheets)));
    for (const Placed& p : layout.placed) {
        if (p.sheet < 0)
            continue;
        const Shape& shape = parts[size_t(p.part)].shapes[size_t(p.shape)];
        const Point at = frame.Undo({double(p.at.X - shape.origin.X) / kNestTrueShapeUnitsPerJobUnit,
                                     double(p.at.Y - shape.origin.Y) / kNestTrueShapeUnitsPerJobUnit});
        out[size_t(p.sheet)].push_back({p.part, at.x, at.y, shape.angleDegrees, shape.mirrored ? 1 : 0});
    }
    for (SheetLayout& sheet : out)
        std::stable_sort(sheet.begin(), sheet.end(),
                         [](const Placement& a, const Placement& b) { return a.part < b.part; });
    return out;
}

bool nestTrueShape::State::Nest(const SheetInfo& sheet) {
    stopped = false;
    lastPercent = -1;
    triesDone = 0;
    kicksDone = 0;
    noFit.clear();
    const int corner = sheet.startCorner;
    frame.flipX = (corner == 2 || corner == 3) ? -1 : 1;
    frame.flipY = (corner == 3 || corner == 4) ? -1 : 1;
    frame.swap = sheet.direction == 'Y';
    const double arcTolerance =
        kArcToleranceJobUnits * kNestTrueShapeUnitsPerJobUnit * std::min(1.0, resolution / 0.5);
    const double spacing = 2.0 * halfDiameter + clearance;
    const double grow = spacing > 0.0
                            ? 0.5 * spacing * kNestTrueShapeUnitsPerJobUnit + arcTolerance + kRoundingSlack
                            : double(kRoundingSlack) * 0.5;
    // The outline as measured exactly: at the spacing with the arcs' margin, without the slack.
    const double exactGrow =
        spacing > 0.0 ? 0.5 * spacing * kNestTrueShapeUnitsPerJobUnit + arcTolerance : 0.0;
    if (!ReadParts(grow, exactGrow, arcTolerance) || !ReadSheet(sheet, grow, arcTolerance))
        return false;
    PrepareInnerFits();

    // Larger parts first: holes are there before the parts that may go into them.  Longer and
    // wider parts first are tried as well.
    Layout best;
    int total = 0;
    for (int order = 0; order < kStartingOrders; ++order) {
        Layout start = StartingLayout(order);
        total = int(start.genes.size());
        if (!Evaluate(start, nullptr, order == 0 ? total : 0))
            return order > 0 && Finish(best);
        if (start.score < best.score)
            best = std::move(start);
    }
    // The search starts from the best of them.
    Layout current = best;
    std::mt19937 random(seed);
    const Clock::time_point start = Clock::now();
    const double budget = std::max(0.0, searchSeconds);
    // The share of the budget (time or tries) used so far.
    auto used = [&] {
        if (searchTries > 0)
            return double(triesDone) / searchTries;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        return budget > 0.0 ? elapsed / budget : 1.0;
    };
    int stall = 0, fruitlessRestarts = 0;
    const int stallLimit = std::max(kStallMinimum, kStallPerCopy * total);
    while (total > 1 && !stopped) {
        const double fraction = used();
        if (fraction >= kReorderShare)
            break;
        if (stall >= stallLimit) {
            // Stuck: start again from the best layout shaken up, a few times without gain at most.
            if (++fruitlessRestarts > std::max(kRestarts, total / kCopiesPerRestart))
                break;
            current = best;
            for (int k = 0; k < kShake; ++k)
                Mutate(current.genes, current, random);
            if (!Evaluate(current, &best, 0))
                break;
            stall = 0;
        }
        Layout trial;
        trial.genes = current.genes;
        Mutate(trial.genes, current, random);
        ++stall;
        if (trial.genes == current.genes)
            continue;
        if (!Evaluate(trial, &current, 0))
            break;
        ++triesDone;
        if (trial.score < best.score) {
            best = trial;
            stall = 0;
            fruitlessRestarts = 0;
        }
        if (trial.score.value <=
            current.score.value * (1.0 + kAcceptWorse * (1.0 - fraction / kReorderShare)))
            current = std::move(trial);
        Report(kGreedyPercent + int((100 - kGreedyPercent) * std::min(1.0, fraction)), false);
    }
    if (total > 1 && !stopped)
        Shrink(best, random, used);
    return Finish(best);
}

// Shrinks the last sheet's pile below the best layout's in steps, each step's overlaps taken out
// by overlap minimisation, keeping every separated arrangement.  A step that cannot be separated
// is given back by half from where it stopped, and then tried again smaller.
void nestTrueShape::State::Shrink(Layout& best, std::mt19937& random, const std::function<double()>& used) {
    if (!regionIsBox || best.sheets < 1)
        return;
    std::vector<size_t> onLast;
    for (size_t i = 0; i < best.placed.size(); ++i)
        if (best.placed[i].sheet == best.sheets - 1)
            onLast.push_back(i);
    if (onLast.size() < 2)
        return;
    std::vector<Placed> separated;
    for (size_t i : onLast)
        separated.push_back(best.placed[i]);
    auto top = [this](const std::vector<Placed>& pieces) {
        cInt y = regionBox.minY;
        for (const Placed& p : pieces)
            y = std::max(y, p.at.Y + parts[size_t(p.part)].shapes[size_t(p.shape)].box.maxY);
        return y;
    };
    OverlapSeparator separator(
        parts, regionBox, partInPart,
        [this](int hostPart, int hostShape, int guestPart, int guestShape) -> const NoFitEntry& {
            return NoFit(hostPart, hostShape, guestPart, guestShape);
        },
        random);
    auto progress = [&] {
        const double fraction = used();
        return Report(kGreedyPercent + int((100 - kGreedyPercent) * std::min(1.0, fraction)), false) &&
               fraction < 1.0;
    };
    auto roundDone = [&] {
        ++triesDone;
        return progress();
    };
    double ratio = kShrinkFirst;
    int fruitless = 0, kicksWithoutGain = 0;
    nestKickStrength kick(kKickTradesMost);
    cInt lowest = top(separated);
    std::vector<Placed> lowestPile = separated;
    while (progress() && fruitless < kShrinkGiveUp) {
        const cInt height = top(separated) - regionBox.minY;
        const cInt limit = top(separated) - std::max<cInt>(1, cInt(double(height) * ratio));
        std::vector<Placed> trial = separated;
        bool separatedBelow = separator.Separate(trial, limit, kSeparationRounds, progress, roundDone);
        ++triesDone;
        // A failed step leaves the copies nearly apart: given back half the step, they are
        // separated from where they are rather than from the last separated pile.
        if (!separatedBelow && progress())
            separatedBelow = separator.Separate(trial, limit + (top(separated) - limit) / 2,
                                                kSeparationRounds, progress, roundDone);
        if (!separatedBelow) {
            ratio = std::max(kShrinkLeast, ratio * kShrinkBackOff);
            if (ratio == kShrinkLeast) {
                ++fruitless;
                // Stuck: retrying the same pile mostly fails the same way, another arrangement of
                // it may shrink further.  The best layout is kept whatever the kick does.
                if (fruitless >= kKickAfter && kicksWithoutGain < kKicksWithoutGain) {
                    if (top(separated) > lowest)
                        separated = lowestPile;
                    std::vector<Placed> kicked = separated;
                    const cInt relaxed =
                        std::min(regionBox.maxY,
                                 top(separated) + cInt(double(top(separated) - regionBox.minY) * kKickRelax));
                    ++kicksDone;
                    for (int t = 0; t < kick.Trades(); ++t)
                        TradePlaces(kicked, relaxed, random);
                    const bool apart =
                        separator.Separate(kicked, relaxed, kSeparationRounds, progress, roundDone);
                    kick.After(apart);
                    if (apart) {
                        separated = std::move(kicked);
                        ++kicksWithoutGain;
                        fruitless = 0;
                        ratio = kShrinkFirst;
                    }
                    continue;
                }
                for (int k = 0; k < kShakeAttempts && progress(); ++k) {
                    std::vector<Placed> shaken = separated;
                    if (!TradePlaces(shaken, top(separated), random))
                        break;
                    if (separator.Separate(shaken, top(separated), kSeparationRounds, progress, roundDone)) {
                        separated = std::move(shaken);
                        break;
                    }
                }
            }
            continue;
        }
        separated = std::move(trial);
        fruitless = 0;
        ratio = std::min(kShrinkFirst, ratio * kShrinkRegrowth);
        Layout shrunk = best;
        for (size_t k = 0; k < onLast.size(); ++k)
            shrunk.placed[onLast[k]] = separated[k];
        ScoreLayout(shrunk);
        if (top(separated) < lowest) {
            lowest = top(separated);
            lowestPile = separated;
            kicksWithoutGain = 0;
        }
        if (shrunk.score < best.score)
            best = std::move(shrunk);
    }
}

// Two copies of different parts, drawn at random, trade places: each takes the other's box centre,
// kept on the sheet below `top`.  False when the pile holds one part only.
bool nestTrueShape::State::TradePlaces(std::vector<Placed>& pieces, cInt top, std::mt19937& random) const {
    std::uniform_int_distribution<size_t> any(0, pieces.size() - 1);
    const size_t a = any(random);
    size_t b = a;
    for (int attempt = 0; attempt < kTradeDraws && pieces[b].part == pieces[a].part; ++attempt)
        b = any(random);
    if (pieces[a].part == pieces[b].part)
        return false;
    auto boxOf = [this](const Placed& p) -> const Box& {
        return parts[size_t(p.part)].shapes[size_t(p.shape)].box;
    };
    auto centre = [&boxOf](const Placed& p) {
        const Box& box = boxOf(p);
        return IntPoint{p.at.X + (box.minX + box.maxX) / 2, p.at.Y + (box.minY + box.maxY) / 2};
    };
    auto moveTo = [&](Placed& p, const IntPoint& c) {
        const Box& box = boxOf(p);
        const cInt x0 = regionBox.minX - box.minX, x1 = std::max(x0, regionBox.maxX - box.maxX);
        const cInt y0 = regionBox.minY - box.minY, y1 = std::max(y0, top - box.maxY);
        p.at = {std::clamp(c.X - (box.minX + box.maxX) / 2, x0, x1),
                std::clamp(c.Y - (box.minY + box.maxY) / 2, y0, y1)};
    };
    const IntPoint ca = centre(pieces[a]), cb = centre(pieces[b]);
    moveTo(pieces[a], cb);
    moveTo(pieces[b], ca);
    return true;
}

Layout nestTrueShape::State::StartingLayout(int order) const {
    std::vector<int> sorted(parts.size());
    for (size_t p = 0; p < parts.size(); ++p)
        sorted[p] = int(p);
    auto measure = [this, order](int p) {
        const Box& box = parts[size_t(p)].shapes.front().box;
        return order == 0 ? parts[size_t(p)].area
                          : double(order == 1 ? box.maxY - box.minY : box.maxX - box.minX);
    };
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&measure](int a, int b) { return measure(a) > measure(b); });
    Layout layout;
    for (int p : sorted)
        for (int c = 0; c < parts[size_t(p)].copies; ++c)
            layout.genes.push_back({p, -1});
    return layout;
}

// One step of the search: two copies change places (often near ones), the copy ending furthest
// out (or any) moves earlier, or one copy's turn changes (or is left to the placer).
void nestTrueShape::State::Mutate(std::vector<Gene>& genes, const Layout& current,
                                  std::mt19937& random) const {
    const int n = int(genes.size());
    std::uniform_int_distribution<int> any(0, n - 1);
    const int move = std::uniform_int_distribution<int>(0, 9)(random);
    if (move < 4) {
        const int a = any(random);
        for (int attempt = 0; attempt < 8; ++attempt) {
            int b = any(random);
            if (move < 2) {
                const int reach = std::max(1, n / 6);
                b = std::clamp(a + std::uniform_int_distribution<int>(-reach, reach)(random), 0, n - 1);
            }
            if (!(genes[size_t(a)] == genes[size_t(b)])) {
                std::swap(genes[size_t(a)], genes[size_t(b)]);
                return;
            }
        }
    } else if (move < 7) {
        int from = any(random);
        if (move < 6 && current.placed.size() == genes.size()) {
            cInt far = std::numeric_limits<cInt>::min();
            for (int i = 0; i < n; ++i) {
                const Placed& p = current.placed[size_t(i)];
                const cInt reach = p.sheet < 0 ? std::numeric_limits<cInt>::max()
                                               : p.sheet * (regionBox.maxY - regionBox.minY) + p.at.Y +
                                                     parts[size_t(p.part)].shapes[size_t(p.shape)].box.maxY;
                if (reach > far || (reach == far && (random() & 1))) {
                    far = reach;
                    from = i;
                }
            }
        }
        const int to = std::uniform_int_distribution<int>(0, std::max(0, from))(random);
        const Gene g = genes[size_t(from)];
        genes.erase(genes.begin() + from);
        genes.insert(genes.begin() + to, g);
    } else {
        Gene& g = genes[size_t(any(random))];
        const int shapes = int(parts[size_t(g.part)].shapes.size());
        g.shape = std::uniform_int_distribution<int>(-1, shapes - 1)(random);
    }
}

// Reports the best layout (or the selection's own arrangement when that is better).
bool nestTrueShape::State::Finish(Layout best) {
    const Layout own = OwnArrangement();
    if (own.score < best.score)
        best = own;
    if (best.unplaced > 0)
        Message(kMessageWarning, std::to_string(best.unplaced) + " part copies do not fit the sheet");
    const std::vector<SheetLayout> layouts = SheetLayouts(best);
    // Identical consecutive sheets are reported once with their count.
    for (size_t i = 0; i < layouts.size();) {
        size_t j = i + 1;
        while (j < layouts.size() && SameLayout(layouts[i], layouts[j]))
            ++j;
        reported = &layouts[i];
        if (layouts[i].empty() || !sheetResult || !sheetResult(int(j - i))) {
            reported = nullptr;
            return false;
        }
        i = j;
    }
    reported = nullptr;
    return !layouts.empty();
}

nestTrueShape::nestTrueShape() : m_state(std::make_unique<State>()) {}

nestTrueShape::~nestTrueShape() = default;

int nestTrueShape::SearchTries() const {
    return m_state->triesDone;
}

int nestTrueShape::SearchKicks() const {
    return m_state->kicksDone;
}

int nestTrueShape::NOpenNestLib(const char*, int, nestMessageCallback message) {
    m_state->message = message;
    m_state->open = true;
    return 1;
}

int nestTrueShape::NSetProgressFunctionCB(nestProgressCallback callback) {
    m_state->progress = callback;
    return 1;
}
int nestTrueShape::NSetNewPartGeomHandleCB(nestGeometryCallback callback) {
    m_state->partGeometry = callback;
    return 1;
}
int nestTrueShape::NSetNewSheetGeomHandleCB(nestGeometryCallback callback) {
    m_state->sheetGeometry = callback;
    return 1;
}
int nestTrueShape::NSetNestedSheetResultCB(nestSheetResultCallback callback) {
    m_state->sheetResult = callback;
    return 1;
}

int nestTrueShape::NStartNewPartList() {
    m_state->parts.clear();
    return m_state->open ? 1 : 0;
}

int nestTrueShape::NAddPartInfo(const char* identifier, int minimumCopies, int, int, double, double,
                                double rotationStep, int, int, int, int, int allowMirroring) {
    if (!identifier || !*identifier || minimumCopies < 1 || m_state->parts.size() >= 0xFFFF)
        return 0;
    PartInfo part;
    part.identifier = identifier;
    part.copies = minimumCopies;
    // At most a whole degree's steps: 360 turns per image.
    part.rotationStepDegrees = rotationStep > 0.0 ? std::max(1.0, rotationStep) : kFullTurnDegrees;
    part.allowMirroring = allowMirroring != 0;
    m_state->parts.push_back(std::move(part));
    return 1;
}

int nestTrueShape::NSetResolution(double resolution) {
    if (!(resolution > 0.0))
        return 0;
    m_state->resolution = resolution;
    return 1;
}
int nestTrueShape::NSetCutterDiameter(double halfDiameter) {
    m_state->halfDiameter = std::max(0.0, halfDiameter);
    return 1;
}
int nestTrueShape::NSetClearance(double clearance) {
    m_state->clearance = std::max(0.0, clearance);
    return 1;
}
int nestTrueShape::NSetFitPartInPart(int allow, int) {
    m_state->partInPart = allow != 0;
    return 1;
}
int nestTrueShape::NSetSearch(double seconds, int tries, unsigned seed) {
    if (!(seconds >= 0.0) || tries < 0)
        return 0;
    m_state->searchSeconds = seconds;
    m_state->searchTries = tries;
    m_state->seed = seed;
    return 1;
}

int nestTrueShape::NStartNestOrder() {
    m_state->sheets.clear();
    return m_state->open ? 1 : 0;
}

int nestTrueShape::NAddSheetInfo(const char* identifier, int, int, int rectangular, double width,
                                 double height, int, double, double, double, double, int startCorner,
                                 int direction, int, int, double borderGap, int, int) {
    if (!identifier || (rectangular && (!(width > 0.0) || !(height > 0.0))))
        return 0;
    SheetInfo sheet;
    sheet.identifier = identifier;
    sheet.rectangular = rectangular != 0;
    sheet.width = width;
    sheet.height = height;
    sheet.startCorner = std::clamp(startCorner, 1, 4);
    sheet.direction = direction;
    sheet.borderGap = std::max(0.0, borderGap);
    m_state->sheets.push_back(std::move(sheet));
    return 1;
}

int nestTrueShape::NNestOrder() {
    if (!m_state->open || m_state->parts.empty() || m_state->sheets.empty())
        return 0;
    try {
        return m_state->Nest(m_state->sheets.front()) ? 1 : 0;
    } catch (const std::exception& error) {
        m_state->Message(kNestMessageFatal, error.what());
        return 0;
    }
}

int nestTrueShape::NInqNestedParameters(double* a, double* b, double* c, double* d, double* e) {
    for (double* out : {a, b, c, d, e})
        if (out)
            *out = 0.0;
    return 1;
}

int nestTrueShape::NInqNestedSheet(char* name, double*, double*, double*, double*, double*, double*, int*,
                                   int* partTypes, int*, int*, int*) {
    State& s = *m_state;
    s.types.clear();
    if (!s.reported)
        return 0;
    for (const Placement& p : *s.reported)
        if (s.types.empty() || s.types.back() != p.part)
            s.types.push_back(p.part);
    if (name && !s.sheets.empty()) {
        std::strncpy(name, s.sheets.front().identifier.c_str(), kNestNameBufferSize - 1);
        name[kNestNameBufferSize - 1] = '\0';
    }
    if (partTypes)
        *partTypes = int(s.types.size());
    return 1;
}

int nestTrueShape::NInqNestedPartType(int partType, char* name, int* instances) {
    State& s = *m_state;
    if (!s.reported || partType < 1 || partType > int(s.types.size()))
        return 0;
    const int part = s.types[size_t(partType - 1)];
    if (name) {
        std::strncpy(name, s.parts[size_t(part)].identifier.c_str(), kNestNameBufferSize - 1);
        name[kNestNameBufferSize - 1] = '\0';
    }
    if (instances)
        *instances = int(std::count_if(s.reported->begin(), s.reported->end(),
                                       [part](const Placement& p) { return p.part == part; }));
    return 1;
}

int nestTrueShape::NInqNestedInstance(int partType, int instance, double*, double*, double* x, double* y,
                                      double*, double*, double* angle, int* mirrored, int*) {
    State& s = *m_state;
    if (!s.reported || partType < 1 || partType > int(s.types.size()))
        return 0;
    const int part = s.types[size_t(partType - 1)];
    int seen = 0;
    for (const Placement& p : *s.reported) {
        if (p.part != part || ++seen != instance)
            continue;
        if (x)
            *x = p.x;
        if (y)
            *y = p.y;
        if (angle)
            *angle = p.angleDegrees;
        if (mirrored)
            *mirrored = p.mirrored;
        return 1;
    }
    return 0;
}

int nestTrueShape::NDwgGeomStart() {
    m_state->profiles.clear();
    return 1;
}

int nestTrueShape::NDwgClosedProfStart(int) {
    m_state->profiles.emplace_back();
    return 1;
}

int nestTrueShape::NDwgAddLine(double x1, double y1, double, double) {
    if (m_state->profiles.empty())
        return 0;
    // Each line starts where the last ended: the profile's points are the lines' starts.
    m_state->profiles.back().push_back({x1, y1});
    return 1;
}

int nestTrueShape::NCloseNestLib() {
    m_state->open = false;
    m_state->parts.clear();
    m_state->sheets.clear();
    m_state->profiles.clear();
    m_state->noFit.clear();
    return 1;
}
