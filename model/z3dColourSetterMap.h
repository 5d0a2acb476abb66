#pragma once
// Per cell of the composite model: which top-level component gave the cell its height (its
// 0-based position among the root's children, low 14 bits; kNone for none) and whether that
// component is selected (bit 15).  The render of the tree writes the positions, the selection
// highlight the bit; each cell is written by the one thread that owns its row.
#include <algorithm>
#include <cstdint>
#include <vector>

class z3dColourSetterMap {
public:
    static constexpr uint16_t kNone = 0x3FFF;
    static constexpr uint16_t kIndexMask = 0x3FFF;
    static constexpr uint16_t kSelectedBit = 0x8000;

    z3dColourSetterMap(int nx, int ny)
        : m_nx(nx > 0 && ny > 0 ? nx : 0), m_ny(nx > 0 && ny > 0 ? ny : 0),
          m_cells(size_t(m_nx) * size_t(m_ny)) {
        Reset();
    }
    virtual ~z3dColourSetterMap() = default;

    bool HasCells() const { return !m_cells.empty(); }
    int GetNX() const { return m_nx; }
    int GetNY() const { return m_ny; }
    // Every cell kNone, bit 15 clear.
    void Reset() { std::fill(m_cells.begin(), m_cells.end(), kNone); }
    uint16_t& At(int i, int j) { return m_cells[size_t(j) * size_t(m_nx) + size_t(i)]; }
    uint16_t At(int i, int j) const { return m_cells[size_t(j) * size_t(m_nx) + size_t(i)]; }

private:
    int m_nx;
    int m_ny;
    std::vector<uint16_t> m_cells;
};
