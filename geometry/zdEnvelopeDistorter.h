#pragma once
// Envelope distortion: a closed boundary contour divided by four corners into a bottom, right,
// top and left edge, onto which unit-square coordinates are mapped by a bilinearly blended Coons
// patch over the four edges sampled at equal steps.  u runs along the bottom and top edges, v
// along the left and right ones; (0, 0) is the first corner.  A rectangle made from a box maps
// exactly: min + (u width, v height).
//
// A distorter without a boundary is unusable: every failure removes the boundary, and mapping
// through such a distorter gives the unset point.
//
// Archive form (class "zdEnvelopeDistorter", schema 1), version 1: int32 version, the boundary as
// an object reference of class "zdContour" (null when there is none), four int32 corner indices,
// int32 resolution (stored and loaded as it is).
#include "geometry/geBox2.h"
#include "geometry/geMatrix3.h"
#include "geometry/zdEnvelopeEdgeCurve.h"
#include "geometry/zdMapper.h"
#include "platform/SerialObject.h"

#include <array>
#include <memory>

class zdContour;

// Samples per edge of the constructors; anything outside 1..100 becomes 100.
inline constexpr int kZdDefaultEdgeResolution = 100;

class zdEnvelopeDistorter : public SerialObject, public zdMapper {
    GX_DECLARE_SERIAL(zdEnvelopeDistorter)
public:
    enum Edge { Bottom = 0, Right = 1, Top = 2, Left = 3 };

    zdEnvelopeDistorter();
    // corners: the span indices whose starts are the corners (0, 0), (1, 0), (1, 1), (0, 1).
    zdEnvelopeDistorter(const zdContour* boundary, const std::array<int, 4>& corners,
                        int resolution = kZdDefaultEdgeResolution);
    // The rectangle of the box; no boundary when the box is empty or smaller than 1e-8 both ways.
    explicit zdEnvelopeDistorter(const geBox2& box, int resolution = kZdDefaultEdgeResolution);
    ~zdEnvelopeDistorter() override;
    zdEnvelopeDistorter(const zdEnvelopeDistorter&) = delete;
    zdEnvelopeDistorter& operator=(const zdEnvelopeDistorter&) = delete;

    void Serialize(Archive& ar) override;
    // Transforms the boundary and rebuilds the edges (no boundary if that fails).
    virtual void Transform(const geMatrix3& m);

    // A copy of the contour becomes the boundary; false (and no boundary) for null or when the
    // edges cannot be built.
    bool SetBoundary(const zdContour* boundary, const std::array<int, 4>& corners);
    // The other's boundary and corners (not its resolution).
    bool CopyFrom(const zdEnvelopeDistorter* other);
    // Null when the copy ends without a boundary.
    std::unique_ptr<zdEnvelopeDistorter> Clone() const;

    // The boundary itself (null when there is none).
    const zdContour* GetBoundary(std::array<int, 4>& corners) const;
    const zdContour* GetBoundary() const { return m_boundary.get(); }
    geBox2 GetBoundaryBox() const;
    int Resolution() const { return m_resolution; }
    const gePoint2& CornerPoint(int k) const { return m_cornerPoints[size_t(k)]; }
    const zdEnvelopeEdgeCurve* EdgeCurve(Edge edge) const { return m_curves[size_t(edge)].get(); }
    bool HasEdgeCurves() const { return m_curves[0] != nullptr; }

    // True unless both have boundaries and edges that agree within 1e-9.
    bool DiffersFrom(const zdEnvelopeDistorter* other) const;

    void MapPoint(gePoint3& out, const gePoint3& in) const override;
    void MapUV(gePoint2& out, double u, double v) const override;
    bool IsValid() const override { return true; }
    const SerialObject* GetOwner() const override { return this; }

private:
    void ComputeCornerPoints();
    bool BuildEdgeCurves();
    void FreeEdgeCurves();
    // Corner points and edges from the boundary; drops the boundary when the edges fail.
    bool Rebuild();

    std::unique_ptr<zdContour> m_boundary;
    std::array<int32_t, 4> m_corners{0, 1, 2, 3};
    int32_t m_resolution = kZdDefaultEdgeResolution;
    std::array<gePoint2, 4> m_cornerPoints; // P00, P10, P11, P01
    std::array<std::unique_ptr<zdEnvelopeEdgeCurve>, 4> m_curves;
};
