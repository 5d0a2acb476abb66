// The self-crossing check: small contours, tried pair by pair first, and large ones, which go to
// the pair finder, give the same answers; the first crossing contour of a group is the same on
// any number of threads.
#include "offset/zdSelfCrossing.h"

#include "offset/OffsetPropertyShapes.h"

#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace zdSelfCrossingTest {

namespace {

constexpr double kTolerance = 0.01;

// A closed polygon of n vertices on x = r sin 2t, y = r sin t (a figure eight crossing itself
// near the origin, with lobes of n / 2 vertices) or on an ellipse (no crossing), from t0 on.
std::unique_ptr<zdContour> Curve(int n, bool eight, double t0 = 0.1, double r = 10.0, gePoint2 centre = {}) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    auto at = [&](int k) {
        const double t = t0 + 2.0 * 3.141592653589793 * k / n;
        return eight ? gePoint2(r * std::sin(2 * t), r * std::sin(t))
                     : gePoint2(r * std::cos(t), 0.6 * r * std::sin(t));
    };
    for (int k = 0; k < n; ++k)
        c->AddLine(at(k), at((k + 1) % n));
    return c;
}

// A square of 1 at (x, y), anticlockwise.
std::unique_ptr<zdContour> Square(double x, double y) {
    auto c = std::make_unique<zdContour>(0, 0.001);
    c->AddLine(gePoint2(x, y), gePoint2(x + 1, y));
    c->AddLine(gePoint2(x + 1, y), gePoint2(x + 1, y + 1));
    c->AddLine(gePoint2(x + 1, y + 1), gePoint2(x, y + 1));
    c->AddLine(gePoint2(x, y + 1), gePoint2(x, y));
    return c;
}

// An outline of two arcs meeting at a corner at the origin that doubles back, both crossing the x
// axis again at (length, 0): between them a sliver up to `width` wide, the first arc bulging up by a
// third of it and the second down by two thirds.  The arcs run on to x = 2.3 length, where three
// lines close the outline round a triangle.
std::unique_ptr<zdContour> SliverAtACorner(double length, double width) {
    const offsettest::DoubledBackArc up = offsettest::DoubledBackArcThrough(length, width / 3);
    const offsettest::DoubledBackArc down = offsettest::DoubledBackArcThrough(length, -2 * width / 3);
    auto c = std::make_unique<zdContour>(0, 0.001);
    c->AddArc(down.end, gePoint2(0, 0), -down.bulge);
    c->AddArc(gePoint2(0, 0), up.end, up.bulge);
    c->AddLine(up.end, gePoint2(3 * length, -length));
    c->AddLine(gePoint2(3 * length, -length), gePoint2(3 * length, length));
    c->AddLine(gePoint2(3 * length, length), down.end);
    return c;
}

} // namespace

// Figure eights cross themselves and ellipses do not, whether they are few enough facets to be
// tried pair by pair or so many that the pair finder takes them; so do such contours touching
// themselves only at a corner, which is no crossing.
TEST(zdSelfCrossing, SmallAndLargeContoursGiveTheSameAnswers) {
    struct Case {
        int vertices;
        bool eight;
        double t0;
    };
    const Case cases[] = {{8, true, 0.1},    {13, true, 0.05},   {40, true, 0.3},    {127, true, 0.01},
                          {129, true, 0.01}, {400, true, 0.2},   {2000, true, 0.07}, {6, false, 0.0},
                          {40, false, 0.3},  {128, false, 0.01}, {500, false, 0.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.vertices << (c.eight ? " figure eight" : " ellipse"));
        EXPECT_EQ(zdSelfCrossing::CrossesItself(*Curve(c.vertices, c.eight, c.t0), kTolerance), c.eight);
    }
    // A contour whose sides meet only at one corner it passes twice: a touch, no crossing.
    for (const int n : {3, 30, 300}) {
        SCOPED_TRACE(::testing::Message() << "two loops of " << n << " sides touching at a corner");
        auto c = std::make_unique<zdContour>(0, 0.001);
        for (const double side : {1.0, -1.0})
            for (int k = 0; k < n; ++k) {
                const double a0 = 3.141592653589793 * (side > 0 ? k : n - k) / n;
                const double a1 = 3.141592653589793 * (side > 0 ? k + 1 : n - k - 1) / n;
                c->AddLine(gePoint2(side * 5.0 * (1 - std::cos(a0)), 5.0 * std::sin(a0)),
                           gePoint2(side * 5.0 * (1 - std::cos(a1)), 5.0 * std::sin(a1)));
            }
        EXPECT_FALSE(zdSelfCrossing::CrossesItself(*c, kTolerance));
    }
}

// Contours are checked on several threads, each answer in its own slot: the first crossing one
// by the group's order is found whatever the thread count, and a clean group has none.
TEST(zdSelfCrossing, TheFirstCrossingIsTheSameOnAnyThreadCount) {
    zdContourGroup group(true);
    zdContourGroup clean(true);
    const zdContour* first = nullptr;
    for (int i = 0; i < 300; ++i) {
        const double x = (i % 20) * 2.0, y = (i / 20) * 2.0;
        clean.AddTail(Square(x, y));
        if (i == 123 || i == 124 || i == 250) {
            group.AddTail(Curve(24, true, 0.1, 0.4, gePoint2(x + 0.5, y + 0.5)));
            first = first ? first : group.GetTail();
        } else {
            group.AddTail(Square(x, y));
        }
    }
    for (const int threads : {1, 2, 3, 8, 0}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        EXPECT_EQ(zdSelfCrossing::FirstCrossing(group, kTolerance, threads), first);
        EXPECT_EQ(zdSelfCrossing::FirstCrossing(clean, kTolerance, threads), nullptr);
    }
}

// Two arcs meeting at a corner that doubles back and crossing again a little way from it close a
// sliver: a crossing when the sliver is a lobe, larger than a hundred square tolerances and wider
// than the tolerance; a micro loop or a hairline sliver, however long, is none.  The slivers 2.4 and
// 47.3 long under a tolerance wide used to count as lobes by their area alone.
TEST(zdSelfCrossing, ASliverIsALobeOnlyWhenWiderThanTheTolerance) {
    struct Case {
        double length;
        double width; // tolerances
        bool crossing;
    };
    const Case cases[] = {{2.4, 0.72, false}, {47.3, 0.95, false}, {0.5, 2.5, false},
                          {2.4, 1.3, true},   {47.3, 1.2, true},   {5.0, 10.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "sliver " << c.length << " long, " << c.width << " tolerances wide");
        EXPECT_EQ(zdSelfCrossing::CrossesItself(*SliverAtACorner(c.length, c.width * kTolerance), kTolerance),
                  c.crossing);
    }
}

} // namespace zdSelfCrossingTest
