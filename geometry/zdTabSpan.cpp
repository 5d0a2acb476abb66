/*
 * Holds the tab arithmetic that straight and curved tab spans share: finding the tab part of a
 * span, dividing a ramp at a split and turning Z parameters into heights.
 */
#include "geometry/zdTabSpan.h"

#include "geometry/zdSpan.h"

#include <algorithm>

zdTabSpan* zdTabSpan::Of(zdSpan* span) {
    // The two bases are unrelated types, so only a dynamic cast can cross from one to the other.
    return span && span->IsTabType() ? dynamic_cast<zdTabSpan*>(span) : nullptr;
}

const zdTabSpan* zdTabSpan::Of(const zdSpan* span) {
    return span && span->IsTabType() ? dynamic_cast<const zdTabSpan*>(span) : nullptr;
}

void zdTabSpan::Set3dTabParameters(double startZ, double endZ) {
    m_startZParameter = std::clamp(startZ, 0.0, 1.0);
    m_endZParameter = std::clamp(endZ, 0.0, 1.0);
}

void zdTabSpan::SplitParametersAt(double t, zdTabSpan& first, zdTabSpan& second) const {
    // Linear along the span: from 0.2 to 1 at t = 0.5, both pieces meet at 0.6.
    const double g = m_startZParameter + t * (m_endZParameter - m_startZParameter);
    first.m_thickness = second.m_thickness = m_thickness;
    first.m_ownRamp = second.m_ownRamp = m_ownRamp;
    first.Set3dTabParameters(m_startZParameter, g);
    second.Set3dTabParameters(g, m_endZParameter);
}

void zdTabSpan::ApplyZParametersTo(zdSpan& span, bool absolute) const {
    gePoint3 s = span.StartPoint3D();
    // With thickness 4, parameter 0.5 and z = -10, absolute gives 2 and relative gives -8. A
    // second relative call would add another 2.
    s.z = m_startZParameter * m_thickness + (absolute ? 0.0 : s.z);
    span.SetStartPoint3D(s);
    gePoint3 e = span.EndPoint3D();
    e.z = m_endZParameter * m_thickness + (absolute ? 0.0 : e.z);
    span.SetEndPoint3D(e);
}
