#pragma once
// A circular-arc span held by its ends and its bulge, tan(sweep / 4): positive anticlockwise,
// negative clockwise, 0 a straight chord, +-1 a half circle.  The bulge is kept within [-1, 1]
// on every path (constructors, setters, loading), so an arc never sweeps more than 180 degrees.
// Centre, radius, mid point and tangents are derived from the chord and the bulge (2D; derived
// points take the start's z).
#include "geometry/zdSpan.h"

#include <vector>

// The bulge of a quarter circle, tan(pi / 8).
inline constexpr double kZdQuarterCircleBulge = 0.41421356237309515;

// Which side of an arc its facets may stray to: Inside, chords with their ends on the arc (the
// centre's side); Outside, tangents whose corners lie beyond it (never nearer the centre than
// the radius).
enum class zdFacetSide { Inside, Outside };

// Clamps to [-1, 1]; a non-finite bulge becomes 0.
double zdClampBulge(double bulge);
// The bulge of each half of an arc split at its middle: tan(x / 2) from tan(x), x a quarter of
// the whole sweep. An infinite bulge (a full turn) gives half circles.
double zdHalfArcBulge(double bulge);

class zdArcSpan : public zdSpan {
    GX_DECLARE_SERIAL(zdArcSpan)
public:
    // Dynamic creation: base defaults, bulge 0.
    zdArcSpan() = default;
    zdArcSpan(const gePoint3& start, const gePoint3& end, double bulge, zdSpanType kind = zdSpanType::Arc);
    // Through a point on the arc (MoveControlPoint(0, pointOnArc)).
    zdArcSpan(const gePoint3& start, const gePoint3& end, const gePoint2& pointOnArc,
              zdSpanType kind = zdSpanType::Arc);
    // About a centre (SetBulgeFromCentre).
    zdArcSpan(const gePoint3& start, const gePoint3& end, const gePoint3& centre, bool anticlockwise,
              zdSpanType kind = zdSpanType::Arc);

    void Serialize(Archive& ar) override;
    std::unique_ptr<zdSpan> Clone() const override;
    bool TakeShapeOf(const zdSpan& other) override { return TakeShapeOfSameClass(*this, other); }
    bool SplitAtParameter(double t, std::unique_ptr<zdSpan>& first,
                          std::unique_ptr<zdSpan>& second) const override;
    // Facets at even steps of angle, their ends on the arc, straying at most tol inside it.
    // The facets Polygonize makes at `tol`: 1 when the chord will do, never more than
    // kMostPolygonFacets.
    int PolygonFacets(double tol) const;
    bool Polygonize(zdPolygonizeCallback callback, void* user, bool endsOnly, double tol) const override;
    // The inner facet points from start to end (both left out) straying at most tol (> 0) to
    // that side of the arc; inside, none when the arc's sagitta is within tol (its chord will
    // do).  Steps of at most pi / 20, so outside corners stay within 0.4 % of the radius; at
    // most 2^20 points.
    std::vector<gePoint2> FacetPoints(double tol, zdFacetSide side) const;
    // Swaps the ends and negates the bulge.
    bool Reverse() override;
    // Maps the ends; the bulge is kept, so a mirror reverses the sense unless the caller negates it.
    bool Transform(const geMatrix3& m) override;
    double ClosestDistSq(const gePoint2& p, double* param, gePoint2* closest, double tol) const override;
    // The rational parameter (not proportional to the angle); clamped to the ends.
    gePoint2 PointAtParameter(double t, double tol) const override;
    int NumberOfControlPoints() const override;
    double LengthShareAt(double t) const override;
    double ParameterAtLengthShare(double share) const override;
    // Index 0: the arc's mid point.
    gePoint2 GetControlPointPosition(int index) const override;
    // Index 0: the arc through p (a half circle toward p when p is beyond the chord's circle).
    bool MoveControlPoint(int index, const gePoint2& p) override;
    geVector2 StartVector(bool normalise) const override;
    geVector2 EndVector(bool normalise) const override;
    int GetNumSnapPoints() const override;
    // 0: the mid point (kind 2); 1: the centre (kind 3); other indices leave out unchanged.
    void GetSnapPoint(int index, double tol, zdSnapPoint& out) const override;

    bool IsAntiClockwise() const { return m_bulge > 0.0; }
    bool IsCCW() const { return IsAntiClockwise(); }
    // A bulge of 0 counts as clockwise.
    bool IsClockwise() const { return !(m_bulge > 0.0); }
    bool IsCW() const { return IsClockwise(); }
    double Bulge() const { return m_bulge; }
    // Clamped to [-1, 1].
    void SetBulge(double bulge);
    // Keeps an arc of more than half a turn (|bulge| > 1; a non-finite bulge becomes 0). Only
    // for script spans: the contour splits such arcs (zdContour::SplitWideArcs) before the
    // program uses it, since the span's own queries assume at most a half circle.
    void SetWideBulge(double bulge);
    // The radius (0 for a straight chord) and, when asked, the centre (the chord's mid point then).
    double RadiusAndCentre(gePoint3* centre) const;
    gePoint3 ArcMidPoint() const;
    // The swept angle in [0, 2 pi); pi with radius 0 for a straight chord.
    double CalculateArcAngleInRadians(double* radius, gePoint3* centre) const;
    // The arc of at most 180 degrees on the side of the chord away from the centre; a centre on
    // the chord's mid point gives the half circle in the asked direction.
    void SetBulgeFromCentre(const gePoint3& centre, bool anticlockwise);
    // Whether p (on the arc's circle about centre) lies within the swept sector.
    bool IsInArcSector(const gePoint3& p, const gePoint3& centre) const;
    // The rational form with z = start.z.
    gePoint3 PointAtParameter3D(double t) const;

    // The finest tolerance the arc is facetted at: a tolerance below it (mm, as the arc) is
    // coarsened to it before facetting, which bounds the facets of any arc to about
    // sweep x sqrt(height / tolerance) <= some 22,000 whatever the tolerance asked.
    double FinestFacetTolerance() const;
    // Facet tolerance for an arc this high (sagitta, mm): the height times this.
    static constexpr double kFinestFacetTolerancePerHeight = 1e-8;
    // More facets than any arc takes at its finest tolerance (2 pi / (4 sqrt(1e-8)), some 15,700,
    // for a whole circle): what a contour's facet budget counts an arc as before asking it.
    static constexpr int kMostPolygonFacets = 1 << 14;
    // The coarsest facet step of Polygonize, in radians (pi / 20): even a coarse tolerance
    // gives an arc this many facets per radian of sweep.
    static constexpr double kCoarsestFacetStepRadians = 0.15707963267948966;

private:
    // Facets for FacetPoints: 1 when the chord will do.
    int FacetCount(double tol, zdFacetSide side) const;
    // The n - 1 points at even steps of angle strictly between the ends, on the arc.
    std::vector<gePoint2> ArcFacetPoints(int n) const;
    // The span parameter of f, a point on the arc's circle within its sector.
    double ParameterOfPointOnArc(const gePoint2& f, const gePoint2& centre) const;

    double m_bulge = 0.0;
};

// Radius (|R|) and centre of the arc with these ends and bulge; radius 0 and the chord's mid
// point for a zero sagitta.
double RadiusAndCentreFromBulge(const gePoint3& start, const gePoint3& end, double bulge, gePoint3* centre);
// Unset when the ends coincide within 1e-9 (3D).
gePoint3 ArcMidPointFromBulge(const gePoint3& start, const gePoint3& end, double bulge);
// The bulge of the arc from start to end through its mid point q; positive when q lies right of
// the chord; 0 for a zero chord; not clamped.
double BulgeFromMidPoint(const gePoint3& start, const gePoint3& end, const gePoint3& q);
// BulgeFromMidPoint clamped to [-1, 1].
double ArcBulgeFromMidPoint(const gePoint3& start, const gePoint3& end, const gePoint3& q);
// The bulge of the arc of this radius about this centre; a negative radius takes the far side.
double ArcBulgeFromRadiusAndCentre(const gePoint3& start, const gePoint3& end, double radius,
                                   const gePoint3& centre);
