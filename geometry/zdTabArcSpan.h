#pragma once
// An arc under a holding tab.  A flat tab keeps the arc whole, so that the passes over it can be
// written as arcs; a ramped (3D) tab divides it into tab lines.  The arc remembers, from when the
// tab was laid, whether those lines must be tangents beyond the arc (the part lies on the
// centre's side, where chords would stray into it) or may be chords.
//
// Archive form (class "zdTabArcSpan", schema 1): the zdArcSpan record, then int32 version (1),
// double thickness, double start and end Z parameters, byte tangent facets.
#include "geometry/zdArcSpan.h"
#include "geometry/zdTabSpan.h"

class zdTabArcSpan : public zdArcSpan, public zdTabSpan {
    GX_DECLARE_SERIAL(zdTabArcSpan)
public:
    zdTabArcSpan() = default;
    // Kind TabArc, both Z parameters 1.
    zdTabArcSpan(const gePoint3& start, const gePoint3& end, double bulge, double thickness,
                 bool tangentFacets);

    void Serialize(Archive& ar) override;
    // Same ends, bulge, thickness, Z parameters and facet side.
    std::unique_ptr<zdSpan> Clone() const override;
    bool TakeShapeOf(const zdSpan& other) override { return TakeShapeOfSameClass(*this, other); }
    bool SplitAtParameter(double t, std::unique_ptr<zdSpan>& first,
                          std::unique_ptr<zdSpan>& second) const override;
    void ApplyZParameters(bool absolute) override;

    // Lines replacing the arc must lie beyond it (tangents), not on its centre's side (chords).
    bool TangentFacets() const { return m_tangentFacets; }

private:
    bool m_tangentFacets = false;
};
