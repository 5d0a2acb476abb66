#pragma once
// The baseline a text block lays its lines along: a straight line, the polyline of an arc, or a
// copy of a drawn vector.  Keeps the contour and a polyline sampled from it (at ten times the
// contour's tolerance) with every segment's length, so that characters are placed by distance.
// Invariant: after every change of the contour the polyline and lengths describe it.
//
// Archive form (class "txtBaseCurve", schema 1), version 1: int32 version, object reference to
// the zdContour (null allowed); the polyline is rebuilt after reading.
#include "geometry/geMatrix3.h"
#include "geometry/gePoint2.h"
#include "platform/SerialObject.h"

#include <memory>
#include <vector>

class zdContour;

// Tolerance (model units) of the contour of a straight baseline.
inline constexpr double kTxtStraightCurveTolerance = 0.001;
// Length given to a segment whose points coincide, so the cursor never divides by zero.
inline constexpr double kTxtDegenerateSegmentLength = 1e-10;

class txtBaseCurve : public SerialObject {
    GX_DECLARE_SERIAL(txtBaseCurve)
public:
    txtBaseCurve();
    txtBaseCurve(const gePoint2& from, const gePoint2& to);
    // A clone of the contour (none when it is null or empty).
    explicit txtBaseCurve(const zdContour* contour);
    ~txtBaseCurve() override;

    void Serialize(Archive& ar) override;
    std::unique_ptr<txtBaseCurve> Clone() const;

    // Resamples the polyline; false without a contour or with fewer than two points.
    bool Rebuild();
    void ComputeLengths();
    void Transform(const geMatrix3& m);

    bool HasContour() const;
    const zdContour* Contour() const { return m_contour.get(); }
    const std::vector<gePoint2>& Points() const { return m_points; }
    const std::vector<double>& SegmentLengths() const { return m_lengths; }
    double TotalLength() const { return m_totalLength; }
    // Usable for placing text: a polyline of at least two points.
    bool HasPolyline() const { return m_points.size() >= 2; }

    gePoint2 GetStartPoint() const;
    gePoint2 GetEndPoint() const;
    gePoint2 GetMiddlePoint() const;

private:
    std::unique_ptr<zdContour> m_contour;
    std::vector<gePoint2> m_points;
    std::vector<double> m_lengths;
    double m_totalLength = 0.0;
};
