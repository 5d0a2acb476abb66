/*
 * Keeps the points in a ring through one sentinel, linked to itself when empty, so linking and
 * unlinking need no special case at either end.
 */
#include "offset/apx/ApxPointList.h"

namespace apx {

ApxPointList::ApxPointList(int endMarker) : m_end(std::make_unique<ApxPoint>()) {
    m_end->endMarker = endMarker;
    m_end->prev = m_end->next = m_end.get();
}

// The links are raw pointers, so m_end frees only the sentinel; the points must be erased first.
ApxPointList::~ApxPointList() {
    clear();
}

ApxPoint* ApxPointList::append(const Vec2& p) {
    auto owned = std::make_unique<ApxPoint>(p);
    ApxPoint* pt = owned.release(); // owned by the list from here on, freed by erase or clear
    pt->prev = m_end->prev;
    pt->next = m_end.get();
    m_end->prev->next = pt;
    m_end->prev = pt;
    ++m_size;
    return pt;
}

ApxPoint* ApxPointList::erase(ApxPoint* p) {
    if (p == nullptr || p == m_end.get())
        return m_end.get();
    // Read before the point is freed, so a caller can erase while walking the list.
    ApxPoint* following = p->next;
    p->prev->next = p->next;
    p->next->prev = p->prev;
    std::unique_ptr<ApxPoint> dying(p);
    --m_size;
    return following;
}

void ApxPointList::clear() {
    while (m_end->next != m_end.get())
        erase(m_end->next);
}

} // namespace apx
