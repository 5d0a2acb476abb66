#include "geometry/zrRasterFill.h"
#include "RegionTestSupport.h"
#include "geometry/gePointFunctions.h"
#include "geometry/zrRasterSpan.h"
#include "support/RecordingSink.h"
#include "util/utUiHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zrRasterFillTest {

namespace {
constexpr double kTol = 0.001;

// A letter "A": legs, a notch under the crossbar, an arched top, and a triangular island.
std::unique_ptr<zdContourGroup> LetterA() {
    auto outer = std::make_unique<zdContour>(-1, kTol);
    outer->AppendPoint(0.0, 0.0);
    for (const gePoint2 p :
         {gePoint2(3, 0), gePoint2(4, 3), gePoint2(8, 3), gePoint2(9, 0), gePoint2(12, 0), gePoint2(7.5, 15)})
        outer->LineTo(p);
    outer->ArcTo(gePoint2(4.5, 15), -0.5);
    outer->LineTo(0.0, 0.0);
    auto island = std::make_unique<zdContour>(-1, kTol);
    island->AppendPoint(5.0, 6.0);
    island->LineTo(7.0, 6.0);
    island->LineTo(6.0, 10.0);
    island->LineTo(5.0, 6.0);
    return GroupOf({outer.release(), island.release()});
}

double DistanceToOutline(const zdContourGroup& region, const gePoint2& p) {
    double best = 1e300;
    for (const zdContour* c : region.Contours()) {
        gePoint2 q;
        c->FindClosestPoint(q, p, nullptr, nullptr, kTol);
        if (!q.IsInvalid())
            best = std::min(best, std::sqrt(DistBetweenPointsSq(p, q)));
    }
    return best;
}

// Inside the region or on its outline.  The raster follows the outline's facets, which stray from
// an arc by about its tolerance (a little more in the middle of an arc: its facet parameter does
// not step evenly in angle).
bool InsideOrOn(const zdContourGroup& region, const gePoint2& p) {
    return InsideRegion(&region, p) || DistanceToOutline(region, p) < 1.5 * kTol;
}

// The boundary line of the bands a point lies on, counted from the first line's lower boundary;
// -1 when it lies on none.
struct BandFrame {
    gePoint2 origin;
    geVector2 normal;
    double spacing;

    explicit BandFrame(const zrRasterFill& fill)
        : origin(fill.Lines().front()->LowerStart()), normal(fill.Lines().front()->LeftNormal()),
          spacing(fill.Lines().front()->Spacing()) {}
    long BoundaryOf(const gePoint2& p) const {
        const double k = ((p.x - origin.x) * normal.x + (p.y - origin.y) * normal.y) / spacing;
        return std::fabs(k - std::round(k)) < 1e-6 ? std::lround(k) : -1;
    }
};

struct RasterEdge {
    long boundary;
    geVector2 direction;
    double length;
};

// The chain's spans that run along a band boundary, in order.
std::vector<RasterEdge> RasterEdges(const zdContour& chain, const BandFrame& frame) {
    std::vector<RasterEdge> edges;
    chain.ForEachSpan([&](const zdSpan& s) {
        const long a = frame.BoundaryOf(s.StartPoint2D());
        if (a >= 0 && a == frame.BoundaryOf(s.EndPoint2D()) && s.ChordLength() > 1e-7)
            edges.push_back({a, s.EndPoint2D() - s.StartPoint2D(), s.ChordLength()});
    });
    return edges;
}

// The length of every band boundary inside the region: the boundary lines crossed with the
// region's facets, the crossings paired by the even-odd rule.
double BoundaryLengthInside(const zdContourGroup& region, const zrRasterFill& fill) {
    std::vector<std::vector<gePoint2>> outlines;
    for (const zdContour* c : region.Contours()) {
        outlines.emplace_back();
        outlines.back().resize(size_t(c->GetPolygon(outlines.back(), kTol)));
    }
    double total = 0.0;
    for (const auto& line : fill.Lines()) {
        const gePoint2 o = line->LowerStart();
        const geVector2 d = line->Direction();
        const geVector2 n = line->LeftNormal();
        std::vector<double> crossings;
        for (const auto& points : outlines)
            for (size_t i = 1; i < points.size(); ++i) {
                const geVector2 a = points[i - 1] - o;
                const geVector2 b = points[i] - o;
                const double va = a.x * n.x + a.y * n.y;
                const double vb = b.x * n.x + b.y * n.y;
                if ((va <= 0.0) == (vb <= 0.0))
                    continue;
                const double ua = a.x * d.x + a.y * d.y;
                const double ub = b.x * d.x + b.y * d.y;
                crossings.push_back(ua + (ub - ua) * va / (va - vb));
            }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 1; i < crossings.size(); i += 2)
            total += crossings[i] - crossings[i - 1];
    }
    return total;
}

struct RecordingHooks : utUiHooks {
    std::vector<QString> texts;
    std::vector<unsigned> styles;
    int MessageBox(const QString& text, unsigned style, const QString&) override {
        texts.push_back(text);
        styles.push_back(style);
        return IDOK;
    }
};
} // namespace

TEST(zrRasterFill, SquareIsOneZigZag) {
    auto square = RectGroup(0, 0, 10, 10);
    zrRasterFill fill(square.get(), kTol);
    auto result = fill.CreateRasterContours(1.0, 0.0).contours;
    ASSERT_TRUE(result);
    ASSERT_EQ(result->Count(), 1);
    const BandFrame frame(fill);
    const auto edges = RasterEdges(*result->GetHead(), frame);
    ASSERT_EQ(edges.size(), 10u);
    for (size_t i = 0; i < edges.size(); ++i) {
        EXPECT_NEAR(edges[i].length, 10.0, 1e-9);
        if (i > 0) {
            EXPECT_EQ(std::labs(edges[i].boundary - edges[i - 1].boundary), 1);
            EXPECT_LT(edges[i].direction.x * edges[i - 1].direction.x, 0.0) << "directions alternate";
        }
    }
    // Joined by the short pieces of the sides between neighbouring boundaries.
    EXPECT_EQ(result->GetHead()->Count(), 19);
    result->GetHead()->ForEachSpan([&](const zdSpan& s) {
        if (s.ChordLength() < 9.0) {
            EXPECT_NEAR(s.ChordLength(), 1.0, 1e-9);
            EXPECT_TRUE(std::fabs(s.StartPoint2D().x) < 1e-9 || std::fabs(s.StartPoint2D().x - 10) < 1e-9);
        }
    });
}

TEST(zrRasterFill, LetterWithAnIslandAtThreeAngles) {
    auto letter = LetterA();
    for (const double angle : {0.0, 45.0, 90.0}) {
        SCOPED_TRACE(angle);
        zrRasterFill fill(letter.get(), kTol);
        auto result = fill.CreateRasterContours(0.5, angle).contours;
        ASSERT_TRUE(result);
        const BandFrame frame(fill);
        double edgeLength = 0.0;
        for (const zdContour* chain : result->Contours()) {
            // Every span lies inside the region.
            chain->ForEachSpan([&](const zdSpan& s) {
                for (const gePoint2 p : {s.StartPoint2D(), MidPoint(s.StartPoint2D(), s.EndPoint2D())})
                    EXPECT_TRUE(InsideOrOn(*letter, p))
                        << p.x << ", " << p.y << " is " << DistanceToOutline(*letter, p)
                        << " off the outline";
            });
            // One continuous path that steps from a band's boundary to the next or back.
            zdSpanPosition pos = chain->GetHeadPosition();
            const zdSpan* previous = nullptr;
            while (const zdSpan* s = chain->GetNext(pos)) {
                if (previous) {
                    EXPECT_EQ(previous->EndPoint3D(), s->StartPoint3D());
                }
                previous = s;
            }
            const auto edges = RasterEdges(*chain, frame);
            ASSERT_FALSE(edges.empty());
            for (size_t i = 1; i < edges.size(); ++i)
                EXPECT_LE(std::labs(edges[i].boundary - edges[i - 1].boundary), 1);
            for (const RasterEdge& e : edges) {
                edgeLength += e.length;
                // Raster runs lie along the lines' direction.
                const geVector2 d = fill.Lines().front()->Direction();
                EXPECT_NEAR(std::fabs(e.direction.x * d.x + e.direction.y * d.y), e.length, 1e-9);
            }
        }
        // Every piece of every band boundary inside the letter is run along exactly once.
        EXPECT_NEAR(edgeLength, BoundaryLengthInside(*letter, fill), 1e-6);
    }
}

TEST(zrRasterFill, HoleSplitsTheBandsThroughIt) {
    auto ring = GroupOf({RectContour(0, 0, 10, 10, kTol).release(), RectContour(3, 3, 7, 7, kTol).release()});
    zrRasterFill fill(ring.get(), kTol);
    auto result = fill.CreateRasterContours(1.0, 0.0).contours;
    ASSERT_TRUE(result);
    const BandFrame frame(fill);
    int twoPieceBands = 0;
    for (const auto& line : fill.Lines())
        if (line->Blocks().size() == 2)
            ++twoPieceBands;
    EXPECT_GE(twoPieceBands, 3);
    double edgeLength = 0.0;
    for (const zdContour* chain : result->Contours())
        for (const RasterEdge& e : RasterEdges(*chain, frame))
            edgeLength += e.length;
    EXPECT_NEAR(edgeLength, BoundaryLengthInside(*ring, fill), 1e-6);
    for (const zdContour* chain : result->Contours())
        chain->ForEachSpan([&](const zdSpan& s) {
            EXPECT_FALSE(InRect(MidPoint(s.StartPoint2D(), s.EndPoint2D()), 3.001, 3.001, 6.999, 6.999));
        });
}

// Nothing to cut is no failure: the caller goes on without lines.
TEST(zrRasterFill, NothingToFill) {
    zdContourGroup empty(true);
    auto open = std::make_unique<zdContour>(-1, kTol);
    open->AppendPoint(0.0, 0.0);
    open->LineTo(10.0, 10.0);
    auto openGroup = GroupOf({open.release()});
    const std::pair<const char*, const zdContourGroup*> cases[] = {
        {"empty", &empty}, {"none", nullptr}, {"open", openGroup.get()}};
    for (const auto& [name, region] : cases) {
        SCOPED_TRACE(name);
        const zrRasterFillResult result = zrRasterFill(region, kTol).CreateRasterContours(1.0, 0.0);
        EXPECT_FALSE(result.contours);
        EXPECT_EQ(result.status, zrRasterFillStatus::NoLines);
        EXPECT_FALSE(result.Failed());
        EXPECT_STREQ(result.Reason(), "");
    }
}

// A region with something to cut that gets no lines says why: taken for an empty region, it
// would be left uncut without a word.  A step-over 1e-5 over a 10 mm square takes about 1.5
// million lines, more than the clipping takes; 1e-7 more than are ever laid.
TEST(zrRasterFill, AFillThatCannotBeMadeSaysWhy) {
    auto square = RectGroup(0, 0, 10, 10);
    auto far = RectGroup(1e17, 1e17, 1e17 + 1e3, 1e17 + 1e3);
    // Rings round a circle 2 m across, flattened to about 2200 points each at the tolerance:
    // a thousand take more points than the clipping does.
    auto rings = std::make_unique<zdContourGroup>(true);
    for (int i = 0; i < 1000; ++i) {
        auto ring = std::make_unique<zdContour>(-1, kTol);
        const double r = 1000.0 + 0.5 * i;
        ring->AppendPoint(-r, 0.0);
        ring->ArcTo(gePoint2(r, 0.0), 1.0);
        ring->ArcTo(gePoint2(-r, 0.0), 1.0);
        rings->AddTail(std::move(ring));
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        const zdContourGroup* region;
        double tolerance;
        double spacing;
        double angle;
        zrRasterFillStatus status;
    };
    const Case cases[] = {
        {"zero spacing", square.get(), kTol, 0.0, 0.0, zrRasterFillStatus::BadInput},
        {"negative spacing", square.get(), kTol, -1.0, 0.0, zrRasterFillStatus::BadInput},
        {"spacing not a number", square.get(), kTol, nan, 0.0, zrRasterFillStatus::BadInput},
        {"infinite spacing", square.get(), kTol, inf, 0.0, zrRasterFillStatus::BadInput},
        {"angle not a number", square.get(), kTol, 1.0, nan, zrRasterFillStatus::BadInput},
        {"zero tolerance", square.get(), 0.0, 1.0, 0.0, zrRasterFillStatus::BadInput},
        {"lines beyond the clipping", square.get(), kTol, 1e-5, 30.0, zrRasterFillStatus::TooManyLines},
        {"lines beyond counting", square.get(), kTol, 1e-7, 0.0, zrRasterFillStatus::TooManyLines},
        {"points beyond the clipping", rings.get(), kTol, 100.0, 0.0, zrRasterFillStatus::TooDetailed},
        {"coordinates beyond the grid", far.get(), kTol, 100.0, 0.0, zrRasterFillStatus::ClipFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zrRasterFillResult result =
            zrRasterFill(c.region, c.tolerance).CreateRasterContours(c.spacing, c.angle);
        EXPECT_FALSE(result.contours);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(result.Failed());
        EXPECT_STRNE(result.Reason(), "");
    }
    const zrRasterFillResult fine = zrRasterFill(square.get(), kTol).CreateRasterContours(1e-2, 30.0);
    EXPECT_EQ(fine.status, zrRasterFillStatus::Done) << "some 1500 lines are clipped";
    EXPECT_TRUE(fine.contours);
}

TEST(zrRasterFill, OwnedRegionAndASecondCallStartAfresh) {
    zrRasterFill fill(RectGroup(0, 0, 10, 10), kTol);
    auto first = fill.CreateRasterContours(1.0, 0.0).contours;
    auto second = fill.CreateRasterContours(1.0, 0.0).contours;
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->GetHead()->Count(), second->GetHead()->Count());
}

TEST(zrRasterFill, ClippingErrorIsReported) {
    RecordingHooks hooks;
    utUiHooks* previous = utSetUiHooks(&hooks);
    // Coordinates far beyond what the clipper's grid can hold at this tolerance.
    auto far = RectGroup(1e17, 1e17, 1e17 + 1e3, 1e17 + 1e3);
    RecordingSink sink;
    EXPECT_FALSE(zrRasterFill(far.get(), kTol).CreateRasterContours(100.0, 0.0, &sink).contours);
    EXPECT_FALSE(zrRasterFill(far.get(), kTol).CreateRasterContours(100.0, 0.0).contours)
        << "no sink: only logged";
    utSetUiHooks(previous);
    EXPECT_TRUE(hooks.texts.empty()) << "core code shows nothing";
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].text, "Internal Error occured while creating raster paths");
    EXPECT_EQ(sink.reports[0].style, 0x80u);
}

} // namespace zrRasterFillTest
