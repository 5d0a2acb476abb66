#include "geometry/zdTabLineSpan.h"

#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(zdTabLineSpan, zdLineSpan, 1)

zdTabLineSpan::zdTabLineSpan(const gePoint3& start, const gePoint3& end, double thickness)
    : zdLineSpan(start, end, zdSpanType::TabLine), m_thickness(thickness) {}
void zdTabLineSpan::Serialize(Archive&) {}
std::unique_ptr<zdSpan> zdTabLineSpan::Clone() const {
    return nullptr;
}
bool zdTabLineSpan::SplitAtParameter(double, std::unique_ptr<zdSpan>&, std::unique_ptr<zdSpan>&) const {
    return false;
}
void zdTabLineSpan::Set3dTabParameters(double, double) {}
void zdTabLineSpan::ApplyZParameters(bool) {}
