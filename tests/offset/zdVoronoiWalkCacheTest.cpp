/*
 * Checks the walk cache that a diagram hands out: its recorded steps must match what Visit
 * reports, it must go away when the diagram is released, and the geometry it keeps must never
 * alter an answer. The tests share one fixture of a ring and a square, and compare the cache
 * either with a logging visitor or with geometry and diagrams built afresh. A cache is only worth
 * having if results with it are identical to those without, so the comparisons are exact.
 */
#include "offset/zdVoronoiWalkCache.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdSpan.h"
#include "offset/zdOffsetCreator.h"
#include "offset/zdVisitor.h"
#include "offset/zdVoronoiDiagram.h"
#include "offset/zdVoronoiKernel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zdVoronoiWalkCacheTest {

namespace {

constexpr double kTolerance = 0.01; // mm

// A ring (arcs offset inwards and outwards) beside a square (corners: arcs about points).
std::unique_ptr<zdContourGroup> RingAndSquare() {
    auto g = std::make_unique<zdContourGroup>();
    g->AddTail(zdContour::CreateCircle(0.0, 0.0, 10.0, 0.001, 0.0));
    g->AddTail(zdContour::CreateCircle(0.0, 0.0, 3.0, 0.001, 0.0));
    // Drawn anticlockwise, each line starting exactly where the one before ended and the last
    // returning to (20, -5), so the contour is closed.
    auto square = std::make_unique<zdContour>(0, 0.001);
    square->AddLine(gePoint2(20, -5), gePoint2(30, -5));
    square->AddLine(gePoint2(30, -5), gePoint2(30, 5));
    square->AddLine(gePoint2(30, 5), gePoint2(20, 5));
    square->AddLine(gePoint2(20, 5), gePoint2(20, -5));
    g->AddTail(std::move(square));
    return g;
}

// Takes a plain pointer and leaves ownership with the caller. Each test declares the group before
// the diagram, so the diagram is destroyed first. Arcs are kept because the tests need edges whose
// sites are arcs, not only segments and points.
std::unique_ptr<zdVoronoiDiagram> MakeDiagram(zdContourGroup* group) {
    return std::make_unique<zdVoronoiDiagram>(
        group, zdVoronoiDiagram::Options{.job = utJobContext::Millimetres(), .keepArcs = true});
}

// What zdVoronoiDiagram::Visit hands a visitor, path by path.
class StepLog : public zdVisitor {
public:
    // Opens the list that VisitEdge appends to; an edge reported before any path began would call
    // back() on an empty vector.
    bool BeginPath(zdVoronoiDiagram*) override {
        paths.emplace_back();
        return true;
    }
    bool VisitEdge(int edge, bool reversed, bool, zdVoronoiDiagram*) override {
        paths.back().push_back({edge, reversed});
        return true;
    }
    struct Step {
        int edge;
        bool reversed;
    };
    std::vector<std::vector<Step>> paths;
};

// The type and end points of a span, compared with no tolerance, so even a difference in the last
// bit of a coordinate counts. What lies between the ends, such as the bulge of an arc, is not
// compared.
struct SpanEnds {
    zdSpanType type;
    gePoint3 start;
    gePoint3 end;
    bool operator==(const SpanEnds& o) const {
        return type == o.type && start.x == o.start.x && start.y == o.start.y && start.z == o.start.z &&
               end.x == o.end.x && end.y == o.end.y && end.z == o.end.z;
    }
};

// Copies the spans out contour by contour, so the result outlives the group. A null group gives an
// empty list, which lets two offsets that both came to nothing compare equal.
std::vector<std::vector<SpanEnds>> Spans(const zdContourGroup* group) {
    std::vector<std::vector<SpanEnds>> out;
    if (!group)
        return out;
    for (const zdContour* c : group->Contours()) {
        out.emplace_back();
        c->ForEachSpan([&](const zdSpan& s) {
            out.back().push_back({s.Type(), s.StartPoint3D(), s.EndPoint3D()});
        });
    }
    return out;
}

} // namespace

TEST(zdVoronoiWalkCache, RecordsTheStepsVisitHandsAVisitorWithTheirClearances) {
    auto group = RingAndSquare();
    auto diagram = MakeDiagram(group.get());
    ASSERT_FALSE(diagram->IsFailed());
    StepLog log;
    ASSERT_TRUE(diagram->Visit(&log, true));
    const zdVoronoiWalkCache* cache = diagram->WalkCache();
    ASSERT_NE(cache, nullptr);

    ASSERT_EQ(cache->PathCount(), static_cast<int>(log.paths.size()));
    ASSERT_GE(cache->PathCount(), 3); // one piece of medial axis per region at least
    const zdVoronoiKernel& k = diagram->Kernel();
    for (size_t p = 0; p < log.paths.size(); ++p) {
        const size_t first = cache->PathStarts()[p];
        // The steps of path p run from its own start up to the start of the next: starts of 4 and
        // 7 mean the three steps 4, 5 and 6. The table therefore needs one entry more than there
        // are paths.
        ASSERT_EQ(cache->PathStarts()[p + 1] - first, log.paths[p].size()) << "path " << p;
        for (size_t i = 0; i < log.paths[p].size(); ++i) {
            const zdWalkStep& step = cache->Steps()[first + i];
            EXPECT_EQ(step.edge, log.paths[p][i].edge);
            EXPECT_EQ(step.reversed, log.paths[p][i].reversed);
            const VEdge& e = k.Edges()[step.edge];
            const double start = k.Nodes()[e.start].clearance, end = k.Nodes()[e.end].clearance;
            // Clearances are stored in walking order, not edge order. An edge with clearance 1 at
            // its start node and 4 at its end, walked in reverse, must give from = 4 and to = 1.
            EXPECT_EQ(step.from, step.reversed ? end : start);
            EXPECT_EQ(step.to, step.reversed ? start : end);
        }
    }
    // The extra last entry closes the final path, so no step may lie beyond it.
    EXPECT_EQ(cache->PathStarts().back(), cache->Steps().size());
}

TEST(zdVoronoiWalkCache, DiagramKeepsOneCacheUntilReleased) {
    auto group = RingAndSquare();
    auto diagram = MakeDiagram(group.get());
    zdVoronoiWalkCache* cache = diagram->WalkCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(diagram->WalkCache(), cache);
    diagram->Release();
    // The pointer fetched earlier is not used again after Release; the diagram must now answer
    // null, and an offset asked of it must come back null as well.
    EXPECT_EQ(diagram->WalkCache(), nullptr);
    zdOffsetCreator creator(true, kTolerance);
    EXPECT_EQ(creator.CreateOffset(1.0, false, diagram.get()), nullptr);
}

// The kept sides of arcs answer for the site asked about: across the ring, the outer circle's
// offset runs inside it and the hole's outside, on the same edges.
TEST(zdVoronoiWalkCache, KeptArcSidesAnswerForEachSiteOfAnEdge) {
    auto group = RingAndSquare();
    auto diagram = MakeDiagram(group.get());
    zdVoronoiWalkCache* cache = diagram->WalkCache();
    ASSERT_NE(cache, nullptr);
    zdVoronoiEdgeGeometry& kept = cache->Geometry();
    zdVoronoiEdgeGeometry fresh(diagram->Kernel());
    int differing = 0;
    for (const zdWalkStep& step : cache->Steps()) {
        const zdSiteRef right = kept.TraversalSite(step.edge, false);
        const zdSiteRef left = kept.TraversalSite(step.edge, true);
        // Asked in opposite orders of the two geometries.
        const zdOffsetSiteKind keptRight = kept.OffsetKind(step.edge, right);
        const zdOffsetSiteKind keptLeft = kept.OffsetKind(step.edge, left);
        const zdOffsetSiteKind freshLeft = fresh.OffsetKind(step.edge, left);
        const zdOffsetSiteKind freshRight = fresh.OffsetKind(step.edge, right);
        EXPECT_EQ(keptRight, freshRight) << "edge " << step.edge;
        EXPECT_EQ(keptLeft, freshLeft) << "edge " << step.edge;
        // Counts edges with arcs on both sides whose kinds differ. Without at least one, the
        // comparisons above could pass even if the site were ignored.
        differing += keptRight != keptLeft && keptRight != zdOffsetSiteKind::Segment &&
                     keptLeft != zdOffsetSiteKind::Segment && keptRight != zdOffsetSiteKind::Point &&
                     keptLeft != zdOffsetSiteKind::Point;
    }
    EXPECT_GT(differing, 0);
}

// The kept bisectors and arc sides, warmed by walks at other distances in another order, change
// nothing: each offset equals, span for span, the same offset on a diagram of its own.
TEST(zdVoronoiWalkCache, OffsetsOnAWarmCacheEqualOffsetsOnFreshDiagrams) {
    // Deliberately unsorted, so that short distances follow long ones and the cache is not filled
    // in a steady progression.
    const std::vector<double> distances{2.5, 0.1, 6.0, 1.0, 3.4, 0.5, 9.0, 2.0};
    auto sharedGroup = RingAndSquare();
    auto shared = MakeDiagram(sharedGroup.get());
    ASSERT_FALSE(shared->IsFailed());
    // This creator and the shared diagram live through both passes, so the second pass starts with
    // whatever the first has already cached. The cold pair is rebuilt for each distance.
    zdOffsetCreator warm(true, kTolerance);
    int nonEmpty = 0;
    for (bool followAxis : {false, true}) {
        for (double d : distances) {
            auto freshGroup = RingAndSquare();
            auto fresh = MakeDiagram(freshGroup.get());
            zdOffsetCreator cold(true, kTolerance);
            // The offset group is a temporary that lives until the end of the statement, long
            // enough for Spans to copy what it needs.
            const auto expected = Spans(cold.CreateOffset(d, followAxis, fresh.get()).get());
            const auto actual = Spans(warm.CreateOffset(d, followAxis, shared.get()).get());
            EXPECT_TRUE(actual == expected) << "distance " << d << " followAxis " << followAxis;
            nonEmpty += !expected.empty();
        }
    }
    // Two empty results are equal but prove nothing, so at least 12 of the 16 comparisons (8
    // distances, 2 modes) must have had spans to compare.
    EXPECT_GE(nonEmpty, 12);
}

} // namespace zdVoronoiWalkCacheTest
