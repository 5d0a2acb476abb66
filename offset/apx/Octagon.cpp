/*
 * Bounds points by their minima along eight directions, so a maximum is read as the negated
 * minimum of the opposite direction, and the result can only widen.
 */
#include "offset/apx/Octagon.h"

#include <algorithm>
#include <limits>

namespace apx {

Octagon::Octagon() {
    m_v.fill(std::numeric_limits<double>::max());
}

void Octagon::add(const Vec2& p) {
    const double v[8] = {p.x, -p.x, p.y, -p.y, p.x + p.y, -(p.x + p.y), p.x - p.y, -(p.x - p.y)};
    for (int i = 0; i < 8; ++i)
        m_v[i] = std::min(m_v[i], v[i]);
}

void Octagon::unite(const Octagon& o) {
    for (int i = 0; i < 8; ++i)
        m_v[i] = std::min(m_v[i], o.m_v[i]);
}

bool Octagon::isEmpty() const {
    // add lowers every slot together, so the first one alone tells empty from filled.
    return m_v[0] == std::numeric_limits<double>::max();
}

bool Octagon::overlaps(const Octagon& o) const {
    // On each axis the interval is [m_v[2k], -m_v[2k + 1]].
    for (int k = 0; k < 4; ++k) {
        if (m_v[2 * k] > -o.m_v[2 * k + 1] || o.m_v[2 * k] > -m_v[2 * k + 1])
            return false;
    }
    return true;
}

} // namespace apx
