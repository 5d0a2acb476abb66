#include "geometry/zdSpan.h"

#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(zdSpan, SerialObject, 1)

zdSpan::zdSpan() = default;
zdSpan::zdSpan(const gePoint3& start, const gePoint3& end, zdSpanType kind)
    : m_kind(int32_t(kind)), m_start(start), m_end(end) {}
zdSpan::zdSpan(const gePoint3& point) : m_kind(int32_t(zdSpanType::Point)), m_start(point), m_end(point) {}
zdSpan::~zdSpan() = default;
void zdSpan::Serialize(Archive&) {}
std::unique_ptr<zdSpan> zdSpan::Clone() const {
    return nullptr;
}
bool zdSpan::SplitAtParameter(double, std::unique_ptr<zdSpan>&, std::unique_ptr<zdSpan>&) const {
    return false;
}
bool zdSpan::Polygonize(zdPolygonizeCallback, void*, bool, double) const {
    return false;
}
bool zdSpan::Reverse() {
    return true;
}
double zdSpan::GetLength(double) const {
    return 0.0;
}
bool zdSpan::Transform(const geMatrix3&) {
    return true;
}
double zdSpan::ClosestDistSq(const gePoint2&, double*, gePoint2*, double) const {
    return kGeUnset;
}
gePoint2 zdSpan::PointAtParameter(double, double) const {
    return {};
}
void zdSpan::SetStartPoint2D(const gePoint2&) {}
void zdSpan::SetStartPoint3D(const gePoint3&) {}
void zdSpan::SetEndPoint2D(const gePoint2&) {}
void zdSpan::SetEndPoint3D(const gePoint3&) {}
int zdSpan::NumberOfControlPoints() const {
    return 0;
}
gePoint2 zdSpan::GetControlPointPosition(int) const {
    return {};
}
bool zdSpan::MoveControlPoint(int, const gePoint2&) {
    return false;
}
geVector2 zdSpan::StartVector(bool) const {
    return {};
}
geVector2 zdSpan::EndVector(bool) const {
    return {};
}
int zdSpan::GetNumSnapPoints() const {
    return 1;
}
void zdSpan::GetSnapPoint(int, double, zdSnapPoint&) const {}
double zdSpan::ChordLength() const {
    return 0.0;
}
int zdSpan::GetPolygonPoints(std::vector<gePoint3>&, double, bool) const {
    return 0;
}
int zdSpan::GetPolygonPoints2D(std::vector<gePoint2>&, double, bool) const {
    return 0;
}
void zdSpan::CheckLoadedKind(bool, const char*) const {}
