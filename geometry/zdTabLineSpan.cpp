#include "geometry/zdTabLineSpan.h"

#include "platform/Archive.h"

#include <algorithm>

GX_IMPLEMENT_SERIAL(zdTabLineSpan, zdLineSpan, 1)

namespace {
constexpr int32_t kTabVersion = 2;
// Version 1 held the thickness only.
constexpr int32_t kTabVersionWithZParameters = 2;

double ClampZParameter(double v) {
    return std::clamp(v, 0.0, 1.0);
}
} // namespace

zdTabLineSpan::zdTabLineSpan(const gePoint3& start, const gePoint3& end, double thickness)
    : zdLineSpan(start, end, zdSpanType::TabLine), m_thickness(thickness) {}

void zdTabLineSpan::Serialize(Archive& ar) {
    zdLineSpan::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kTabVersion << m_thickness << m_startZParameter << m_endZParameter;
        return;
    }
    const int32_t version = ar.Read<int32_t>();
    if (version > kTabVersion)
        ThrowWrongVersion("zdTabLineSpan::Serialize");
    ar >> m_thickness;
    if (version >= kTabVersionWithZParameters)
        ar >> m_startZParameter >> m_endZParameter;
}

std::unique_ptr<zdSpan> zdTabLineSpan::Clone() const {
    return std::make_unique<zdTabLineSpan>(m_start, m_end, m_thickness);
}

bool zdTabLineSpan::SplitAtParameter(double t, std::unique_ptr<zdSpan>& first,
                                     std::unique_ptr<zdSpan>& second) const {
    if (t <= 0.0 || t >= 1.0)
        return zdLineSpan::SplitAtParameter(t, first, second);
    first.reset();
    second.reset();
    const gePoint3 p = m_start + (m_end - m_start) * t;
    const double g = m_startZParameter + t * (m_endZParameter - m_startZParameter);
    auto a = std::make_unique<zdTabLineSpan>(m_start, p, m_thickness);
    auto b = std::make_unique<zdTabLineSpan>(p, m_end, m_thickness);
    a->Set3dTabParameters(m_startZParameter, g);
    b->Set3dTabParameters(g, m_endZParameter);
    first = std::move(a);
    second = std::move(b);
    return true;
}

void zdTabLineSpan::Set3dTabParameters(double startZ, double endZ) {
    m_startZParameter = ClampZParameter(startZ);
    m_endZParameter = ClampZParameter(endZ);
}

void zdTabLineSpan::ApplyZParameters(bool absolute) {
    gePoint3 s = m_start;
    s.z = m_startZParameter * m_thickness + (absolute ? 0.0 : m_start.z);
    SetStartPoint3D(s);
    gePoint3 e = m_end;
    e.z = m_endZParameter * m_thickness + (absolute ? 0.0 : m_end.z);
    SetEndPoint3D(e);
}
