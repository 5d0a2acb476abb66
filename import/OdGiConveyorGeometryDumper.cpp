/*
 * Turns the vectors of a drawing into flat contours on the target's active layer, with their
 * height kept as an attribute. Polylines, shell edges and arcs go through BeginOrContinue, which
 * extends one pending chain while each new piece starts where the last ended; FlushPending
 * finishes the chain and passes it to AddToActiveLayer. Circles skip the chain and are added
 * directly. Changing layer and destroying the dumper both flush, so the target must outlive the
 * dumper.
 */
#include "import/OdGiConveyorGeometryDumper.h"

#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "geometry/zdContour.h"
#include "import/odaAuditInfo.h"
#include "util/utJobContext.h"

#include <cmath>
#include <numbers>

namespace {
// Normalising the arbitrary axis fails below this length.
constexpr double kAxisNormaliseTolerance = 1e-10;

// Applies the upper two rows as a 2D affine map, with the third column as the shift; the bottom
// row is not used.
gePoint2 Apply(const geMatrix3& m, const gePoint2& p) {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2], m[1][0] * p.x + m[1][1] * p.y + m[1][2]};
}
} // namespace

// The arbitrary axis rule of DXF: the X axis of an entity's plane derived from its normal alone.
// Normal (0, 0, 1) gives (1, 0, 0) and (0, 0, -1) gives (-1, 0, 0), which is why callers test the
// x component to detect a mirrored plane.
geVector3 odaArbitraryXAxis(const geVector3& normal) {
    geVector3 axis =
        (std::fabs(normal.x) < kOdArbitraryAxisLimit && std::fabs(normal.y) < kOdArbitraryAxisLimit)
            ? Cross(geVector3(0.0, 1.0, 0.0), normal)
            : Cross(geVector3(0.0, 0.0, 1.0), normal);
    const double length = axis.Length();
    // A normal of almost no length gives an axis that cannot be scaled; it is returned as it is
    // instead of being divided by nearly zero.
    if (length > kAxisNormaliseTolerance)
        axis = geVector3(axis.x / length, axis.y / length, axis.z / length);
    return axis;
}

OdGiConveyorGeometryDumper::OdGiConveyorGeometryDumper(gxCadLayerManager* target, bool jobInMM,
                                                       odaAuditInfo* audit)
    : m_target(target), m_audit(audit),
      m_tolerance(jobInMM ? kOdContourToleranceMM : kOdContourToleranceInch),
      m_heightName(QString::fromLatin1(kOdHeightAttribute)) {
    // Gives an empty target a layer before any layer name has arrived. A null target is allowed,
    // and the adding methods then do nothing.
    if (m_target && m_target->IsEmpty())
        m_target->AddLayer(std::make_unique<gxCadLayer>(QString::fromLatin1(kOdDefaultLayerName)), -1);
}

OdGiConveyorGeometryDumper::~OdGiConveyorGeometryDumper() {
    FlushPending();
}

// An exact match wins, so layers whose names differ just in case stay apart when both exist. The
// looser search passes over system layers. Callers must have checked m_target.
gxCadLayer* OdGiConveyorGeometryDumper::FindLayerIgnoringCase(const QString& name) const {
    if (gxCadLayer* exact = m_target->FindLayerByName(name))
        return exact;
    for (const auto& layer : m_target->Layers()) {
        if (!layer->IsSystemLayer() && layer->GetName().compare(name, Qt::CaseInsensitive) == 0)
            return layer.get();
    }
    return nullptr;
}

void OdGiConveyorGeometryDumper::SetCurrentLayer(const QString& name) {
    if (!m_target || name.isEmpty())
        return;
    gxCadLayer* layer = FindLayerIgnoringCase(name);
    // Naming the active layer again leaves the pending chain open, so it can go on across the
    // call.
    if (layer && layer == m_target->PeekActiveLayer())
        return;
    // The chain belongs to the layer active so far: flush before a new layer may take over.
    FlushPending();
    if (!layer) {
        auto made = std::make_unique<gxCadLayer>(name);
        layer = made.get();
        m_target->AddLayer(std::move(made), -1);
    }
    m_target->SetActiveLayer(layer);
}

// Returns the pending chain when its end lies within kOdChainGap of the point in 2D, otherwise
// flushes and starts a new one there. When continuing, the point itself is not added: the next
// span starts from the chain's own end, which takes up the gap. The reference is valid until the
// next flush.
zdContour& OdGiConveyorGeometryDumper::BeginOrContinue(const gePoint2& point) {
    if (m_pending && !m_pending->IsEmpty() && !m_pending->IsSinglePoint() &&
        m_pending->EndPoint2D().IsCoincident(point, kOdChainGap))
        return *m_pending;
    FlushPending();
    m_pending = std::make_unique<zdContour>(0, m_tolerance);
    m_pending->AppendPoint(point.x, point.y, 0.0);
    return *m_pending;
}

void OdGiConveyorGeometryDumper::FlushPending() {
    if (!m_pending)
        return;
    // Moved out first, so m_pending is empty on every path from here on. A chain that never got
    // beyond its starting point is dropped.
    std::unique_ptr<zdContour> contour = std::move(m_pending);
    if (contour->IsEmpty() || contour->IsSinglePoint())
        return;
    if (contour->IsClosed())
        contour->CloseEnds(0.0);
    double z = 0.0;
    double minZ = 0.0;
    double maxZ = 0.0;
    // One common height becomes the attribute, and the contour itself is flattened to 0. A chain
    // wholly at z = 5 is stored with height 5; one running from 0 to 5 is stored with height 0.
    if (contour->GetZRange(minZ, maxZ) && minZ == maxZ && minZ != 0.0)
        z = minZ;
    contour->SetZHeight(0.0);
    AddToActiveLayer(std::move(contour), z);
}

void OdGiConveyorGeometryDumper::AddToActiveLayer(std::unique_ptr<zdContour> contour, double heightZ) {
    if (!m_target || !contour)
        return;
    // A drawing's vectors are mostly never edited: their spans stay packed until one is.
    contour->Compact();
    auto object = std::make_unique<gxCadContour>(std::move(contour));
    object->SetDouble(m_heightName, heightZ);
    gxCadLayer* layer = m_target->GetActiveLayer();
    // Ownership passes to the layer when AddObject accepts the object; otherwise the unique_ptr
    // deletes it here.
    if (layer && layer->AddObject(object.get(), true))
        object.release();
}

void OdGiConveyorGeometryDumper::AddLightweightPolyline(const odaLwPolyline& polyline,
                                                        const geMatrix3* transform) {
    const int n = int(polyline.vertices.size());
    if (!m_target || n < 2)
        return;
    // In a mirrored plane x is negated, after any transform. The bulges change sign with it,
    // because a reflection turns an anticlockwise arc into a clockwise one.
    const bool mirrored = odaArbitraryXAxis(polyline.normal).x < kOdMirroredAxisX;
    auto vertex = [&](int i) {
        gePoint2 p = polyline.vertices[size_t(i)];
        if (transform)
            p = Apply(*transform, p);
        if (mirrored)
            p.x = -p.x;
        return p;
    };
    auto bulge = [&](int i) {
        // A bulge belongs to the span that leaves its vertex. A bulge list shorter than the vertex
        // list means straight spans for the rest.
        const double b = size_t(i) < polyline.bulges.size() ? polyline.bulges[size_t(i)] : 0.0;
        return mirrored ? -b : b;
    };
    // A closed polyline may repeat its first vertex at the end, and a further span would then have
    // no length. Four distinct corners get a fourth span with bulge 3; five vertices with the last
    // repeated already have four spans.
    const bool closingSpan = polyline.closed && !polyline.vertices.front().IsCoincident(
                                                    polyline.vertices.back(), kOdRepeatedVertexTolerance);

    zdContour& chain = BeginOrContinue(vertex(0));
    auto spanTo = [&](const gePoint2& to, double b) {
        if (b == 0.0)
            chain.LineTo(to.x, to.y);
        else
            chain.ArcTo(to, b);
    };
    for (int i = 1; i < n; ++i)
        spanTo(vertex(i), bulge(i - 1));
    if (closingSpan)
        spanTo(vertex(0), bulge(n - 1));
    // FlushPending reads this height back from the spans and moves it to the attribute.
    if (polyline.elevation != 0.0)
        chain.SetZHeight(polyline.elevation);
    // A closed outline is finished at once, so a following piece that starts at the same point is
    // not chained to it.
    if (polyline.closed)
        FlushPending();
}

// The points' z is not used. The chain stays pending, so a following output that starts at its end
// extends it.
void OdGiConveyorGeometryDumper::AddPolylineOutput(int count, const gePoint3* points) {
    if (!m_target || !points || count < 2)
        return;
    zdContour& chain = BeginOrContinue(points[0].XY());
    for (int i = 1; i < count; ++i)
        chain.LineTo(points[i].x, points[i].y);
}

// The face list holds a count followed by that many vertex indices, face after face. In {4, 0, 1,
// 2, 3, 3, 4, 5, 6} the first face takes entries 1 to 4 and the next count is at entry 5. A
// negative count is read by its size.
void OdGiConveyorGeometryDumper::AddShell(int vertexCount, const gePoint3* vertices, int faceListSize,
                                          const int32_t* faceList) {
    if (!m_target || !vertices || !faceList || vertexCount <= 0)
        return;
    int at = 0;
    while (at < faceListSize) {
        // Widened before abs, since the smallest int32 has no positive counterpart in 32 bits.
        const int64_t n = std::abs(int64_t(faceList[at]));
        const int first = at + 1;
        if (n > faceListSize - first) {
            ++m_rejectedFaces;
            if (m_audit)
                m_audit->ReportError(QStringLiteral("Shell face"), QString::number(n),
                                     QStringLiteral("vertex count within the face list"),
                                     QStringLiteral("face dropped"));
            // With a count that overruns the list, the start of the next face is unknown, so the
            // rest is given up.
            return;
        }
        // Advanced before the indices are checked, so a rejected face is skipped and the loop
        // still moves on, even for a count of 0.
        at = first + int(n);
        bool inRange = n >= 2;
        for (int k = first; k < at && inRange; ++k)
            inRange = faceList[k] >= 0 && faceList[k] < vertexCount;
        if (!inRange) {
            ++m_rejectedFaces;
            if (m_audit)
                m_audit->ReportError(QStringLiteral("Shell face"), QString::number(first),
                                     QStringLiteral("vertex indices within the vertex list"),
                                     QStringLiteral("face dropped"));
            continue;
        }
        zdContour& chain = BeginOrContinue(vertices[faceList[first]].XY());
        for (int k = first + 1; k < at; ++k)
            chain.LineTo(vertices[faceList[k]].x, vertices[faceList[k]].y);
        // Faces of three or more vertices are closed and flushed. A face of two is an open edge
        // that later edges may extend.
        if (n >= 3) {
            chain.LineTo(vertices[faceList[first]].x, vertices[faceList[first]].y);
            FlushPending();
        }
    }
}

void OdGiConveyorGeometryDumper::AddCircle(const gePoint3& centre, double radius,
                                           const geVector3& /*normal*/) {
    if (!m_target)
        return;
    // Leaves the pending chain alone. The circle is made at height 0 and its z goes into the
    // attribute.
    AddToActiveLayer(zdContour::CreateCircle(centre.x, centre.y, radius, m_tolerance, 0.0), centre.z);
}

void OdGiConveyorGeometryDumper::AddCircleThroughPoints(const gePoint3& p1, const gePoint3& p2,
                                                        const gePoint3& p3) {
    // Centre where the perpendicular bisectors of p1p2 and p1p3 meet (in the XY plane).
    const double bx = p2.x - p1.x, by = p2.y - p1.y;
    const double cx = p3.x - p1.x, cy = p3.y - p1.y;
    const double d = 2.0 * (bx * cy - by * cx);
    // d is twice the cross product of the two chords: zero means the points are in line or
    // coincide, and no circle is added.
    if (d == 0.0)
        return;
    // Works relative to p1. For (0, 0), (2, 0) and (0, 2), d is 8 and the centre offset is (1, 1),
    // so the radius is the square root of 2.
    const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    const double ux = (cy * b2 - by * c2) / d, uy = (bx * c2 - cx * b2) / d;
    AddCircle(gePoint3(p1.x + ux, p1.y + uy, p1.z), std::hypot(ux, uy), geVector3(0.0, 0.0, 1.0));
}

double OdGiConveyorGeometryDumper::BulgeFromMidPoint(const gePoint2& p1, const gePoint2& p3,
                                                     const gePoint2& p2) {
    const double cx = p3.x - p1.x, cy = p3.y - p1.y;
    const double mx = p2.x - p1.x, my = p2.y - p1.y;
    // Bulge is the tangent of a quarter of the sweep, positive for anticlockwise. From (0, 0)
    // through (1, -1) to (2, 0) it is 2 * 2 / 4 = 1, a half circle. The end is the second argument
    // and the middle the third; the middle must halve the arc, and the ends must differ or the
    // division is by zero.
    return 2.0 * (cy * mx - my * cx) / (cx * cx + cy * cy);
}

void OdGiConveyorGeometryDumper::AddArcThroughPoints(const gePoint3& p1, const gePoint3& p2,
                                                     const gePoint3& p3) {
    if (!m_target)
        return;
    const bool endsDiffer =
        std::fabs(p3.x - p1.x) >= kOdSamePointEpsilon || std::fabs(p3.y - p1.y) >= kOdSamePointEpsilon;
    if (endsDiffer) {
        zdContour& chain = BeginOrContinue(p1.XY());
        chain.ArcTo(p3.XY(), BulgeFromMidPoint(p1.XY(), p3.XY(), p2.XY()));
        return;
    }
    // With equal ends the arc is a full circle and p2 is taken as the point opposite p1, so the
    // centre lies halfway. If p2 coincides too, there is nothing to draw.
    if (std::fabs(p2.x - p1.x) < kOdSamePointEpsilon && std::fabs(p2.y - p1.y) < kOdSamePointEpsilon)
        return;
    const gePoint3 centre((p1.x + p2.x) / 2.0, (p1.y + p2.y) / 2.0, (p1.z + p2.z) / 2.0);
    const double radius =
        std::sqrt((p1.x - centre.x) * (p1.x - centre.x) + (p1.y - centre.y) * (p1.y - centre.y) +
                  (p1.z - centre.z) * (p1.z - centre.z));
    AddToActiveLayer(zdContour::CreateCircle(centre.x, centre.y, radius, m_tolerance, 0.0), p1.z);
}

void OdGiConveyorGeometryDumper::AddArc(const gePoint3& centre, double radius, const geVector3& normal,
                                        const geVector3& startVector, double sweepRadians) {
    double sweep = sweepRadians;
    if (odaArbitraryXAxis(normal).x < kOdMirroredAxisX)
        sweep = -sweep;
    // A sweep of nearly zero means a full turn. The middle point then falls opposite the start, as
    // the full circle case of AddArcThroughPoints expects.
    if (std::fabs(sweep) < kOdZeroSweep)
        sweep = 2.0 * std::numbers::pi;
    double dx = startVector.x, dy = startVector.y;
    const double length = std::hypot(dx, dy);
    // Just the XY direction of the start vector counts; without one the start angle is undefined
    // and the arc is dropped.
    if (!(length > 0.0))
        return;
    dx /= length;
    dy /= length;
    double a0 = std::atan2(dy, dx);
    if (a0 < 0.0)
        a0 += 2.0 * std::numbers::pi;
    const gePoint3 start(centre.x + radius * dx, centre.y + radius * dy, 0.0);
    const gePoint3 end(centre.x + radius * std::cos(a0 + sweep), centre.y + radius * std::sin(a0 + sweep),
                       0.0);
    // Taken at half the sweep, as BulgeFromMidPoint requires. A quarter turn from angle 0 has its
    // middle at 45 degrees and gets a bulge of about 0.414.
    const gePoint3 middle(centre.x + radius * std::cos(a0 + sweep / 2.0),
                          centre.y + radius * std::sin(a0 + sweep / 2.0), 0.0);
    AddArcThroughPoints(start, middle, end);
}
