#include "machining/mcDropAccelerator.h"

#include "machining/mcHeightGrid.h"
#include "machining/mcTool.h"
#include "machining/mcToolCutter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr float kNoTile = -std::numeric_limits<float>::max();
}

bool mcDropAccelerator::Prepare(const mcToolCutter& cutter, const mcHeightGrid& grid, const mcTool& tool) {
    m_cutter = &cutter;
    m_grid = &grid;
    const int type = tool.GetType();
    m_bounded = (type == BALL_NOSE || type == END_MILL || type == VBIT) && !cutter.UsesRingSamples() &&
                cutter.GetSearchCells() > 1;
    if (!m_bounded)
        return false;
    const utFloatGrid& heights = grid.GetHeightArray();
    const int nx = heights.GetNX(), ny = heights.GetNY();
    const int tile = 1 << kTileShift;
    m_tilesX = (nx + tile - 1) >> kTileShift;
    m_tilesY = (ny + tile - 1) >> kTileShift;
    m_tileMax.assign(size_t(m_tilesX) * size_t(m_tilesY), kNoTile);
    for (int j = 0; j < ny; ++j) {
        float* tiles = m_tileMax.data() + size_t(j >> kTileShift) * size_t(m_tilesX);
        for (int i = 0; i < nx; ++i) {
            const float h = heights.At(i, j);
            if (h != utFloatGrid::kNoHeight && h > tiles[i >> kTileShift])
                tiles[i >> kTileShift] = h;
        }
    }
    return true;
}

float mcDropAccelerator::Drop(const mcCutPoint& p, bool outsideCounts) const {
    if (!m_cutter || !m_bounded)
        return m_cutter ? m_cutter->DropOntoMesh(p, outsideCounts) : utFloatGrid::kNoHeight;
    const mcHeightGridFrame f = m_grid->GetFrame();
    const utFloatGrid& heights = m_grid->GetHeightArray();
    const int nx = heights.GetNX(), ny = heights.GetNY();
    const double ci = std::floor((double(p.x) - f.originX) / f.cellX);
    const double cj = std::floor((double(p.y) - f.originY) / f.cellY);
    if (!(ci >= 0.0 && cj >= 0.0 && ci < nx && cj < ny))
        return m_cutter->DropOntoMesh(p, outsideCounts);
    const float surface = m_grid->GetHeightAt(p.x, p.y);
    if (surface == utFloatGrid::kNoHeight)
        return m_cutter->DropOntoMesh(p, outsideCounts);
    const float centre = surface + f.originZ;
    const int n = m_cutter->GetSearchCells();
    const int i0 = std::max(0, int(ci) - n), i1 = std::min(nx - 1, int(ci) + n);
    const int j0 = std::max(0, int(cj) - n), j1 = std::min(ny - 1, int(cj) + n);
    const float r2 = float(m_cutter->GetSearchRadiusSquared());
    const double x = p.x, y = p.y;

    // The tiles under the tool with the most each could lift it to, best first.
    m_candidates.clear();
    for (int ty = j0 >> kTileShift; ty <= j1 >> kTileShift; ++ty) {
        const int rowLo = std::max(j0, ty << kTileShift), rowHi = std::min(j1, ((ty + 1) << kTileShift) - 1);
        const double yLo = f.originY + double(rowLo) * f.cellY, yHi = f.originY + double(rowHi) * f.cellY;
        const double dy = y < yLo ? yLo - y : (y > yHi ? y - yHi : 0.0);
        for (int tx = i0 >> kTileShift; tx <= i1 >> kTileShift; ++tx) {
            const float top = m_tileMax[size_t(ty) * size_t(m_tilesX) + size_t(tx)];
            if (top == kNoTile)
                continue;
            const int colLo = std::max(i0, tx << kTileShift),
                      colHi = std::min(i1, ((tx + 1) << kTileShift) - 1);
            const double xLo = f.originX + double(colLo) * f.cellX, xHi = f.originX + double(colHi) * f.cellX;
            const double dx = x < xLo ? xLo - x : (x > xHi ? x - xHi : 0.0);
            // A hair nearer than the nearest cell, so that rounding never bounds a cell too low.
            const float near2 = float((dx * dx + dy * dy) * (1.0 - 1e-6));
            if (near2 > r2)
                continue;
            m_candidates.push_back({top + f.originZ - m_cutter->SurfaceHeight(near2), tx, ty});
        }
    }
    std::sort(m_candidates.begin(), m_candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.bound > b.bound; });

    // The cell that carried the last drop, taken along: along a path the contact moves little, so
    // it starts the search near the answer and most tiles fall away at once.
    float best = centre;
    const float* cells = heights.Heights();
    const auto touch = [&](int i, int j) {
        const float dx = float((f.originX + double(i) * f.cellX) - x);
        const float dy = float((f.originY + double(j) * f.cellY) - y);
        const float d2 = dx * dx + dy * dy;
        const float h = cells[size_t(j) * size_t(nx) + size_t(i)];
        if (d2 > r2 || h == utFloatGrid::kNoHeight)
            return;
        const float lift = h + f.originZ - m_cutter->SurfaceHeight(d2);
        if (lift > best) {
            best = lift;
            m_contactI = i - int(ci);
            m_contactJ = j - int(cj);
        }
    };
    if (const int si = int(ci) + m_contactI, sj = int(cj) + m_contactJ;
        si >= i0 && si <= i1 && sj >= j0 && sj <= j1)
        touch(si, sj);
    for (const Candidate& c : m_candidates) {
        if (c.bound <= best)
            break;
        const int colLo = std::max(i0, c.tx << kTileShift),
                  colHi = std::min(i1, ((c.tx + 1) << kTileShift) - 1);
        const int rowLo = std::max(j0, c.ty << kTileShift),
                  rowHi = std::min(j1, ((c.ty + 1) << kTileShift) - 1);
        for (int j = rowLo; j <= rowHi; ++j)
            for (int i = colLo; i <= colHi; ++i)
                touch(i, j);
    }
    return best;
}
