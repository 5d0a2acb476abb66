/*
 * Stores, copies, splits and raises a straight span that carries tab data. The line base keeps the
 * geometry record, and the tab fields follow it in the archive. An inner split builds both pieces
 * here and leaves their Z parameters and own ramp to the shared tab code.
 */
#include "geometry/zdTabLineSpan.h"

#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(zdTabLineSpan, zdLineSpan, 1)

namespace {
constexpr int32_t kTabVersion = 2;
// Version 1 held the thickness only.
constexpr int32_t kTabVersionWithZParameters = 2;
} // namespace

zdTabLineSpan::zdTabLineSpan(const gePoint3& start, const gePoint3& end, double thickness)
    : zdLineSpan(start, end, zdSpanType::TabLine), zdTabSpan(thickness) {}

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
    // A version 1 record ends after the thickness, so the Z parameters keep the values the span
    // already has, which are 1 and 1 after default construction.
    if (version >= kTabVersionWithZParameters)
        ar >> m_startZParameter >> m_endZParameter;
}

std::unique_ptr<zdSpan> zdTabLineSpan::Clone() const {
    auto copy = std::make_unique<zdTabLineSpan>(m_start, m_end, m_thickness);
    copy->SetOwnRamp(m_ownRamp);
    return copy;
}

bool zdTabLineSpan::SplitAtParameter(double t, std::unique_ptr<zdSpan>& first,
                                     std::unique_ptr<zdSpan>& second) const {
    // Only a t strictly between 0 and 1 gives two pieces; otherwise the line base decides the
    // result.
    if (t <= 0.0 || t >= 1.0)
        return zdLineSpan::SplitAtParameter(t, first, second);
    first.reset();
    second.reset();
    // Interpolated in 3D and used for both pieces, so they meet exactly, in z too.
    const gePoint3 p = m_start + (m_end - m_start) * t;
    auto a = std::make_unique<zdTabLineSpan>(m_start, p, m_thickness);
    auto b = std::make_unique<zdTabLineSpan>(p, m_end, m_thickness);
    SplitParametersAt(t, *a, *b);
    first = std::move(a);
    second = std::move(b);
    return true;
}

void zdTabLineSpan::ApplyZParameters(bool absolute) {
    ApplyZParametersTo(*this, absolute);
}
