/*
 * Resolves a site handle to its kernel record, choosing the list by type code because points,
 * segments and arcs are indexed separately. start and end share endOf, which steps from a segment
 * to one of its point sites, and that handle can then be asked for its position. The index is
 * asserted before each list access.
 */
#include "offset/apx/VSite.h"

#include "offset/apx/ApxAssert.h"
#include "offset/zdVoronoiKernel.h"

namespace apx {

namespace {} // namespace

// The point site at one end of a segment (or arc) site.
static VSite endOf(const VSite& s, bool atStart) {
    const zdVoronoiKernel* k = s.kernel();
    switch (s.getType()) {
    case VSite::PNT:
        return s;
    case VSite::SEG: {
        apxAssert(k && k->InSegmentsList(s.getIdx()), "InSegsList(m_idx)", kVoronoiWrapperModule);
        const VSegment& seg = k->Segments()[s.getIdx()];
        return {k, atStart ? seg.start : seg.end, VSite::PNT};
    }
    case VSite::ARC:
        // Arcs reach the kernel as chords, so no arc index passes its test.
        apxAssert(k && k->InArcsList(s.getIdx()), "InArcsList(m_idx)", kVoronoiWrapperModule);
        return {k, -1, VSite::PNT};
    default:
        // A handle without a kernel has no error flag to raise and just gets the empty answer.
        if (k)
            k->RaiseErrorFlag();
        return {k, -1, VSite::PNT};
    }
}

VSite VSite::start() const {
    return endOf(*this, true);
}

VSite VSite::end() const {
    return endOf(*this, false);
}

Vec2 VSite::getPoint() const {
    // The origin is also a possible position, so callers have to check the type to tell the two
    // apart.
    if (m_type != PNT)
        return {0.0, 0.0};
    apxAssert(m_kernel && m_kernel->InPointsList(m_idx), "InPntsList(m_idx)", kVoronoiWrapperModule);
    apxAssert(m_kernel->GetScale() > 0.0, "scale_factor > 0.0", kVoronoiWrapperModule);
    const VPoint& p = m_kernel->Points()[m_idx];
    const gePoint2 w = m_kernel->KernelToWorld(p.x, p.y);
    return {w.x, w.y};
}

int VSite::getCurveID() const {
    if (m_type == PNT) {
        apxAssert(m_kernel && m_kernel->InPointsList(m_idx), "InPntsList(m_idx)", kVoronoiWrapperModule);
        return m_kernel->Points()[m_idx].data.curve1;
    }
    // Any type but PNT is looked up among the segments, so an arc index must not be passed here.
    apxAssert(m_kernel && m_kernel->InSegmentsList(m_idx), "InSegsList(m_idx)", kVoronoiWrapperModule);
    return m_kernel->Segments()[m_idx].data.curve1;
}

int VSite::getEdge() const {
    switch (m_type) {
    case PNT:
        apxAssert(m_kernel && m_kernel->InPointsList(m_idx), "InPntsList(m_idx)", kVoronoiWrapperModule);
        return m_kernel->Points()[m_idx].edge;
    case SEG:
        apxAssert(m_kernel && m_kernel->InSegmentsList(m_idx), "InSegsList(m_idx)", kVoronoiWrapperModule);
        return m_kernel->Segments()[m_idx].edge;
    case ARC:
        apxAssert(m_kernel && m_kernel->InArcsList(m_idx), "InArcsList(m_idx)", kVoronoiWrapperModule);
        return -1;
    default:
        return -1;
    }
}

} // namespace apx
