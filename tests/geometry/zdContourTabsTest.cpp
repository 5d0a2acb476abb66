#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "geometry/zdTabArcSpan.h"
#include "geometry/zdTabLineSpan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

namespace zdContourTabsTest {

namespace {
constexpr double kTol = 0.01;

struct SpanView {
    zdSpanType kind;
    gePoint3 start;
    gePoint3 end;
    double length; // in the plan
};

std::vector<SpanView> Spans(const zdContour& c) {
    std::vector<SpanView> v;
    c.ForEachSpan([&](const zdSpan& s) {
        const double planLength = s.IsArcType() ? s.GetLength(kTol)
                                                : std::hypot(s.EndPoint3D().x - s.StartPoint3D().x,
                                                             s.EndPoint3D().y - s.StartPoint3D().y);
        v.push_back({s.Type(), s.StartPoint3D(), s.EndPoint3D(), planLength});
    });
    return v;
}

std::vector<SpanView> Tabs(const zdContour& c) {
    std::vector<SpanView> v;
    for (const SpanView& s : Spans(c))
        if (zdIsTabType(s.kind))
            v.push_back(s);
    return v;
}

// The highest end of the tab spans: a triangular tab's peak (none without tabs).
std::optional<gePoint3> TabPeak(const std::vector<SpanView>& tabs) {
    std::optional<gePoint3> peak;
    for (const SpanView& s : tabs)
        if (!peak || s.end.z > peak->z)
            peak = s.end;
    return peak;
}

double TabLength(const zdContour& c) {
    double sum = 0.0;
    for (const SpanView& s : Tabs(c))
        sum += s.length;
    return sum;
}

// Anticlockwise square from (0, 0) at height z.
std::unique_ptr<zdContour> Square(double side, double z = -10.0) {
    auto c = std::make_unique<zdContour>(kTol);
    c->AppendPoint(0.0, 0.0, z);
    c->LineTo(side, 0.0);
    c->LineTo(side, side);
    c->LineTo(0.0, side);
    c->LineTo(0.0, 0.0);
    return c;
}

void ExpectNear(const gePoint3& p, const gePoint3& q, double tolerance) {
    EXPECT_NEAR(p.x, q.x, tolerance);
    EXPECT_NEAR(p.y, q.y, tolerance);
    EXPECT_NEAR(p.z, q.z, tolerance);
}

void ExpectPoint(const gePoint3& p, double x, double y, double z) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
    EXPECT_NEAR(p.z, z, 1e-9);
}

// line (0,0)-(10,0), tab lines (10,0)-(15,0)-(20,0), line to (30,0); all at z -10.
std::unique_ptr<zdContour> OpenRunOfTwoTabs() {
    auto c = std::make_unique<zdContour>(kTol);
    c->AppendPoint(0.0, 0.0, -10.0);
    c->LineTo(10.0, 0.0);
    c->AppendSpan(std::make_unique<zdTabLineSpan>(gePoint3(10, 0, -10), gePoint3(15, 0, -10), 3.0));
    c->AppendSpan(std::make_unique<zdTabLineSpan>(gePoint3(15, 0, -10), gePoint3(20, 0, -10), 3.0));
    c->LineTo(30.0, 0.0);
    return c;
}
} // namespace

TEST(zdContourTabs, RampHeightIsATriangle) {
    const struct {
        double f;
        double height;
    } cases[] = {{-0.1, 0.0}, {0.0, 0.0}, {0.25, 0.5}, {0.5, 1.0}, {0.75, 0.5}, {1.0, 0.0}, {1.2, 0.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(zdContour::TabRampHeight(c.f), c.height) << c.f;
}

TEST(zdContourTabs, PointTooFarAwayMakesNoTab) {
    auto c = Square(100.0);
    EXPECT_FALSE(c->CreateTab(gePoint2(50.0, -5.0), 10.0, 3.0, 4.0));
    EXPECT_EQ(c->Count(), 4);
    EXPECT_TRUE(Tabs(*c).empty());
}

TEST(zdContourTabs, BadArgumentsMakeNoTab) {
    auto c = Square(100.0);
    EXPECT_FALSE(c->CreateTab(gePoint2(50.0, 0.0), 0.0, 3.0, 4.0));
    EXPECT_FALSE(c->CreateTab(gePoint2(50.0, 0.0), 10.0, 0.0, 4.0));
    EXPECT_FALSE(c->CreateTab(gePoint2(), 10.0, 3.0, 4.0));
    zdContour empty(kTol);
    EXPECT_FALSE(empty.CreateTab(gePoint2(0.0, 0.0), 10.0, 3.0, 4.0));
    EXPECT_EQ(c->Count(), 4);
}

TEST(zdContourTabs, TabInTheMiddleOfASideIsOneTabLine) {
    auto c = Square(100.0);
    ASSERT_TRUE(c->CreateTab(gePoint2(50.0, 0.5), 10.0, 3.0, 1.0));
    const auto spans = Spans(*c);
    ASSERT_EQ(spans.size(), 6u);
    EXPECT_EQ(spans[0].kind, zdSpanType::NormalLine);
    EXPECT_EQ(spans[1].kind, zdSpanType::TabLine);
    ExpectPoint(spans[1].start, 45.0, 0.0, -10.0);
    ExpectPoint(spans[1].end, 55.0, 0.0, -10.0);
    EXPECT_EQ(spans[2].kind, zdSpanType::NormalLine);
    EXPECT_TRUE(c->IsClosed());
}

TEST(zdContourTabs, TabAtACornerCoversBothSides) {
    auto c = Square(100.0);
    ASSERT_TRUE(c->CreateTab(gePoint2(100.0, 0.0), 10.0, 3.0, 1.0));
    const auto tabs = Tabs(*c);
    ASSERT_EQ(tabs.size(), 2u);
    ExpectPoint(tabs[0].start, 95.0, 0.0, -10.0);
    ExpectPoint(tabs[0].end, 100.0, 0.0, -10.0);
    ExpectPoint(tabs[1].start, 100.0, 0.0, -10.0);
    ExpectPoint(tabs[1].end, 100.0, 5.0, -10.0);
}

// A path 5 outside the square 0..side: its corners are quarter arcs about the square's corners.
// splitCorner: the arc round (side, 0) comes in two pieces, of 30 and 60 degrees.
std::unique_ptr<zdContour> PathRoundASquare(bool splitCorner = false, double side = 100.0) {
    const double b = std::tan(std::numbers::pi / 8.0);
    auto c = std::make_unique<zdContour>(kTol);
    c->AppendPoint(0.0, -5.0, -10.0);
    c->LineTo(side, -5.0);
    if (splitCorner) {
        c->ArcTo(gePoint3(side + 5.0 * std::cos(-std::numbers::pi / 3), 5.0 * std::sin(-std::numbers::pi / 3),
                          -10.0),
                 std::tan(std::numbers::pi / 24.0));
        c->ArcTo(gePoint3(side + 5.0, 0.0, -10.0), std::tan(std::numbers::pi / 12.0));
    } else {
        c->ArcTo(gePoint3(side + 5.0, 0.0, -10.0), b);
    }
    c->LineTo(side + 5.0, side);
    c->ArcTo(gePoint3(side, side + 5.0, -10.0), b);
    c->LineTo(0.0, side + 5.0);
    c->ArcTo(gePoint3(-5.0, side, -10.0), b);
    c->LineTo(-5.0, 0.0);
    c->ArcTo(gePoint3(0.0, -5.0, -10.0), b);
    return c;
}

// Every point of the path's arc round the part's corner is nearest to it: the tab is centred on
// the corner, half its length each side of the arc's middle, for either kind of tab.
TEST(zdContourTabs, TabAtAPartCornerIsCentredOnThePathsArcRoundIt) {
    for (const auto& [triangular, split] :
         {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(split ? "the arc in two pieces" : "one arc");
        auto c = PathRoundASquare(split);
        ASSERT_TRUE(c->CreateTab(gePoint2(100.0, 0.0), 20.0, 3.0, 6.0));
        ASSERT_TRUE(c->AddZMovesToTabs(triangular));
        const auto tabs = Tabs(*c);
        ASSERT_FALSE(tabs.empty());
        // Symmetric about the corner's diagonal: the ends mirror each other across x - 100 = -y.
        const gePoint3 start = tabs.front().start, end = tabs.back().end;
        EXPECT_NEAR(start.x - 100.0, -end.y, 1e-6) << triangular;
        EXPECT_NEAR(-start.y, end.x - 100.0, 1e-6) << triangular;
        if (triangular) {
            // The peak lies at the arc's middle: on a facet's end there, or within the band of a
            // run's hundredth (0.2 here) where a facet end near the middle is taken for it.
            const std::optional<gePoint3> peak = TabPeak(tabs);
            ASSERT_TRUE(peak.has_value());
            const double along = split ? 0.2 : 0.01;
            EXPECT_NEAR(peak->x, 100.0 + 5.0 / std::sqrt(2.0), along);
            EXPECT_NEAR(peak->y, -5.0 / std::sqrt(2.0), along);
            EXPECT_NEAR(peak->z, -7.0, split ? along * 2 * 3.0 / 20.0 : 1e-9);
        }
    }
}

// A tab picked within the tolerance of the part's corner (on either side, the drawing cannot tell
// it from the corner) is at that corner: centred on the middle of the path's arc round it, whole
// or in pieces, as if picked on the corner, not at the arc's end nor on the one piece whose ends
// keep to the picked point's distance.
TEST(zdContourTabs, TabPickedWithinTheToleranceOfAPartCornerIsCentredOnThePathsArcRoundIt) {
    struct Case {
        double side;    // of the part, a square from (0, 0)
        geVector2 away; // the picked point from the corner (side, 0)
    };
    // Within a ten-thousandth of a side of its end, and beyond one on the shorter sides.
    for (const Case& k :
         {Case{100.0, {-0.09 * kTol, 0.0}}, Case{100.0, {0.0, 0.5 * kTol}}, Case{100.0, {-0.9 * kTol, 0.0}},
          Case{20.0, {-0.9 * kTol, 0.0}}, Case{20.0, {0.0, 0.5 * kTol}}})
        for (const bool split : {false, true}) {
            SCOPED_TRACE(testing::Message() << (split ? "the arc in two pieces" : "one arc") << ", side "
                                            << k.side << ", off " << k.away.x << ", " << k.away.y);
            const auto part = Square(k.side);
            auto c = PathRoundASquare(split, k.side);
            ASSERT_TRUE(c->CreateTab(gePoint2(k.side, 0.0) + k.away, 20.0, 3.0, 6.0, part.get(), 2.0));
            ASSERT_TRUE(c->AddZMovesToTabs(true, 20.0, 2.0));
            const auto tabs = Tabs(*c);
            ASSERT_FALSE(tabs.empty());
            // Symmetric about the corner's diagonal.
            const gePoint3 start = tabs.front().start, end = tabs.back().end;
            EXPECT_NEAR(start.x - k.side, -end.y, 1e-6);
            EXPECT_NEAR(-start.y, end.x - k.side, 1e-6);
        }
}

// An offset's arc round a corner comes back as a quarter turn and a sliver of a degree between
// vertices on its integer grid: the pieces' centres, taken from their ends and bulges, lie off
// the corner by more than the centre's own rounding, though both run on the circle.  The tab is
// still centred on the whole arc.
TEST(zdContourTabs, TabAtACornerWhoseArcEndsInAnOffGridSliverIsCentredOnTheArc) {
    const double b = std::tan(std::numbers::pi / 8.0);
    const double split = -std::numbers::pi / 180.0; // a degree before the arc's end
    auto c = std::make_unique<zdContour>(kTol);
    c->AppendPoint(0.0, -5.0, -10.0);
    c->LineTo(100.0, -5.0);
    // The joint off the circle by a hundredth of the tolerance, as the offset's rounding and bias
    // leave it.
    const gePoint3 joint(100.0 + 5.0001 * std::cos(split), 5.0001 * std::sin(split), -10.0);
    c->ArcTo(joint, std::tan((std::numbers::pi / 2.0 + split) / 4.0));
    c->ArcTo(gePoint3(105.0, 0.0, -10.0), std::tan(-split / 4.0));
    c->LineTo(105.0, 100.0);
    c->ArcTo(gePoint3(100.0, 105.0, -10.0), b);
    c->LineTo(0.0, 105.0);
    c->ArcTo(gePoint3(-5.0, 100.0, -10.0), b);
    c->LineTo(-5.0, 0.0);
    c->ArcTo(gePoint3(0.0, -5.0, -10.0), b);
    ASSERT_TRUE(c->CreateTab(gePoint2(100.0, 0.0), 20.0, 3.0, 6.0));
    ASSERT_TRUE(c->AddZMovesToTabs(true));
    const auto tabs = Tabs(*c);
    ASSERT_FALSE(tabs.empty());
    const std::optional<gePoint3> peak = TabPeak(tabs);
    ASSERT_TRUE(peak.has_value());
    EXPECT_NEAR(peak->x, 100.0 + 5.0 / std::sqrt(2.0), 0.2);
    EXPECT_NEAR(peak->y, -5.0 / std::sqrt(2.0), 0.2);
}

// Where the path's next span cuts its arc round a corner short (the corner of a step in the
// outline), the offset leaves the arc's clipped end up to its tolerance inside the circle: that
// end is the corner's nearest path point, and the arc's other end lies farther by as much.  The
// tab is still centred on the arc, not at its clipped end.
TEST(zdContourTabs, TabAtACornerWhoseArcIsClippedShortIsCentredOnTheArc) {
    const double turn = std::numbers::pi / 6.0; // the arc ends 30 degrees up
    for (const double inside : {0.11 * kTol, 0.26 * kTol, 0.9 * kTol}) {
        SCOPED_TRACE(inside);
        const gePoint3 clipped(100.0 + (5.0 - inside) * std::cos(turn), (5.0 - inside) * std::sin(turn),
                               -10.0);
        auto c = std::make_unique<zdContour>(kTol);
        c->AppendPoint(0.0, -5.0, -10.0);
        c->LineTo(100.0, -5.0);
        c->ArcTo(clipped, std::tan((std::numbers::pi / 2.0 + turn) / 4.0));
        c->LineTo(150.0, clipped.y);
        c->LineTo(150.0, 100.0);
        c->LineTo(0.0, 100.0);
        c->LineTo(0.0, -5.0);
        ASSERT_TRUE(c->CreateTab(gePoint2(100.0, 0.0), 20.0, 3.0, 6.0));
        ASSERT_TRUE(c->AddZMovesToTabs(true));
        const std::optional<gePoint3> peak = TabPeak(Tabs(*c));
        ASSERT_TRUE(peak.has_value());
        // The arc's middle, 30 degrees down; its clipped end lies 3.9 mm away.
        const double middle = (turn - std::numbers::pi / 2.0) / 2.0;
        EXPECT_NEAR(peak->x, 100.0 + 5.0 * std::cos(middle), 0.2);
        EXPECT_NEAR(peak->y, 5.0 * std::sin(middle), 0.2);
    }
}

// At the corner of a step whose side is a little longer than the offset, the path runs the
// side's short offset and then the arc round the corner; the offset may take that short piece
// into the arc, whose clipped end then lies up to its tolerance outside the circle and whose
// centre a little off the corner.  A sliver of the arc follows it.  The tab is still centred on
// the whole arc, not on the sliver.
TEST(zdContourTabs, TabAtACornerWhoseArcTookInTheStepsShortSideIsCentredOnTheArc) {
    const gePoint2 corner(100.0, 0.0);
    const double sliver = 80.0 * std::numbers::pi / 180.0; // where the arc meets its sliver
    for (const double off : {0.1 * kTol, 0.3 * kTol, 0.9 * kTol}) {
        SCOPED_TRACE(off);
        const gePoint2 start(105.0, -std::sqrt((5.0 + off) * (5.0 + off) - 25.0));
        const gePoint2 joint(corner.x + 5.0 * std::cos(sliver), corner.y + 5.0 * std::sin(sliver));
        // The arc's centre: on the perpendicular bisector of its ends, nearest the corner.
        const gePoint2 half((start.x + joint.x) / 2.0, (start.y + joint.y) / 2.0);
        const double cx = joint.x - start.x, cy = joint.y - start.y, cl = std::hypot(cx, cy);
        const double along = ((corner.x - half.x) * -cy + (corner.y - half.y) * cx) / cl;
        const gePoint2 centre(half.x - cy / cl * along, half.y + cx / cl * along);
        const double sweep = std::atan2(joint.y - centre.y, joint.x - centre.x) -
                             std::atan2(start.y - centre.y, start.x - centre.x);
        auto c = std::make_unique<zdContour>(kTol);
        c->AppendPoint(150.0, start.y, -10.0);
        c->LineTo(start.x, start.y);
        c->ArcTo(gePoint3(joint, -10.0), std::tan(sweep / 4.0));
        c->ArcTo(gePoint3(100.0, 5.0, -10.0), std::tan((std::numbers::pi / 2.0 - sliver) / 4.0));
        c->LineTo(0.0, 5.0);
        c->LineTo(0.0, 60.0);
        c->LineTo(150.0, 60.0);
        c->LineTo(150.0, start.y);
        ASSERT_TRUE(c->CreateTab(corner, 20.0, 3.0, 6.0));
        ASSERT_TRUE(c->AddZMovesToTabs(true));
        const std::optional<gePoint3> peak = TabPeak(Tabs(*c));
        ASSERT_TRUE(peak.has_value());
        // The middle of the arc from its clipped end to the top; the sliver's lies 3.5 mm away.
        const double middle = (std::atan2(start.y, 5.0) + std::numbers::pi / 2.0) / 2.0;
        EXPECT_NEAR(peak->x, corner.x + 5.0 * std::cos(middle), 0.2);
        EXPECT_NEAR(peak->y, corner.y + 5.0 * std::sin(middle), 0.2);
    }
}

// Another tab took a few degrees of the path's arc round a corner and left them straight: a tab
// line at the arc's start, or a tab arc without bulge inside it.  That chord's middle lies nearer
// the corner than the arc, by its sagitta (a sixth of the tolerance), and is the corner's nearest
// path point.  The tab is still centred on the whole arc.
TEST(zdContourTabs, TabAtACornerWhoseArcAnotherTabLeftPartlyStraightIsCentredOnTheArc) {
    struct Case {
        double from, to; // degrees round the arc from its start
        bool tabArc;     // the straight piece a tab arc without bulge, else a tab line
    };
    const double degree = std::numbers::pi / 180.0;
    const auto at = [](double angle) {
        return gePoint3(100.0 + 5.0 * std::sin(angle), -5.0 * std::cos(angle), -10.0);
    };
    for (const Case& k : {Case{0.0, 3.0, false}, Case{10.0, 16.0, true}}) {
        SCOPED_TRACE(k.from);
        auto c = std::make_unique<zdContour>(kTol);
        c->AppendPoint(0.0, -5.0, -10.0);
        c->LineTo(95.0, -5.0);
        c->AppendSpan(std::make_unique<zdTabLineSpan>(gePoint3(95, -5, -10), gePoint3(100, -5, -10), 3.0));
        if (k.from > 0.0)
            c->ArcTo(at(k.from * degree), std::tan(k.from * degree / 4.0));
        if (k.tabArc)
            c->AppendSpan(
                std::make_unique<zdTabArcSpan>(at(k.from * degree), at(k.to * degree), 0.0, 3.0, false));
        else
            c->AppendSpan(std::make_unique<zdTabLineSpan>(at(k.from * degree), at(k.to * degree), 3.0));
        c->ArcTo(gePoint3(105.0, 0.0, -10.0), std::tan((90.0 - k.to) * degree / 4.0));
        c->LineTo(105.0, 100.0);
        c->LineTo(0.0, 100.0);
        c->LineTo(0.0, -5.0);
        ASSERT_TRUE(c->CreateTab(gePoint2(100.0, 0.0), 20.0, 3.0, 6.0));
        ASSERT_TRUE(c->AddZMovesToTabs(true));
        const std::optional<gePoint3> peak = TabPeak(Tabs(*c));
        ASSERT_TRUE(peak.has_value());
        // The arc's middle; the chord's lies 2.8 mm away or more.
        EXPECT_NEAR(peak->x, 100.0 + 5.0 * std::cos(-std::numbers::pi / 4.0), 0.2);
        EXPECT_NEAR(peak->y, 5.0 * std::sin(-std::numbers::pi / 4.0), 0.2);
    }
}

// A corner of the part rounded more tightly than the tolerance: the path's arc round it deviates
// from the true offset within the tolerance, and that deviation alone decides where its nearest
// point to the rounding's middle lies (here 21 degrees round from the corner's diagonal).  Given
// the part, the tab is centred where the cut square to the part there meets the path: on the
// diagonal.
TEST(zdContourTabs, TabOnACornerRoundedWithinTheToleranceIsCentredSquareToThePart) {
    const double rr = 0.0068, b = std::tan(std::numbers::pi / 8.0);
    zdContour part(kTol);
    part.AppendPoint(0.0, -100.0, -10.0);
    part.LineTo(100.0, -100.0);
    part.LineTo(100.0, -rr);
    part.ArcTo(gePoint3(100.0 - rr, 0.0, -10.0), b);
    part.LineTo(0.0, 0.0);
    part.LineTo(0.0, -100.0);
    const gePoint2 point(100.0 - rr + rr * std::cos(std::numbers::pi / 4.0),
                         -rr + rr * std::sin(std::numbers::pi / 4.0));
    // The path's arc centred 0.002 off the point, so that its nearest point lies at 66 degrees.
    const double skew = 66.0 * std::numbers::pi / 180.0;
    const gePoint2 centre(point.x - 0.002 * std::cos(skew), point.y - 0.002 * std::sin(skew));
    for (const bool withPart : {true, false}) {
        SCOPED_TRACE(withPart ? "with the part" : "without it");
        zdContour c(kTol);
        c.AppendPoint(centre.x + 5.0, -50.0, -10.0);
        c.LineTo(centre.x + 5.0, centre.y);
        c.ArcTo(gePoint3(centre.x, centre.y + 5.0, -10.0), b);
        c.LineTo(0.0, centre.y + 5.0);
        c.LineTo(0.0, 50.0);
        c.LineTo(150.0, 50.0);
        c.LineTo(150.0, -50.0);
        c.LineTo(centre.x + 5.0, -50.0);
        ASSERT_TRUE(c.CreateTab(point, 20.0, 3.0, 6.0, withPart ? &part : nullptr));
        ASSERT_TRUE(c.AddZMovesToTabs(true));
        const std::optional<gePoint3> peak = TabPeak(Tabs(c));
        ASSERT_TRUE(peak.has_value());
        // Without the part only the nearest point is known.
        const double at = withPart ? std::numbers::pi / 4.0 : skew;
        EXPECT_NEAR(peak->x, centre.x + 5.0 * std::cos(at), 0.2);
        EXPECT_NEAR(peak->y, centre.y + 5.0 * std::sin(at), 0.2);
    }
}

// Round a corner rounded by 0.004 the path's arc is centred off the picked tangent point, and the
// point's nearest path point is the arc's end: the tab's peak stays there.
TEST(zdContourTabs, TabAtARoundedCornersEdgePeaksAtItsNearestPathPoint) {
    const double rr = 0.004, b = std::tan(std::numbers::pi / 8.0);
    zdContour c(kTol);
    c.AppendPoint(0.0, -5.0, -10.0);
    c.LineTo(100.0 - rr, -5.0);
    c.ArcTo(gePoint3(105.0, rr, -10.0), b);
    c.LineTo(105.0, 100.0);
    c.LineTo(0.0, 100.0);
    c.LineTo(0.0, -5.0);
    ASSERT_TRUE(c.CreateTab(gePoint2(100.0, rr), 20.0, 3.0, 6.0));
    ASSERT_TRUE(c.AddZMovesToTabs(true));
    const std::optional<gePoint3> peak = TabPeak(Tabs(c));
    ASSERT_TRUE(peak.has_value());
    EXPECT_NEAR(peak->x, 105.0, 1e-6);
    EXPECT_NEAR(peak->y, rr, 1e-6);
    // Within the band where a peak near a span's end is left at that end.
    EXPECT_NEAR(peak->z, -7.0, 0.01);
}

TEST(zdContourTabs, TabAcrossTheStartWrapsRound) {
    auto c = Square(100.0);
    ASSERT_TRUE(c->CreateTab(gePoint2(0.0, 0.0), 10.0, 3.0, 1.0));
    EXPECT_NEAR(TabLength(*c), 10.0, 1e-9);
    EXPECT_EQ(Tabs(*c).size(), 2u);
}

TEST(zdContourTabs, TabIsLimitedToNineTenthsOfTheContour) {
    // Picked at the middle of the first side both ends land on the opposite side; picked near a
    // corner they land on different sides.
    for (const gePoint2 pick : {gePoint2(12.5, 0.0), gePoint2(2.0, 0.0)}) {
        auto c = Square(25.0); // length 100
        ASSERT_TRUE(c->CreateTab(pick, 300.0, 3.0, 1.0));
        EXPECT_NEAR(TabLength(*c), 90.0, 1e-6) << pick.x;
        EXPECT_TRUE(c->IsClosed());
    }
}

// A tab over an arc keeps the arc, so that the passes over it can be written as arcs.
TEST(zdContourTabs, TabOnAnArcIsOneTabArcOnIt) {
    zdContour c(kTol);
    c.AppendPoint(10.0, 0.0, -5.0);
    c.ArcTo(gePoint3(-10.0, 0.0, -5.0), 1.0);
    c.LineTo(10.0, 0.0);
    ASSERT_TRUE(c.CreateTab(gePoint2(0.0, 10.0), 5.0, 2.0, 1.0));
    const auto tabs = Tabs(c);
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0].kind, zdSpanType::TabArc);
    const auto* arc = dynamic_cast<const zdArcSpan*>(c.GetSpanByIndex(1));
    ASSERT_NE(arc, nullptr);
    gePoint3 centre;
    EXPECT_NEAR(arc->RadiusAndCentre(&centre), 10.0, 1e-9);
    EXPECT_NEAR(centre.x, 0.0, 1e-9);
    EXPECT_NEAR(centre.y, 0.0, 1e-9);
    EXPECT_EQ(tabs[0].start.z, -5.0);
    EXPECT_EQ(tabs[0].end.z, -5.0);
    // Measured along the arc's length, not its own parameter.
    EXPECT_NEAR(TabLength(c), 5.0, 0.01);
    // A flat tab raises the arc whole.
    ASSERT_TRUE(c.AddZMovesToTabs(false));
    const auto raised = Tabs(c);
    ASSERT_EQ(raised.size(), 3u);
    EXPECT_EQ(raised[1].kind, zdSpanType::TabArc);
    EXPECT_EQ(raised[1].start.z, -3.0);
    EXPECT_EQ(raised[1].end.z, -3.0);
}

TEST(zdContourTabs, FlatTabsRiseVerticallyAtTheirEnds) {
    auto c = OpenRunOfTwoTabs();
    ASSERT_TRUE(c->AddZMovesToTabs(false));
    const auto spans = Spans(*c);
    ASSERT_EQ(spans.size(), 6u);
    EXPECT_EQ(spans[0].kind, zdSpanType::NormalLine);
    ExpectPoint(spans[1].start, 10, 0, -10);
    ExpectPoint(spans[1].end, 10, 0, -7);
    ExpectPoint(spans[2].start, 10, 0, -7);
    ExpectPoint(spans[2].end, 15, 0, -7);
    ExpectPoint(spans[3].end, 20, 0, -7);
    ExpectPoint(spans[4].start, 20, 0, -7);
    ExpectPoint(spans[4].end, 20, 0, -10);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(spans[size_t(i)].kind, zdSpanType::TabLine);
    EXPECT_EQ(spans[5].kind, zdSpanType::NormalLine);
    ExpectPoint(spans[5].start, 20, 0, -10);
}

TEST(zdContourTabs, TriangularTabPeaksAtItsMiddle) {
    zdContour c(kTol);
    c.AppendPoint(0.0, 0.0, -10.0);
    c.LineTo(10.0, 0.0);
    c.AppendSpan(std::make_unique<zdTabLineSpan>(gePoint3(10, 0, -10), gePoint3(20, 0, -10), 3.0));
    c.LineTo(30.0, 0.0);
    ASSERT_TRUE(c.AddZMovesToTabs(true));
    const auto spans = Spans(c);
    ASSERT_EQ(spans.size(), 4u);
    ExpectPoint(spans[1].start, 10, 0, -10);
    ExpectPoint(spans[1].end, 15, 0, -7);
    ExpectPoint(spans[2].start, 15, 0, -7);
    ExpectPoint(spans[2].end, 20, 0, -10);
}

TEST(zdContourTabs, TriangularRunOfTwoTabsRampsUpAndDown) {
    auto c = OpenRunOfTwoTabs();
    ASSERT_TRUE(c->AddZMovesToTabs(true));
    const auto spans = Spans(*c);
    ASSERT_EQ(spans.size(), 4u);
    ExpectPoint(spans[1].start, 10, 0, -10);
    ExpectPoint(spans[1].end, 15, 0, -7);
    ExpectPoint(spans[2].start, 15, 0, -7);
    ExpectPoint(spans[2].end, 20, 0, -10);
}

// Two triangular tabs of 20 laid 10 apart make one run of 30: it ramps over half a tab and keeps
// its top from one tab's middle to the other's, so that each tab keeps its own triangle.
TEST(zdContourTabs, TriangularTabsLaidOverEachOtherKeepTheirTopBetweenTheirMiddles) {
    auto c = Square(100.0);
    ASSERT_TRUE(c->CreateTab(gePoint2(40.0, 0.0), 20.0, 3.0, 1.0));
    ASSERT_TRUE(c->CreateTab(gePoint2(50.0, 0.0), 20.0, 3.0, 1.0));
    ASSERT_TRUE(c->AddZMovesToTabs(true, 20.0));
    // The heights along the run, piece by piece.
    std::vector<gePoint3> corners;
    for (const SpanView& s : Tabs(*c)) {
        if (corners.empty())
            corners.push_back(s.start);
        corners.push_back(s.end);
    }
    const std::vector<gePoint3> expected = {{30, 0, -10}, {40, 0, -7}, {50, 0, -7}, {60, 0, -10}};
    ASSERT_EQ(corners.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
        ExpectPoint(corners[k], expected[k].x, expected[k].y, expected[k].z);
    // Without the laid length the run is one tab.
    auto one = Square(100.0);
    ASSERT_TRUE(one->CreateTab(gePoint2(45.0, 0.0), 30.0, 3.0, 1.0));
    ASSERT_TRUE(one->AddZMovesToTabs(true));
    ASSERT_EQ(Tabs(*one).size(), 2u);
    ExpectPoint(Tabs(*one)[0].end, 45, 0, -7);
}

// A 3D tab of 6 for a cutter of radius 2, laid 10 long: the path keeps the tab's top for the
// cutter's width at its middle and ramps over half the tab each side, so that the cutter leaves
// the tab whole to its top across the cut; the tab is laid as long as that needs.  Cut round a corner of the
// path, the tab is laid longer, as the cutter reaches its middle from the next side too.
TEST(zdContourTabs, TriangularTabsForACutterKeepTheirTopWhereTheCutterReachesTheirMiddle) {
    auto c = Square(100.0);
    ASSERT_TRUE(c->CreateTab(gePoint2(50.0, 0.0), 10.0, 3.0, 1.0, nullptr, 2.0));
    ASSERT_TRUE(c->AddZMovesToTabs(true, 10.0, 2.0));
    std::vector<gePoint3> corners;
    for (const SpanView& s : Tabs(*c)) {
        if (corners.empty())
            corners.push_back(s.start);
        corners.push_back(s.end);
    }
    // The top reaches a fiftieth of the radius and the tolerance beyond the cutter's width.
    const double top = 2.0 * 1.02 + kTol;
    const std::vector<gePoint3> expected = {
        {50 - top - 3, 0, -10}, {50 - top, 0, -7}, {50 + top, 0, -7}, {50 + top + 3, 0, -10}};
    ASSERT_EQ(corners.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
        ExpectNear(corners[k], expected[k], 1e-6);

    // Round the corner at (100, 0) the cutter at the tab's middle reaches 2 up the next side.
    auto corner = Square(100.0);
    ASSERT_TRUE(corner->CreateTab(gePoint2(98.5, 0.0), 6.0, 3.0, 1.0, nullptr, 2.0));
    EXPECT_GT(TabLength(*corner), 6.0 + 1.0) << "laid longer than asked";
    ASSERT_TRUE(corner->AddZMovesToTabs(true, 6.0, 2.0));
    for (const SpanView& s : Tabs(*corner)) {
        if (s.end.x == 100.0 && s.end.y > 0.0 && s.end.y <= 0.5) {
            EXPECT_NEAR(s.end.z, -7.0, 1e-9) << "the top goes on up the next side at " << s.end.y;
        }
    }
}

// A path round a slot 3 wide: the cutter of radius 2 at a tab's middle on one side reaches the
// other side too, which the path comes back along after leaving the cutter's reach round the end.
// The tab keeps its top there as well, not only on the stretch before the path first leaves it.
TEST(zdContourTabs, ATabKeepsItsTopWhereThePathComesBackWithinTheCuttersReach) {
    auto c = std::make_unique<zdContour>(kTol);
    c->AppendPoint(0.0, 0.0, -10.0);
    c->LineTo(20.0, 0.0);
    c->LineTo(20.0, 3.0);
    c->LineTo(0.0, 3.0);
    c->LineTo(0.0, 0.0);
    ASSERT_TRUE(c->CreateTab(gePoint2(14.0, 0.0), 6.0, 3.0, 1.0, nullptr, 2.0));
    ASSERT_TRUE(c->AddZMovesToTabs(true, 6.0, 2.0));
    // Every point of the path the cutter at it reaches the tab's middle from (within its radius
    // of the line across the cut there, (14, -2) to (14, 2)) runs at the tab's top.
    int reaching = 0;
    for (const SpanView& span : Spans(*c))
        for (int i = 0; i <= 20; ++i) {
            const double t = i / 20.0;
            const gePoint3 p(span.start.x + (span.end.x - span.start.x) * t,
                             span.start.y + (span.end.y - span.start.y) * t,
                             span.start.z + (span.end.z - span.start.z) * t);
            const double across = std::hypot(p.x - 14.0, std::max(0.0, std::fabs(p.y) - 2.0));
            if (across < 2.0) {
                ++reaching;
                EXPECT_NEAR(p.z, -7.0, 1e-9) << "cut below the tab's top at " << p.x << ", " << p.y;
            }
        }
    EXPECT_GT(reaching, 0);
}

// Round a small path the cutter reaches a 3D tab's middle from a third of the way round, and each
// tab is laid that long.  A fourth that would then cover the path whole is refused, the contour
// left as it was, rather than laid only as long as asked: the passes beside it would cut its top
// away.  Flat tabs, laid as long as asked, all fit.
TEST(zdContourTabs, A3dTabThatCannotBeLaidLongEnoughForItsTopIsRefused) {
    const auto at = [](int quarter) {
        return gePoint2(4.5 * std::cos(quarter * std::numbers::pi / 2),
                        4.5 * std::sin(quarter * std::numbers::pi / 2));
    };
    auto ring = zdContour::CreateCircle(0.0, 0.0, 2.5, kTol, -10.0);
    for (int quarter = 0; quarter < 3; ++quarter)
        ASSERT_TRUE(ring->CreateTab(at(quarter), 2.0, 3.0, 3.0, nullptr, 2.0)) << quarter;
    const int spans = ring->Count();
    const double laid = TabLength(*ring);
    EXPECT_FALSE(ring->CreateTab(at(3), 2.0, 3.0, 3.0, nullptr, 2.0));
    EXPECT_EQ(ring->Count(), spans);
    EXPECT_DOUBLE_EQ(TabLength(*ring), laid);
    auto flat = zdContour::CreateCircle(0.0, 0.0, 2.5, kTol, -10.0);
    for (int quarter = 0; quarter < 4; ++quarter)
        EXPECT_TRUE(flat->CreateTab(at(quarter), 2.0, 3.0, 3.0)) << quarter;
}

// The path in a D-shaped hole: an arc of radius 5.02 and its chord 2.15 from the centre.  A
// cutter of radius 3.45 reaches the middle of a 3D tab on the arc from over nine tenths of the
// path, more than the longest tab leaves room for ramps beyond: that tab is refused, the contour
// left as it was (laid at nine tenths, its ramp on the chord cut its top 0.76 deep).  A tab on
// the chord, reached from less of the path, is laid.
TEST(zdContourTabs, A3dTabReachedFromMoreThanTheLongestTabLeavesForRampsIsRefused) {
    const double radius = 5.0228, chordX = 2.1495;
    const double y = std::sqrt(radius * radius - chordX * chordX);
    const double sweep = 2.0 * std::acos(chordX / radius);
    const auto hole = [&] {
        auto c = std::make_unique<zdContour>(kTol);
        EXPECT_TRUE(c->AddArc(gePoint3(chordX, -y, -10.0), gePoint3(chordX, y, -10.0), std::tan(sweep / 4)));
        EXPECT_TRUE(c->AddLine(gePoint3(chordX, y, -10.0), gePoint3(chordX, -y, -10.0)));
        return c;
    };
    const double cutterRadius = 3.4458, length = 2.3587, thickness = 2.3358;
    auto onArc = hole();
    const int spans = onArc->Count();
    EXPECT_FALSE(onArc->CreateTab(gePoint2(7.915, -2.99), length, thickness, 4.0, nullptr, cutterRadius));
    EXPECT_EQ(onArc->Count(), spans);
    EXPECT_DOUBLE_EQ(TabLength(*onArc), 0.0);
    auto onChord = hole();
    EXPECT_TRUE(onChord->CreateTab(gePoint2(-1.29, 3.06), length, thickness, 4.0, nullptr, cutterRadius));
    EXPECT_GT(TabLength(*onChord), length);
}

// Every point of a ring path of `pathRadius` round the origin from which a cutter of radius
// `cutter` reaches the line across the cut at a tab's middle (one cutter radius each side of the
// path, at each of `angles`) must run at the tabs' `top`; returns how many points were checked.
template <size_t N>
int ExpectTopsKeptWithinReach(const zdContour& ring, const double (&angles)[N], double pathRadius,
                              double cutter, double top) {
    int reaching = 0;
    for (const SpanView& span : Spans(ring))
        for (int i = 0; i <= 20; ++i) {
            const double t = i / 20.0;
            const gePoint3 p(span.start.x + (span.end.x - span.start.x) * t,
                             span.start.y + (span.end.y - span.start.y) * t,
                             span.start.z + (span.end.z - span.start.z) * t);
            for (const double a : angles) {
                const double along = std::clamp(p.x * std::cos(a) + p.y * std::sin(a), pathRadius - cutter,
                                                pathRadius + cutter);
                const double across = std::hypot(p.x - along * std::cos(a), p.y - along * std::sin(a));
                if (across < cutter) {
                    ++reaching;
                    EXPECT_NEAR(p.z, top, 1e-6) << "cut below the tab's top at " << p.x << ", " << p.y;
                }
            }
        }
    return reaching;
}

// Round a path of radius 3 a cutter of radius 2 reaches a tab's middle over 2.24 of the path each
// side.  Two 3D tabs 9 long with their ramps beyond that (4.74 each side) would cover the path
// whole; the second is laid as long as asked with steeper ramps, clear of the first, and every
// point of the path from which the cutter reaches either tab's middle runs at the tab's top.
TEST(zdContourTabs, A3dTabThatWouldCoverThePathIsLaidWithSteeperRampsWhereItStandsClear) {
    const double angles[] = {0.0, std::numbers::pi};
    auto ring = zdContour::CreateCircle(0.0, 0.0, 3.0, kTol, -10.0);
    for (const double a : angles)
        ASSERT_TRUE(
            ring->CreateTab(gePoint2(5.0 * std::cos(a), 5.0 * std::sin(a)), 9.0, 3.0, 3.0, nullptr, 2.0))
            << a;
    EXPECT_LT(TabLength(*ring), 6.0 * std::numbers::pi);
    ASSERT_TRUE(ring->AddZMovesToTabs(true, 9.0, 2.0));
    EXPECT_GT(ExpectTopsKeptWithinReach(*ring, angles, 3.0, 2.0, -7.0), 0);
}

// A path of 25 round, a cutter of radius 2, 3D tabs 9 long.  The third tab, laid as long as
// asked, would close the path; laid with steeper ramps it joins the second tab's run and leaves
// the path open.  That run ramps at each end as its own tab does: every point of the path from
// which the cutter reaches a tab's middle runs at the tab's top.
TEST(zdContourTabs, ASteep3dTabSharingARunKeepsItsOwnRampAndTheTopsOfBoth) {
    const double radius = 25.0 / (2.0 * std::numbers::pi);
    const double angles[] = {0.0, 9.0 / radius, 15.8 / radius};
    auto ring = zdContour::CreateCircle(0.0, 0.0, radius, kTol, -10.0);
    for (const double a : angles)
        ASSERT_TRUE(ring->CreateTab(gePoint2((radius + 2.0) * std::cos(a), (radius + 2.0) * std::sin(a)), 9.0,
                                    3.0, 3.0, nullptr, 2.0))
            << a;
    EXPECT_LT(TabLength(*ring), 25.0);
    ASSERT_TRUE(ring->AddZMovesToTabs(true, 9.0, 2.0));
    EXPECT_GT(ExpectTopsKeptWithinReach(*ring, angles, radius, 2.0, -7.0), 0);
}

// A path of 200 round, a cutter of radius 2, 3D tabs 9 long every 5 over 140 of it: one run of
// about 149, ramping over half a tab less the cutter's radius (2.5) at each end.  A run that long
// still ramps no longer than that, so that the end tabs keep their top where the cutter reaches
// their middle.
TEST(zdContourTabs, ALongRunOf3dTabsRampsNoLongerThanItsEndTabs) {
    const double radius = 100.0 / std::numbers::pi;
    double angles[29];
    for (int k = 0; k < 29; ++k)
        angles[k] = 5.0 * k / radius;
    auto ring = zdContour::CreateCircle(0.0, 0.0, radius, kTol, -10.0);
    for (const double a : angles)
        ASSERT_TRUE(ring->CreateTab(gePoint2((radius + 2.0) * std::cos(a), (radius + 2.0) * std::sin(a)), 9.0,
                                    3.0, 3.0, nullptr, 2.0))
            << a;
    ASSERT_GT(TabLength(*ring), 50.0 * 2.5) << "one run long enough for a fiftieth of it to pass the ramp";
    ASSERT_TRUE(ring->AddZMovesToTabs(true, 9.0, 2.0));
    EXPECT_GT(ExpectTopsKeptWithinReach(*ring, angles, radius, 2.0, -7.0), 0);
}

TEST(zdContourTabs, TabsOnAClosedSquareAcrossTheStartAreShapedOnce) {
    auto c = Square(100.0);
    ASSERT_TRUE(c->CreateTab(gePoint2(0.0, 0.0), 10.0, 3.0, 1.0));
    const int before = c->Count();
    ASSERT_TRUE(c->AddZMovesToTabs(false));
    EXPECT_EQ(c->Count(), before + 2);
    int raised = 0;
    for (const SpanView& s : Tabs(*c)) {
        const bool vertical = s.start.x == s.end.x && s.start.y == s.end.y;
        if (!vertical) {
            EXPECT_EQ(s.start.z, -7.0);
            EXPECT_EQ(s.end.z, -7.0);
            ++raised;
        }
    }
    EXPECT_EQ(raised, 2);
    EXPECT_TRUE(c->IsClosed());
}

TEST(zdContourTabs, TabsAtTheHeadOfAnOpenPathAreShaped) {
    zdContour c(kTol);
    c.AppendSpan(std::make_unique<zdTabLineSpan>(gePoint3(0, 0, -10), gePoint3(5, 0, -10), 3.0));
    c.LineTo(10.0, 0.0);
    ASSERT_TRUE(c.AddZMovesToTabs(false));
    const auto spans = Spans(c);
    ASSERT_EQ(spans.size(), 4u);
    ExpectPoint(spans[0].end, 0, 0, -7);
    ExpectPoint(spans[1].start, 0, 0, -7);
    ExpectPoint(spans[2].end, 5, 0, -10);
}

TEST(zdContourTabs, ContoursOfTabsOnlyOrNoTabsAreLeftAlone) {
    zdContour empty(kTol);
    EXPECT_TRUE(empty.AddZMovesToTabs(false));
    zdContour allTabs(kTol);
    allTabs.AppendSpan(std::make_unique<zdTabLineSpan>(gePoint3(0, 0, 0), gePoint3(5, 0, 0), 3.0));
    EXPECT_TRUE(allTabs.AddZMovesToTabs(false));
    EXPECT_EQ(allTabs.Count(), 1);
    EXPECT_EQ(allTabs.GetFirstSpan()->StartPoint3D().z, 0.0);
    auto square = Square(10.0);
    EXPECT_TRUE(square->AddZMovesToTabs(true));
    EXPECT_EQ(square->Count(), 4);
}

TEST(zdContourTabs, ShapeTabChecksItsRun) {
    auto c = Square(10.0);
    EXPECT_FALSE(c->ShapeTab(c->GetHeadPosition(), c->GetHeadPosition(), 10.0, false));
    auto tabs = OpenRunOfTwoTabs();
    zdSpanPosition first = tabs->Find(tabs->GetSpanByIndex(1));
    EXPECT_FALSE(tabs->ShapeTab(first, first, 0.0, false));
    EXPECT_FALSE(tabs->ShapeTab(first, {}, 5.0, false));
}

TEST(zdContourTabs, ConvertSpanToTabKeepsTabsAndRejectsStrangers) {
    auto c = OpenRunOfTwoTabs();
    EXPECT_TRUE(c->ConvertSpanToTab(c->GetSpanByIndex(1), 9.0));
    EXPECT_EQ(static_cast<zdTabLineSpan*>(c->GetSpanByIndex(1))->Thickness(), 3.0);
    EXPECT_FALSE(c->ConvertSpanToTab(nullptr, 1.0));
    zdLineSpan stranger(gePoint3(0, 0, 0), gePoint3(1, 0, 0));
    EXPECT_FALSE(c->ConvertSpanToTab(&stranger, 1.0));
    EXPECT_FALSE(c->CreateTabOnSpan(&stranger, 0.2, 0.4, 1.0));
}

// Two 60 long tabs on the 81.7 long toolpath round a circle of radius 10 (a 6 mm cutter) once
// covered the loop whole: no span was left to raise the tool from, no heights were set and the
// loop was cut through at full depth.  The tab that would cover the rest is refused instead.
TEST(zdContourTabs, TabsCoveringAClosedContourWholeAreRefused) {
    struct Case {
        const char* name;
        std::unique_ptr<zdContour> contour;
        std::vector<gePoint2> picks;
        double length;
        size_t laid; // tabs accepted, in order
    };
    std::vector<Case> cases;
    cases.push_back({"two 60 tabs on a circle of 81.7",
                     zdContour::CreateCircle(0, 0, 13, kTol, 0.0),
                     {{0, -13}, {0, 13}},
                     60.0,
                     1});
    cases.push_back(
        {"three 40 tabs on a square of 100", Square(25.0), {{12.5, 0}, {25, 25}, {0, 12.5}}, 40.0, 2});
    cases.push_back({"two 45 tabs leave a gap", Square(25.0), {{12.5, 0}, {12.5, 25}}, 45.0, 2});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.picks.size(); ++i) {
            const size_t before = Spans(*c.contour).size();
            const double tabBefore = TabLength(*c.contour);
            const bool laid = c.contour->CreateTab(c.picks[i], c.length, 2.0, 1.0);
            EXPECT_EQ(laid, i < c.laid) << "tab " << i;
            if (!laid) {
                EXPECT_EQ(Spans(*c.contour).size(), before);
                EXPECT_DOUBLE_EQ(TabLength(*c.contour), tabBefore);
            }
        }
        EXPECT_LT(TabLength(*c.contour), c.contour->Length() - 1.0);
        EXPECT_TRUE(c.contour->AddZMovesToTabs(false));
        EXPECT_TRUE(c.contour->IsClosed());
    }
}

TEST(zdContourTabs, ClosedContourOfTabsAloneGetsNoHeights) {
    zdContour closed(kTol);
    const gePoint3 p[] = {{0, 0, -5}, {10, 0, -5}, {10, 10, -5}, {0, 10, -5}};
    for (int i = 0; i < 4; ++i)
        closed.AppendSpan(std::make_unique<zdTabLineSpan>(p[i], p[(i + 1) % 4], 2.0));
    ASSERT_TRUE(closed.IsClosed());
    EXPECT_FALSE(closed.AddZMovesToTabs(false));
    EXPECT_FALSE(closed.AddZMovesToTabs(true));

    // An open path of tabs alone is left as it is.
    zdContour open(kTol);
    open.AppendSpan(std::make_unique<zdTabLineSpan>(gePoint3(0, 0, -5), gePoint3(10, 0, -5), 2.0));
    open.AppendSpan(std::make_unique<zdTabLineSpan>(gePoint3(10, 0, -5), gePoint3(20, 0, -5), 2.0));
    EXPECT_TRUE(open.AddZMovesToTabs(false));
    EXPECT_EQ(Spans(open).size(), 2u);
}

// A ramped tab over an arc becomes lines.  Chords at the contour's tolerance (0.05 on an offset
// made at that) let every pass above the tab top cut that far into the part; which side the part
// lies on is not known here, so the chords keep to a fiftieth of the tolerance.
TEST(zdContourTabs, RampedTabOverAnArcStaysCloseToIt) {
    for (double tolerance : {0.05, 0.01, 0.001}) {
        SCOPED_TRACE(tolerance);
        auto c = zdContour::CreateCircle(0, 0, 13, tolerance, 0.0);
        ASSERT_TRUE(c->CreateTab({0, -13}, 20.0, 2.0, 0.01));
        ASSERT_TRUE(c->AddZMovesToTabs(true));
        const auto tabs = Tabs(*c);
        ASSERT_GT(tabs.size(), 2u);
        for (const SpanView& t : tabs) {
            EXPECT_EQ(t.kind, zdSpanType::TabLine);
            const gePoint2 m((t.start.x + t.end.x) / 2, (t.start.y + t.end.y) / 2);
            EXPECT_GE(std::hypot(m.x, m.y), 13.0 - 0.02 * tolerance - 1e-12);
            EXPECT_NEAR(std::hypot(t.start.x, t.start.y), 13.0, 1e-9);
        }
    }
}

// Round a part, lines replacing a tab's arc lie beyond it, never nearer the part.
TEST(zdContourTabs, RampedTabRoundAPartKeepsOffIt) {
    auto part = zdContour::CreateCircle(0, 0, 10, kTol, 0.0);
    auto path = zdContour::CreateCircle(0, 0, 13, kTol, 0.0);
    ASSERT_TRUE(path->CreateTab({0, -13}, 20.0, 2.0, 0.01, part.get()));
    ASSERT_TRUE(path->AddZMovesToTabs(true));
    const auto tabs = Tabs(*path);
    ASSERT_GT(tabs.size(), 2u);
    for (const SpanView& t : tabs) {
        const gePoint2 m((t.start.x + t.end.x) / 2, (t.start.y + t.end.y) / 2);
        EXPECT_GE(std::hypot(m.x, m.y), 13.0 - 1e-9);
    }
}

} // namespace zdContourTabsTest
