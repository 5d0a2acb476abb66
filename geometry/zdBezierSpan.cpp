#include "geometry/zdBezierSpan.h"

#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(zdBezierSpan, zdSpan, 1)

zdBezierSpan::zdBezierSpan() = default;
zdBezierSpan::zdBezierSpan(const gePoint3& start, const gePoint3& end, const gePoint2& control1,
                           const gePoint2& control2)
    : zdSpan(start, end, zdSpanType::Bezier), m_control1(control1), m_control2(control2) {}
void zdBezierSpan::Serialize(Archive&) {}
std::unique_ptr<zdSpan> zdBezierSpan::Clone() const {
    return nullptr;
}
bool zdBezierSpan::SplitAtParameter(double, std::unique_ptr<zdSpan>&, std::unique_ptr<zdSpan>&) const {
    return false;
}
bool zdBezierSpan::Polygonize(zdPolygonizeCallback, void*, bool, double) const {
    return false;
}
bool zdBezierSpan::Reverse() {
    return true;
}
bool zdBezierSpan::Transform(const geMatrix3&) {
    return true;
}
double zdBezierSpan::ClosestDistSq(const gePoint2&, double*, gePoint2*, double) const {
    return kGeUnset;
}
gePoint2 zdBezierSpan::PointAtParameter(double, double) const {
    return {};
}
int zdBezierSpan::NumberOfControlPoints() const {
    return 2;
}
gePoint2 zdBezierSpan::GetControlPointPosition(int) const {
    return {};
}
bool zdBezierSpan::MoveControlPoint(int, const gePoint2&) {
    return false;
}
geVector2 zdBezierSpan::StartVector(bool) const {
    return {};
}
geVector2 zdBezierSpan::EndVector(bool) const {
    return {};
}
void zdBezierSpan::GetControlPolygon(gePoint2 v[4]) const {
    v[0] = StartPoint2D();
    v[1] = m_control1;
    v[2] = m_control2;
    v[3] = EndPoint2D();
}
void zdBezierSpan::ValidateControlPoints() {}
