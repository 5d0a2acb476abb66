#include "offset/apx/ApxCurve.h"

#include "offset/apx/ApxElem.h"
#include "offset/apx/TPart.h"

namespace apx {

ApxCurve::ApxCurve(bool closed)
    : m_points(closed ? ApxPoint::ClosedEnd : ApxPoint::OpenEnd), m_closed(closed) {}

ApxCurve::ApxCurve(const ApxElemList& elems, bool closed) : ApxCurve(false) {
    for (const auto& e : elems)
        m_points.append(e->startNode().pos);
    if (closed && m_points.size() > 2) {
        m_closed = true;
        m_points.end()->endMarker = ApxPoint::ClosedEnd;
    }
}

ApxCurve::~ApxCurve() {
    freeParts();
}

void ApxCurve::freeParts() {
    for (ApxPoint* p = m_points.first(); !p->isEnd(); p = p->next) {
        p->vertexPart.reset();
        p->leftPart.reset();
        p->rightPart.reset();
    }
}

} // namespace apx
