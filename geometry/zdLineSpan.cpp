/*
 * Implements a straight span between two 3D ends. Distance, direction and parameter queries work
 * on x and y only, while a split interpolates z as well. ClosestDistSq takes its parameter from
 * ClosestParameterToPoint and turns it into a point with PointAtParameter; that clamped parameter
 * keeps the point on the span, because PointAtParameter itself does not clamp.
 */
#include "geometry/zdLineSpan.h"

#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(zdLineSpan, zdSpan, 1)

namespace {
constexpr int32_t kLineVersion = 1;
} // namespace

zdLineSpan::zdLineSpan(const gePoint3& start, const gePoint3& end)
    : zdSpan(start, end, zdSpanType::NormalLine) {}

zdLineSpan::zdLineSpan(const gePoint3& start, const gePoint3& end, zdSpanType kind)
    : zdSpan(start, end, kind) {}

void zdLineSpan::Serialize(Archive& ar) {
    zdSpan::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kLineVersion;
        return;
    }
    // The version follows the base's data in the archive, so storing and loading must keep the
    // same order.
    if (ar.Read<int32_t>() != kLineVersion)
        ThrowWrongVersion("zdLineSpan::Serialize");
    // Code elsewhere picks the class to cast to from the kind, so a line object that carried an
    // arc or Bezier kind would be cast to the wrong class.
    CheckLoadedKind(!IsArcType() && !IsBezierType(), GetRuntimeClass()->name);
}

std::unique_ptr<zdSpan> zdLineSpan::Clone() const {
    return std::make_unique<zdLineSpan>(m_start, m_end, Type());
}

bool zdLineSpan::SplitAtParameter(double t, std::unique_ptr<zdSpan>& first,
                                  std::unique_ptr<zdSpan>& second) const {
    first.reset();
    second.reset();
    // A parameter at or beyond an end cuts nothing: the whole span goes to one side with its kind
    // kept, the other side stays null, and false tells the caller so.
    if (t <= 0.0) {
        second = Clone();
        return false;
    }
    if (t >= 1.0) {
        first = Clone();
        return false;
    }
    const gePoint3 p = m_start + (m_end - m_start) * t;
    first = std::make_unique<zdLineSpan>(m_start, p);
    second = std::make_unique<zdLineSpan>(p, m_end);
    return true;
}

// The two ends describe a line exactly, so the tolerance and the ends-only flag change nothing. A
// callback that returns false at the first point is not called for the last.
bool zdLineSpan::Polygonize(zdPolygonizeCallback callback, void* user, bool, double) const {
    if (!callback(m_start, zdPointPosition::First, this, zdSpanType::NormalLine, user))
        return false;
    return callback(m_end, zdPointPosition::Last, this, zdSpanType::NormalLine, user);
}

double zdLineSpan::ClosestDistSq(const gePoint2& p, double* param, gePoint2* closest, double tol) const {
    const double t = ClosestParameterToPoint(p);
    const gePoint2 q = PointAtParameter(t, tol);
    if (param)
        *param = t;
    if (closest)
        *closest = q;
    return (q - p).LengthSq();
}

gePoint2 zdLineSpan::PointAtParameter(double t, double) const {
    return {m_start.x + t * (m_end.x - m_start.x), m_start.y + t * (m_end.y - m_start.y)};
}

geVector2 zdLineSpan::StartVector(bool normalise) const {
    geVector2 v = EndPoint2D() - StartPoint2D();
    // A span too short in plan to have a direction answers with the unit x vector, even when no
    // normalising was asked for, so callers never divide by its length.
    if (v.LengthSq() < kGeZeroDirectionSq)
        return {1.0, 0.0};
    if (normalise)
        v.Normalize();
    return v;
}

geVector2 zdLineSpan::EndVector(bool normalise) const {
    return zdLineSpan::StartVector(normalise);
}

double zdLineSpan::ClosestParameterToPoint(const gePoint2& p) const {
    const geVector2 d = EndPoint2D() - StartPoint2D();
    const double dot = Dot(p - StartPoint2D(), d);
    // Both ends are decided before the division, so a span of zero length, whose dot is 0, returns
    // here. From (0, 0) to (4, 0), the point (1, 3) gives dot 4 and lenSq 16, hence 0.25; the
    // point (5, 0) gives dot 20, hence 1.
    if (dot <= 0.0)
        return 0.0;
    const double lenSq = d.LengthSq();
    if (dot >= lenSq)
        return 1.0;
    return dot / lenSq;
}
