#pragma once
// How finely a contour may be facetted, decided before facetting it (every zdContour::Polygonize
// asks).  No facet of an honest facetting of a line or an arc is shorter than about twice the
// tolerance (an arc whose radius is below the tolerance is one chord, and the chord of a larger
// one at that sagitta is longer) unless the arc's coarsest step made it, so such spans of length
// L need at most their count, their arcs' coarsest steps and L / (2 tolerance) facets; the limit
// allows twice that.  A Bezier is halved at most ten times, so it is allowed what its halving
// can make.  No contour gets more than kMaxContourFacets walked points (facets and each span's
// first point) whatever its size.  A contour past its limit is facetted at a coarser tolerance,
// and the caller's sink is told.
#include "geometry/zdContour.h"

#include <cstdint>

class utDiagnosticSink;

inline constexpr int64_t kMaxContourFacets = kZdContourMaxWalkPoints;
inline constexpr const char* kFacettingCoarsenedText =
    "A contour would have been facetted into %1 points at a tolerance of %2 mm; it was facetted "
    "at %3 mm instead (%4 points).";

struct zdFacetPlan {
    double toleranceMm = 0.0; // the tolerance to facet at
    int64_t facets = 0;       // the facets that gives (at most, when not coarsened)
    bool coarsened = false;   // coarser than asked
};

// The facets Polygonize makes of `contour` at `toleranceMm`, counted without making them.
int64_t zdCountContourFacets(const zdContour& contour, double toleranceMm);
// The most facets `contour` may take at `toleranceMm`.
int64_t zdContourFacetLimit(const zdContour& contour, double toleranceMm);
// The asked tolerance when the contour stays within its limit; else the finest tolerance
// (doubling from the asked one) that does, reported to `sink` ("FacettingCoarsened").
zdFacetPlan zdPlanContourFacets(const zdContour& contour, double toleranceMm, utDiagnosticSink* sink);
