#pragma once
// Helpers shared by the span tests: recording a span's facet walk.
#include "geometry/zdSpan.h"

#include <gtest/gtest.h>

#include <vector>

struct RecordedPoint {
    gePoint3 point;
    zdPointPosition position;
    zdSpanType pieceCode;
};

// Every point a span's Polygonize reports, and its result.
struct FacetRecord {
    std::vector<RecordedPoint> points;
    bool result = false;
};

inline FacetRecord RecordFacets(const zdSpan& span, double tol, bool endsOnly = false, int stopAfter = -1) {
    FacetRecord r;
    r.result = span.PolygonizeWith(
        [&](const gePoint3& p, zdPointPosition pos, const zdSpan* s, zdSpanType code) {
            EXPECT_EQ(s, &span);
            r.points.push_back({p, pos, code});
            return stopAfter < 0 || int(r.points.size()) < stopAfter;
        },
        endsOnly, tol);
    return r;
}
