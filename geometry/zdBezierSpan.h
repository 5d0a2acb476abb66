#pragma once
// A cubic Bezier span: P0 = start, P1 = control1, P2 = control2, P3 = end.  Flat: the controls
// are 2D and facets take their z from the span's end.  Kind is always Bezier.
//
// Invariant (ValidateControlPoints, run by the constructor, MoveControlPoint and loading): both
// controls are finite, neither is unset, and neither lies on its own end unless the ends coincide.
#include "geometry/zdSpan.h"

class zdBezierSpan : public zdSpan {
    GX_DECLARE_SERIAL(zdBezierSpan)
public:
    // Dynamic creation: both controls unset until read.
    zdBezierSpan();
    zdBezierSpan(const gePoint3& start, const gePoint3& end, const gePoint2& control1,
                 const gePoint2& control2);

    void Serialize(Archive& ar) override;
    std::unique_ptr<zdSpan> Clone() const override;
    bool TakeShapeOf(const zdSpan& other) override { return TakeShapeOfSameClass(*this, other); }
    // Both halves take the start's z at all four ends.
    bool SplitAtParameter(double t, std::unique_ptr<zdSpan>& first,
                          std::unique_ptr<zdSpan>& second) const override;
    // Subdivision to tol, at most 1024 facets; endsOnly is ignored.
    bool Polygonize(zdPolygonizeCallback callback, void* user, bool endsOnly, double tol) const override;
    bool Reverse() override;
    bool Transform(const geMatrix3& m) override;
    // tol is not used.
    double ClosestDistSq(const gePoint2& p, double* param, gePoint2* closest, double tol) const override;
    gePoint2 PointAtParameter(double t, double tol) const override;
    int NumberOfControlPoints() const override;
    // 0: control1; any other index: control2.
    gePoint2 GetControlPointPosition(int index) const override;
    bool MoveControlPoint(int index, const gePoint2& p) override;
    geVector2 StartVector(bool normalise) const override;
    geVector2 EndVector(bool normalise) const override;

    const gePoint2& Control1() const { return m_control1; }
    const gePoint2& Control2() const { return m_control2; }
    // The four points P0..P3 in 2D.
    void GetControlPolygon(gePoint2 v[4]) const;
    void ValidateControlPoints();

private:
    gePoint2 m_control1;
    gePoint2 m_control2;
};
