#include "geometry/zdLineSpan.h"

#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(zdLineSpan, zdSpan, 1)

zdLineSpan::zdLineSpan(const gePoint3& start, const gePoint3& end)
    : zdSpan(start, end, zdSpanType::NormalLine) {}
zdLineSpan::zdLineSpan(const gePoint3& start, const gePoint3& end, zdSpanType kind)
    : zdSpan(start, end, kind) {}
void zdLineSpan::Serialize(Archive&) {}
std::unique_ptr<zdSpan> zdLineSpan::Clone() const {
    return nullptr;
}
bool zdLineSpan::SplitAtParameter(double, std::unique_ptr<zdSpan>&, std::unique_ptr<zdSpan>&) const {
    return false;
}
bool zdLineSpan::Polygonize(zdPolygonizeCallback, void*, bool, double) const {
    return false;
}
double zdLineSpan::ClosestDistSq(const gePoint2&, double*, gePoint2*, double) const {
    return kGeUnset;
}
gePoint2 zdLineSpan::PointAtParameter(double, double) const {
    return {};
}
geVector2 zdLineSpan::StartVector(bool) const {
    return {};
}
geVector2 zdLineSpan::EndVector(bool) const {
    return {};
}
double zdLineSpan::ClosestParameterToPoint(const gePoint2&) const {
    return 0.0;
}
