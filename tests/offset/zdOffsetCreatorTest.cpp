#include "offset/zdOffsetCreator.h"

#include "geometry/gePointFunctions.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdToolProfile.h"
#include "offset/zdVoronoiDiagram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace zdOffsetCreatorTest {

namespace {

constexpr double kTol = 0.01; // creator tolerance, mm
using Outline = std::vector<gePoint2>;

std::unique_ptr<zdContour> Polygon(const Outline& pts) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    for (size_t i = 0; i < pts.size(); ++i)
        c->AddLine(pts[i], pts[(i + 1) % pts.size()]);
    return c;
}

Outline Rectangle(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// A circle of four quarter arcs, anticlockwise.
std::unique_ptr<zdContour> Circle(double cx, double cy, double r) {
    return zdContour::CreateCircle(cx, cy, r, 0.001, 0.0);
}

struct Shape {
    zdContourGroup group;
    void Add(std::unique_ptr<zdContour> c) { group.AddTail(c.release()); }
};

// Distance from p to the nearest input contour.
double DistanceToInput(const zdContourGroup& input, const gePoint2& p) {
    double best = HUGE_VAL;
    for (const zdContour* c : input.Contours()) {
        gePoint2 q;
        c->FindClosestPoint(q, p, nullptr, nullptr, 1e-5);
        if (!q.IsInvalid())
            best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
    }
    return best;
}

// Every sampled point of every result contour lies at distance r from the input.
void ExpectAtDistance(const zdContourGroup& input, const zdContourGroup& result, double r, double tol) {
    for (const zdContour* c : result.Contours()) {
        std::vector<gePoint2> pts;
        const int n = c->GetPolygon(pts, 1e-4);
        ASSERT_GT(n, 0);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(DistanceToInput(input, pts[i]), r, tol) << "at " << pts[i].x << ", " << pts[i].y;
    }
}

int CountArcs(const zdContourGroup& g) {
    int arcs = 0;
    for (const zdContour* c : g.Contours())
        c->ForEachSpan([&](const zdSpan& s) { arcs += s.Type() == zdSpanType::Arc; });
    return arcs;
}

std::unique_ptr<zdVoronoiDiagram> Diagram(zdContourGroup& g, bool keepArcs = true) {
    return std::make_unique<zdVoronoiDiagram>(
        &g, zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(), .keepArcs = keepArcs});
}

} // namespace

TEST(zdOffsetCreator, SquareOffsetByTwoIsOneSquareOfSixAtDepthTwo) {
    Shape s;
    s.Add(Polygon(Rectangle(0, 0, 10, 10)));
    auto d = Diagram(s.group);
    ASSERT_FALSE(d->IsFailed());
    zdOffsetCreator creator(true, kTol);
    auto r = creator.CreateOffset(2.0, false, d.get());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Count(), 1);
    const zdContour& c = *r->GetHead();
    EXPECT_TRUE(c.IsClosed());
    const geBox2 box = c.BoundingBox2D();
    EXPECT_NEAR(box.min.x, 2.0, 1e-6);
    EXPECT_NEAR(box.min.y, 2.0, 1e-6);
    EXPECT_NEAR(box.max.x, 8.0, 1e-6);
    EXPECT_NEAR(box.max.y, 8.0, 1e-6);
    EXPECT_NEAR(std::fabs(c.GetSignedArea()), 36.0, 1e-5);
    double lo = 0, hi = 0;
    ASSERT_TRUE(c.GetZRange(lo, hi));
    EXPECT_NEAR(lo, -2.0, 1e-9);
    EXPECT_NEAR(hi, -2.0, 1e-9);
    EXPECT_EQ(c.Count(), 4);
    ExpectAtDistance(s.group, *r, 2.0, 1e-6);
}

namespace {

Outline Reversed(Outline pts) {
    return Outline(pts.rbegin(), pts.rend());
}

// The result contours whose boxes lie within the box of `within` (drops the pieces along a frame).
int CountWithin(const zdContourGroup& g, const geBox2& within) {
    int n = 0;
    for (const zdContour* c : g.Contours()) {
        const geBox2 b = c->BoundingBox2D();
        n += b.min.x >= within.min.x && b.min.y >= within.min.y && b.max.x <= within.max.x &&
             b.max.y <= within.max.y;
    }
    return n;
}

void ExpectAllClosed(const zdContourGroup& g) {
    for (const zdContour* c : g.Contours())
        EXPECT_TRUE(c->IsClosed());
}

} // namespace

TEST(zdOffsetCreator, CircleOfTrueArcsOffsetsToArcs) {
    Shape s;
    s.Add(Circle(5, 5, 5));
    auto d = Diagram(s.group, true);
    ASSERT_FALSE(d->IsFailed());
    zdOffsetCreator creator(true, kTol);
    for (double r : {0.0, 1.0, 2.5, 4.9}) {
        auto g = creator.CreateOffset(r, false, d.get());
        ASSERT_TRUE(g) << r;
        ASSERT_EQ(g->Count(), 1) << r;
        ExpectAllClosed(*g);
        // Nothing but arcs, merged up to half turns.
        const zdContour& c = *g->GetHead();
        EXPECT_EQ(CountArcs(*g), c.Count()) << r;
        EXPECT_LE(c.Count(), 8) << r;
        EXPECT_TRUE(c.IsAntiClockwise());
        ExpectAtDistance(s.group, *g, r, 1e-6);
    }
    EXPECT_FALSE(creator.CreateOffset(5.1, false, d.get()));
}

TEST(zdOffsetCreator, FacettedCircleOffsetsWithinTheFacetTolerance) {
    Shape s;
    s.Add(Circle(0, 0, 5));
    auto d = Diagram(s.group, false);
    ASSERT_FALSE(d->IsFailed());
    zdOffsetCreator creator(true, kTol);
    auto g = creator.CreateOffset(1.5, false, d.get());
    ASSERT_TRUE(g);
    ASSERT_EQ(g->Count(), 1);
    ExpectAllClosed(*g);
    ExpectAtDistance(s.group, *g, 1.5, 0.011);
}

TEST(zdOffsetCreator, LetterOWithAHoleInwardAndOutward) {
    // An "O" ring of width 3: outer radius 5, hole radius 2.
    Shape s;
    s.Add(Circle(0, 0, 5));
    s.Add(Circle(0, 0, 2));
    auto d = Diagram(s.group, true);
    ASSERT_FALSE(d->IsFailed());
    EXPECT_NEAR(d->GetMaxRadius(), 1.5, 1e-3);
    zdOffsetCreator creator(true, kTol);
    for (double r : {0.5, 1.0, 1.4}) {
        auto g = creator.CreateOffset(r, false, d.get());
        ASSERT_TRUE(g);
        EXPECT_EQ(g->Count(), 2) << r;
        ExpectAllClosed(*g);
        EXPECT_EQ(CountArcs(*g), g->GetHead()->Count() + g->GetTail()->Count());
        ExpectAtDistance(s.group, *g, r, 1e-6);
    }
    // The pocket vanishes past the half width.
    EXPECT_FALSE(creator.CreateOffset(1.6, false, d.get()));
}

TEST(zdOffsetCreator, LetterAWithATriangularHole) {
    Shape s;
    s.Add(Polygon({{0, 0}, {2, 0}, {3, 3}, {7, 3}, {8, 0}, {10, 0}, {6, 12}, {4, 12}}));
    s.Add(Polygon(Reversed({{3.7, 5}, {6.3, 5}, {5, 9}})));
    auto d = Diagram(s.group);
    ASSERT_FALSE(d->IsFailed());
    zdOffsetCreator creator(true, kTol);
    auto small = creator.CreateOffset(0.2, false, d.get());
    ASSERT_TRUE(small);
    EXPECT_EQ(small->Count(), 2); // around the outline and around the hole
    ExpectAllClosed(*small);
    ExpectAtDistance(s.group, *small, 0.2, 1e-6);
    // Wider: the legs and the bar narrow off, the pieces separate, then vanish.
    for (double r : {0.5, 0.7}) {
        auto g = creator.CreateOffset(r, false, d.get());
        ASSERT_TRUE(g) << r;
        ExpectAllClosed(*g);
        ExpectAtDistance(s.group, *g, r, 1e-6);
    }
    EXPECT_FALSE(creator.CreateOffset(d->GetMaxRadius() + 0.01, false, d.get()));
}

TEST(zdOffsetCreator, OutwardOffsetsOfIslandsMerge) {
    // Two islands 1 apart inside a far frame: outward offsets meet once they pass half the gap.
    Shape s;
    s.Add(Polygon(Rectangle(-20, -20, 30, 30)));
    s.Add(Polygon(Rectangle(0, 0, 4, 4)));
    s.Add(Circle(7, 2, 2)); // a round island, from x 5 to 9
    auto d = Diagram(s.group);
    ASSERT_FALSE(d->IsFailed());
    zdOffsetCreator creator(true, kTol);
    const geBox2 near{{-5, -5}, {14, 9}};
    auto apart = creator.CreateOffset(0.4, false, d.get());
    ASSERT_TRUE(apart);
    EXPECT_EQ(CountWithin(*apart, near), 2);
    ExpectAllClosed(*apart);
    // The frame's size sets the kernel's grid: about 1e-6 here.
    ExpectAtDistance(s.group, *apart, 0.4, 1e-5);
    auto merged = creator.CreateOffset(0.6, false, d.get());
    ASSERT_TRUE(merged);
    EXPECT_EQ(CountWithin(*merged, near), 1);
    ExpectAllClosed(*merged);
    ExpectAtDistance(s.group, *merged, 0.6, 1e-5);
    EXPECT_GT(CountArcs(*merged), 0);
}

TEST(zdOffsetCreator, ReflexVertexNearAWallGivesClosedOffsets) {
    // A slot down from the top ends 1 above the bottom wall: its corners are reflex vertices.
    Shape s;
    s.Add(Polygon({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 1}, {4, 1}, {4, 10}, {0, 10}}));
    auto d = Diagram(s.group);
    ASSERT_FALSE(d->IsFailed());
    zdOffsetCreator creator(true, kTol);
    auto g = creator.CreateOffset(0.6, false, d.get());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Count(), 2);
    ExpectAllClosed(*g);
    ExpectAtDistance(s.group, *g, 0.6, 1e-6);
    auto thin = creator.CreateOffset(0.4, false, d.get());
    ASSERT_TRUE(thin);
    EXPECT_EQ(thin->Count(), 1);
    ExpectAllClosed(*thin);
    ExpectAtDistance(s.group, *thin, 0.4, 1e-6);
}

TEST(zdOffsetCreator, SquareFollowAxisRunsAlongTheDiagonals) {
    Shape s;
    s.Add(Polygon(Rectangle(0, 0, 10, 10)));
    auto d = Diagram(s.group);
    zdOffsetCreator creator(true, kTol);
    auto g = creator.CreateOffset(6.0, true, d.get());
    ASSERT_TRUE(g);
    ASSERT_EQ(g->Count(), 1);
    const zdContour& c = *g->GetHead();
    double lo = 0, hi = 0;
    ASSERT_TRUE(c.GetZRange(lo, hi));
    EXPECT_NEAR(lo, -5.0, 1e-9);
    // Every point lies on a diagonal at z = minus its clearance (the corners lifted by 0.5).
    int centre = 0;
    c.ForEachSpan([&](const zdSpan& span) {
        const gePoint3 p = span.StartPoint3D();
        EXPECT_TRUE(std::fabs(p.x - p.y) < 1e-9 || std::fabs(p.x + p.y - 10) < 1e-9) << p.x << "," << p.y;
        const double clearance = std::min({p.x, p.y, 10 - p.x, 10 - p.y});
        if (clearance > 0.0) {
            EXPECT_NEAR(p.z, -clearance, 1e-9);
        }
        centre += std::fabs(p.x - 5) < 1e-9 && std::fabs(p.y - 5) < 1e-9;
    });
    EXPECT_GE(centre, 3);
}

TEST(zdOffsetCreator, CircleOfArcsFollowAxisIsOnePlungeAtTheCentre) {
    // The branches between chords of one circle stand for its centre only: no spurs.
    Shape s;
    s.Add(Circle(3, 4, 1));
    auto d = Diagram(s.group, true);
    ASSERT_FALSE(d->IsFailed());
    zdOffsetCreator creator(true, kTol);
    auto g = creator.CreateOffset(3.0, true, d.get());
    ASSERT_TRUE(g);
    ASSERT_EQ(g->Count(), 1);
    const zdContour& c = *g->GetHead();
    ASSERT_TRUE(c.IsSinglePoint()) << c.Count();
    const gePoint3 p = c.StartPoint3D();
    EXPECT_NEAR(p.x, 3.0, 1e-3);
    EXPECT_NEAR(p.y, 4.0, 1e-3);
    EXPECT_NEAR(p.z, -1.0, 1e-6);
}

// A polygon of n vertices on the circle of radius 1 about (3, 4); the k-th facet sweeps an angle
// proportional to weight(k).
template <typename Weight> Outline FacettedCircle(int n, Weight weight) {
    std::vector<double> sweeps(n);
    double total = 0.0;
    for (int k = 0; k < n; ++k)
        total += sweeps[k] = weight(k);
    Outline pts;
    double angle = 0.3;
    for (int k = 0; k < n; ++k) {
        pts.push_back({3.0 + std::cos(angle), 4.0 + std::sin(angle)});
        angle += sweeps[k] * 2.0 * std::numbers::pi / total;
    }
    return pts;
}

TEST(zdOffsetCreator, FacettedCircleFollowAxisIsOnePlungeAtTheCentre) {
    // Facets of unequal sweep leave a small tree of edges between facets across the centre, which
    // the corner filter's propagation does not reach: it must not come out as spurs.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<zdContour>()> make;
    };
    const Case cases[] = {
        // Quarter arcs facetted by the diagram: the facets crowd toward the arcs' ends.
        {"four quarter arcs", [] { return Circle(3, 4, 1); }},
        {"36 equal facets", [] { return Polygon(FacettedCircle(36, [](int) { return 1.0; })); }},
        // Sweeps from 0.4 to 1.6 times the mean, symmetric about the centre.
        {"50 uneven facets",
         [] {
             return Polygon(FacettedCircle(
                 50, [](int k) { return 1.0 + 0.6 * std::sin(4.0 * std::numbers::pi * k / 50 + 0.7); }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape s;
        s.Add(c.make());
        auto d = Diagram(s.group, false);
        ASSERT_FALSE(d->IsFailed());
        for (int e : d->ListedEdges())
            EXPECT_TRUE(d->IsEdgeSuppressed(e)) << e;
        zdOffsetCreator creator(true, kTol);
        auto g = creator.CreateOffset(3.0, true, d.get());
        ASSERT_TRUE(g);
        ASSERT_EQ(g->Count(), 1);
        const zdContour& path = *g->GetHead();
        ASSERT_TRUE(path.IsSinglePoint()) << path.Count();
        const gePoint3 p = path.StartPoint3D();
        EXPECT_NEAR(p.x, 3.0, 1e-3);
        EXPECT_NEAR(p.y, 4.0, 1e-3);
        EXPECT_NEAR(p.z, -1.0, kZdVoronoiFeedToleranceMM);
    }
}

TEST(zdOffsetCreator, SlotWithFacettedEndsKeepsItsCentreLine) {
    // The centre line of a slot reaches no boundary vertex (its ends meet the suppressed fans of
    // the round ends), yet it is real axis unless it is shorter than the tolerance.
    struct Case {
        double length;
        bool line;
    };
    for (const Case c : {Case{0.5, true}, Case{2.0, true}, Case{0.004, false}}) {
        SCOPED_TRACE(c.length);
        Shape s;
        auto slot = std::make_unique<zdContour>(0, 0.001);
        slot->AppendPoint(3, 3);
        slot->LineTo(3 + c.length, 3);
        slot->ArcTo(gePoint2{3 + c.length, 5}, 1.0);
        slot->LineTo(3, 5);
        slot->ArcTo(gePoint2{3, 3}, 1.0);
        s.Add(std::move(slot));
        auto d = Diagram(s.group, false);
        ASSERT_FALSE(d->IsFailed());
        zdOffsetCreator creator(true, kTol);
        auto g = creator.CreateOffset(3.0, true, d.get());
        ASSERT_TRUE(g);
        ASSERT_EQ(g->Count(), 1);
        const zdContour& path = *g->GetHead();
        EXPECT_EQ(!path.IsSinglePoint(), c.line);
        const geBox2 box = path.BoundingBox2D();
        double lo = 0, hi = 0;
        ASSERT_TRUE(path.GetZRange(lo, hi));
        EXPECT_NEAR(lo, -1.0, kZdVoronoiFeedToleranceMM);
        if (c.line) {
            // Along the centre line, out to the centres of the ends.
            EXPECT_NEAR(box.min.x, 3.0, kZdVoronoiFeedToleranceMM);
            EXPECT_NEAR(box.max.x, 3.0 + c.length, kZdVoronoiFeedToleranceMM);
            EXPECT_NEAR(box.min.y, 4.0, kZdVoronoiFeedToleranceMM);
            EXPECT_NEAR(box.max.y, 4.0, kZdVoronoiFeedToleranceMM);
        } else {
            EXPECT_NEAR(box.min.x, 3.0 + c.length / 2, kZdVoronoiFeedToleranceMM);
            EXPECT_NEAR(box.min.y, 4.0, 1e-3);
        }
    }
}

TEST(zdOffsetCreator, FollowAxisDepthNeverCutsBelowTheClearance) {
    // Two notches point at each other across a neck: between their tips the axis is straight but
    // its clearance grows as sqrt(4 + u^2), and on a fillet of the notched arc the clearance runs
    // past the arc's centre.  A depth taken straight between far nodes would cut into the walls.
    Shape s;
    auto c = std::make_unique<zdContour>(0, 0.001);
    const Outline pts = {{0, 0},   {4, 0},  {5, 3}, {6, 0},  {10, 0},
                         {10, 10}, {6, 10}, {5, 7}, {4, 10}, {0, 10}};
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i == 4)
            c->AddArc(pts[i], pts[i + 1], 0.3);
        else
            c->AddLine(pts[i], pts[(i + 1) % pts.size()]);
    }
    s.Add(std::move(c));
    auto d = Diagram(s.group);
    ASSERT_FALSE(d->IsFailed());
    zdOffsetCreator creator(true, kTol);
    auto g = creator.CreateOffset(3.0, true, d.get());
    ASSERT_TRUE(g);
    int samples = 0;
    for (const zdContour* path : g->Contours())
        path->ForEachSpan([&](const zdSpan& span) {
            const gePoint3 a = span.StartPoint3D(), b = span.EndPoint3D();
            for (double t : {0.25, 0.5, 0.75}) {
                const gePoint2 p = span.PointAtParameter(t, 1e-5);
                const double depth = -(a.z + t * (b.z - a.z));
                ASSERT_LE(depth, DistanceToInput(s.group, p) + kTol) << p.x << ", " << p.y;
                ++samples;
            }
        });
    EXPECT_GT(samples, 30);
}

TEST(zdOffsetCreator, RectangleLargestRadiusIsHalfItsWidth) {
    Shape s;
    s.Add(Polygon(Rectangle(0, 0, 10, 4)));
    auto d = Diagram(s.group);
    EXPECT_NEAR(d->GetMaxRadius(), 2.0, 1e-6);
}

TEST(zdOffsetCreator, PassesStopWhenNothingIsLeft) {
    Shape s;
    s.Add(Polygon(Rectangle(0, 0, 10, 10)));
    auto d = Diagram(s.group);
    zdOffsetCreator creator(true, kTol);
    // Rings at 1, 2, 3, 4 and the centre point at 5; count 0 runs until a pass finds nothing.
    auto g = creator.CreateOffsets(1.0, 1.0, 0.5, 0, 0.0, false, false, d.get());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Count(), 5);
    EXPECT_FALSE(creator.WasCutShort());
    double lo = 0, hi = 0;
    ASSERT_TRUE(g->GetZRange(lo, hi));
    EXPECT_EQ(lo, -0.5);
    EXPECT_EQ(hi, -0.5);
    int ring = 0;
    for (const zdContour* c : g->Contours()) {
        EXPECT_TRUE(c->IsClosed());
        const double side = 10.0 - 2.0 * (ring + 1);
        EXPECT_NEAR(std::fabs(c->GetSignedArea()), side * side, 1e-5) << ring;
        ++ring;
    }
    // A count limits the passes.
    auto two = creator.CreateOffsets(1.0, 1.0, 0.0, 2, 0.0, false, false, d.get());
    ASSERT_TRUE(two);
    EXPECT_EQ(two->Count(), 2);
    // Past the largest radius there is nothing.
    EXPECT_FALSE(creator.CreateOffsets(5.5, 1.0, 0.0, 0, 0.0, false, false, d.get()));
}

TEST(zdOffsetCreator, PassesNeedAStep) {
    Shape s;
    s.Add(Polygon(Rectangle(0, 0, 10, 10)));
    auto d = Diagram(s.group);
    zdOffsetCreator creator(true, kTol);
    // Without a step an unbounded count would repeat the first ring for ever.
    EXPECT_FALSE(creator.CreateOffsets(1.0, 0.0, 0.0, 0, 0.0, false, false, d.get()));
    EXPECT_FALSE(creator.CreateOffsets(1.0, -1.0, 0.0, 3, 0.0, false, false, d.get()));
    auto one = creator.CreateOffsets(1.0, 0.0, 0.0, 1, 0.0, false, false, d.get());
    ASSERT_TRUE(one);
    EXPECT_EQ(one->Count(), 1);
}

TEST(zdOffsetCreator, BandedPassesRunUpTheMedialAxis) {
    Shape s;
    s.Add(Polygon(Rectangle(0, 0, 10, 4)));
    auto d = Diagram(s.group);
    zdOffsetCreator creator(true, kTol);
    // Pass at 1 with a band down to 1 - 0.99 + 0.5: the rings carry axis pieces.
    auto g = creator.CreateOffsets(1.0, 1.0, 0.0, 1, 0.5, true, true, d.get());
    ASSERT_TRUE(g);
    ASSERT_GE(g->Count(), 1);
    for (const zdContour* c : g->Contours()) {
        EXPECT_TRUE(c->IsClosed());
        std::vector<gePoint2> pts;
        const int n = c->GetPolygon(pts, 1e-4);
        for (int i = 0; i < n; ++i) {
            const double r = DistanceToInput(s.group, pts[i]);
            EXPECT_GE(r, 1.0 - 0.99 + 0.5 - 1e-6);
            EXPECT_LE(r, 1.0 + 1e-6);
        }
    }
}

TEST(zdOffsetCreator, BandOffsetOfASquare) {
    Shape s;
    s.Add(Polygon(Rectangle(0, 0, 10, 10)));
    auto d = Diagram(s.group);
    zdOffsetCreator creator(true, kTol);
    auto g = creator.CreateBandOffset(3.0, 3.0, 5.0, 1.5, d.get());
    ASSERT_TRUE(g);
    ASSERT_FALSE(g->IsEmpty());
    double lo = 0, hi = 0;
    ASSERT_TRUE(g->GetZRange(lo, hi));
    EXPECT_NEAR(lo, -1.5, 1e-12);
    EXPECT_NEAR(hi, -1.5, 1e-12);
    // The offset pieces lie 3 from the walls, inside the square of clearance 3 and more.
    int offsetSpans = 0;
    for (const zdContour* c : g->Contours())
        c->ForEachSpan([&](const zdSpan& span) {
            const gePoint2 a = span.StartPoint2D();
            EXPECT_GE(a.x, 3.0 - 1e-6);
            EXPECT_LE(a.x, 7.0 + 1e-6);
            EXPECT_GE(a.y, 3.0 - 1e-6);
            EXPECT_LE(a.y, 7.0 + 1e-6);
            if (span.Type() == zdSpanType::NormalLine) {
                ++offsetSpans;
                EXPECT_NEAR(DistanceToInput(s.group, MidPoint(span.StartPoint2D(), span.EndPoint2D())), 3.0,
                            1e-6);
            }
        });
    EXPECT_GE(offsetSpans, 4);
    // A band above the largest clearance leaves nothing.
    auto none = creator.CreateBandOffset(3.0, 6.0, 7.0, 0.0, d.get());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->IsEmpty());
}

TEST(zdOffsetCreator, AnEarlierCancelDoesNotFailTheNextOffset) {
    Shape s;
    s.Add(Polygon(Rectangle(0, 0, 10, 10)));
    auto d = Diagram(s.group);
    // A cancelled walk leaves the kernel's abort state behind.
    d->Kernel().SetRestartFlag(true);
    zdOffsetCreator creator(true, kTol);
    auto g = creator.CreateOffset(2.0, false, d.get());
    ASSERT_TRUE(g);
    EXPECT_FALSE(creator.IsAborted());
}

TEST(zdOffsetCreator, FailedOrMissingDiagramGivesNull) {
    zdContourGroup empty;
    zdVoronoiDiagram failed(&empty,
                            zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(), .keepArcs = true});
    ASSERT_TRUE(failed.IsFailed());
    zdOffsetCreator creator(true, kTol);
    EXPECT_FALSE(creator.CreateOffset(1.0, false, &failed));
    EXPECT_FALSE(creator.CreateOffset(1.0, false, nullptr));
    EXPECT_FALSE(creator.CreateOffsets(1.0, 1.0, 0.0, 0, 0.0, false, false, &failed));
    EXPECT_FALSE(creator.CreateBandOffset(1.0, 0.0, 1.0, 0.0, &failed));
}

namespace {

// A star-shaped polygon about the origin with jittered radii and a few near-coincident vertices.
Outline RandomPolygon(std::mt19937& rng) {
    std::uniform_int_distribution<int> count(3, 24);
    std::uniform_real_distribution<double> radius(1.0, 10.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int n = count(rng);
    Outline pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * (i + 0.8 * unit(rng)) / n;
        const double r = radius(rng);
        pts.push_back({r * std::cos(a), r * std::sin(a)});
        if (unit(rng) < 0.15) {
            // A vertex within about a micron of the last one, a little further round.
            const double b = a + 1e-7 * (1 + unit(rng));
            pts.push_back({r * std::cos(b), r * std::sin(b)});
        }
    }
    return pts;
}

// Calls check(index, rng, input, diagram) for the random polygons among `count` whose diagram
// builds; the check draws its own values from rng after the polygon's.
template <class Check> void ForRandomPolygons(unsigned seed, int count, Check check) {
    std::mt19937 rng(seed);
    for (int i = 0; i < count; ++i) {
        Shape s;
        s.Add(Polygon(RandomPolygon(rng)));
        auto d = Diagram(s.group);
        if (d->IsFailed())
            continue;
        check(i, rng, s.group, *d);
    }
}

} // namespace

TEST(zdOffsetCreator, RandomPolygonsOffsetToClosedContoursInside) {
    std::uniform_real_distribution<double> distance(0.05, 3.0);
    int offsets = 0;
    ForRandomPolygons(20261213, 2000, [&](int i, auto& rng, zdContourGroup& shape, zdVoronoiDiagram& d) {
        zdOffsetCreator creator(true, kTol);
        const double r = distance(rng);
        auto g = creator.CreateOffset(r, false, &d);
        EXPECT_FALSE(creator.IsAborted()) << i;
        if (!g)
            return;
        const zdContour& input = *shape.GetHead();
        for (const zdContour* c : g->Contours()) {
            ASSERT_TRUE(c->IsClosed()) << "polygon " << i << " at " << r;
            std::vector<gePoint2> pts;
            const int n = c->GetPolygon(pts, 1e-3);
            for (int k = 0; k < n; k += 3) {
                ASSERT_TRUE(input.IsPointInside(pts[k])) << "polygon " << i << " at " << r;
                // Vertices a few grid cells apart turn their short sides: within the tolerance.
                ASSERT_NEAR(DistanceToInput(shape, pts[k]), r, kTol) << "polygon " << i;
            }
        }
        ++offsets;
    });
    EXPECT_GT(offsets, 1000);
}

namespace {

bool SegmentsCross(const gePoint2& a, const gePoint2& b, const gePoint2& c, const gePoint2& d) {
    auto side = [](const gePoint2& p, const gePoint2& q, const gePoint2& r) {
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x) > 0.0;
    };
    return side(a, b, c) != side(a, b, d) && side(c, d, a) != side(c, d, b);
}

bool CrossesItself(const zdContour& c) {
    std::vector<gePoint2> p;
    const int n = c.GetPolygon(p, 1e-3);
    for (int i = 0; i < n; ++i)
        for (int j = i + 2; j < n; ++j)
            if ((i > 0 || j < n - 1) && SegmentsCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n]))
                return true;
    return false;
}

// A star-shaped outline about the origin whose sides are lines or arcs of random bulge.
std::unique_ptr<zdContour> RandomArcPolygon(std::mt19937& rng) {
    std::uniform_int_distribution<int> count(3, 16);
    std::uniform_real_distribution<double> radius(2.0, 10.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> bulge(-0.3, 0.3);
    const int n = count(rng);
    Outline pts;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * std::numbers::pi * (k + 0.8 * unit(rng)) / n;
        const double r = radius(rng);
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    auto c = std::make_unique<zdContour>(0, 0.001);
    for (int k = 0; k < n; ++k) {
        if (unit(rng) < 0.6)
            c->AddArc(pts[k], pts[(k + 1) % n], bulge(rng));
        else
            c->AddLine(pts[k], pts[(k + 1) % n]);
    }
    return c;
}

} // namespace

namespace {

// Calls check(index, input, diagram, distance) for the random arc outlines among `count` that do
// not cross themselves, each with a distance drawn from [lo, lo + span); returns how many.
template <class Check>
int ForRandomArcOutlines(unsigned seed, int count, double lo, double span, Check check) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int checked = 0;
    for (int i = 0; i < count; ++i) {
        Shape s;
        s.Add(RandomArcPolygon(rng));
        const double r = lo + span * unit(rng);
        if (CrossesItself(*s.group.GetHead()))
            continue;
        auto d = Diagram(s.group);
        EXPECT_FALSE(d->IsFailed()) << i;
        if (d->IsFailed())
            continue;
        check(i, s.group, *d, r);
        ++checked;
    }
    return checked;
}

} // namespace

TEST(zdOffsetCreator, RandomArcPolygonsOffsetToClosedContoursInside) {
    // Arcs offset past their centres, crossings of offset curves that lie past the edge or a hair
    // past the next point of a curve: no result may be lost, left open or off the distance.
    const int offsets = ForRandomArcOutlines(
        20261215, 1500, 0.05, 2.5, [](int i, zdContourGroup& input, zdVoronoiDiagram& d, double r) {
            zdOffsetCreator creator(true, kTol);
            auto g = creator.CreateOffset(r, false, &d);
            if (!g) {
                EXPECT_GE(r, d.GetMaxRadius() - kTol) << "shape " << i << " lost its offset at " << r;
                return;
            }
            for (const zdContour* c : g->Contours()) {
                ASSERT_TRUE(c->IsClosed()) << "shape " << i << " at " << r;
                std::vector<gePoint2> pts;
                const int n = c->GetPolygon(pts, 1e-3);
                for (int k = 0; k < n; k += 2) {
                    ASSERT_TRUE(input.GetHead()->IsPointInside(pts[k])) << "shape " << i << " at " << r;
                    ASSERT_NEAR(DistanceToInput(input, pts[k]), r, kTol) << "shape " << i << " at " << r;
                }
            }
        });
    EXPECT_GT(offsets, 300);
}

TEST(zdOffsetCreator, ArcOffsetAlmostToItsCentreStaysClosedAndAtTheDistance) {
    // The outline's arc from (-0.26, -6.98) to (0.87, -5.85) has radius 2.02: offset by 2.012 its
    // circle is 0.008 across, smaller than the chords' own reach, and the chords' points stand.
    const double outer[][5] = {{2.924667, 0.950755, 2.883722, 2.809648, -0.196456},
                               {2.883722, 2.809648, 2.704508, 6.903913, -0.079114},
                               {2.704508, 6.903913, -1.347423, 8.642661, -0.144872},
                               {-1.347423, 8.642661, -2.792706, 4.246633, 0.0},
                               {-2.792706, 4.246633, -7.405073, 2.718458, -0.064967},
                               {-7.405073, 2.718458, -6.228356, 1.361252, 0.0},
                               {-6.228356, 1.361252, -5.325024, -2.669221, -0.177937},
                               {-5.325024, -2.669221, -4.989029, -7.656076, 0.0},
                               {-4.989029, -7.656076, -0.255145, -6.979651, 0.0},
                               {-0.255145, -6.979651, 0.874202, -5.852393, 0.205584},
                               {0.874202, -5.852393, 5.423231, -7.503018, 0.086801},
                               {5.423231, -7.503018, 9.014944, -1.510512, -0.045276},
                               {9.014944, -1.510512, 2.924667, 0.950755, -0.090387}};
    const double island[][5] = {{0.442027, 0.135446, 1.186415, -0.374359, 0.149195},
                                {1.186415, -0.374359, 1.176265, -0.793828, 0.0},
                                {1.176265, -0.793828, 0.262883, -0.488239, -0.363947},
                                {0.262883, -0.488239, 0.062862, -0.314573, 0.269023},
                                {0.062862, -0.314573, -0.310120, -1.005111, -0.220988},
                                {-0.310120, -1.005111, -0.933631, -0.960997, 0.0},
                                {-0.933631, -0.960997, -0.908442, -0.537077, 0.0},
                                {-0.908442, -0.537077, -0.600857, -0.033437, 0.0},
                                {-0.600857, -0.033437, -0.995672, 0.132140, -0.006647},
                                {-0.995672, 0.132140, -0.572388, 0.550485, -0.272405},
                                {-0.572388, 0.550485, -0.380459, 0.758620, 0.286697},
                                {-0.380459, 0.758620, -0.358503, 1.389626, -0.081678},
                                {-0.358503, 1.389626, 0.223735, 0.764173, -0.067842},
                                {0.223735, 0.764173, 0.341471, 0.532801, -0.057609},
                                {0.341471, 0.532801, 1.284073, 0.668967, -0.247696},
                                {1.284073, 0.668967, 0.442027, 0.135446, -0.138195}};
    Shape s;
    auto contour = [](const double(*spans)[5], size_t count) {
        auto c = std::make_unique<zdContour>(0, 0.001);
        for (size_t i = 0; i < count; ++i) {
            const gePoint2 a(spans[i][0], spans[i][1]), b(spans[i][2], spans[i][3]);
            if (spans[i][4] == 0.0)
                c->AddLine(a, b);
            else
                c->AddArc(a, b, spans[i][4]);
        }
        return c;
    };
    s.Add(contour(outer, std::size(outer)));
    s.Add(contour(island, std::size(island)));
    auto d = Diagram(s.group);
    ASSERT_FALSE(d->IsFailed());
    zdOffsetCreator creator(true, kTol);
    auto g = creator.CreateOffset(2.012, false, d.get());
    ASSERT_TRUE(g);
    ExpectAllClosed(*g);
    ExpectAtDistance(s.group, *g, 2.012, kTol);
}

TEST(zdOffsetCreator, RandomArcPolygonsFollowTheAxisAtItsClearance) {
    // Along the axis the depth is the clearance, on the ring it is the distance: within the
    // tolerance everywhere, never below (into the walls).
    const int paths = ForRandomArcOutlines(
        20261216, 600, 0.3, 3.0, [](int i, zdContourGroup& input, zdVoronoiDiagram& d, double r) {
            zdOffsetCreator creator(true, kTol);
            auto g = creator.CreateOffset(r, true, &d);
            ASSERT_TRUE(g) << "shape " << i;
            for (const zdContour* path : g->Contours())
                path->ForEachSpan([&](const zdSpan& span) {
                    const gePoint3 a = span.StartPoint3D(), b = span.EndPoint3D();
                    for (double t : {0.0, 0.5, 1.0}) {
                        const gePoint2 p = span.PointAtParameter(t, 1e-5);
                        const double depth = -(a.z + t * (b.z - a.z));
                        ASSERT_NEAR(depth, std::min(DistanceToInput(input, p), r), kTol + 1e-6)
                            << "shape " << i << " at " << p.x << ", " << p.y;
                    }
                });
        });
    EXPECT_GT(paths, 100);
}

TEST(zdOffsetCreator, BandedPassesOfRandomPolygonsCloseEveryRing) {
    // A run up the axis that drops below the band is finished there and resumed on the way back
    // up the same edge, so the rejoined pieces always close and the passes are never cut short.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int passes = 0;
    ForRandomPolygons(20261214, 300, [&](int i, auto& rng, zdContourGroup&, zdVoronoiDiagram& d) {
        zdOffsetCreator creator(true, kTol);
        const double step = 0.2 + unit(rng);
        const double band = 0.9 * step * unit(rng);
        auto g = creator.CreateOffsets(0.1 + 2.0 * unit(rng), step, 0.0, 0, band, true, true, &d);
        EXPECT_FALSE(creator.WasCutShort()) << i;
        EXPECT_FALSE(creator.IsAborted()) << i;
        if (!g)
            return;
        for (const zdContour* c : g->Contours())
            ASSERT_TRUE(c->IsClosed() || c->IsSinglePoint()) << "polygon " << i;
        passes += g->Count();
    });
    EXPECT_GT(passes, 300);
}

// A circle drawn as four quarter arcs meets itself smoothly at their joints: the offset beside a
// joint is the circle's too.  Taken for a corner of the chords, a joint's thin cell gets an arc
// about the joint, up to the chords' sagitta inside the circle, and the arc about the centre that
// goes on from its end leaves its circle.
TEST(zdOffsetCreator, OffsetsOfAnIslandDrawnAsQuarterArcsKeepTheDistanceAtTheJoints) {
    Shape s;
    s.Add(Polygon(Rectangle(17.5, 16.4, 85.6, 84.5)));
    s.Add(Circle(70.6, 30.9, 2.19));
    auto d = Diagram(s.group);
    ASSERT_FALSE(d->IsFailed());
    zdOffsetCreator creator(true, kTol);
    for (double r : {1.0, 5.0, 9.9, 13.0, 14.6718, 16.0}) {
        auto g = creator.CreateOffset(r, false, d.get());
        ASSERT_TRUE(g) << r;
        // The rectangle's corners are sharp: every arc is the island's, on its circle.
        for (const zdContour* ring : g->Contours())
            ring->ForEachSpan([&](const zdSpan& span) {
                const auto* arc = dynamic_cast<const zdArcSpan*>(&span);
                if (!arc)
                    return;
                gePoint3 centre;
                const double radius = arc->RadiusAndCentre(&centre);
                EXPECT_NEAR(std::hypot(centre.x - 70.6, centre.y - 30.9), 0.0, 1e-7) << "offset " << r;
                EXPECT_NEAR(radius, 2.19 + r, 1e-7) << "offset " << r;
            });
    }
}

// Where a ring leaves an island's circle for a wall's offset and runs up the medial axis between
// them, the offset arc ends on the true circle, while the axis starts at the diagram's own point,
// beside the island's chords: the two lie apart along the wall by a share of the chords' sagitta.
// The joint is the arc's end: moved half way to the axis, the arc would keep its bulge about
// another centre and leave its circle by more than two passes a hair under the tool's width
// overlap.  Every arc about the island stays on a circle about its centre.
TEST(zdOffsetCreator, BandedRingsKeepTheirArcsAboutAnIslandsCentre) {
    struct Case {
        double cx, cy, radius; // the island
        double first;          // the tool's radius: the passes step a ten-thousandth under its width
    };
    // Round islands of a few millimetres in a rectangle 68 across, near a corner, a wall, or
    // farther off.
    const Case cases[] = {
        {70.6, 30.9, 2.19, 0.863}, {55.0, 24.0, 2.19, 0.863}, {30.0, 55.0, 3.5, 1.5}, {45.0, 24.0, 1.2, 0.6}};
    int arcs = 0;
    for (const Case& c : cases) {
        Shape s;
        s.Add(Polygon(Rectangle(17.5, 16.4, 85.6, 84.5)));
        s.Add(Circle(c.cx, c.cy, c.radius));
        auto d = Diagram(s.group);
        ASSERT_FALSE(d->IsFailed());
        zdOffsetCreator creator(true, kTol);
        const double step = 0.9999 * 2.0 * c.first;
        // The pocket's band: up the axis to a hundredth of a step, less the tolerance, below each pass.
        const double band = std::max(c.first - 0.01 * step - kTol, 0.01 * c.first);
        auto rings = creator.CreateOffsets(c.first, step, 0.0, 0, band, true, true, d.get());
        ASSERT_TRUE(rings) << c.cx << ", " << c.cy;
        for (const zdContour* ring : rings->Contours())
            ring->ForEachSpan([&](const zdSpan& span) {
                const auto* arc = dynamic_cast<const zdArcSpan*>(&span);
                if (!arc)
                    return;
                gePoint3 centre;
                const double r = arc->RadiusAndCentre(&centre);
                // The arcs about the island's centre (the walls' corners are sharp).
                if (std::hypot(centre.x - c.cx, centre.y - c.cy) > 0.05)
                    return;
                ++arcs;
                EXPECT_NEAR(centre.x, c.cx, 1e-7) << "island at " << c.cx << ", " << c.cy << ", arc of " << r;
                EXPECT_NEAR(centre.y, c.cy, 1e-7) << "island at " << c.cx << ", " << c.cy << ", arc of " << r;
            });
    }
    EXPECT_GT(arcs, 20);
}

namespace {

// A V-bit's profile: depth = slope x radius, no flat.
class VBitProfile : public zdToolProfile {
public:
    explicit VBitProfile(double slope) : m_slope(slope) {}
    double DepthAtRadius(double radius) const override { return m_slope * radius; }
    double FlatRadius() const override { return 0.0; }

private:
    double m_slope;
};

// Two discs joined by a bar of half width h: each disc's arc sweeps past a half turn, its ends
// facing each other, nearly in line, across the bar's mouth.
std::unique_ptr<zdContour> Dumbbell(double x1, double r1, double x2, double r2, double h) {
    const double a1 = std::sqrt(r1 * r1 - h * h), a2 = std::sqrt(r2 * r2 - h * h);
    const double sweep1 = 2 * std::numbers::pi - 2 * std::asin(h / r1);
    const double sweep2 = 2 * std::numbers::pi - 2 * std::asin(h / r2);
    auto c = std::make_unique<zdContour>(0, 0.001);
    c->AddLine(gePoint2(x1 + a1, -h), gePoint2(x2 - a2, -h));
    c->AddArc(gePoint2(x2 - a2, -h), gePoint2(x2 - a2, h), std::tan(sweep2 / 4));
    c->AddLine(gePoint2(x2 - a2, h), gePoint2(x1 + a1, h));
    c->AddArc(gePoint2(x1 + a1, h), gePoint2(x1 + a1, -h), std::tan(sweep1 / 4));
    return c;
}

} // namespace

TEST(zdOffsetCreator, DumbbellAxisFromADiscCentreToTheBarKeepsTheClearanceDepth) {
    // From a disc's centre to the bar the axis lies between the arc's two end chords, which the
    // walk took for the centre alone (or the corner filter for facets in line): the path then
    // jumped from the ring straight onto the bar's axis, and the tool's depth at the jump was the
    // ring's and the axis point's averaged, below the clearance.  Dumbbells from a neck of a tenth
    // of a millimetre to a bar half as wide as the disc, each offset a little inside its larger
    // disc's radius and profiled by a 60 degree V-bit.
    const double slope = std::sqrt(3.0);
    const VBitProfile vbit(slope);
    std::mt19937 rng(20261216);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int samples = 0;
    for (int i = 0; i < 60; ++i) {
        const double r1 = 3.0 + 9.0 * unit(rng), r2 = 3.0 + 9.0 * unit(rng);
        const double h = std::min(0.05 + 2.5 * unit(rng), 0.5 * std::min(r1, r2));
        const double gap = 2.0 + 6.0 * unit(rng);
        const double d = std::max(r1, r2) - 0.01 - 0.5 * unit(rng);
        Shape s;
        s.Add(Dumbbell(-r1 - gap / 2, r1, r2 + gap / 2, r2, h));
        auto diagram = Diagram(s.group);
        ASSERT_FALSE(diagram->IsFailed()) << i;
        zdOffsetCreator creator(true, kTol);
        auto g = creator.CreateOffset(d, true, diagram.get(), &vbit);
        ASSERT_TRUE(g) << i;
        for (const zdContour* path : g->Contours())
            path->ForEachSpan([&](const zdSpan& span) {
                const gePoint3 a = span.StartPoint3D(), b = span.EndPoint3D();
                for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
                    const gePoint2 p = span.PointAtParameter(t, 1e-5);
                    const double depth = -(a.z + t * (b.z - a.z));
                    ASSERT_LE(depth, slope * (DistanceToInput(s.group, p) + kTol) + 1e-6)
                        << "dumbbell " << i << " at " << p.x << ", " << p.y;
                    ++samples;
                }
            });
    }
    EXPECT_GT(samples, 10000);
}

// A span of an outline: from (x0, y0) to (x1, y1), with a bulge for an arc (0: a line).
struct SpanRecord {
    double x0, y0, x1, y1, bulge;
};
using OutlineRecord = std::vector<SpanRecord>;

void AddOutlines(Shape& s, const std::vector<OutlineRecord>& outlines) {
    for (const OutlineRecord& spans : outlines) {
        auto c = std::make_unique<zdContour>(0, 0.001 / 25.4);
        for (const SpanRecord& r : spans) {
            if (r.bulge != 0.0)
                c->AddArc(gePoint2(r.x0, r.y0), gePoint2(r.x1, r.y1), r.bulge);
            else
                c->AddLine(gePoint2(r.x0, r.y0), gePoint2(r.x1, r.y1));
        }
        s.Add(std::move(c));
    }
}

TEST(zdOffsetCreator, FollowAxisOffsetAtTheLargestClearanceIsAPlungeNotAFailure) {
    // At the largest clearance the offset is the deepest node itself.  Where a corner is one of
    // its sites the crossing is met on both edges at that node, and the diagram's own ends there
    // differ by rounding alone, which read as a full turn about the corner and failed the walk.
    // Two carvings' regions (inches): rounded frames round square and diamond islands.
    const std::vector<std::vector<OutlineRecord>> regions = {
        {
            {
                {1.1062336466517835, 1.2718147796954875, 2.4532669070629542, 1.2718147796954875, 0},
                {2.4532669070629542, 1.2718147796954875, 2.5697269459145748, 1.3882748185471079,
                 0.41421356237309503},
                {2.5697269459145748, 1.3882748185471079, 2.5697269459145748, 2.7353080789582789, 0},
                {2.5697269459145748, 2.7353080789582789, 2.4532669070629542, 2.851768117809899,
                 0.41421356237309503},
                {2.4532669070629542, 2.851768117809899, 1.1062336466517835, 2.851768117809899, 0},
                {1.1062336466517835, 2.851768117809899, 0.9897736078001631, 2.7353080789582789,
                 0.41421356237309503},
                {0.9897736078001631, 2.7353080789582789, 0.9897736078001631, 1.3882748185471079, 0},
                {0.9897736078001631, 1.3882748185471079, 1.1062336466517835, 1.2718147796954875,
                 0.41421356237309503},
            },
            {
                {1.2479314117803042, 1.6253915423786223, 1.2479314117803042, 1.8035869344109532, 0},
                {1.2479314117803042, 1.8035869344109532, 1.6043221958449663, 1.8035869344109532, 0},
                {1.6043221958449663, 1.8035869344109532, 1.6043221958449663, 1.6253915423786223, 0},
                {1.6043221958449663, 1.6253915423786223, 1.2479314117803042, 1.6253915423786223, 0},
            },
            {
                {1.3197537328545912, 2.4814893340358495, 1.3197537328545912, 2.6596847260681806, 0},
                {1.3197537328545912, 2.6596847260681806, 1.6761445169192535, 2.6596847260681806, 0},
                {1.6761445169192535, 2.6596847260681806, 1.6761445169192535, 2.4814893340358495, 0},
                {1.6761445169192535, 2.4814893340358495, 1.3197537328545912, 2.4814893340358495, 0},
            },
            {
                {2.2062232322752013, 2.5736353701919601, 2.3844186243075325, 2.3954399781596289,
                 -0.41421356237309515},
                {2.3844186243075325, 2.3954399781596289, 2.2062232322752013, 2.2172445861272978,
                 -0.41421356237309515},
                {2.2062232322752013, 2.2172445861272978, 2.0280278402428702, 2.3954399781596289,
                 -0.41421356237309515},
                {2.0280278402428702, 2.3954399781596289, 2.2062232322752013, 2.5736353701919601,
                 -0.41421356237309515},
            },
            {
                {2.1274528074229173, 1.8095887768927383, 2.3056481994552485, 1.6313933848604074,
                 -0.41421356237309515},
                {2.3056481994552485, 1.6313933848604074, 2.1274528074229173, 1.4531979928280763,
                 -0.41421356237309515},
                {2.1274528074229173, 1.4531979928280763, 1.9492574153905862, 1.6313933848604074,
                 -0.41421356237309515},
                {1.9492574153905862, 1.6313933848604074, 2.1274528074229173, 1.8095887768927383,
                 -0.41421356237309515},
            },
        },
        {
            {
                {0.52428799217707067, 0.6310680615919062, 3.2323486903400975, 0.6310680615919062, 0},
                {3.2323486903400975, 0.6310680615919062, 3.2434286756889672, 0.64214804694077554,
                 0.41421356237309503},
                {3.2434286756889672, 0.64214804694077554, 3.2434286756889672, 3.350208745103803, 0},
                {3.2434286756889672, 3.350208745103803, 3.2323486903400975, 3.3612887304526722,
                 0.41421356237309503},
                {3.2323486903400975, 3.3612887304526722, 0.52428799217707067, 3.3612887304526722, 0},
                {0.52428799217707067, 3.3612887304526722, 0.51320800682820134, 3.350208745103803,
                 0.41421356237309503},
                {0.51320800682820134, 3.350208745103803, 0.51320800682820134, 0.64214804694077554, 0},
                {0.51320800682820134, 0.64214804694077554, 0.52428799217707067, 0.6310680615919062,
                 0.41421356237309503},
            },
            {
                {1.223725022611331, 2.8003956088652093, 1.3858587705859413, 2.6382618608905988,
                 -0.41421356237309515},
                {1.3858587705859413, 2.6382618608905988, 1.223725022611331, 2.4761281129159882,
                 -0.41421356237309515},
                {1.223725022611331, 2.4761281129159882, 1.0615912746367206, 2.6382618608905988,
                 -0.41421356237309515},
                {1.0615912746367206, 2.6382618608905988, 1.223725022611331, 2.8003956088652093,
                 -0.41421356237309515},
            },
            {
                {1.0402002652149931, 1.1872719723723184, 1.0402002652149931, 1.4445352450590945, 0},
                {1.0402002652149931, 1.4445352450590945, 1.5547268105885452, 1.4445352450590945, 0},
                {1.5547268105885452, 1.4445352450590945, 1.5547268105885452, 1.1872719723723184, 0},
                {1.5547268105885452, 1.1872719723723184, 1.0402002652149931, 1.1872719723723184, 0},
            },
            {
                {2.4448899060889357, 1.5103847587482906, 2.6938468728962057, 1.2614277919410206,
                 -0.41421356237309515},
                {2.6938468728962057, 1.2614277919410206, 2.4448899060889357, 1.0124708251337506,
                 -0.41421356237309515},
                {2.4448899060889357, 1.0124708251337506, 2.1959329392816658, 1.2614277919410206,
                 -0.41421356237309515},
                {2.1959329392816658, 1.2614277919410206, 2.4448899060889357, 1.5103847587482906,
                 -0.41421356237309515},
            },
            {
                {2.0914064797356771, 2.3625642898860213, 2.0914064797356771, 2.7708131480676235, 0},
                {2.0914064797356771, 2.7708131480676235, 2.9079041960988814, 2.7708131480676235, 0},
                {2.9079041960988814, 2.7708131480676235, 2.9079041960988814, 2.3625642898860213, 0},
                {2.9079041960988814, 2.3625642898860213, 2.0914064797356771, 2.3625642898860213, 0},
            },
        },
    };
    for (size_t i = 0; i < regions.size(); ++i) {
        Shape s;
        AddOutlines(s, regions[i]);
        auto d = std::make_unique<zdVoronoiDiagram>(
            &s.group, zdVoronoiDiagram::Options{.job = utJobContext::Inches(), .keepArcs = true});
        ASSERT_FALSE(d->IsFailed()) << i;
        zdOffsetCreator creator(false, 0.01 / 25.4);
        auto g = creator.CreateOffset(d->GetMaxRadius(), true, d.get());
        EXPECT_FALSE(creator.IsAborted()) << "region " << i;
        EXPECT_TRUE(g) << "region " << i;
    }
}

TEST(zdOffsetCreator, PassesGoOnPastARingThatMissesClosingAtANeck) {
    // A female inlay pocket's outline (inches): a star with arcs and a round island, both made by
    // three offsets.  The third ring runs round both through the neck between them, at about the
    // neck's clearance, and its ends there miss each other by a little more than the tolerance.
    // That pass is open pieces alone, which once ended the passes: the rings within it were lost.
    struct Vertex {
        double x, y, bulge; // the bulge of the span that starts here
    };
    const std::vector<std::vector<Vertex>> outlines = {
        {{1.867927165354331, 2.3653401574803152, 0},
         {1.5666055118110238, 2.398599606299213, 0.13879798832082949},
         {1.5297224409448822, 2.3924240157480319, 0},
         {1.516023228346457, 2.3859456692913392, -0.13671620875187224},
         {1.1057405511811025, 2.31947125984252, 0},
         {1.0906980314960633, 2.3212925196850396, 0.21294922888355319},
         {1.037238976377953, 2.3048062992125988, 0},
         {0.88031929133858289, 2.1675200787401581, 0.26114177149004825},
         {0.85785669291338595, 2.1042527559055122, 0.11886002000846255},
         {1.0120429133858269, 1.7457996062992129, 0},
         {1.0167011811023623, 1.7396992125984254, 0.0023499153365538011},
         {1.0170952755905514, 1.7391881889763783, 0},
         {1.026023228346457, 1.7277216535433073, 0.011853265381282273},
         {1.0279622047244097, 1.7251011811023624, -0.12301623333060541},
         {1.0365779527559058, 1.7027405511811027, 0.011856424833579222},
         {1.036898818897638, 1.699495669291339, 0},
         {1.0529909448818899, 1.4824555118110239, 0.39347755513638594},
         {1.1216433070866143, 1.4188767716535435, 0.16708460372431644},
         {1.1638181102362206, 1.4335023622047247, 0},
         {1.3234602362204726, 1.558663385826772, 0.01244111677786427},
         {1.326206692913386, 1.5607047244094492, -0.1951230630636111},
         {1.362411417322835, 1.56911062992126, 0.012438789917297422},
         {1.3657755905511813, 1.5684877952755909, 0},
         {1.3729629921259845, 1.5669661417322838, 0.018157107239730453},
         {1.3778582677165356, 1.5659976377952758, 0.12383330023381746},
         {1.5180818897637798, 1.5753480314960633, 0.05693425034249839},
         {1.5322704724409451, 1.5817956692913389, 0},
         {1.9876988188976381, 1.8549610236220475, 0.32753429561016206},
         {2.0191440944881895, 1.929861417322835, 0},
         {1.9271543307086618, 2.3131228346456698, 0.31627999492678099}},
        {{1.3775881889763781, 2.0568507874015753, 0.0072196150175778224},
         {1.3795724409448822, 2.0568637795275593, -0.0086718678516441664},
         {1.3812893700787403, 2.0568153543307091, 0.020216748134656778},
         {1.3868314960629924, 2.0564173228346458, 0.0093780708826232562},
         {1.38939094488189, 2.0561011811023624, 0},
         {1.3936531496062994, 2.0554287401574807, -0.34714501910223577},
         {1.4661480314960633, 1.973411417322835, 0},
         {1.4662996062992129, 1.9688685039370082, 0.0072196150175770548},
         {1.466312598425197, 1.9668842519685044, -0.0086718678516449002},
         {1.4662641732283468, 1.965167322834646, 0.020216748134656015},
         {1.4658661417322838, 1.9596251968503942, 0.0093780708826240733},
         {1.4655500000000004, 1.9570657480314964, 0},
         {1.4648775590551184, 1.9528035433070869, -0.34714501910223455},
         {1.3828602362204727, 1.8803086614173232, 0},
         {1.3783173228346459, 1.8801570866141735, 0.0072196150175770548},
         {1.3763330708661421, 1.8801440944881893, -0.0086718678516449505},
         {1.3746161417322837, 1.8801925196850398, 0.020216748134656761},
         {1.3690740157480317, 1.8805905511811027, 0.0093780708826232562},
         {1.3665145669291341, 1.8809066929133862, 0},
         {1.3622523622047247, 1.8815791338582681, -0.34714501910223999},
         {1.289757480314961, 1.9635964566929138, 0},
         {1.2896059055118112, 1.9681393700787406, 0.0072196150175770539},
         {1.289592913385827, 1.9701236220472444, -0.0086718678516445619},
         {1.2896413385826775, 1.9718405511811028, 0.020216748134655953},
         {1.2900393700787405, 1.9773826771653547, 0.0093780708826232562},
         {1.2903555118110239, 1.9799421259842522, 0},
         {1.2910279527559057, 1.9842043307086619, -0.34714501910223322},
         {1.3730452755905513, 2.0566992125984256, 0}},
    };
    Shape s;
    for (const std::vector<Vertex>& outline : outlines) {
        auto c = std::make_unique<zdContour>(0, 0.001 / 25.4);
        for (size_t i = 0; i < outline.size(); ++i) {
            const Vertex& a = outline[i];
            const Vertex& b = outline[(i + 1) % outline.size()];
            if (a.bulge != 0.0)
                c->AddArc(gePoint2(a.x, a.y), gePoint2(b.x, b.y), a.bulge);
            else
                c->AddLine(gePoint2(a.x, a.y), gePoint2(b.x, b.y));
        }
        s.Add(std::move(c));
    }
    auto d = std::make_unique<zdVoronoiDiagram>(
        &s.group, zdVoronoiDiagram::Options{.job = utJobContext::Inches(), .keepArcs = true});
    ASSERT_FALSE(d->IsFailed());
    zdOffsetCreator creator(false, kTol / 25.4);
    const double first = 0.059055119752883911, step = 0.038872536271810532;
    auto rings = creator.CreateOffsets(first, step, 0.0, 0, 0.0, false, false, d.get());
    ASSERT_TRUE(rings);
    EXPECT_FALSE(creator.WasCutShort());
    // Each pass's rings lie at its distance from the outline, up to the last the region holds.
    const int passes = int(std::floor((d->GetMaxRadius() - first) / step)) + 1;
    std::vector<bool> seen(size_t(passes), false);
    for (const zdContour* c : rings->Contours()) {
        const double at = DistanceToInput(s.group, c->StartPoint3D().XY());
        const int pass = int(std::lround((at - first) / step));
        ASSERT_GE(pass, 0);
        ASSERT_LT(pass, passes);
        seen[size_t(pass)] = true;
    }
    for (int pass = 0; pass < passes; ++pass)
        EXPECT_TRUE(seen[size_t(pass)]) << "no ring at " << first + pass * step;
}

} // namespace zdOffsetCreatorTest
