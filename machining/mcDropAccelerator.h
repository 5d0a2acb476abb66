#pragma once
// The prepared cutter's drop onto a height grid (mcToolCutter::DropOntoMesh), answered alike but
// without visiting every cell under the tool: the grid's cells are grouped in square tiles whose
// highest height is kept, and a tile is read only while the height it could lift the tool to
// (its highest cell at the tile's nearest point to the axis) beats the best touch found so far.
// Tiles are visited from the most promising, so over a smooth surface a few tiles near the
// contact decide.  Exact for tools whose surface rises away from the axis (ball nose, end mill,
// V-bit); other tools, small tools touching by ring samples and points off the grid go to the
// cutter itself.  The grid must not change between Prepare and the last Drop.
#include "machining/mcCutListener.h"

#include <vector>

class mcHeightGrid;
class mcTool;
class mcToolCutter;

class mcDropAccelerator {
public:
    static constexpr int kTileShift = 3; // 8 x 8 cells

    // Keeps the cutter (prepared for `grid`) and the tiles' heights.  False (every drop then
    // goes to the cutter) for tools it cannot bound.
    bool Prepare(const mcToolCutter& cutter, const mcHeightGrid& grid, const mcTool& tool);
    // As cutter.DropOntoMesh(p, outsideCounts).
    float Drop(const mcCutPoint& p, bool outsideCounts) const;

private:
    struct Candidate {
        float bound;
        int tx, ty;
    };
    const mcToolCutter* m_cutter = nullptr;
    const mcHeightGrid* m_grid = nullptr;
    bool m_bounded = false;
    int m_tilesX = 0;
    int m_tilesY = 0;
    std::vector<float> m_tileMax; // lowest float where a tile has no height
    mutable std::vector<Candidate> m_candidates;
    // The last contact's cell relative to the axis's cell.
    mutable int m_contactI = 0;
    mutable int m_contactJ = 0;
};
