/*
 * Marks a cut edge and its partner visited together; links and marks are left out of what is
 * stored.
 */
#include "geometry/zrRasterSpan.h"

GX_IMPLEMENT_SERIAL(zrRasterSpan, zdLineSpan, 1)

zrRasterSpan::zrRasterSpan(const gePoint3& start, const gePoint3& end, zrRasterBlock* owner)
    : zdLineSpan(start, end), m_owner(owner) {}

void zrRasterSpan::Serialize(Archive& ar) {
    zdLineSpan::Serialize(ar);
}

void zrRasterSpan::MarkVisited() {
    m_visited = true;
    if (m_partner)
        m_partner->m_visited = true;
}
