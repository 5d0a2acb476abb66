/*
 * Sums the rapid distance of an order as a closed tour; null elements are skipped and an empty
 * order costs 0.
 */
#include "geometry/mcTPO_Base.h"

double mcTPO_WalkCost(const std::vector<mcTPO_Segment*>& order, const mcTPO_Point& start) {
    double cost = 0.0;
    mcTPO_Point current = start;
    for (const mcTPO_Segment* s : order) {
        if (!s)
            continue;
        cost += current.DistanceTo(s->m_start);
        current = s->m_end;
    }
    return cost + current.DistanceTo(start);
}
