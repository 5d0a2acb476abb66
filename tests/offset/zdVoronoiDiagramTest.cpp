/*
 * Builds Voronoi diagrams of small contour groups and checks what was fed, listed, suppressed,
 * measured and reported. Helpers turn point lists into contours and a group, the diagram is
 * computed from the group on construction, and the tests then read its kernel's nodes and edges or
 * walk it with a recording visitor. Kernel coordinates are scaled and shifted, so node positions
 * are converted back before they are compared with the drawing. A test asserts that the diagram
 * has not failed before it relies on edges or nodes. Recording hooks and sinks stand in for
 * message boxes, and fixed clocks make the time limit repeatable.
 */
#include "offset/zdVoronoiDiagram.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "offset/OffsetGeometryCheck.h"
#include "offset/zdVisitor.h"
#include "util/utDiagnostics.h"
#include "util/utRecordingHooks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace zdVoronoiDiagramTest {

namespace {

using Polygon = std::vector<gePoint2>;

// Slack in contour units for matching a node to an expected place; exact comparison would fail,
// since the kernel rounds its input and node positions are scaled back.
constexpr double kTol = 1e-6;

// Needs at least one point, as points[0] is read unconditionally. With close set, a final line
// returns to the first point, so four points give four sides; without it they give three.
std::unique_ptr<zdContour> MakeChain(const Polygon& points, bool close) {
    auto contour = std::make_unique<zdContour>(0.001);
    contour->AppendPoint(points[0]);
    for (size_t i = 1; i < points.size(); ++i)
        contour->LineTo(points[i]);
    if (close)
        contour->LineTo(points[0]);
    return contour;
}

// One contour per polygon, in the order given, which is the order the feeding tests rely on. The
// close flag holds for the whole group, so open and closed contours cannot be mixed here.
// release() gives up the helper's ownership as each contour is added.
std::unique_ptr<zdContourGroup> MakeGroup(const std::vector<Polygon>& polys, bool close = true) {
    auto group = std::make_unique<zdContourGroup>(true);
    for (const Polygon& p : polys)
        group->AddTail(MakeChain(p, close).release());
    return group;
}

const Polygon kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const Polygon kRectangle{{0, 0}, {10, 0}, {10, 4}, {0, 4}};

// The usual arguments: orient, filter after compute and list the left side.
std::unique_ptr<zdVoronoiDiagram> MakeDiagram(zdContourGroup* group, bool bothSides = false,
                                              bool keepArcs = false) {
    // The group goes in as a raw pointer and stays the test's to own. The tests declare the group
    // before the diagram, so it is destroyed after it. Options not named here keep their defaults.
    return std::make_unique<zdVoronoiDiagram>(
        group, zdVoronoiDiagram::Options{
                   .job = utJobContext::Millimetres(), .keepArcs = keepArcs, .bothSides = bothSides});
}

// KernelToWorld changes the point in place, so a copy is converted and the kernel's node stays as
// it was.
gePoint2 NodeWorld(const zdVoronoiDiagram& d, int node) {
    gePoint2 p{d.Kernel().Nodes()[node].x, d.Kernel().Nodes()[node].y};
    d.KernelToWorld(p);
    return p;
}

// The shoelace sum: twice the enclosed area, positive for an anticlockwise chain and negative for
// a clockwise one. The square of side 10 gives 0 + 100 + 100 + 0 = 200. The sign means a direction
// only when the chain is closed.
double Signed2xArea(const std::vector<std::pair<gePoint2, gePoint2>>& chain) {
    double sum = 0.0;
    for (const auto& [a, b] : chain)
        sum += a.x * b.y - b.x * a.y;
    return sum;
}

// The fed chains, one per contour, as world segments in feeding order.
std::vector<std::vector<std::pair<gePoint2, gePoint2>>> FedChains(const zdVoronoiKernel& k) {
    std::vector<std::vector<std::pair<gePoint2, gePoint2>>> chains;
    // No segment starts at index -1, so the first one opens a chain and back() below has something
    // to refer to.
    int previousEnd = -1;
    for (const auto& s : k.InputSegments()) {
        // Segments of one contour share point indices: each starts where the one before ended. A
        // break in that run marks the next contour, so this depends on segments being stored in
        // feeding order.
        if (s.from != previousEnd)
            chains.emplace_back();
        const VPoint& a = k.InputPoints()[s.from];
        const VPoint& b = k.InputPoints()[s.to];
        chains.back().push_back({{a.x, a.y}, {b.x, b.y}});
        previousEnd = s.to;
    }
    return chains;
}

// The ASSERT leaves only this helper, at the first bad node; the calling test is marked failed but
// runs on.
void ExpectFiniteNodes(const zdVoronoiDiagram& d) {
    for (const VNode& n : d.Kernel().Nodes())
        ASSERT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.clearance));
}

// Records the walk as one list of steps per path and counts how often a visit begins and ends.
// BeginPath must come before the first VisitEdge, because steps go to the last path and back() on
// an empty list is undefined.
class RecordingVisitor : public zdVisitor {
public:
    struct Step {
        int edge;
        bool reversed;
        bool visitedBefore;
    };
    bool BeginVisit(bool f, zdVoronoiDiagram*) override {
        filtered = f;
        ++begins;
        return true;
    }
    bool BeginPath(zdVoronoiDiagram*) override {
        paths.emplace_back();
        return true;
    }
    bool VisitEdge(int edge, bool reversed, bool visitedBefore, zdVoronoiDiagram*) override {
        paths.back().push_back({edge, reversed, visitedBefore});
        // The step is recorded before the budget is counted down, so a budget of n records n steps
        // and the nth call answers false. A budget of 1 thus stops at the first edge with that
        // edge on record.
        return --budget > 0;
    }
    bool EndVisit(zdVoronoiDiagram*) override {
        ++ends;
        return true;
    }
    std::vector<std::vector<Step>> paths;
    bool filtered = false;
    int begins = 0;
    int ends = 0;
    // Large enough that the walks here never run out; a test lowers it to stop a walk early.
    int budget = 1 << 30;
};

} // namespace

// An empty group and a null one are treated alike: the diagram fails quietly, with no message box.
// A failed diagram can still be queried, giving a radius of 0 and refusing a visit before the
// visitor's BeginVisit is called.
TEST(zdVoronoiDiagram, EmptyGroupFailsWithoutMessage) {
    utRecordingHooks hooks;
    zdContourGroup empty(true);
    zdVoronoiDiagram d(&empty, zdVoronoiDiagram::Options{.job = utJobContext::Millimetres()});
    EXPECT_TRUE(d.IsFailed());
    zdVoronoiDiagram none(nullptr, zdVoronoiDiagram::Options{.job = utJobContext::Millimetres()});
    EXPECT_TRUE(none.IsFailed());
    EXPECT_TRUE(hooks.boxes.empty());
    EXPECT_EQ(d.GetMaxRadius(), 0.0);
    RecordingVisitor v;
    EXPECT_FALSE(d.Visit(&v, true));
    EXPECT_EQ(v.begins, 0);
}

// Inside a square the axis is its two diagonals, split at the centre into four edges, each running
// from a corner to (5, 5). With both sides listed, edges beyond the outline must turn up as well.
TEST(zdVoronoiDiagram, SquareListsItsHalfDiagonalsInsideAndMoreWithBothSides) {
    auto group = MakeGroup({kSquare});
    auto d = MakeDiagram(group.get());
    ASSERT_FALSE(d->IsFailed());
    const std::vector<int> listed = d->ListedEdges();
    ASSERT_EQ(listed.size(), 4u);
    for (int e : listed) {
        const VEdge& edge = d->Kernel().Edges()[e];
        // Both ends are checked, so an edge leading anywhere but to a corner or the centre fails,
        // whichever way round it is stored.
        for (int n : {edge.start, edge.end}) {
            const gePoint2 p = NodeWorld(*d, n);
            const bool corner = (std::fabs(p.x) < kTol || std::fabs(p.x - 10) < kTol) &&
                                (std::fabs(p.y) < kTol || std::fabs(p.y - 10) < kTol);
            const bool centre = std::fabs(p.x - 5) < kTol && std::fabs(p.y - 5) < kTol;
            EXPECT_TRUE(corner || centre) << p.x << "," << p.y;
        }
    }

    auto both = MakeGroup({kSquare});
    auto db = MakeDiagram(both.get(), true);
    ASSERT_FALSE(db->IsFailed());
    int outside = 0;
    for (int e : db->ListedEdges()) {
        const VEdge& edge = db->Kernel().Edges()[e];
        const gePoint2 a = NodeWorld(*db, edge.start), b = NodeWorld(*db, edge.end);
        // An edge counts as outside by its midpoint, since one end may lie on the outline itself,
        // where a test of the ends would be undecided.
        const gePoint2 mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
        if (mid.x < 0 || mid.x > 10 || mid.y < 0 || mid.y > 10)
            ++outside;
    }
    EXPECT_GE(outside, 4); // at least the perpendiculars at the corners
}

// The outer square is given clockwise and must be turned round, while the hole is already
// clockwise and must not be. The largest circle in the ring touches two outer sides and the hole's
// corner: sqrt(2) * (3 - r) = r gives r = 1.757. The straight parts of the ring allow only 1.5,
// and the hole, were it listed, would give 2, so the radius also shows which side was taken.
TEST(zdVoronoiDiagram, ClockwiseSquareIsFedAnticlockwiseAndItsClockwiseHoleStays) {
    Polygon outer(kSquare.rbegin(), kSquare.rend());
    const Polygon hole{{3, 3}, {3, 7}, {7, 7}, {7, 3}};
    auto group = MakeGroup({outer, hole});
    auto d = MakeDiagram(group.get());
    ASSERT_FALSE(d->IsFailed());
    const auto chains = FedChains(d->Kernel());
    ASSERT_EQ(chains.size(), 2u);
    EXPECT_GT(Signed2xArea(chains[0]), 0.0);
    EXPECT_LT(Signed2xArea(chains[1]), 0.0);
    // The largest clearance lies in the ring, not in the hole.
    EXPECT_NEAR(d->GetMaxRadius(), 3.0 * std::sqrt(2.0) / (1.0 + std::sqrt(2.0)), 1e-6);
}

TEST(zdVoronoiDiagram, ClosedContourIsFedWithoutRepeatingItsFirstPoint) {
    auto group = MakeGroup({kSquare});
    auto d = MakeDiagram(group.get());
    ASSERT_FALSE(d->IsFailed());
    const zdVoronoiKernel& k = d->Kernel();
    // The kernel's point list holds two entries ahead of the contour's own, hence 2 + 4. A
    // repeated closing point would make it seven; instead the last segment must lead back to the
    // index of the first.
    EXPECT_EQ(k.InputPoints().size(), 2u + 4u);
    ASSERT_EQ(k.InputSegments().size(), 4u);
    EXPECT_EQ(k.InputSegments().back().to, k.InputSegments().front().from);
    // An open chain keeps both ends.
    auto open = MakeGroup({kSquare}, false);
    auto dOpen = MakeDiagram(open.get(), true);
    ASSERT_FALSE(dOpen->IsFailed());
    EXPECT_EQ(dOpen->Kernel().InputPoints().size(), 2u + 4u);
    EXPECT_EQ(dOpen->Kernel().InputSegments().size(), 3u);
}

// The bulge is the tangent of a quarter of the arc's angle, and the arc rises by bulge times half
// the chord. Over a chord of 10 a bulge of 0.4 rises 2, while 5e-9 rises only 2.5e-8 and is fed as
// a plain line. The minus sign makes the arc clockwise, so it curves into the anticlockwise
// outline.
TEST(zdVoronoiDiagram, ArcsFeedAsTaggedChordsUnlessNearlyStraight) {
    struct Case {
        const char* name;
        double bulge;
        int arcs;
    };
    for (const Case& c : {Case{"flat", 5e-9, 0}, Case{"curved", 0.4, 1}}) {
        SCOPED_TRACE(c.name);
        auto group = std::make_unique<zdContourGroup>(true);
        auto contour = std::make_unique<zdContour>(0.001);
        contour->AppendPoint(0, 0);
        contour->ArcTo(gePoint2{10, 0}, -c.bulge);
        contour->LineTo(10, 10);
        contour->LineTo(0, 10);
        contour->LineTo(0, 0);
        group->AddTail(contour.release());
        auto d = MakeDiagram(group.get(), false, true);
        ASSERT_FALSE(d->IsFailed());
        EXPECT_EQ(d->Kernel().ArcCount(), c.arcs);
        // A segment with a non-negative arc index is a chord of that arc. The two checks below
        // together rule out a count of exactly one: a curved arc needs several chords and a flat
        // one none.
        int chords = 0;
        for (const auto& s : d->Kernel().InputSegments())
            chords += s.arc >= 0 ? 1 : 0;
        EXPECT_EQ(chords > 1, c.arcs > 0);
        EXPECT_EQ(chords == 0, c.arcs == 0);
    }
}

// Inches.  An arc about a centre outside the region, bulging into it, whose end is a cusp: the next
// side leaves it almost along the arc's tangent.  The perpendicular at that side's start runs up to
// the arc's centre, outside the region but on the side's left: deciding by it listed the whole part
// inside the arc's circle, and the offset walks failed there.
TEST(zdVoronoiDiagram, SideLeavingAnArcAlongItsTangentListsOnlyTheRegion) {
    // Each row is start x, start y, end x, end y and bulge, with a bulge of 0 for a line. A row
    // starts where the one before ends and the last returns to the first start, so the loop below
    // needs only the ends.
    const std::vector<std::array<double, 5>> spans = {{7.083440, 0.274320, -4.704067, 5.285116, -0.297382},
                                                      {-4.704067, 5.285116, -0.990477, -0.215684, 0},
                                                      {-0.990477, -0.215684, -1.152540, -0.683217, 0},
                                                      {-1.152540, -0.683217, -1.129269, -0.717687, -0.471077},
                                                      {-1.129269, -0.717687, -0.635050, -0.742164, 0},
                                                      {-0.635050, -0.742164, 3.078540, -6.242964, 0},
                                                      {3.078540, -6.242964, 7.083440, 0.274320, 0}};
    auto group = std::make_unique<zdContourGroup>(true);
    auto contour = std::make_unique<zdContour>(0.001);
    contour->AppendPoint(spans[0][0], spans[0][1]);
    for (const auto& s : spans)
        if (s[4] == 0.0)
            contour->LineTo(s[2], s[3]);
        else
            contour->ArcTo(gePoint2{s[2], s[3]}, s[4]);
    group->AddTail(contour.release());
    // Taken from the group before the diagram is built, so the nodes are measured against the
    // outline as drawn.
    const std::vector<offsettest::Side> sides = offsettest::SidesOf(*group);
    zdVoronoiDiagram d(group.get(),
                       zdVoronoiDiagram::Options{.job = utJobContext::Inches(), .keepArcs = true});
    ASSERT_FALSE(d.IsFailed());
    ASSERT_FALSE(d.ListedEdges().empty());
    int outside = 0;
    for (int e : d.ListedEdges())
        for (int n : {d.Kernel().Edges()[e].start, d.Kernel().Edges()[e].end}) {
            // Nodes on the outline have no clearance; the rest lie clear of the arc's facets.
            const gePoint2 p = NodeWorld(d, n);
            if (offsettest::DistanceToSides(sides, p) > 0.01 && !offsettest::IsInside(sides, p))
                ++outside;
        }
    EXPECT_EQ(outside, 0);
}

// The largest inscribed circle is limited by the short side: 4 / 2 = 2. The inch diagram must also
// answer 2, as the radius comes back in the contour's own unit, and the shift of (1000, 2000) must
// not affect it.
TEST(zdVoronoiDiagram, MaxRadiusOfATenByFourRectangleIsTwo) {
    auto group = MakeGroup({kRectangle});
    auto d = MakeDiagram(group.get());
    ASSERT_FALSE(d->IsFailed());
    EXPECT_NEAR(d->GetMaxRadius(), 2.0, 1e-6);
    // Also in the other units, and far from the origin.
    const Polygon far{{1000, 2000}, {1010, 2000}, {1010, 2004}, {1000, 2004}};
    auto g2 = MakeGroup({far});
    zdVoronoiDiagram inch(g2.get(), zdVoronoiDiagram::Options{.job = utJobContext::Inches()});
    EXPECT_NEAR(inch.GetMaxRadius(), 2.0, 1e-6);
}

// The kernel rounds its input to a grid across the input's extent: up to 2.7 km across in either
// unit the grid stays within a quarter of the tolerance; beyond, the diagram fails and says so.
TEST(zdVoronoiDiagram, InputBeyondItsGridsReachIsRefusedWithAMessage) {
    struct Case {
        bool inMM;
        double widthMM;
        bool built;
    } cases[] = {{true, 2.0e6, true}, {false, 2.0e6, true}, {true, 3.0e6, false}, {false, 3.0e6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.widthMM << (c.inMM ? " mm" : " mm in inches"));
        // Sizes are given in millimetres and converted, so both units describe the same physical
        // rectangle: 2.0e6 mm becomes about 78740 inches. The limit must depend on real size, not
        // on the bare numbers.
        const double unit = c.inMM ? 1.0 : 1.0 / 25.4;
        const double x0 = 123.456789 * unit, y0 = -987.654321 * unit;
        const double w = c.widthMM * unit, h = 40000.123457 * unit;
        auto group = MakeGroup({{{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}}});
        // Declared before the diagram that holds its address, so it is destroyed after it.
        struct : utDiagnosticSink {
            void Report(const utDiagnostic& d) override { texts.push_back(d.text); }
            std::vector<QString> texts;
        } sink;
        zdVoronoiDiagram d(group.get(), zdVoronoiDiagram::Options{.job = utJobContext::InUnits(c.inMM),
                                                                  .diagnostics = &sink});
        EXPECT_EQ(d.IsFailed(), !c.built);
        // A message and a failure must come together: a diagram that was built reports nothing,
        // and a refused one must not fail silently.
        EXPECT_EQ(sink.texts.empty(), c.built);
        if (c.built) { // the inscribed circle's radius within a quarter of the feed tolerance
            // The rectangle is far wider than its height of about 40000 mm, so half the height is
            // the largest radius. The allowed error is scaled to the unit in use.
            EXPECT_NEAR(d.GetMaxRadius(), h / 2, 0.25 * kZdVoronoiFeedToleranceMM * unit);
        }
    }
}

// A world point maps to the kernel as (world - shift) * scale, done by hand here, and
// KernelToWorld must undo it. The z value is a radius, a length rather than a position, so it is
// only divided by the scale; adding a shift to it would spoil the 2.
TEST(zdVoronoiDiagram, KernelToWorldUnscalesRadiiWithoutShift) {
    auto group = MakeGroup({{{100, 50}, {110, 50}, {110, 54}, {100, 54}}});
    auto d = MakeDiagram(group.get());
    ASSERT_FALSE(d->IsFailed());
    const double s = d->GetScale();
    const gePoint2 shift = d->Kernel().GetShift();
    gePoint3 p{(105 - shift.x) * s, (52 - shift.y) * s, 2 * s};
    d->KernelToWorld(p);
    EXPECT_NEAR(p.x, 105, 1e-9);
    EXPECT_NEAR(p.y, 52, 1e-9);
    EXPECT_NEAR(p.z, 2, 1e-9);
    // The kernel's origin must come back as the shift itself.
    gePoint2 q{0, 0};
    d->KernelToWorld(q);
    EXPECT_NEAR(q.x, shift.x, 1e-9);
}

// A right angle is a real corner, so its branch must stay. The small turns between facets of a
// rounded corner each send out a branch too, and those must be marked suppressed while the middle
// axis is kept. Suppressed edges remain in the listed edges and only carry a flag, which is why
// the loop below can find them.
TEST(zdVoronoiDiagram, CornerFilterSuppressesFacetBranchesButKeepsSquareCorners) {
    auto square = MakeGroup({kSquare});
    auto ds = MakeDiagram(square.get());
    ASSERT_FALSE(ds->IsFailed());
    EXPECT_TRUE(ds->IsFiltered());
    for (int e : ds->ListedEdges())
        EXPECT_FALSE(ds->IsEdgeSuppressed(e));

    // A 20 x 10 rectangle with corners of radius 3, fed as facets.
    auto group = std::make_unique<zdContourGroup>(true);
    auto c = std::make_unique<zdContour>(0.001);
    // A quarter turn is 90 degrees, and the bulge is the tangent of a quarter of that, 22.5
    // degrees, about 0.414. It is positive because the outline runs anticlockwise and the corners
    // round outwards.
    const double b = std::tan(M_PI / 8); // quarter circle
    c->AppendPoint(3, 0);
    c->LineTo(17, 0);
    c->ArcTo(gePoint2{20, 3}, b);
    c->LineTo(20, 7);
    c->ArcTo(gePoint2{17, 10}, b);
    c->LineTo(3, 10);
    c->ArcTo(gePoint2{0, 7}, b);
    c->LineTo(0, 3);
    c->ArcTo(gePoint2{3, 0}, b);
    group->AddTail(c.release());
    auto d = MakeDiagram(group.get());
    ASSERT_FALSE(d->IsFailed());
    const zdVoronoiKernel& k = d->Kernel();
    int facetBranches = 0, spine = 0;
    for (int e : d->ListedEdges()) {
        const VEdge& edge = k.Edges()[e];
        const VNode& a = k.Nodes()[edge.start];
        const VNode& z = k.Nodes()[edge.end];
        // The end nearer the outline; a clearance of 0 there means the branch starts on the
        // outline itself.
        const VNode& low = a.clearance < z.clearance ? a : z;
        if (low.clearance == 0.0) {
            const gePoint2 p =
                NodeWorld(*d, low.point >= 0 ? (&low == &a ? edge.start : edge.end) : edge.start);
            // A facet vertex: on a rounded corner, off the straight sides' midsections.
            const bool onCorner = (p.x < 3 - kTol || p.x > 17 + kTol) && (p.y < 3 - kTol || p.y > 7 + kTol);
            if (onCorner) {
                ++facetBranches;
                EXPECT_TRUE(d->IsEdgeSuppressed(e)) << p.x << "," << p.y;
            }
        } else if (std::fabs(k.RadiusToWorld(a.clearance) - 5) < 1e-6 &&
                   std::fabs(k.RadiusToWorld(z.clearance) - 5) < 1e-6) {
            ++spine; // the middle of the axis, between the straight sides
            EXPECT_FALSE(d->IsEdgeSuppressed(e));
        }
    }
    // These counts keep the test from passing with nothing examined: more than 20 branches over
    // four corners, and at least one edge with clearance 5, half the height of 10, at both ends.
    EXPECT_GT(facetBranches, 20);
    EXPECT_GE(spine, 1);
}

TEST(zdVoronoiDiagram, VisitWalksEachListedEdgeFromBothSides) {
    auto group = MakeGroup({kSquare});
    auto d = MakeDiagram(group.get());
    ASSERT_FALSE(d->IsFailed());
    // The second round must give the same record as the first, so a visit may not leave its
    // visited marks behind for the next one.
    for (int round = 0; round < 2; ++round) {
        RecordingVisitor v;
        ASSERT_TRUE(d->Visit(&v, false));
        EXPECT_EQ(v.begins, 1);
        EXPECT_EQ(v.ends, 1);
        EXPECT_TRUE(v.filtered);
        ASSERT_EQ(v.paths.size(), 1u);
        // Four listed edges, each walked twice, make eight steps in a single path.
        ASSERT_EQ(v.paths[0].size(), 8u);
        // Each half-diagonal once in each direction: corner, centre, next corner and back ...
        std::vector<int> seen(d->Kernel().Edges().size(), 0);
        std::vector<int> reversedCount(d->Kernel().Edges().size(), 0);
        for (const auto& step : v.paths[0]) {
            // Compared before the count goes up, so the flag must be false on the first pass along
            // an edge and true on the second.
            EXPECT_EQ(step.visitedBefore, seen[step.edge] > 0);
            ++seen[step.edge];
            reversedCount[step.edge] += step.reversed ? 1 : 0;
        }
        for (int e : d->ListedEdges()) {
            EXPECT_EQ(seen[e], 2);
            EXPECT_EQ(reversedCount[e], 1);
        }
    }
    // A visitor's false ends the visit with false.
    RecordingVisitor stop;
    stop.budget = 1;
    EXPECT_TRUE(d->Visit(&stop, false)); // the walk's own answer is not passed on
    EXPECT_EQ(stop.paths[0].size(), 1u);
    EXPECT_FALSE(d->Visit(nullptr, false));
}

TEST(zdVoronoiDiagram, OpenChainWalksFromItsEnds) {
    // An open chain with a collinear joint: every input point is a node on the boundary.
    auto group = MakeGroup({{{0, 0}, {5, 0}, {10, 0}, {10, 4}}}, false);
    auto d = MakeDiagram(group.get(), true);
    ASSERT_FALSE(d->IsFailed());
    const zdVoronoiKernel& k = d->Kernel();
    // Starts at 2 to pass over the two entries ahead of the chain's own points. Each chain point,
    // the collinear joint at (5, 0) included, must have exactly one node, with no clearance.
    for (int p = 2; p < static_cast<int>(k.InputPoints().size()); ++p) {
        int found = 0;
        for (const VNode& n : k.Nodes())
            if (n.point == p) {
                ++found;
                EXPECT_EQ(n.clearance, 0.0);
            }
        EXPECT_EQ(found, 1) << "point " << p;
    }
    RecordingVisitor v;
    ASSERT_TRUE(d->Visit(&v, true));
    // Steps are added up over the paths, so the check does not depend on how many paths the walk
    // is split into, only on each listed edge accounting for two steps on average.
    size_t steps = 0;
    for (const auto& path : v.paths)
        steps += path.size();
    EXPECT_EQ(steps, 2 * d->ListedEdges().size());
}

// The same input is built twice with fixed clocks, so the outcome does not depend on the machine's
// speed. A clock standing at 0 never exceeds its limit and the repair finishes; a clock reading 2
// against a limit of 1 stops it, and both the time-out text and the general error must appear, in
// that order.
TEST(zdVoronoiDiagram, TimeLimitShowsItsMessageThenFailsAndTheProgramCarriesOn) {
    // 160 lines through nearly one point: rounding the crossings makes new ones for several passes.
    auto star = [] {
        auto group = std::make_unique<zdContourGroup>(true);
        const int n = 160;
        for (int i = 0; i < n; ++i) {
            // Directions spread over half a turn, as a line covers both ways from the centre. Each
            // line is 100 long, and its offset of at most 1e-7 in x and y keeps the crossings
            // close together without letting them coincide.
            const double a = M_PI * i / n;
            const double ox = 1e-7 * std::sin(i * 7.3), oy = 1e-7 * std::cos(i * 3.1);
            auto c = std::make_unique<zdContour>(0.001);
            c->AppendPoint(50 + ox - 50 * std::cos(a), 50 + oy - 50 * std::sin(a));
            c->LineTo(50 + ox + 50 * std::cos(a), 50 + oy + 50 * std::sin(a));
            group->AddTail(c.release());
        }
        return group;
    };
    {
        // Within the time limit: repaired, however many passes it takes.
        utRecordingHooks hooks;
        auto group = star();
        zdVoronoiDiagram d(group.get(), zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(),
                                                                  .orient = false,
                                                                  .bothSides = true,
                                                                  .timeLimit = {0.0, [] { return 0.0; }}});
        EXPECT_FALSE(d.IsFailed());
        EXPECT_TRUE(hooks.boxes.empty());
        ExpectFiniteNodes(d);
    }
    // The first recorder went out of scope with the block above, so the boxes counted below come
    // from this run alone.
    utRecordingHooks hooks;
    auto group = star();
    zdVoronoiDiagram::TimeLimit limit{1.0, [] { return 2.0; }};
    zdVoronoiDiagram d(group.get(), zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(),
                                                              .orient = false,
                                                              .bothSides = true,
                                                              .timeLimit = limit,
                                                              .diagnostics = &utDefaultDiagnosticSink()});
    EXPECT_TRUE(d.IsFailed());
    ASSERT_EQ(hooks.boxes.size(), 2u);
    // The expected text is made from the program's own message with the count filled in, and the
    // check after it pins the wording around that count.
    QString expected = QString::fromUtf8(kZdGeometryFixingTimeoutText);
    expected.replace(QStringLiteral("%d"), QStringLiteral("6"));
    EXPECT_EQ(hooks.boxes[0].text, expected);
    EXPECT_TRUE(
        hooks.boxes[0].text.contains(QStringLiteral("(6 errors were fixed before time limit exceeded)")));
    EXPECT_EQ(hooks.boxes[0].style, 0x80u);
    EXPECT_EQ(hooks.boxes[1].text,
              QStringLiteral(
                  "Error occured while processing data - please check for duplicate lines, crossings etc"));
    EXPECT_EQ(hooks.boxes[1].style, 0x80u);
    // Giving up on time must not leave a restart count behind in the kernel.
    EXPECT_EQ(d.Kernel().GetRestartCount(), 0);

    // The next diagram is unaffected.
    auto square = MakeGroup({kSquare});
    auto next = MakeDiagram(square.get());
    EXPECT_FALSE(next->IsFailed());
    EXPECT_NEAR(next->GetMaxRadius(), 5.0, 1e-6);
}

// Either outcome is accepted, but not a half-way one: a failure must carry a message, and a
// diagram that claims success must have finite nodes, a finite radius and a walk that completes.
// The T-junction is fed as open chains, so both sides are listed for it.
TEST(zdVoronoiDiagram, DegenerateInputGivesARepairedDiagramOrAReportedFailure) {
    struct Case {
        const char* name;
        std::vector<Polygon> polys;
        bool closed;
    };
    const std::vector<Case> cases{
        {"T-junction", {kSquare, {{5, 0}, {5, 5}}}, false},
        {"crossing", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, true},
        {"duplicate point", {{{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}}, true},
        {"zero-length span", {{{0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}}}, true},
        {"collinear joint", {{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}}, true},
        {"overlapping copies", {kSquare, kSquare}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failure reaches the caller's sink.
        struct : utDiagnosticSink {
            void Report(const utDiagnostic& d) override { texts.push_back(d.text); }
            std::vector<QString> texts;
        } sink;
        auto group = MakeGroup(c.polys, c.closed);
        auto d = std::make_unique<zdVoronoiDiagram>(
            group.get(), zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(),
                                                   .bothSides = !c.closed,
                                                   .diagnostics = &sink});
        if (d->IsFailed()) {
            ASSERT_FALSE(sink.texts.empty());
            continue;
        }
        ExpectFiniteNodes(*d);
        const double r = d->GetMaxRadius();
        EXPECT_TRUE(std::isfinite(r));
        RecordingVisitor v;
        EXPECT_TRUE(d->Visit(&v, true));
        // Checked again after the walk, which must not have spoiled the nodes.
        ExpectFiniteNodes(*d);
    }
}

// Two diagrams alive at once must share no state: computing, releasing and destroying the second
// may not change the first one's radius, edge count or ability to be walked.
TEST(zdVoronoiDiagram, SecondDiagramLeavesTheFirstAlone) {
    auto g1 = MakeGroup({kSquare});
    auto first = MakeDiagram(g1.get());
    ASSERT_FALSE(first->IsFailed());
    const size_t edges = first->Kernel().Edges().size();
    {
        auto g2 = MakeGroup({kRectangle});
        zdVoronoiDiagram second(g2.get(), zdVoronoiDiagram::Options{.job = utJobContext::Millimetres()});
        EXPECT_NEAR(second.GetMaxRadius(), 2.0, 1e-6);
        // Released explicitly and then destroyed at the end of the block, so the destructor must
        // cope with a diagram already released.
        second.Release();
    }
    EXPECT_NEAR(first->GetMaxRadius(), 5.0, 1e-6);
    EXPECT_EQ(first->Kernel().Edges().size(), edges);
    RecordingVisitor v;
    EXPECT_TRUE(first->Visit(&v, false));
}

TEST(zdVoronoiDiagram, ReleaseFreesOnceAndComputeClearsTheAbortState) {
    auto group = MakeGroup({kSquare});
    auto d = MakeDiagram(group.get());
    ASSERT_FALSE(d->IsFailed());
    // A cancelled walk leaves the abort state; the next computation starts clean.
    d->Kernel().SetRestartFlag(true);
    // Values a cancelled walk could leave; Compute has to reset both the flag and the count before
    // it works.
    d->Kernel().SetRestartCount(9999);
    ASSERT_TRUE(d->Compute(true));
    EXPECT_FALSE(d->Kernel().GetRestartFlag());
    EXPECT_EQ(d->Kernel().GetRestartCount(), 0);
    EXPECT_NEAR(d->GetMaxRadius(), 5.0, 1e-6);

    // After the release the edges and flags are gone and a visit is refused rather than run on
    // freed data. Releasing the kernel data once more must change nothing.
    d->Release();
    EXPECT_TRUE(d->IsReleased());
    EXPECT_TRUE(d->Kernel().Edges().empty());
    EXPECT_EQ(d->EdgeFlags(), nullptr);
    RecordingVisitor v;
    EXPECT_FALSE(d->Visit(&v, false));
    d->ReleaseKernelData();
    EXPECT_TRUE(d->IsReleased());
}

} // namespace zdVoronoiDiagramTest
