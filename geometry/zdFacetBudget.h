#pragma once
// How finely a contour may be facetted, decided before facetting it.  No facet of an honest
// facetting is shorter than about twice the tolerance (an arc whose radius is below the tolerance
// is one chord, and the chord of a larger one at that sagitta is longer), so a contour of length
// L needs at most its spans plus L / (2 tolerance) facets; the limit allows twice that, and never
// more than kMaxContourFacets whatever the size.  A contour past its limit is facetted at a
// coarser tolerance, and the caller's sink is told.
#include <cstdint>

class zdContour;
class utDiagnosticSink;

inline constexpr int64_t kMaxContourFacets = int64_t(1) << 20;
inline constexpr const char* kFacettingCoarsenedText =
    "A contour would have been facetted into %1 points at a tolerance of %2 mm; it was facetted "
    "at %3 mm instead (%4 points).";

struct zdFacetPlan {
    double toleranceMm = 0.0; // the tolerance to facet at
    int64_t facets = 0;       // the facets that gives
    bool coarsened = false;   // coarser than asked
};

// The facets Polygonize makes of `contour` at `toleranceMm`, counted without making them.
int64_t zdCountContourFacets(const zdContour& contour, double toleranceMm);
// The most facets `contour` may take at `toleranceMm`.
int64_t zdContourFacetLimit(const zdContour& contour, double toleranceMm);
// The asked tolerance when the contour stays within its limit; else the finest tolerance
// (doubling from the asked one) that does, reported to `sink` ("FacettingCoarsened").
zdFacetPlan zdPlanContourFacets(const zdContour& contour, double toleranceMm, utDiagnosticSink* sink);
