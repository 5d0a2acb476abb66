#include "offset/apx/VSite.h"

#include "offset/apx/VoronoiHandleCheck.h"
#include "offset/zdVoronoiKernel.h"

namespace apx {

namespace {

constexpr const char* kModule = "vroniwrapper";

} // namespace

VSite VSite::start() const {
    switch (m_type) {
    case PNT:
        return *this;
    case SEG:
        if (!handleCheck(m_kernel, m_kernel && m_kernel->InSegmentsList(m_idx), "InSegsList(m_idx)", kModule,
                         __LINE__))
            return {m_kernel, -1, PNT};
        return {m_kernel, m_kernel->Segments()[m_idx].start, PNT};
    case ARC:
        // Arcs are kept as chords, so no arc index passes the kernel's test.
        handleCheck(m_kernel, m_kernel && m_kernel->InArcsList(m_idx), "InArcsList(m_idx)", kModule,
                    __LINE__);
        return {m_kernel, -1, PNT};
    default:
        if (m_kernel)
            m_kernel->RaiseErrorFlag();
        return {m_kernel, -1, PNT};
    }
}

VSite VSite::end() const {
    switch (m_type) {
    case PNT:
        return *this;
    case SEG:
        if (!handleCheck(m_kernel, m_kernel && m_kernel->InSegmentsList(m_idx), "InSegsList(m_idx)", kModule,
                         __LINE__))
            return {m_kernel, -1, PNT};
        return {m_kernel, m_kernel->Segments()[m_idx].end, PNT};
    case ARC:
        handleCheck(m_kernel, m_kernel && m_kernel->InArcsList(m_idx), "InArcsList(m_idx)", kModule,
                    __LINE__);
        return {m_kernel, -1, PNT};
    default:
        if (m_kernel)
            m_kernel->RaiseErrorFlag();
        return {m_kernel, -1, PNT};
    }
}

gePoint2 VSite::getPoint() const {
    if (m_type != PNT)
        return {0.0, 0.0};
    if (!handleCheck(m_kernel, m_kernel && m_kernel->InPointsList(m_idx), "InPntsList(m_idx)", kModule,
                     __LINE__) ||
        !handleCheck(m_kernel, m_kernel->GetScale() > 0.0, "scale_factor > 0.0", kModule, __LINE__))
        return {0.0, 0.0};
    const VPoint& p = m_kernel->Points()[m_idx];
    return m_kernel->KernelToWorld(p.x, p.y);
}

int VSite::getCurveID() const {
    if (m_type == PNT) {
        if (!handleCheck(m_kernel, m_kernel && m_kernel->InPointsList(m_idx), "InPntsList(m_idx)", kModule,
                         __LINE__))
            return -1;
        return m_kernel->Points()[m_idx].data.curve1;
    }
    if (!handleCheck(m_kernel, m_kernel && m_kernel->InSegmentsList(m_idx), "InSegsList(m_idx)", kModule,
                     __LINE__))
        return -1;
    return m_kernel->Segments()[m_idx].data.curve1;
}

int VSite::getEdge() const {
    switch (m_type) {
    case PNT:
        if (!handleCheck(m_kernel, m_kernel && m_kernel->InPointsList(m_idx), "InPntsList(m_idx)", kModule,
                         __LINE__))
            return -1;
        return m_kernel->Points()[m_idx].edge;
    case SEG:
        if (!handleCheck(m_kernel, m_kernel && m_kernel->InSegmentsList(m_idx), "InSegsList(m_idx)", kModule,
                         __LINE__))
            return -1;
        return m_kernel->Segments()[m_idx].edge;
    case ARC:
        handleCheck(m_kernel, m_kernel && m_kernel->InArcsList(m_idx), "InArcsList(m_idx)", kModule,
                    __LINE__);
        return -1;
    default:
        return -1;
    }
}

} // namespace apx
