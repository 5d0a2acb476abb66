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
// Straight sides shorter than this fraction of the facetting tolerance are left out (their end
// joins the next side): a micro loop of a few such sides would cross the outline and turn a lobe
// of the region inside out.  The outline moves by less than the fraction times the tolerance.
inline constexpr double kZdFeedMinSideFraction = 0.01;

class zdVoronoiSiteFeeder {
public:
    zdVoronoiSiteFeeder(zdVoronoiKernel& kernel, const zdContour& contour);

    // Walks the contour at the facetting tolerance (world units), leaving out straight sides shorter
    // than kZdFeedMinSideFraction of it.  keepArcs: plain arcs arrive by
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
    gePoint3 m_lastPoint;   // the last point fed; unset until the first point
    double m_minSide = 0.0; // world units
    const zdSpan* m_lastSpan = nullptr;
    const zdContour& m_contour;
};
