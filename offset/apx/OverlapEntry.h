#pragma once
// One tolerance part in the overlap grid, with its side and bounding octagon.
#include "offset/apx/Octagon.h"

namespace apx {

class TPart;

class OverlapEntry {
public:
    // Marks the entry dirty and refreshes it at once.
    explicit OverlapEntry(TPart* part);

    // Recomputes the octagon when dirty.
    void refresh();
    void markDirty() { m_dirty = true; }

    TPart* part() const { return m_part; }
    int side() const { return m_side; } // +1 left of its curve, -1 right
    bool isDirty() const { return m_dirty; }
    const Octagon& octagon() const { return m_octagon; }

private:
    TPart* m_part; // not owned
    int m_side;
    bool m_dirty = true;
    Octagon m_octagon;
};

} // namespace apx
