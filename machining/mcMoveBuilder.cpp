#include "machining/mcMoveBuilder.h"

#include "geometry/zdArcSpan.h"
#include "geometry/zdContour.h"
#include "machining/mcMoveRecord.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

double DistSq(const mcMovePoint& a, const mcMovePoint& b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

mcMoveBuilder::mcMoveBuilder(uint8_t* buffer, size_t capacity, const mcMoveFrame& frame)
    : m_buffer(buffer), m_capacity(buffer ? capacity : 0), m_frame(frame), m_current(frame.home) {}

void mcMoveBuilder::Fail(const QString& error) {
    if (m_error.isEmpty())
        m_error = error.isEmpty() ? QStringLiteral("The moves could not be built") : error;
}

bool mcMoveBuilder::Reserve(size_t bytes) {
    if (Failed())
        return false;
    if (m_buffer && (m_offset > m_capacity || bytes > m_capacity - m_offset)) {
        Fail(QStringLiteral("The moves do not fit the size measured for them (%1 bytes reserved)")
                 .arg(qulonglong(m_capacity)));
        return false;
    }
    return true;
}

bool mcMoveBuilder::Finish() {
    if (Failed())
        return false;
    if (m_buffer && m_offset != m_capacity) {
        Fail(QStringLiteral("The moves took %1 bytes where %2 were measured")
                 .arg(qulonglong(m_offset))
                 .arg(qulonglong(m_capacity)));
        return false;
    }
    return true;
}

bool mcMoveBuilder::Line(int32_t kind, const mcMovePoint& to) {
    if (!Reserve(kLineRecordSize))
        return false;
    m_offset += WriteLineRecord(kind, m_current.Point(), to.Point(), m_buffer, m_offset);
    m_current = to;
    return true;
}

bool mcMoveBuilder::Marker(int32_t kind) {
    if (!Reserve(kLineRecordSize))
        return false;
    m_offset += WritePointRecord(kind, m_current.Point(), m_buffer, m_offset);
    return true;
}

bool mcMoveBuilder::AppendRetract() {
    mcMovePoint top = m_current;
    top.z = m_frame.safeZ;
    if (DistSq(m_current, top) > kMoveNegligibleSq)
        return Line(kMoveRetract, top);
    return !Failed();
}

bool mcMoveBuilder::AppendLink(const mcMovePoint& target) {
    const double t = m_frame.moveTolerance;
    if (m_frame.safeZ > m_current.z) {
        if (m_current.IsCoincidentXY(target, t)) {
            if (std::fabs(double(m_current.z) - target.z) <= t)
                return !Failed();
            return Line(kMovePlunge, target);
        }
        if (!AppendRetract())
            return false;
    }
    const mcMovePoint above(target.x, target.y, m_frame.safeZ, m_frame.home.a);
    if (DistSq(m_current, above) > kMoveNegligibleSq && !Line(kMoveRapid, above))
        return false;
    if (std::fabs(double(m_current.z) - target.z) > kMoveLinkPlungeZ)
        return Line(kMovePlunge, target);
    return !Failed();
}

mcArcResult mcMoveBuilder::AppendArc(const zdArcSpan& arc, const mcMovePoint& end, double tolerance,
                                     bool flatAtStartZ, double zOffset) {
    if (Failed())
        return mcArcResult::Failed;
    if (std::fabs(arc.Bulge()) < kMoveFlatBulge)
        return mcArcResult::Straight;
    const gePoint3 mid = arc.ArcMidPoint();
    const gePoint2 chordMid((arc.StartPoint().x + arc.EndPoint().x) * 0.5,
                            (arc.StartPoint().y + arc.EndPoint().y) * 0.5);
    const double sagittaSq = (mid.XY() - chordMid).LengthSq();
    if (sagittaSq < tolerance * tolerance)
        return mcArcResult::Straight;
    std::vector<gePoint3> points;
    bool walked = arc.PolygonizeWith(
        [&](const gePoint3& p, zdPointPosition, const zdSpan*, zdSpanType) {
            points.push_back(p);
            return true;
        },
        false, tolerance);
    if (!walked) {
        Fail(QStringLiteral("An arc could not be divided at tolerance %1").arg(tolerance));
        return mcArcResult::Failed;
    }
    if (points.size() < 3)
        return mcArcResult::Straight;

    double radius = 0.0;
    gePoint3 centre;
    const double sweep = arc.CalculateArcAngleInRadians(&radius, &centre);
    const double startZ = m_current.z;
    auto zOf = [&](double ownZ) { return flatAtStartZ ? startZ : zOffset + ownZ; };
    const gePoint3 centreOut(centre.x, centre.y, zOf(centre.z));
    const gePoint3 midOut(mid.x, mid.y, zOf(mid.z));
    const int32_t pieces = int32_t(points.size() - 1);
    if (!Reserve(size_t(kArcHeaderSize) + size_t(pieces) * kArcPieceSize))
        return mcArcResult::Failed;
    m_offset += WriteArcRecord(kMoveArc, m_current.Point(), end.Point(), m_buffer, m_offset, radius, arc.Bulge(),
                               centreOut, midOut, sweep * kMoveDegreesPerRadian, pieces);
    for (size_t i = 1; i < points.size(); ++i) {
        mcMovePoint next(float(points[i].x), float(points[i].y), float(zOf(points[i].z)), m_current.a);
        if (i + 1 == points.size() && !flatAtStartZ)
            next = mcMovePoint(end.x, end.y, end.z, m_current.a);
        m_offset += WriteLineRecord(kMoveFeed, m_current.Point(), next.Point(), m_buffer, m_offset);
        m_current = next;
    }
    return mcArcResult::Written;
}

void mcMoveBuilder::RampAlong(const zdContour& portion, bool forward, float startZ, float descent, double length) {
    double run = 0.0;
    gePoint3 last = m_current.Point();
    auto visit = [&](const gePoint3& p) {
        run += std::hypot(p.x - last.x, p.y - last.y);
        last = p;
        // A run within the tolerance of the length has arrived: the copy's length may fall a
        // rounding short of it, which would leave the ramp a hair above its level.
        const double fraction = run >= length - m_frame.moveTolerance ? 1.0 : run / length;
        const float z = float(std::max(p.z, double(startZ) - double(descent) * fraction));
        const mcMovePoint to(float(p.x), float(p.y), z, m_current.a);
        if (!m_current.IsCoincident3D(to, m_frame.moveTolerance))
            Line(kMovePlunge, to);
    };
    if (forward) {
        portion.ForEachSpan([&](const zdSpan& span) { visit(span.EndPoint3D()); });
    } else {
        std::vector<gePoint3> starts;
        portion.ForEachSpan([&](const zdSpan& span) { starts.push_back(span.StartPoint3D()); });
        for (auto it = starts.rbegin(); it != starts.rend(); ++it)
            visit(*it);
    }
}

void mcMoveBuilder::ZigZag(const zdContour& portion, int count, double drop, double length) {
    if (count < 1)
        return;
    const float half = float(drop / (2.0 * count));
    float s = m_current.z;
    for (int i = 0; i < count && !Failed(); ++i) {
        RampAlong(portion, true, s, half, length);
        s -= half;
        RampAlong(portion, false, s, half, length);
        s -= half;
    }
}
