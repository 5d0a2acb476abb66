#include "geometry/zdArcSpan.h"

#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(zdArcSpan, zdSpan, 1)

double zdClampBulge(double bulge) {
    return bulge;
}
zdArcSpan::zdArcSpan(const gePoint3& start, const gePoint3& end, double bulge, zdSpanType kind)
    : zdSpan(start, end, kind), m_bulge(bulge) {}
zdArcSpan::zdArcSpan(const gePoint3& start, const gePoint3& end, const gePoint2&, zdSpanType kind)
    : zdSpan(start, end, kind) {}
zdArcSpan::zdArcSpan(const gePoint3& start, const gePoint3& end, const gePoint3&, bool, zdSpanType kind)
    : zdSpan(start, end, kind) {}
void zdArcSpan::Serialize(Archive&) {}
std::unique_ptr<zdSpan> zdArcSpan::Clone() const {
    return nullptr;
}
bool zdArcSpan::SplitAtParameter(double, std::unique_ptr<zdSpan>&, std::unique_ptr<zdSpan>&) const {
    return false;
}
bool zdArcSpan::Polygonize(zdPolygonizeCallback, void*, bool, double) const {
    return false;
}
bool zdArcSpan::Reverse() {
    return true;
}
bool zdArcSpan::Transform(const geMatrix3&) {
    return true;
}
double zdArcSpan::ClosestDistSq(const gePoint2&, double*, gePoint2*, double) const {
    return kGeUnset;
}
gePoint2 zdArcSpan::PointAtParameter(double, double) const {
    return {};
}
int zdArcSpan::NumberOfControlPoints() const {
    return 1;
}
gePoint2 zdArcSpan::GetControlPointPosition(int) const {
    return {};
}
bool zdArcSpan::MoveControlPoint(int, const gePoint2&) {
    return false;
}
geVector2 zdArcSpan::StartVector(bool) const {
    return {};
}
geVector2 zdArcSpan::EndVector(bool) const {
    return {};
}
int zdArcSpan::GetNumSnapPoints() const {
    return 2;
}
void zdArcSpan::GetSnapPoint(int, double, zdSnapPoint&) const {}
void zdArcSpan::SetBulge(double bulge) {
    m_bulge = bulge;
}
double zdArcSpan::RadiusAndCentre(gePoint3*) const {
    return 0.0;
}
gePoint3 zdArcSpan::ArcMidPoint() const {
    return {};
}
double zdArcSpan::CalculateArcAngleInRadians(double*, gePoint3*) const {
    return 0.0;
}
void zdArcSpan::SetBulgeFromCentre(const gePoint3&, bool) {}
bool zdArcSpan::IsInArcSector(const gePoint3&, const gePoint3&) const {
    return false;
}
gePoint3 zdArcSpan::PointAtParameter3D(double) const {
    return {};
}
double RadiusAndCentreFromBulge(const gePoint3&, const gePoint3&, double, gePoint3*) {
    return 0.0;
}
gePoint3 ArcMidPointFromBulge(const gePoint3&, const gePoint3&, double) {
    return {};
}
double BulgeFromMidPoint(const gePoint3&, const gePoint3&, const gePoint3&) {
    return 0.0;
}
double ArcBulgeFromMidPoint(const gePoint3&, const gePoint3&, const gePoint3&) {
    return 0.0;
}
double ArcBulgeFromRadiusAndCentre(const gePoint3&, const gePoint3&, double, const gePoint3&) {
    return 0.0;
}
