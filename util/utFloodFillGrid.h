#pragma once
// A scratch byte grid on which the height-grid code marks cells and floods regions, for example
// to find the cells of a height field that are enclosed and not connected to its border.
// Cell (x, y) is Cells()[y * width + x].
#include <cstdint>
#include <memory>

class utFloodFillGrid {
public:
    // Grids of this many cells or more are refused like a failed allocation.
    static constexpr int64_t kMaxCells = int64_t(1) << 30;

    // width * height bytes, all 0.  A size that is not positive, too large or not allocatable
    // leaves no cells and both sizes 0.
    utFloodFillGrid(int width, int height);
    utFloodFillGrid(const utFloodFillGrid&) = delete;
    utFloodFillGrid& operator=(const utFloodFillGrid&) = delete;

    bool IsAllocated() const { return m_cells != nullptr; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    uint8_t* Cells() { return m_cells.get(); }
    const uint8_t* Cells() const { return m_cells.get(); }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    // Unchecked access to cell (x, y).
    uint8_t& At(int x, int y) { return m_cells[Index(x, y)]; }
    uint8_t At(int x, int y) const { return m_cells[Index(x, y)]; }

    void Clear();
    // Sets every cell of the 4-connected region of cells equal to the byte at (x, y) to `value`.
    // A cell outside the grid fills nothing.  Scanline fill with its pending runs on a heap
    // stack, so a region the size of the grid needs no deep recursion.
    void FloodFill(int x, int y, uint8_t value);

private:
    size_t Index(int x, int y) const { return size_t(y) * size_t(m_width) + size_t(x); }

    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<uint8_t[]> m_cells;
};
