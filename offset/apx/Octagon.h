#pragma once
// Bounding octagon: minima of x, -x, y, -y, x + y, -(x + y), x - y, -(x - y).
#include "offset/apx/Vec2.h"

#include <array>

namespace apx {

class Octagon {
public:
    // Empty: every value at the largest double.
    Octagon();

    void add(const Vec2& p);
    void unite(const Octagon& o);
    bool isEmpty() const;
    // Touching counts as overlap.
    bool overlaps(const Octagon& o) const;

    double minX() const { return m_v[0]; }
    double maxX() const { return -m_v[1]; }
    double minY() const { return m_v[2]; }
    double maxY() const { return -m_v[3]; }
    const std::array<double, 8>& values() const { return m_v; }

private:
    std::array<double, 8> m_v;
};

} // namespace apx
