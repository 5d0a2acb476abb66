/*
 * Stores, copies, splits and raises an arc that carries tab data beside its shape. The arc base
 * handles the geometry, while the tab base holds the thickness, the two Z parameters and the own
 * ramp. Loading and splitting therefore do the arc part first and then put the tab part on top.
 */
#include "geometry/zdTabArcSpan.h"

#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(zdTabArcSpan, zdArcSpan, 1)

namespace {
constexpr int32_t kTabArcVersion = 1;
} // namespace

zdTabArcSpan::zdTabArcSpan(const gePoint3& start, const gePoint3& end, double bulge, double thickness,
                           bool tangentFacets)
    : zdArcSpan(start, end, bulge, zdSpanType::TabArc), zdTabSpan(thickness), m_tangentFacets(tangentFacets) {
}

void zdTabArcSpan::Serialize(Archive& ar) {
    zdArcSpan::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kTabArcVersion << m_thickness << m_startZParameter << m_endZParameter
           << uint8_t(m_tangentFacets);
        return;
    }
    // The fields are read in the order they were written, and only this one version is accepted.
    if (ar.Read<int32_t>() != kTabArcVersion)
        ThrowWrongVersion("zdTabArcSpan::Serialize");
    ar >> m_thickness;
    // The stored parameters go through locals so that Set3dTabParameters clamps them: a stored 1.2
    // loads as 1.
    double startZ = 1.0, endZ = 1.0;
    ar >> startZ >> endZ;
    Set3dTabParameters(startZ, endZ);
    m_tangentFacets = ar.Read<uint8_t>() != 0;
    CheckLoadedKind(Type() == zdSpanType::TabArc, "zdTabArcSpan");
}

std::unique_ptr<zdSpan> zdTabArcSpan::Clone() const {
    auto copy = std::make_unique<zdTabArcSpan>(m_start, m_end, Bulge(), m_thickness, m_tangentFacets);
    copy->Set3dTabParameters(m_startZParameter, m_endZParameter);
    copy->SetOwnRamp(m_ownRamp);
    return copy;
}

bool zdTabArcSpan::SplitAtParameter(double t, std::unique_ptr<zdSpan>& first,
                                    std::unique_ptr<zdSpan>& second) const {
    std::unique_ptr<zdSpan> a, b;
    const bool split = zdArcSpan::SplitAtParameter(t, a, b);
    first.reset();
    second.reset();
    // Rebuilds a piece of the base split as a tab arc with this tab's thickness, facet side and
    // own ramp. The cast is unchecked, so it relies on the base split yielding arcs only.
    auto retab = [&](const std::unique_ptr<zdSpan>& piece) -> std::unique_ptr<zdTabArcSpan> {
        if (!piece)
            return nullptr;
        const auto& arc = static_cast<const zdArcSpan&>(*piece);
        auto tab = std::make_unique<zdTabArcSpan>(arc.StartPoint3D(), arc.EndPoint3D(), arc.Bulge(),
                                                  m_thickness, m_tangentFacets);
        tab->SetOwnRamp(m_ownRamp);
        return tab;
    };
    auto ta = retab(a);
    auto tb = retab(b);
    // Two pieces share the ramp: parameters 0 to 1 split at t = 0.25 give 0 to 0.25 and 0.25 to 1.
    // A lone piece takes both parameters unchanged.
    if (ta && tb)
        SplitParametersAt(t, *ta, *tb);
    else if (ta)
        ta->Set3dTabParameters(m_startZParameter, m_endZParameter);
    else if (tb)
        tb->Set3dTabParameters(m_startZParameter, m_endZParameter);
    first = std::move(ta);
    second = std::move(tb);
    return split;
}

void zdTabArcSpan::ApplyZParameters(bool absolute) {
    ApplyZParametersTo(*this, absolute);
}
