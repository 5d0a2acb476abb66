// Profile toolpaths of random outlines, made as a form makes them (tool, depths, side, direction,
// tabs, leads, overcut and ramps on the offset contour), checked against the outline itself:
// below the surface the cutter never comes nearer the part than its radius less the tolerance,
// and never cuts into a tab's slot below the tab top.  The offsets are built by hand, exactly,
// for outlines where that is simple: convex outlines with line and arc sides (outside), letter
// outlines with concave corners (outside), convex polygons and circles (inside).  A sample is
// written through the shipped LinuxCNC definition and replayed by rs274 to the same distances.
#include "OrthogonalOffset.h"
#include "PostTestSupport.h"
#include "Rs274Runner.h"
#include "app/document/job/AppJob.h"
#include "mcMoveListTestSupport.h"

#include "geometry/zdContourCarriage.h"
#include "geometry/zdContourGroup.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcProfileToolpath.h"
#include "machining/mcToolpathDepths.h"
#include "machining/mcToolpathWriter.h"
#include "util/utParameterList.h"

#include <gtest/gtest.h>

#include <numbers>
#include <optional>
#include <random>
#include <sstream>

namespace mcProfileToolpathPropertyTest {

namespace {

#ifdef __SANITIZE_ADDRESS__
// Fewer cases under the address sanitizer, which slows the run down.
constexpr int kCases = 200;
#else
constexpr int kCases = 800;
#endif
// One case in this many is written as G-code and replayed by rs274.
constexpr int kReplayEvery = 40;
// Single-precision move records at coordinates up to a few hundred.
constexpr double kFloatSlack = 1e-4;
// The LinuxCNC definition writes millimetres to 4 decimals.
constexpr double kOutputSlack = 2e-4;
constexpr double kPi = std::numbers::pi;

// ---- The source outline: closed, anticlockwise, of lines and arcs (bulge tan(sweep / 4)) ----

struct Piece {
    gePoint2 a, b;
    double bulge = 0.0; // 0: a line; > 0 anticlockwise; |bulge| <= 1
};

// For an arc of 90 degrees clockwise the sweep is -pi/2. InSweep branches on that sign, so the
// direction must not be lost.
struct ArcGeometry {
    gePoint2 centre;
    double radius;
    double startAngle;
    double sweep; // signed, anticlockwise positive
};

// The bulge must not be zero: the sweep would be zero and the radius a division by zero. Callers
// test for a line first.
ArcGeometry ArcOf(const Piece& p) {
    const double sweep = 4.0 * std::atan(p.bulge);
    const double chord = std::hypot(p.b.x - p.a.x, p.b.y - p.a.y);
    // From chord = 2 * radius * sin(sweep / 2). A half circle from (5,0) to (-5,0) has bulge 1,
    // sweep pi and chord 10, which gives radius 5.
    const double radius = chord / (2.0 * std::sin(std::fabs(sweep) / 2.0));
    // The centre lies left of the chord for an anticlockwise arc of less than half a circle.
    const gePoint2 m((p.a.x + p.b.x) / 2, (p.a.y + p.b.y) / 2);
    // Signed distance from the chord's middle to the centre. For (5,0) to (0,5) with bulge 0.414
    // the sweep is 90 degrees, the radius 5 and h 3.54; going left from (2.5, 2.5) by that much
    // lands on (0,0). At half a circle h is zero and the centre lies on the chord.
    const double h = radius * std::cos(std::fabs(sweep) / 2.0) * (sweep > 0 ? 1.0 : -1.0);
    const geVector2 left(-(p.b.y - p.a.y) / chord, (p.b.x - p.a.x) / chord);
    const gePoint2 centre(m.x + h * left.x, m.y + h * left.y);
    return {centre, radius, std::atan2(p.a.y - centre.y, p.a.x - centre.x), sweep};
}

double SegmentDistance(const gePoint2& a, const gePoint2& b, const gePoint2& p) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lenSq = dx * dx + dy * dy;
    // A segment of no length is treated as its start point, which avoids dividing by zero.
    const double t = lenSq > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lenSq, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Whether the angle of p about the arc's centre lies within its sweep.
bool InSweep(const ArcGeometry& g, const gePoint2& p) {
    // The difference of two atan2 angles can be off by a full turn, so it is wrapped into the
    // direction of the sweep before comparing. With a start at 170 degrees and p at -170, the turn
    // is -340, which becomes 20 and lies within a sweep of 30.
    double turn = std::atan2(p.y - g.centre.y, p.x - g.centre.x) - g.startAngle;
    if (g.sweep > 0) {
        while (turn < 0)
            turn += 2 * kPi;
        return turn <= g.sweep;
    }
    // For a clockwise arc both the turn and the sweep are zero or negative, so the comparison is
    // mirrored.
    while (turn > 0)
        turn -= 2 * kPi;
    return turn >= g.sweep;
}

// Fill pieces, call Prepare, then ask Distance or Inside. Both look up arcs by the index of the
// piece, so a change to pieces calls for another Prepare.
struct Outline {
    std::vector<Piece> pieces;

    double Distance(const gePoint2& p) const {
        double best = 1e300;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const Piece& piece = pieces[i];
            if (piece.bulge == 0.0) {
                best = std::min(best, SegmentDistance(piece.a, piece.b, p));
                continue;
            }
            const ArcGeometry& g = arcs[i];
            // Within the sweep the nearest point lies on the line through the centre, so the
            // distance is the gap to the radius. Outside it, one of the arc's two ends is nearest.
            if (InSweep(g, p))
                best = std::min(best, std::fabs(std::hypot(p.x - g.centre.x, p.y - g.centre.y) - g.radius));
            else
                best = std::min({best, std::hypot(p.x - piece.a.x, p.y - piece.a.y),
                                 std::hypot(p.x - piece.b.x, p.y - piece.b.y)});
        }
        return best;
    }
    // The arcs' centres and angles, once the pieces are in.
    void Prepare() {
        // Lines get an empty entry as well, which keeps arcs[i] in step with pieces[i].
        arcs.clear();
        for (const Piece& piece : pieces)
            arcs.push_back(piece.bulge != 0.0 ? ArcOf(piece) : ArcGeometry{});
    }
    std::vector<ArcGeometry> arcs;
    // Crossing number of the corner polygon, flipped inside each arc's circular segment.
    bool Inside(const gePoint2& p) const {
        bool inside = false;
        // The loop variable has to be a reference: the index into arcs is worked out from the
        // address of the piece inside the vector.
        for (const Piece& piece : pieces) {
            const gePoint2 &a = piece.a, &b = piece.b;
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
            if (piece.bulge != 0.0) {
                const ArcGeometry& g = arcs[size_t(&piece - pieces.data())];
                const double side = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); // > 0: left
                const bool bulgeSide = piece.bulge > 0 ? side < 0 : side > 0;
                // The area between chord and arc is added when the arc bows outward and taken away
                // when it bows inward; one flip does both. In a circle of two half circles the
                // corner polygon has no area, so a point just above the centre is inside solely
                // through the flip of the upper half.
                if (bulgeSide && std::hypot(p.x - g.centre.x, p.y - g.centre.y) < g.radius)
                    inside = !inside;
            }
        }
        return inside;
    }
};

geVector2 Rotated(const geVector2& v, double angle) {
    return {v.x * std::cos(angle) - v.y * std::sin(angle), v.x * std::sin(angle) + v.y * std::cos(angle)};
}

// The vector must have length: a zero vector would divide by zero.
geVector2 Unit(const geVector2& v) {
    const double l = std::hypot(v.x, v.y);
    return {v.x / l, v.y / l};
}

// The tangent at either end of an arc differs from the chord by half the sweep, which is 2 *
// atan(bulge). For the quarter circle from (5,0) to (0,5) the chord points at 135 degrees, the
// start tangent at 90 and the end tangent at 180.
geVector2 StartTangent(const Piece& p) {
    const geVector2 chord = Unit(p.b - p.a);
    return p.bulge == 0.0 ? chord : Rotated(chord, -2.0 * std::atan(p.bulge));
}

geVector2 EndTangent(const Piece& p) {
    const geVector2 chord = Unit(p.b - p.a);
    return p.bulge == 0.0 ? chord : Rotated(chord, 2.0 * std::atan(p.bulge));
}

// Outward normal (right of travel) of an anticlockwise outline.
geVector2 RightOf(const geVector2& t) {
    // Travel along the bottom side, (1,0), gives (0,-1), which points down and away from the
    // outline.
    return {t.y, -t.x};
}

// ---- Exact offsets -----------------------------------------------------------------------------

// The outside offset of a convex outline: every piece moved out by r (arcs keep their centre),
// joined by arcs of radius r about the corners.
std::unique_ptr<zdContour> OutsideOffsetOfConvex(const Outline& o, double r) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    const size_t n = o.pieces.size();
    for (size_t i = 0; i < n; ++i) {
        const Piece& p = o.pieces[i];
        // Both ends of an outward arc move along its radii, so the radius grows by r while the
        // sweep, and with it the bulge, stays the same.
        const gePoint2 a = p.a + r * RightOf(StartTangent(p));
        const gePoint2 b = p.b + r * RightOf(EndTangent(p));
        if (p.bulge == 0.0)
            c->AppendSpan(std::make_unique<zdLineSpan>(gePoint3(a, 0), gePoint3(b, 0)));
        else
            c->AppendSpan(std::make_unique<zdArcSpan>(gePoint3(a, 0), gePoint3(b, 0), p.bulge));
        const Piece& next = o.pieces[(i + 1) % n];
        const geVector2 n1 = RightOf(EndTangent(p)), n2 = RightOf(StartTangent(next));
        // Signed angle between the outward normals on the two sides of the corner. At a square's
        // corner it is 90 degrees, which gives a joining arc of bulge tan(22.5 degrees) = 0.414.
        const double turn = std::atan2(n1.x * n2.y - n1.y * n2.x, n1.x * n2.x + n1.y * n2.y);
        // Where two pieces meet smoothly their offsets already touch, and a joining arc would have
        // no length.
        if (turn > 1e-9) {
            // This is also where the next piece's offset starts, so the spans follow on without
            // gaps and the last one returns to the first.
            const gePoint2 e = next.a + r * n2;
            c->AppendSpan(std::make_unique<zdArcSpan>(gePoint3(b, 0), gePoint3(e, 0), std::tan(turn / 4.0)));
        }
    }
    return c;
}

// The inside offset of a convex polygon: each side moved in by r, neighbours meeting at their
// crossing; null when a side would vanish or turn round.
std::unique_ptr<zdContour> InsideOffsetOfConvexPolygon(const std::vector<gePoint2>& poly, double r) {
    const size_t n = poly.size();
    std::vector<gePoint2> corner(n);
    for (size_t i = 0; i < n; ++i) {
        // Corner i lies between the side arriving from p0 and the side leaving for p2; adding n
        // before subtracting 1 keeps the unsigned index from wrapping at i = 0.
        const gePoint2 &p0 = poly[(i + n - 1) % n], &p1 = poly[i], &p2 = poly[(i + 1) % n];
        const geVector2 d1 = Unit(p1 - p0), d2 = Unit(p2 - p1);
        const gePoint2 a = p0 - r * RightOf(d1), b = p1 - r * RightOf(d2);
        // The sine of the turn at the corner, as d1 and d2 have unit length. Parallel neighbours
        // would make it zero and leave no crossing.
        const double den = d1.x * d2.y - d1.y * d2.x;
        // Distance along the first moved side to its crossing with the second. For corner (0,0) of
        // a square of side 10 and r = 3, a is (3,10), b is (0,3) and den is 1, so t = 7 and the
        // new corner is (3,3).
        const double t = ((b.x - a.x) * d2.y - (b.y - a.y) * d2.x) / den;
        corner[i] = a + t * d1;
    }
    for (size_t i = 0; i < n; ++i) {
        const geVector2 side = poly[(i + 1) % n] - poly[i], moved = corner[(i + 1) % n] - corner[i];
        // The dot product divided by the side's length is the moved side's length in the old
        // direction, and it must be at least 0.5 mm. A square of side 10 keeps 4 at r = 3 and
        // passes; at r = 4.8 it keeps 0.4 and is refused, as is a side that turned round, whose
        // value is negative.
        if (side.x * moved.x + side.y * moved.y < 0.5 * std::hypot(side.x, side.y))
            return nullptr;
    }
    auto c = std::make_unique<zdContour>(0, 0.001);
    for (size_t i = 0; i < n; ++i)
        c->AppendSpan(std::make_unique<zdLineSpan>(gePoint3(corner[i], 0), gePoint3(corner[(i + 1) % n], 0)));
    return c;
}

// ---- Random shapes -----------------------------------------------------------------------------

struct Shape {
    Outline outline;
    std::unique_ptr<zdContour> offset; // the toolpath contour, anticlockwise
    bool inside = false;               // the part lies outside the outline
    const char* kind = "";
};

std::vector<gePoint2> ConvexPolygon(std::mt19937& rng, double scale) {
    std::uniform_real_distribution<double> pos(-150, 150), radius(0.5, 1.0), jitter(-0.3, 0.3);
    std::uniform_int_distribution<int> count(3, 9);
    const int n = count(rng);
    const gePoint2 centre(pos(rng), pos(rng));
    std::vector<gePoint2> poly;
    for (int i = 0; i < n; ++i) {
        // The jitter of 0.3 of a step either way leaves neighbours at least 0.4 of a step apart,
        // so the corners stay in anticlockwise order. With four corners that is 36 degrees.
        const double angle = 2 * kPi * (i + 0.5 + jitter(rng)) / n;
        poly.push_back(centre + scale * radius(rng) * geVector2(std::cos(angle), std::sin(angle)));
    }
    // Keep it convex: drop corners that turn the wrong way.
    for (bool dropped = true; dropped && poly.size() > 3;) {
        dropped = false;
        for (size_t i = 0; i < poly.size(); ++i) {
            const gePoint2 &a = poly[(i + poly.size() - 1) % poly.size()], &b = poly[i],
                           &c = poly[(i + 1) % poly.size()];
            // The cross product is compared with a limit that grows with the square of the scale,
            // so small and large polygons are judged alike: 1e-4 at scale 10, 0.0036 at scale 60.
            // Nearly straight corners go as well.
            if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) <= 1e-6 * scale * scale) {
                // Dropping a corner changes the turn at both its neighbours, so the scan starts
                // again from the beginning until a pass drops nothing or three corners are left.
                poly.erase(poly.begin() + long(i));
                dropped = true;
                break;
            }
        }
    }
    return poly;
}

Outline PolygonOutline(const std::vector<gePoint2>& poly) {
    Outline o;
    for (size_t i = 0; i < poly.size(); ++i)
        o.pieces.push_back({poly[i], poly[(i + 1) % poly.size()], 0.0});
    return o;
}

// A convex polygon with some sides bowed outward into arcs; null when an arc would make a corner
// concave.
std::optional<Outline> ConvexWithArcs(std::mt19937& rng, double scale) {
    // The largest bulge, 0.35, is a sweep of about 77 degrees and swings the tangent by some 39
    // degrees at either end of the side.
    std::uniform_real_distribution<double> bulge(0.02, 0.35), coin(0, 1);
    Outline o = PolygonOutline(ConvexPolygon(rng, scale));
    for (Piece& p : o.pieces)
        if (coin(rng) < 0.5)
            p.bulge = bulge(rng);
    for (size_t i = 0; i < o.pieces.size(); ++i) {
        const geVector2 t1 = EndTangent(o.pieces[i]), t2 = StartTangent(o.pieces[(i + 1) % o.pieces.size()]);
        // The sine of the turn between the tangents, so corners turning less than about 3 degrees
        // are refused too. A 30 degree corner between two sides that each swing 20 degrees would
        // end up turning -10, which is concave.
        if (t1.x * t2.y - t1.y * t2.x < 0.05)
            return std::nullopt;
    }
    return o;
}

std::vector<gePoint2> Letter(std::mt19937& rng, int which) {
    std::uniform_real_distribution<double> pos(-150, 150), size(20, 60), stroke(4, 12);
    // The cap leaves a U of width 20 a gap of as little as 6.67, while the cutters here are up to
    // 12 across. RandomShape finds such misfits and drops them.
    const double x = pos(rng), y = pos(rng), w = size(rng), h = size(rng), t = std::min(stroke(rng), w / 3);
    switch (which % 3) {
    case 0: // L
        return {{x, y}, {x + w, y}, {x + w, y + t}, {x + t, y + t}, {x + t, y + h}, {x, y + h}};
    case 1: // T
        return {{x + w / 2 - t / 2, y},
                {x + w / 2 + t / 2, y},
                {x + w / 2 + t / 2, y + h - t},
                {x + w, y + h - t},
                {x + w, y + h},
                {x, y + h},
                {x, y + h - t},
                {x + w / 2 - t / 2, y + h - t}};
    default: // U
        return {{x, y},         {x + w, y},     {x + w, y + h}, {x + w - t, y + h}, {x + w - t, y + t},
                {x + t, y + t}, {x + t, y + h}, {x, y + h}};
    }
}

Outline CircleOutline(const gePoint2& c, double radius) {
    // Two half circles, because a single piece round the whole circle would start and end at one
    // point and have no chord to work from.
    Outline o;
    o.pieces.push_back({{c.x + radius, c.y}, {c.x - radius, c.y}, 1.0});
    o.pieces.push_back({{c.x - radius, c.y}, {c.x + radius, c.y}, 1.0});
    return o;
}

// An empty return means the draw was unusable and the caller goes on to the next index. The
// numbers already drawn are used up, so later shapes depend on the earlier ones.
std::optional<Shape> RandomShape(std::mt19937& rng, int index, double toolRadius) {
    std::uniform_real_distribution<double> scale(10, 60), pos(-150, 150), coin(0, 1);
    Shape s;
    switch (index % 5) {
    case 0:
    case 1: {
        const std::optional<Outline> o = ConvexWithArcs(rng, scale(rng));
        if (!o)
            return std::nullopt;
        s.outline = *o;
        s.offset = OutsideOffsetOfConvex(s.outline, toolRadius);
        s.kind = "convex with arcs, outside";
        break;
    }
    case 2: {
        // Letters fall on the indices 2, 7, 12, and dividing by 5 turns these into 0, 1, 2, so L,
        // T and U come in turn.
        const std::vector<gePoint2> poly = Letter(rng, index / 5);
        s.outline = PolygonOutline(poly);
        s.offset = OutsideOffsetOfOrthogonal(poly, toolRadius);
        s.kind = "letter, outside";
        break;
    }
    case 3: {
        const std::vector<gePoint2> poly = ConvexPolygon(rng, scale(rng));
        s.outline = PolygonOutline(poly);
        s.offset = InsideOffsetOfConvexPolygon(poly, toolRadius);
        s.inside = true;
        s.kind = "convex polygon, inside";
        if (!s.offset)
            return std::nullopt;
        break;
    }
    default: {
        const gePoint2 centre(pos(rng), pos(rng));
        // With scale at least 10 the radius exceeds the tool's by 6 or more, so the offset of an
        // inside circle still has a radius of at least 6.
        const double radius = toolRadius + 1.0 + scale(rng) / 2;
        s.outline = CircleOutline(centre, radius);
        s.inside = coin(rng) < 0.5;
        s.offset = zdContour::CreateCircle(centre.x, centre.y, radius + (s.inside ? -toolRadius : toolRadius),
                                           0.001, 0.0);
        s.kind = s.inside ? "circle, inside" : "circle, outside";
        break;
    }
    }
    // Has to come before the check below, which calls Distance and Inside.
    s.outline.Prepare();
    // A hand-made offset is exact only where no side is too short for the tool (a letter's
    // stroke narrower than the cutter, say): such shapes are drawn again.
    bool exact = true;
    // Nine points of each span are tested, ends included, until one misses.
    s.offset->ForEachSpan([&](const zdSpan& span) {
        for (int k = 0; k <= 8 && exact; ++k) {
            const gePoint2 q = span.PointAtParameter(k / 8.0, 1e-9);
            // The point must lie one tool radius from the outline and on the tool's side of it. In
            // a gap 8 wide no point is more than 4 from a wall, so an offset running through it
            // with a radius of 5 fails.
            exact = std::fabs(s.outline.Distance(q) - toolRadius) < 1e-6 && s.outline.Inside(q) == s.inside;
        }
    });
    if (!exact)
        return std::nullopt;
    return s;
}

// ---- The job -------------------------------------------------------------------------------------

struct Job {
    double toolRadius = 3.0;
    double depth = 6.0;
    double tolerance = 0.0; // of the build: the allowed error
    double tabTop = 0.0;    // absolute Z of the tab tops (0 without tabs)
    bool tabs = false;
    std::vector<std::pair<gePoint2, gePoint2>> tabStretch; // XY of the tab lines
    // Clones owned by the job, so the checks don't depend on the contour they were taken from.
    std::vector<std::unique_ptr<zdSpan>> ordinary;         // the offset contour's spans but its tabs
    std::unique_ptr<mcProfileToolpath> toolpath;
    std::string description;
};

mcToolpathDepths PassDepths(double depth, double step) {
    mcToolpathDepths list;
    list.SetStartDepth(0.0);
    // A step that divides the depth evenly must not add the last depth twice, hence the small
    // margin: depth 6 by 2 gives 2, 4, 6, and depth 10 by 4 gives 4, 8, 10.
    for (double d = step; d < depth - 1e-9; d += step)
        list.AddDepth(d);
    list.AddDepth(depth);
    return list;
}

// Tabs are put on the shape's own offset first, then its spans are sorted into tab lines and the
// rest for the checks, and last a clone goes to the build. The outline stays untouched as the
// reference.
Job MakeJob(std::mt19937& rng, Shape& shape, double toolRadius) {
    std::uniform_real_distribution<double> depth(1.0, 12.0), coin(0, 1), tabLength(4, 25), leadLength(1, 10),
        overcut(0.5, 12), rampDistance(3, 25), stepShare(0.2, 0.7);
    std::uniform_int_distribution<int> tabCount(1, 3), pick(0, 3);
    Job job;
    job.toolRadius = toolRadius;
    job.depth = depth(rng);
    std::ostringstream what;
    what << shape.kind << ", tool radius " << toolRadius << ", depth " << job.depth;

    zdContour& contour = *shape.offset;
    // Tabs on the toolpath contour, as the form lays them.
    if (coin(rng) < 0.6) {
        // The thickness may exceed the depth by up to 1, which puts the tab top above the surface;
        // the whole cut then has to keep out of the tab's slot.
        const double thickness = std::uniform_real_distribution<double>(0.5, job.depth + 1.0)(rng);
        const double length = contour.Length();
        const int count = tabCount(rng);
        for (int k = 0; k < count; ++k) {
            zdContourCarriage at(0, 0.0);
            // Each tab gets a random place in its own share of the length: with three tabs on 120
            // mm the shares are 0 to 40, 40 to 80 and 80 to 120.
            if (!at.Move(&contour, length * (k + coin(rng)) / count))
                continue;
            const double tab = tabLength(rng);
            // A tab may be refused. One success is enough to turn on the tab check, and the
            // description gives the count asked for, not the count made.
            if (contour.CreateTab(at.Position(&contour), tab, thickness, 0.01))
                job.tabs = true;
        }
        if (job.tabs) {
            const bool triangular = coin(rng) < 0.2;
            EXPECT_TRUE(contour.AddZMovesToTabs(triangular));
            // Measured up from the bottom of the cut: depth 6 and thickness 2 put the top at -4.
            job.tabTop = -job.depth + thickness;
            what << ", " << count << (triangular ? " triangular" : "") << " tabs " << thickness << " thick";
            // A triangular tab is only as thick as asked at its peak: its slot is checked at its
            // lowest point, the ends.
            if (triangular)
                job.tabTop = -job.depth;
        }
    }
    contour.ForEachSpan([&](const zdSpan& span) {
        if (span.Type() == zdSpanType::TabLine) {
            // A tab line whose ends coincide in plan covers no ground, so it gives no stretch to
            // keep off.
            if (!span.StartPoint2D().IsCoincident(span.EndPoint2D(), 1e-12))
                job.tabStretch.emplace_back(span.StartPoint2D(), span.EndPoint2D());
        } else {
            job.ordinary.push_back(span.Clone());
        }
    });

    mcProfileToolpathArgs args{utJobContext::FromApp()};

    args.material = &GetAppMaterialBlock();
    args.name = QStringLiteral("Profile");
    mcToolData tool = TestTool();
    // Set before the tool is made, so that the cutter matches the radius used for the hand-built
    // offset.
    tool.ToolDia = 2.0 * toolRadius;
    args.tool = std::make_unique<mcEndMillTool>(tool);
    args.profileData.Side = shape.inside ? PROFILE_INSIDE : PROFILE_OUTSIDE;
    args.profileData.Direction = coin(rng) < 0.5 ? CLIMB_DIRECTION : CONVENTIONAL_DIRECTION;
    // The step is 0.2 to 0.7 of the depth but at least 0.5. As the depth is at least 1, there are
    // two or more passes: depth 1 with share 0.2 steps by 0.5 and cuts at 0.5 and 1.
    args.profileData.SetDepths(PassDepths(job.depth, std::max(0.5, stepShare(rng) * job.depth)));
    args.posData = TestPosition();
    args.arcTolerance = coin(rng) < 0.5 ? 0.0 : 0.001;
    what << (args.profileData.Direction == CLIMB_DIRECTION ? ", climb" : ", conventional")
         << (args.arcTolerance > 0 ? ", arcs kept" : ", arcs as facets");
    // Of four equally likely draws one gives no leads, one linear and two circular.
    switch (pick(rng)) {
    case 0:
        break;
    case 1:
        args.leads.DoLeadIn = true;
        args.leads.LeadType = LINEAR_LEAD;
        args.leads.LeadLength = leadLength(rng);
        args.leads.LinearLeadAngle = std::uniform_real_distribution<double>(10, 90)(rng);
        break;
    default:
        args.leads.DoLeadIn = true;
        args.leads.LeadType = CIRCULAR_LEAD;
        args.leads.LeadLength = leadLength(rng);
        args.leads.CircularLeadRadius = std::uniform_real_distribution<double>(1, 8)(rng);
        break;
    }
    // Lead-out and overcut are drawn only where there is a lead-in, so a case without leads uses
    // fewer random numbers.
    if (args.leads.DoLeadIn) {
        args.leads.DoLeadOut = coin(rng) < 0.7;
        args.leads.OvercutDistance = coin(rng) < 0.5 ? overcut(rng) : 0.0;
        what << (args.leads.LeadType == LINEAR_LEAD ? ", linear" : ", circular") << " leads "
             << args.leads.LeadLength << (args.leads.DoLeadOut ? " in and out" : " in") << ", overcut "
             << args.leads.OvercutDistance;
    }
    // A second draw, independent of the leads: 0 is no ramp, and 1, 2 and 3 are linear, zig-zag
    // and spiral. The description shows the number.
    const int ramp = pick(rng);
    if (ramp > 0) {
        args.ramping.DoRamping = true;
        args.ramping.RampType = ramp == 1 ? RAMP_LINEAR : ramp == 2 ? RAMP_ZIG_ZAG : RAMP_SPIRAL;
        args.ramping.RampConstraint = CONSTRAIN_DISTANCE;
        args.ramping.RampDistance = rampDistance(rng);
        what << ", ramp " << ramp << " over " << args.ramping.RampDistance;
    }
    zdContourGroup group;
    // The group receives a clone and the shape keeps its own contour.
    group.AddTail(shape.offset->Clone().release());
    args.group = &group;
    job.tolerance = BuildTolerance(*args.tool, args.posData);
    // The rest of the result is dropped here; the test reads a failure from the toolpath's
    // BuildError.
    job.toolpath = mcBuildProfileToolpath(args).toolpath;
    job.description = what.str();
    return job;
}

// ---- The checks --------------------------------------------------------------------------------

double DistanceToSpans(const std::vector<std::unique_ptr<zdSpan>>& spans, const gePoint2& p) {
    double best = 1e300;
    for (const auto& span : spans)
        best = std::min(best, std::sqrt(span->ClosestDistSq(p, nullptr, nullptr, 1e-6)));
    return best;
}

double DistanceToStretch(const std::vector<std::pair<gePoint2, gePoint2>>& stretch, const gePoint2& p) {
    // With no stretches the result stays at 1e300, far beyond reach, so the tab check cannot
    // report a fault.
    double best = 1e300;
    for (const auto& [a, b] : stretch)
        best = std::min(best, SegmentDistance(a, b, p));
    return best;
}

// What went wrong at one tool position, or empty.
std::string Fault(const Shape& shape, const Job& job, const gePoint3& q, double slack) {
    // Positions at or above the surface touch no material and may pass over the part.
    if (!(q.z < -slack))
        return {};
    const gePoint2 p = q.XY();
    const double d = shape.outline.Distance(p);
    // Outside profile: the part is the outline's inside; inside profile: its outside.
    const bool partSide = shape.inside ? !shape.outline.Inside(p) : shape.outline.Inside(p);
    const double clearance = partSide ? -d : d;
    // With radius 3, tolerance 0.03 and slack 0.0001 the cutter centre must stay at least 2.9699
    // from the part. On the part's side the clearance is negative and fails outright.
    if (clearance < job.toolRadius - job.tolerance - slack) {
        std::ostringstream out;
        out << "at (" << q.x << ", " << q.y << ", " << q.z << ") the cutter is " << clearance
            << " from the part (radius " << job.toolRadius << ", tolerance " << job.tolerance << ")";
        return out.str();
    }
    if (job.tabs && q.z < job.tabTop - slack) {
        // Below the tab top the cutter stays on the cut-through part of the loop, or beyond
        // reach of the tab's slot.
        const double toTab = DistanceToStretch(job.tabStretch, p);
        // Searching the spans is needed only near a tab; elsewhere 0 stands in, and the first half
        // of the next condition is already false.
        const double toLoop = toTab < 2.0 * job.toolRadius ? DistanceToSpans(job.ordinary, p) : 0.0;
        // The slot reaches one radius from the tab line and the cutter one radius from its centre,
        // so they meet within two. At radius 3, a position 4 from a tab line is a fault when it is
        // 1 off the cut-through loop, but passes on the loop, as beside the end of a tab.
        if (toTab < 2.0 * job.toolRadius - job.tolerance - slack && toLoop > job.tolerance + slack) {
            std::ostringstream out;
            out << "at (" << q.x << ", " << q.y << ", " << q.z << ") below the tab top " << job.tabTop
                << " the cutter is " << toTab << " from a tab and " << toLoop << " from the cut-through loop";
            return out.str();
        }
    }
    return {};
}

// Tool positions along every cutting record, arcs along their circle.
template <class Fn> void ForEachPosition(const std::vector<DecodedMove>& moves, Fn&& visit) {
    // A straight record gives five positions and an arc seventeen, both ends included. Rapids are
    // not visited.
    constexpr int kSamples = 4;
    for (const DecodedMove& m : moves) {
        if (m.kind == kMoveFeed || m.kind == kMovePlunge) {
            for (int k = 0; k <= kSamples; ++k) {
                const double t = double(k) / kSamples;
                visit(gePoint3(m.start.x + t * (m.end.x - m.start.x), m.start.y + t * (m.end.y - m.start.y),
                               m.start.z + t * (m.end.z - m.start.z)));
            }
        } else if (m.kind == kMoveArc) {
            // The decoded record holds the arc's centre, radius and bulge; the angle starts at the
            // move's start and Z changes evenly with it, so helical ramps are followed as well.
            const double a0 = std::atan2(m.start.y - m.centre.y, m.start.x - m.centre.x);
            const double sweep = 4.0 * std::atan(m.bulge);
            for (int k = 0; k <= 4 * kSamples; ++k) {
                const double t = double(k) / (4 * kSamples);
                visit(gePoint3(m.centre.x + m.radius * std::cos(a0 + t * sweep),
                               m.centre.y + m.radius * std::sin(a0 + t * sweep),
                               m.start.z + t * (m.end.z - m.start.z)));
            }
        }
    }
}

// Tool positions along the interpreter's motions (program units: millimetres here).
template <class Fn> void ForEachReplayedPosition(const std::vector<Rs274Motion>& motions, Fn&& visit) {
    // Finer than for the records: 25 positions on a line and 97 on an arc.
    constexpr int kSamples = 24;
    double x = 0, y = 0, z = 0;
    // A motion carries only its end point. Until one has been seen there is no start to sample
    // from, so the first motion just sets the position.
    bool known = false;
    for (const Rs274Motion& m : motions) {
        if (known && m.kind == Rs274Motion::feed) {
            for (int k = 0; k <= kSamples; ++k) {
                const double t = double(k) / kSamples;
                visit(gePoint3(x + t * (m.x - x), y + t * (m.y - y), z + t * (m.z - z)));
            }
        } else if (known && m.kind == Rs274Motion::arc) {
            const double a0 = std::atan2(y - m.cy, x - m.cx), a1 = std::atan2(m.y - m.cy, m.x - m.cx);
            const double r = std::hypot(x - m.cx, y - m.cy);
            // Turned so that travel counts as positive in the arc's own direction. Clockwise from
            // 90 to 0 degrees gives 90; anticlockwise from 170 to -170 gives -340, which the loop
            // below makes 20.
            double travel = (m.rotation > 0 ? 1 : -1) * (a1 - a0);
            while (travel < 0)
                travel += 2 * kPi;
            while (travel >= 2 * kPi)
                travel -= 2 * kPi;
            // An arc that ends at its start angle is a full circle in G-code, not a move of no
            // length.
            if (travel < 1e-9)
                travel = 2 * kPi;
            const double sense = m.rotation > 0 ? 1.0 : -1.0;
            for (int k = 0; k <= 4 * kSamples; ++k) {
                const double t = double(k) / (4 * kSamples);
                visit(gePoint3(m.cx + r * std::cos(a0 + sense * t * travel),
                               m.cy + r * std::sin(a0 + sense * t * travel), z + t * (m.z - z)));
            }
        }
        // Updated after rapids too, since the next cutting motion starts where they ended.
        x = m.x;
        y = m.y;
        z = m.z;
        known = true;
    }
}

class ProfileToolpathProperty : public PostTest {
protected:
    void SetUp() override {
        PostTest::SetUp();
        toolTable = WriteFile(QStringLiteral("tools.tbl"), "T1 P1 Z0 D6 ;end mill\n");
    }

    // The program of the toolpath through the shipped LinuxCNC definition (millimetres).
    QString Write(mcProfileToolpath& toolpath, int index) {
        mcPostPInfo post;
        post.name = QStringLiteral("LinuxCNC_mm.pp");
        post.definitionPath = QStringLiteral(GRAVIX_SHIPPED_DATA_DIR "/PostP/LinuxCNC_mm.pp");
        // The case number in the name keeps the programs of one run apart.
        const QString path = Path(QStringLiteral("case%1.ngc").arg(index));
        std::vector<mcToolpathMoveSource*> list{&toolpath};
        mcToolpathOutputInfo record;
        utParameterList postParameters;
        // An empty path tells the test that writing failed, and it stops there.
        if (!mcToolpathWriter({list, 0}, postParameters, nullptr, nullptr, QString(), GetAppMaterialBlock())
                 .RunPostProcessor(path, post, true, record))
            return QString();
        return path;
    }

    AppJobGuard guard;
    QString toolTable;
};

} // namespace

TEST_F(ProfileToolpathProperty, RandomOutlinesKeepOffThePartAndTheTabs) {
    // One generator with a fixed seed feeds the radii, shapes and jobs in turn, so an added or
    // removed draw anywhere changes the cases after it.
    std::mt19937 rng(20261214);
    std::uniform_real_distribution<double> radius(1.5, 6.0);
    const Rs274Runner runner(dir.path(), toolTable);
    int built = 0, replayed = 0;
    for (int index = 0; index < kCases; ++index) {
        const double toolRadius = radius(rng);
        std::optional<Shape> shape = RandomShape(rng, index, toolRadius);
        if (!shape)
            continue;
        // May add tabs to the shape's offset, but Fault measures against shape->outline, which is
        // left as drawn.
        Job job = MakeJob(rng, *shape, toolRadius);
        SCOPED_TRACE(testing::Message() << "case " << index << ": " << job.description);
        ASSERT_TRUE(job.toolpath->BuildError().isEmpty()) << job.toolpath->BuildError().toStdString();
        ASSERT_GT(job.toolpath->GetMoveByteCount(), 0);
        ++built;
        const auto moves =
            DecodeMoves(job.toolpath->GetMoveData(), size_t(job.toolpath->GetMoveByteCount()), true);
        std::string fault;
        double lowest = 0.0;
        ForEachPosition(moves, [&](const gePoint3& q) {
            // The lowest point is followed over all positions, while only the first fault is kept
            // for the message.
            lowest = std::min(lowest, q.z);
            if (fault.empty())
                fault = Fault(*shape, job, q, kFloatSlack);
        });
        ASSERT_TRUE(fault.empty()) << fault;
        // The clearance checks alone would accept a toolpath that stays too shallow; this one
        // makes sure the full depth is cut.
        EXPECT_NEAR(lowest, -job.depth, 1e-4) << "the cut reaches its depth";

        if (index % kReplayEvery != 0)
            continue;
        const QString program = Write(*job.toolpath, index);
        ASSERT_FALSE(program.isEmpty());
        const Rs274Runner::Result result = runner.Run(program);
        // Where rs274 cannot be run the test fails here rather than skipping the replay.
        ASSERT_TRUE(runner.Available()) << result.messages.toStdString();
        ASSERT_TRUE(result.accepted) << "rs274 refused " << program.toStdString() << ":\n"
                                     << result.messages.toStdString();
        const std::vector<Rs274Motion> motions = Rs274Runner::ParseCanonical(result.canonical);
        ASSERT_FALSE(motions.empty());
        double replayedLowest = 0.0;
        ForEachReplayedPosition(motions, [&](const gePoint3& q) {
            replayedLowest = std::min(replayedLowest, q.z);
            // The string is known to be empty at this point, so it is used again, now with the
            // wider slack for coordinates rounded in the program.
            if (fault.empty())
                fault = Fault(*shape, job, q, kOutputSlack);
        });
        ASSERT_TRUE(fault.empty()) << "replayed: " << fault;
        EXPECT_NEAR(replayedLowest, -job.depth, kOutputSlack);
        ++replayed;
    }
    // Unusable draws are skipped without a failure, so this guards against a generator that
    // rejects too much: of 800 cases at least 401 must have been built.
    EXPECT_GT(built, kCases / 2);
    // Replay depends on the index and on the shape being usable, so at least one has to have come
    // through.
    EXPECT_GT(replayed, 0);
}

} // namespace mcProfileToolpathPropertyTest
