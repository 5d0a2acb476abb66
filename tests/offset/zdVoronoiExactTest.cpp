// The Voronoi builder's arithmetic: the 64-bit-limb integer against Boost.Polygon's own, the
// double-double circles against Boost's multi-precision ones, and whole diagrams of flattened
// curves built both ways.
#include "offset/zdVoronoiBigInt.h"
#include "offset/zdVoronoiLineCircle.h"
#include "offset/zdVoronoiTraits.h"

#include <boost/polygon/point_data.hpp>
#include <boost/polygon/segment_data.hpp>
#include <boost/polygon/voronoi.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace zdVoronoiExactTest {

namespace {

namespace bp = boost::polygon;
namespace bpd = boost::polygon::detail;
using zdVoronoiExact::BigInt;
using BoostInt = bpd::extended_int<64>;
using BoostPredicates = bpd::voronoi_predicates<bpd::voronoi_ctype_traits<int32_t>>;
using Site = bpd::site_event<int32_t>;
using Circle = bpd::circle_event<double>;
using BoostExact = BoostPredicates::mp_circle_formation_functor<Site, Circle>;

// The magnitude as 32-bit chunks, lowest first, with the sign apart.
struct Chunks {
    std::vector<uint32_t> magnitude;
    int sign = 0;
    bool operator==(const Chunks&) const = default;
};

Chunks ChunksOf(const BigInt& v) {
    Chunks c;
    c.sign = v.Count() > 0 ? 1 : v.Count() < 0 ? -1 : 0;
    for (int i = 0; i < v.Size(); ++i) {
        c.magnitude.push_back(static_cast<uint32_t>(v.Limbs()[i]));
        c.magnitude.push_back(static_cast<uint32_t>(v.Limbs()[i] >> 32));
    }
    while (!c.magnitude.empty() && c.magnitude.back() == 0)
        c.magnitude.pop_back();
    return c;
}

Chunks ChunksOf(const BoostInt& v) {
    Chunks c;
    c.sign = v.count() > 0 ? 1 : v.count() < 0 ? -1 : 0;
    c.magnitude.assign(v.chunks(), v.chunks() + v.size());
    return c;
}

// A pair of equal integers built from the same 64-bit factors and sums.
struct Both {
    BigInt mine;
    BoostInt boost;
};

Both Make(int64_t v) {
    return {BigInt(v), BoostInt(v)};
}
Both operator*(const Both& a, const Both& b) {
    return {a.mine * b.mine, a.boost * b.boost};
}
Both operator+(const Both& a, const Both& b) {
    return {a.mine + b.mine, a.boost + b.boost};
}
Both operator-(const Both& a, const Both& b) {
    return {a.mine - b.mine, a.boost - b.boost};
}

int64_t RandomWord(std::mt19937_64& random) {
    switch (random() % 4) {
    case 0:
        return static_cast<int64_t>(random() % 2001) - 1000;
    case 1:
        return static_cast<int64_t>(random()); // any sign, any size
    case 2:
        return INT64_MAX - static_cast<int64_t>(random() % 3); // carries all the way up
    default:
        return -static_cast<int64_t>(random() >> (random() % 63));
    }
}

TEST(zdVoronoiBigInt, SumsAndProductsEqualBoostsInteger) {
    std::mt19937_64 random(87);
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        // Products of up to eight words, then sums and differences of such products.
        std::array<Both, 4> values;
        for (Both& v : values) {
            v = Make(RandomWord(random));
            const int factors = 1 + int(random() % 8);
            for (int f = 1; f < factors; ++f)
                v = v * Make(RandomWord(random));
        }
        const std::array<Both, 6> results{
            values[0] + values[1], values[0] - values[1],
            values[2] - values[2], values[0] * values[1] - values[2] * values[3],
            values[3] * Make(0),   (values[0] - values[1]) * (values[2] + values[3])};
        for (const Both& r : results) {
            ASSERT_EQ(ChunksOf(r.mine), ChunksOf(r.boost)) << "round " << round;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 18000);
}

TEST(zdVoronoiBigInt, ConversionToDoubleRoundsTheWholeValue) {
    const BigInt two64 = BigInt(int64_t(1) << 32) * BigInt(int64_t(1) << 32);
    const BigInt mantissa = BigInt((int64_t(1) << 53) + 1); // one bit more than a double holds
    struct Case {
        BigInt value;
        double expected;
    };
    const Case cases[] = {
        {BigInt(int64_t(0)), 0.0},
        {BigInt(int64_t(-7)), -7.0},
        {BigInt(INT64_MAX), 0x1p63},
        // Exactly halfway: ties go to the even mantissa.
        {mantissa * two64, 0x1p117},
        // Just above halfway, by a bit 117 places below: rounds up.
        {mantissa * two64 + BigInt(int64_t(1)), 0x1p117 + 0x1p65},
        {-(mantissa * two64 + BigInt(int64_t(1))), -(0x1p117 + 0x1p65)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.ToDouble(), c.expected);
        const auto [m, e] = c.value.Split();
        EXPECT_EQ(std::ldexp(m, e), c.expected);
    }
}

// Vertices of an ellipse's polygon on the grid, anticlockwise.
std::vector<zdVoronoiExact::GridPoint> Ellipse(double cx, double cy, double rx, double ry, int sides,
                                               double turn) {
    std::vector<zdVoronoiExact::GridPoint> points;
    for (int i = 0; i < sides; ++i) {
        const double t = turn + 2.0 * M_PI * i / sides;
        points.push_back(
            {int32_t(std::lround(cx + rx * std::cos(t))), int32_t(std::lround(cy + ry * std::sin(t)))});
    }
    return points;
}

Site SegmentSite(const zdVoronoiExact::GridPoint& a, const zdVoronoiExact::GridPoint& b) {
    return Site(a.x, a.y, b.x, b.y);
}

// Within a few units in the last place of the larger of the two or of the grid's scale: Boost's
// exact path itself rounds several times.
void ExpectClose(double mine, double boost, const char* what) {
    const double scale = std::max({std::fabs(mine), std::fabs(boost), 1.0});
    EXPECT_NEAR(mine, boost, 32.0 * scale * 0x1p-52) << what;
}

struct Curve {
    double rx, ry;
    int sides;
};

// Consecutive sides of fine polygons: the ill-conditioned events that smooth outlines are made of.
const Curve kCurves[] = {
    {4.0e8, 4.0e8, 360}, {3.0e8, 1.0e8, 500}, {2.0e6, 2.0e6, 180}, {5.0e8, 2.0e8, 64}, {1.0e4, 1.0e4, 720},
};
// Three cases for each side of each curve.
constexpr int kTriples = 3 * (360 + 500 + 180 + 64 + 720);

TEST(zdVoronoiLineCircle, ThreeSidesGiveBoostsExactCircle) {
    int compared = 0, refused = 0;
    for (const Curve& curve : kCurves) {
        const auto p = Ellipse(5.2e8, 5.1e8, curve.rx, curve.ry, curve.sides, 0.1);
        const int n = int(p.size());
        for (int i = 0; i < n; ++i) {
            for (const int gap : {1, 2, 5}) {
                const Site s1 = SegmentSite(p[i], p[(i + 1) % n]);
                const Site s2 = SegmentSite(p[(i + gap) % n], p[(i + gap + 1) % n]);
                const Site s3 = SegmentSite(p[(i + 2 * gap) % n], p[(i + 2 * gap + 1) % n]);
                zdVoronoiExact::CircleEvent mine;
                const auto grid = [](const Site& s) {
                    return zdVoronoiExact::GridSegment{s.x0(), s.y0(), s.x1(), s.y1()};
                };
                const bool ok = zdVoronoiExact::CircleOfThreeLines(grid(s1), grid(s2), grid(s3), mine);
                Circle boost;
                BoostExact().sss(s1, s2, s3, boost);
                if (!ok) {
                    // Only sides the grid made parallel, where there is no circle.
                    EXPECT_FALSE(std::isfinite(boost.x()));
                    ++refused;
                    continue;
                }
                ExpectClose(mine.x, boost.x(), "x");
                ExpectClose(mine.y, boost.y(), "y");
                ExpectClose(mine.lowerX, boost.lower_x(), "lower x");
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared + refused, kTriples);
    EXPECT_GT(compared, kTriples * 9 / 10);
}

TEST(zdVoronoiLineCircle, APointAndTwoSidesGiveBoostsExactCircle) {
    int compared = 0;
    for (const Curve& curve : kCurves) {
        const auto p = Ellipse(5.2e8, 5.1e8, curve.rx, curve.ry, curve.sides, 0.1);
        const int n = int(p.size());
        for (int i = 0; i < n; ++i) {
            // A vertex and the sides before and after its neighbours, each way round.
            const Site point(p[(i + 2) % n].x, p[(i + 2) % n].y);
            const Site before = SegmentSite(p[i], p[(i + 1) % n]);
            const Site after = SegmentSite(p[(i + 3) % n], p[(i + 4) % n]);
            for (const int pointIndex : {1, 2, 3}) {
                zdVoronoiExact::CircleEvent mine;
                const zdVoronoiExact::GridSegment first{before.x1(), before.y1(), before.x0(), before.y0()};
                const zdVoronoiExact::GridSegment second{after.x0(), after.y0(), after.x1(), after.y1()};
                if (!zdVoronoiExact::CircleOfPointAndTwoLines({point.x(), point.y()}, first, second,
                                                              pointIndex == 2, mine))
                    continue;
                Circle boost;
                BoostExact().pss(point, before, after, pointIndex, boost);
                ExpectClose(mine.x, boost.x(), "x");
                ExpectClose(mine.y, boost.y(), "y");
                ExpectClose(mine.lowerX, boost.lower_x(), "lower x");
                ++compared;
            }
        }
    }
    // Refused only where the grid put the point on a side's line or beyond it.
    EXPECT_GT(compared, kTriples * 9 / 10);
}

TEST(zdVoronoiLineCircle, CasesItCannotVouchForAreLeftToTheExactPath) {
    using zdVoronoiExact::GridSegment;
    zdVoronoiExact::CircleEvent out;
    // Three parallel lines: the denominator is exactly zero.
    EXPECT_FALSE(
        zdVoronoiExact::CircleOfThreeLines({0, 0, 100, 0}, {100, 50, 0, 50}, {0, 100, 100, 100}, out));
    // A square's sides taken clockwise, every coordinate in range, give its centre.
    ASSERT_TRUE(
        zdVoronoiExact::CircleOfThreeLines({0, 200, 200, 200}, {200, 200, 200, 0}, {200, 0, 0, 0}, out));
    EXPECT_EQ(out.x, 100.0);
    EXPECT_EQ(out.y, 100.0);
    EXPECT_EQ(out.lowerX, 200.0);
    // Coordinates past the range the exact parts fit, above it and below.
    EXPECT_FALSE(zdVoronoiExact::CircleOfThreeLines({0, 200, INT32_MAX, 200}, {200, 200, 200, 0},
                                                    {200, 0, 0, 0}, out));
    EXPECT_FALSE(
        zdVoronoiExact::CircleOfThreeLines({-1, 200, 200, 200}, {200, 200, 200, 0}, {200, 0, 0, 0}, out));
    // Parallel lines, and a point on the lines' crossing.
    EXPECT_FALSE(
        zdVoronoiExact::CircleOfPointAndTwoLines({50, 50}, {0, 0, 100, 0}, {0, 100, 100, 100}, true, out));
    EXPECT_FALSE(zdVoronoiExact::CircleOfPointAndTwoLines({0, 0}, {100, 0, 0, 0}, {0, 0, 0, 100}, true, out));
}

// Vertices of a diagram, sorted.
template <class Builder>
std::vector<std::array<double, 2>> Vertices(const std::vector<bp::segment_data<int32_t>>& segments) {
    bp::voronoi_diagram<double> diagram;
    Builder builder;
    bp::insert(segments.begin(), segments.end(), &builder);
    builder.construct(&diagram);
    std::vector<std::array<double, 2>> vertices;
    for (const auto& v : diagram.vertices())
        vertices.push_back({v.x(), v.y()});
    std::sort(vertices.begin(), vertices.end());
    return vertices;
}

TEST(zdVoronoiLineCircle, DiagramsOfFineOutlinesEqualBoostsOwn) {
    for (const Curve& curve : kCurves) {
        // An ellipse with an ellipse inside it: events on both sides of both outlines.
        std::vector<bp::segment_data<int32_t>> segments;
        for (const double shrink : {1.0, 0.45}) {
            const auto p = Ellipse(5.2e8, 5.1e8, curve.rx * shrink, curve.ry * shrink, curve.sides, shrink);
            for (size_t i = 0; i < p.size(); ++i) {
                const auto& a = p[i];
                const auto& b = p[(i + 1) % p.size()];
                segments.emplace_back(bp::point_data<int32_t>(a.x, a.y), bp::point_data<int32_t>(b.x, b.y));
            }
        }
        const auto mine = Vertices<zdVoronoiExact::Builder>(segments);
        const auto boost = Vertices<bp::default_voronoi_builder>(segments);
        ASSERT_EQ(mine.size(), boost.size()) << curve.sides << " sides";
        // Vertices a few units apart in their last places may sort either way: each of one list
        // must have its match in the other.
        const double tolerance = 32.0 * 0x1p30 * 0x1p-52;
        for (const auto& v : mine) {
            auto it = std::lower_bound(boost.begin(), boost.end(),
                                       std::array<double, 2>{v[0] - tolerance, -HUGE_VAL});
            bool found = false;
            for (; it != boost.end() && (*it)[0] <= v[0] + tolerance && !found; ++it)
                found = std::fabs((*it)[1] - v[1]) <= tolerance;
            EXPECT_TRUE(found) << curve.sides << " sides: " << v[0] << ", " << v[1];
        }
    }
}

} // namespace

} // namespace zdVoronoiExactTest
