#pragma once
// Feeds one contour's facet walk (zdContour::Polygonize) into the Voronoi kernel as a chain of
// segment and arc sites.  A closed contour closes back onto its first kernel point, so the first
// point is never fed twice.
#include "geometry/gePoint3.h"
#include "geometry/zdSpan.h"

class zdContour;
class zdVoronoiKernel;

// Arcs flatter than this (|bulge|) are fed as segments.
inline constexpr double kZdFeedStraightBulge = 1e-8;

class zdVoronoiSiteFeeder {
public:
    zdVoronoiSiteFeeder(zdVoronoiKernel& kernel, const zdContour& contour);

    // Walks the contour at the facetting tolerance (world units).  keepArcs: plain arcs arrive by
    // their ends and become arc sites; otherwise every curve arrives as facets.
    bool Feed(bool keepArcs, double tolerance);

    // The zdPolygonizeCallback; `user` is the feeder.
    static bool FeedPoint(const gePoint3& point, zdPointPosition position, const zdSpan* span,
                          zdSpanType pieceCode, void* user);

    bool IsStarted() const { return m_started; }
    int FirstPoint() const { return m_first; }
    int LastPoint() const { return m_last; }

private:
    bool OnPoint(const gePoint3& point, zdPointPosition position, const zdSpan* span, zdSpanType pieceCode);

    zdVoronoiKernel& m_kernel;
    bool m_started = false;
    int m_last = -1;
    int m_first = -1;
    bool m_closed = false;
    gePoint3 m_lastPoint; // unset until the first point
    const zdSpan* m_lastSpan = nullptr;
    const zdContour& m_contour;
};
