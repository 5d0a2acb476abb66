#pragma once
// A rectangular field of float heights, nx cells per row and ny rows in one array, row by row:
// cell (i, j) is Heights()[j * nx + i].  The height-grid models of the 3D side derive from it and
// add cell sizes and an origin; they mark a cell without a height with kNoHeight.
#include <cstdint>
#include <memory>

class utFloatGrid {
public:
    // The marker of a cell that has no height.
    static constexpr float kNoHeight = 9999999.0f;
    // Grids of this many cells or more are refused (4 GB of heights).
    static constexpr int64_t kMaxCells = int64_t(1) << 30;

    utFloatGrid() = default;
    utFloatGrid(const utFloatGrid&) = delete;
    utFloatGrid& operator=(const utFloatGrid&) = delete;
    virtual ~utFloatGrid();

    // Drops any array, then allocates nx * ny uninitialised heights.  False, with no array and
    // both sizes 0, when a size is not positive, the grid would be too large or memory runs out.
    bool Allocate(int nx, int ny);
    void Fill(float value);

    bool IsAllocated() const { return m_heights != nullptr; }
    int GetNX() const { return m_nx; }
    int GetNY() const { return m_ny; }
    int64_t GetCellCount() const { return m_heights ? int64_t(m_nx) * m_ny : 0; }
    float* Heights() { return m_heights.get(); }
    const float* Heights() const { return m_heights.get(); }
    // Unchecked access to cell (i, j).
    float& At(int i, int j) { return m_heights[size_t(j) * size_t(m_nx) + size_t(i)]; }
    float At(int i, int j) const { return m_heights[size_t(j) * size_t(m_nx) + size_t(i)]; }

protected:
    std::unique_ptr<float[]> m_heights;
    int m_nx = 0;
    int m_ny = 0;
};
