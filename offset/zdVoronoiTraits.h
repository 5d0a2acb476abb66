/*
 * Assembles the template arguments of the Voronoi builder: CoordinateTraits supplies the number
 * types and conversions, Predicates the geometric tests with only the circle formation replaced.
 * CircleFormation sends events with two or three points straight to Boost. For events with two or
 * three segments it asks the line-circle functions first and falls back to Boost when they return
 * false.
 */
#pragma once
// The Voronoi builder as the kernel runs it: Boost.Polygon's builder over 32-bit grid input, with
// a faster exact integer and circle events of segments settled in double-double arithmetic
// where that is provably accurate (zdVoronoiBigInt.h, zdVoronoiLineCircle.h).
#include "offset/zdVoronoiBigInt.h"
#include "offset/zdVoronoiLineCircle.h"

#include <boost/polygon/detail/voronoi_ctypes.hpp>
#include <boost/polygon/detail/voronoi_predicates.hpp>
#include <boost/polygon/voronoi_builder.hpp>

#include <cmath>
#include <cstdint>

namespace zdVoronoiExact {

// Found by argument-dependent lookup from the builder's predicates.
inline bool is_pos(const BigInt& v) {
    // Count() carries the sign of the number and is zero for zero, so the three tests need not
    // look at its digits.
    return v.Count() > 0;
}
inline bool is_neg(const BigInt& v) {
    return v.Count() < 0;
}
inline bool is_zero(const BigInt& v) {
    return v.Count() == 0;
}

using ExtendedDouble = boost::polygon::detail::extended_exponent_fpt<double>;

// The plain overloads win over the template for the two class types; built-in numbers take the
// cast.
struct ToDouble {
    template <typename T> double operator()(const T& v) const { return static_cast<double>(v); }
    double operator()(const BigInt& v) const { return v.ToDouble(); }
    double operator()(const ExtendedDouble& v) const { return v.d(); }
};

// Passing mantissa and exponent separately keeps integers beyond a double's range (about 1.8e308)
// finite.
struct ToExtendedDouble {
    ExtendedDouble operator()(const BigInt& v) const {
        const auto [mantissa, exponent] = v.Split();
        return ExtendedDouble(mantissa, exponent);
    }
};

struct CoordinateTraits {
    using int_type = int32_t;
    using int_x2_type = int64_t;
    using uint_x2_type = uint64_t;
    using big_int_type = BigInt;
    using fpt_type = double;
    using efpt_type = ExtendedDouble;
    using ulp_cmp_type = boost::polygon::detail::ulp_comparison<double>;
    using to_fpt_converter_type = ToDouble;
    using to_efpt_converter_type = ToExtendedDouble;
};

using BoostPredicates = boost::polygon::detail::voronoi_predicates<CoordinateTraits>;

// The builder's circle formation with the events of segments tried in double-double first.
template <typename Site, typename Circle> class CircleFormation {
public:
    void ppp(const Site& s1, const Site& s2, const Site& s3, Circle& c) { m_boost.ppp(s1, s2, s3, c); }
    void pps(const Site& s1, const Site& s2, const Site& s3, int segmentIndex, Circle& c) {
        m_boost.pps(s1, s2, s3, segmentIndex, c);
    }
    // The builder's predicate passes the point first, whatever its place among the three sites;
    // pointIndex keeps that place, and 2 means the point lies between the two segments.
    void pss(const Site& s1, const Site& s2, const Site& s3, int pointIndex, Circle& c) {
        CircleEvent event;
        // The first segment runs from its point 1 to its point 0, as in Boost's own pss, while s3
        // keeps its order. Swapping either one changes which side of the line the circle is sought
        // on.
        const GridSegment first{s2.x1(), s2.y1(), s2.x0(), s2.y0()};
        if (CircleOfPointAndTwoLines({s1.x(), s1.y()}, first, Grid(s3), pointIndex == 2, event))
            c = Circle(event.x, event.y, event.lowerX);
        else
            m_boost.pss(s1, s2, s3, pointIndex, c);
    }
    void sss(const Site& s1, const Site& s2, const Site& s3, Circle& c) {
        CircleEvent event;
        if (CircleOfThreeLines(Grid(s1), Grid(s2), Grid(s3), event))
            c = Circle(event.x, event.y, event.lowerX);
        else
            m_boost.sss(s1, s2, s3, c);
    }

private:
    static GridSegment Grid(const Site& s) { return {s.x0(), s.y0(), s.x1(), s.y1()}; }

    typename BoostPredicates::template lazy_circle_formation_functor<Site, Circle> m_boost;
};

// The alias hides the one inherited from BoostPredicates, and the builder looks it up by this
// name; the other predicates stay Boost's.
struct Predicates : BoostPredicates {
    template <typename Site, typename Circle>
    using circle_formation_predicate = BoostPredicates::circle_formation_predicate<
        Site, Circle, BoostPredicates::circle_existence_predicate<Site>, CircleFormation<Site, Circle>>;
};

using Builder = boost::polygon::voronoi_builder<int32_t, CoordinateTraits, Predicates>;

} // namespace zdVoronoiExact
