/*
 * Holds the curve a text runs along in two forms: the exact contour, and a polyline sampled from
 * it with its segment lengths and their total. The contour is the source; the polyline is derived
 * by Rebuild and is not archived, so loading and cloning sample it afresh. Code that replaces the
 * contour must call Rebuild afterwards, or the points and lengths no longer match it.
 */
#include "text/txtBaseCurve.h"

#include "geometry/zdContour.h"
#include "platform/Archive.h"
#include "text/txtCurveCursor.h"

#include <cmath>

GX_IMPLEMENT_SERIAL(txtBaseCurve, SerialObject, 1)

namespace {
constexpr int32_t kBaseCurveVersion = 1;
// The polyline is sampled this many times coarser than the contour's own tolerance.
constexpr double kPolylineToleranceFactor = 10.0;
// Segments shorter than this (model units) count as coincident points.
constexpr double kCoincidentSegmentLength = 1e-16;
} // namespace

txtBaseCurve::txtBaseCurve() = default;

txtBaseCurve::txtBaseCurve(const gePoint2& from, const gePoint2& to)
    : m_contour(std::make_unique<zdContour>(kTxtStraightCurveTolerance)) {
    m_contour->AddLine(from, to);
    Rebuild();
}

// The contour is cloned, so the caller keeps its own. A null or empty one gives a curve without
// contour or polyline.
txtBaseCurve::txtBaseCurve(const zdContour* contour) {
    if (contour && !contour->IsEmpty())
        m_contour = contour->Clone();
    Rebuild();
}

txtBaseCurve::~txtBaseCurve() = default;

std::unique_ptr<txtBaseCurve> txtBaseCurve::Clone() const {
    return std::make_unique<txtBaseCurve>(m_contour.get());
}

bool txtBaseCurve::HasContour() const {
    return m_contour && !m_contour->IsEmpty();
}

bool txtBaseCurve::Rebuild() {
    if (!HasContour())
        return false;
    m_points.clear();
    m_lengths.clear();
    m_totalLength = 0.0;
    std::vector<gePoint2> points;
    // A contour tolerance of 0.001 is sampled at 0.01. Fewer than two points make no segment, so
    // the polyline is left empty with total length 0.
    const int n = m_contour->GetPolygon(points, kPolylineToleranceFactor * m_contour->Tolerance());
    if (n < 2)
        return false;
    points.resize(size_t(n));
    m_points = std::move(points);
    // One length per segment, one fewer than the points; the check above keeps this subtraction
    // from wrapping round.
    m_lengths.resize(m_points.size() - 1);
    ComputeLengths();
    return true;
}

void txtBaseCurve::ComputeLengths() {
    m_totalLength = 0.0;
    for (size_t i = 0; i < m_lengths.size(); ++i) {
        const double d = (m_points[i + 1] - m_points[i]).Length();
        m_lengths[i] = d < kCoincidentSegmentLength ? kTxtDegenerateSegmentLength : d;
        m_totalLength += m_lengths[i];
    }
}

// Moves the existing points instead of sampling again, so their number stays the same. Lengths are
// measured anew because a scaling matrix changes them.
void txtBaseCurve::Transform(const geMatrix3& m) {
    if (m_contour)
        m_contour->Transform(m);
    for (gePoint2& p : m_points)
        p = m * p;
    ComputeLengths();
}

// The ends come from the polyline; without one a default point is returned.
gePoint2 txtBaseCurve::GetStartPoint() const {
    return m_points.empty() ? gePoint2() : m_points.front();
}
gePoint2 txtBaseCurve::GetEndPoint() const {
    return m_points.empty() ? gePoint2() : m_points.back();
}

gePoint2 txtBaseCurve::GetMiddlePoint() const {
    if (!HasPolyline())
        return {};
    txtCurveCursor cursor(*this, 0.0, txtCursorStart::Middle);
    return cursor.GetPoint();
}

void txtBaseCurve::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kBaseCurveVersion;
        ar.WriteObject(m_contour.get());
        return;
    }
    const int32_t version = ar.Read<int32_t>();
    // The version is checked before the contour is read, since the layout of what follows depends
    // on it.
    if (version != kBaseCurveVersion)
        ThrowWrongVersion("txtBaseCurve::Serialize");
    m_contour.reset(ar.ReadObject<zdContour>());
    Rebuild();
}
