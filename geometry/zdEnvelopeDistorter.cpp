/*
 * Maps unit-square coordinates into a closed boundary by blending its four sampled sides. Setting,
 * copying, transforming or loading a boundary leads to Rebuild, which takes the corner points and
 * samples the edges; MapUV then works from those two alone and does not touch the contour. After a
 * rebuild the boundary and all four curves exist together or not at all, and the other methods
 * rely on that. The resolution has to be set before the boundary, because sampling happens at
 * once.
 */
#include "geometry/zdEnvelopeDistorter.h"

#include "geometry/zdContour.h"
#include "platform/Archive.h"

#include <cmath>

GX_IMPLEMENT_SERIAL(zdEnvelopeDistorter, SerialObject, 1)

namespace {
constexpr int32_t kDistorterVersion = 1;
// A box must be at least this wide or high to make a rectangle.
constexpr double kMinBoxSize = 1e-8;
// Corner points and samples agree within this.
constexpr double kSameTolerance = 1e-9;

// Out-of-range values are replaced, not clamped to the nearer end: 40 stays 40, while 0 and 250
// both become 100.
int ForcedResolution(int resolution) {
    return resolution >= 1 && resolution <= kZdDefaultEdgeResolution ? resolution : kZdDefaultEdgeResolution;
}
} // namespace

zdEnvelopeDistorter::zdEnvelopeDistorter() = default;

zdEnvelopeDistorter::zdEnvelopeDistorter(const zdContour* boundary, const std::array<int, 4>& corners,
                                         int resolution)
    : m_resolution(ForcedResolution(resolution)) {
    SetBoundary(boundary, corners);
}

zdEnvelopeDistorter::zdEnvelopeDistorter(const geBox2& box, int resolution)
    : m_resolution(ForcedResolution(resolution)) {
    if (box.IsInvalid() || (box.XLength() < kMinBoxSize && box.YLength() < kMinBoxSize))
        return;
    zdContour rectangle(0.0);
    // Drawn from the minimum corner along the bottom, up the right side, back along the top and
    // down the left, so that span k starts at corner k and the indices are simply 0 to 3.
    rectangle.AppendPoint(box.min.x, box.min.y);
    rectangle.LineTo(box.max.x, box.min.y);
    rectangle.LineTo(box.max.x, box.max.y);
    rectangle.LineTo(box.min.x, box.max.y);
    rectangle.LineTo(box.min.x, box.min.y);
    SetBoundary(&rectangle, {0, 1, 2, 3});
}

zdEnvelopeDistorter::~zdEnvelopeDistorter() = default;

void zdEnvelopeDistorter::ComputeCornerPoints() {
    for (size_t k = 0; k < 4; ++k)
        if (const zdSpan* span = m_boundary ? m_boundary->GetSpanByIndex(m_corners[k]) : nullptr)
            m_cornerPoints[k] = span->StartPoint2D();
}

bool zdEnvelopeDistorter::BuildEdgeCurves() {
    FreeEdgeCurves();
    if (!m_boundary)
        return false;
    const int last = m_boundary->Count() - 1;
    // Each edge stops one span before the next corner, and the last runs to the final span, so the
    // indices must ascend: two equal corners give last < first, which Build refuses. The boundary
    // runs round the shape, so top and left are met backwards and are reversed to make u and v
    // grow the same way on opposite edges. Corners 0, 2, 3, 5 on six spans give 0..1, 2..2, 3..4
    // and 5..5.
    const struct {
        int first, last;
        bool reverse;
    } edges[] = {{m_corners[0], m_corners[1] - 1, false},
                 {m_corners[1], m_corners[2] - 1, false},
                 {m_corners[2], m_corners[3] - 1, true},
                 {m_corners[3], last, true}};
    for (size_t k = 0; k < 4; ++k) {
        m_curves[k] = zdEnvelopeEdgeCurve::Build(m_boundary.get(), edges[k].first, edges[k].last,
                                                 edges[k].reverse, m_resolution);
        if (!m_curves[k]) {
            // All four or none: HasEdgeCurves looks at the first curve only.
            FreeEdgeCurves();
            return false;
        }
    }
    return true;
}

void zdEnvelopeDistorter::FreeEdgeCurves() {
    for (auto& curve : m_curves)
        curve.reset();
}

bool zdEnvelopeDistorter::Rebuild() {
    ComputeCornerPoints();
    if (BuildEdgeCurves())
        return true;
    // Keeps a boundary from remaining without curves to map through.
    m_boundary.reset();
    return false;
}

bool zdEnvelopeDistorter::SetBoundary(const zdContour* boundary, const std::array<int, 4>& corners) {
    // The old boundary is freed before the argument is cloned, so the argument must not be this
    // distorter's own boundary.
    m_boundary.reset();
    FreeEdgeCurves();
    if (!boundary)
        return false;
    m_boundary = boundary->Clone();
    if (!m_boundary)
        return false;
    for (size_t k = 0; k < 4; ++k)
        m_corners[k] = corners[k];
    return Rebuild();
}

bool zdEnvelopeDistorter::CopyFrom(const zdEnvelopeDistorter* other) {
    m_boundary.reset();
    FreeEdgeCurves();
    if (!other || !other->m_boundary)
        return false;
    m_boundary = other->m_boundary->Clone();
    if (!m_boundary)
        return false;
    m_corners = other->m_corners;
    return Rebuild();
}

std::unique_ptr<zdEnvelopeDistorter> zdEnvelopeDistorter::Clone() const {
    auto copy = std::make_unique<zdEnvelopeDistorter>();
    // Must come before SetBoundary, which samples the edges at this resolution.
    copy->m_resolution = m_resolution;
    if (!copy->SetBoundary(m_boundary.get(), {m_corners[0], m_corners[1], m_corners[2], m_corners[3]}))
        return nullptr;
    return copy;
}

void zdEnvelopeDistorter::Transform(const geMatrix3& m) {
    if (!m_boundary)
        return;
    m_boundary->Transform(m);
    // The edges are sampled afresh instead of transforming the samples, since a matrix that scales
    // unevenly would leave them no longer equally spaced along the edge.
    Rebuild();
}

const zdContour* zdEnvelopeDistorter::GetBoundary(std::array<int, 4>& corners) const {
    for (size_t k = 0; k < 4; ++k)
        corners[k] = m_corners[k];
    return m_boundary.get();
}

geBox2 zdEnvelopeDistorter::GetBoundaryBox() const {
    return m_boundary ? m_boundary->BoundingBox2D() : geBox2();
}

bool zdEnvelopeDistorter::DiffersFrom(const zdEnvelopeDistorter* other) const {
    if (!other || !m_boundary || !other->m_boundary || !HasEdgeCurves())
        return true;
    if (m_boundary->Count() != other->m_boundary->Count() || m_corners != other->m_corners)
        return true;
    for (size_t k = 0; k < 4; ++k)
        if (!m_cornerPoints[k].IsCoincident(other->m_cornerPoints[k], kSameTolerance))
            return true;
    for (size_t k = 0; k < 4; ++k) {
        const zdEnvelopeEdgeCurve* a = m_curves[k].get();
        const zdEnvelopeEdgeCurve* b = other->m_curves[k].get();
        // Segment count and step must match exactly; only points get the 1e-9 tolerance.
        if (!a || !b || a->points.empty() || b->points.empty() || a->segments != b->segments ||
            a->step != b->step)
            return true;
        // The sample at index `segments` is left out because it is the edge's end, a corner
        // already compared above.
        for (size_t i = 0; i < size_t(a->segments); ++i)
            if (!a->points[i].IsCoincident(b->points[i], kSameTolerance))
                return true;
    }
    return false;
}

void zdEnvelopeDistorter::MapUV(gePoint2& out, double u, double v) const {
    if (!HasEdgeCurves()) {
        out.SetInvalid();
        return;
    }
    const gePoint2 b = m_curves[Bottom]->Evaluate(u);
    const gePoint2 t = m_curves[Top]->Evaluate(u);
    const gePoint2 l = m_curves[Left]->Evaluate(v);
    const gePoint2 r = m_curves[Right]->Evaluate(v);
    const gePoint2& p00 = m_cornerPoints[0];
    const gePoint2& p10 = m_cornerPoints[1];
    const gePoint2& p11 = m_cornerPoints[2];
    const gePoint2& p01 = m_cornerPoints[3];
    // Adds the blend between bottom and top to the blend between left and right, then subtracts
    // the bilinear blend of the corners, which the sum holds twice. For a box 10 wide from x = 0,
    // u = 0.25 and v = 0.5 give 2.5 + 2.5 - 2.5 = 2.5 in x.
    auto blend = [&](double gePoint2::*c) {
        return (1 - v) * b.*c + v * t.*c + (1 - u) * l.*c + u * r.*c - (1 - u) * (1 - v) * p00.*c -
               u * (1 - v) * p10.*c - (1 - u) * v * p01.*c - u * v * p11.*c;
    };
    out = gePoint2(blend(&gePoint2::x), blend(&gePoint2::y));
}

void zdEnvelopeDistorter::MapPoint(gePoint3& out, const gePoint3& in) const {
    gePoint2 p;
    MapUV(p, in.x, in.y);
    out = gePoint3(p, in.z);
}

void zdEnvelopeDistorter::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kDistorterVersion;
        ar.WriteObject(m_boundary.get());
        for (int32_t c : m_corners)
            ar << c;
        ar << m_resolution;
        return;
    }
    ar.ReadVersion(kDistorterVersion, "zdEnvelopeDistorter::Serialize");
    const size_t before = ar.Position();
    m_boundary.reset(ar.ReadObject<zdContour>());
    // So few bytes mean that the archive held only a reference to an object read earlier, which
    // already has an owner. The pointer is released before the throw so that it is not deleted
    // twice.
    if (m_boundary && ar.Position() - before <= kArchiveMaxBackReferenceBytes) {
        (void)m_boundary.release(); // owned by whoever read it first
        throw ArchiveError("Corrupt archive: envelope boundary stored twice");
    }
    // Needed when the archive holds no boundary: Rebuild is then skipped, and curves left from
    // before would still be mapped through.
    FreeEdgeCurves();
    for (int32_t& c : m_corners)
        ar >> c;
    // Taken without ForcedResolution, so 250 stays 250. With a boundary present, a value Build
    // does not accept makes the rebuild fail and the load throw.
    ar >> m_resolution;
    // A distorter stored without a boundary loads as one; a boundary whose edges cannot be built
    // makes the archive unusable.
    if (m_boundary && !Rebuild())
        throw ArchiveError("zdEnvelopeDistorter::Serialize - failed to create edge curves");
}
