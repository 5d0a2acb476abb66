/*
 * Declares the straight kind of span, which holds no data of its own beyond the base's ends and
 * kind and overrides the base's operations with their straight-line answers.
 */
#pragma once
// A straight span.
#include "geometry/zdSpan.h"

class zdLineSpan : public zdSpan {
    GX_DECLARE_SERIAL(zdLineSpan)
public:
    zdLineSpan() = default;
    // Kind NormalLine.
    zdLineSpan(const gePoint3& start, const gePoint3& end);
    // Takes the kind as given, which is how Clone keeps a kind other than NormalLine.
    zdLineSpan(const gePoint3& start, const gePoint3& end, zdSpanType kind);

    void Serialize(Archive& ar) override;
    std::unique_ptr<zdSpan> Clone() const override;
    bool TakeShapeOf(const zdSpan& other) override { return TakeShapeOfSameClass(*this, other); }
    // Both halves are NormalLine whatever this span's kind.
    bool SplitAtParameter(double t, std::unique_ptr<zdSpan>& first,
                          std::unique_ptr<zdSpan>& second) const override;
    // Reports exactly two points at most, both as NormalLine.
    bool Polygonize(zdPolygonizeCallback callback, void* user, bool endsOnly, double tol) const override;
    // Either out pointer may be null; the result is the squared distance in plan.
    double ClosestDistSq(const gePoint2& p, double* param, gePoint2* closest, double tol) const override;
    // Not clamped.
    gePoint2 PointAtParameter(double t, double tol) const override;
    geVector2 StartVector(bool normalise) const override;
    geVector2 EndVector(bool normalise) const override;

    // The foot's parameter in 2D, clamped to [0, 1].
    double ClosestParameterToPoint(const gePoint2& p) const;
};
