#pragma once
// Uniform grid over the tolerance parts of all curves of a run, to find overlapping pairs of parts
// quickly. Cells and stored entry references stay proportional to the number of parts whatever the
// input's shape: the cell count is capped and the grid coarsened when parts would fill too many cells.
#include "offset/apx/Octagon.h"

#include <cstddef>
#include <vector>

namespace apx {

class ApxCurve;
class OverlapEntry;

class OverlapGrid {
public:
    // Cells per entry the grid may have at most, and cell references per entry it may store.
    static constexpr std::size_t kMaxCellsPerEntry = 4;
    static constexpr std::size_t kMaxRefsPerEntry = 64;

    // pointCount: input points over all curves; avgSegment: average segment length; avgWidth:
    // average band width measure; bounds: union of all entries' octagons; entryCount: number of
    // entries to be inserted (for the caps).
    OverlapGrid(std::size_t pointCount, double avgSegment, double avgWidth, const Octagon& bounds,
                std::size_t entryCount);

    // Coarsens the grid until the entries' cell references fit the budget. Call before insert.
    void fitTo(const std::vector<OverlapEntry*>& entries);
    // Adds the entry to every cell its octagon's x and y bounds touch.
    void insert(OverlapEntry* entry);
    // Resolves every overlapping pair sharing a cell; false as soon as one cannot be resolved.
    bool resolveAll(bool sameSideOnly);

    // Tolerance parts of every point of every curve, resolved together (single closed curve: same
    // side only). Empty input succeeds.
    static bool resolveCurves(const std::vector<ApxCurve*>& curves);

    int columns() const { return m_cols; }
    int rows() const { return m_rows; }
    std::size_t cellCount() const {
        return static_cast<std::size_t>(m_cols) * static_cast<std::size_t>(m_rows);
    }
    std::size_t referenceCount() const { return m_refs; }
    const std::vector<OverlapEntry*>& cell(int col, int row) const {
        return m_cells[static_cast<std::size_t>(col) * static_cast<std::size_t>(m_rows) +
                       static_cast<std::size_t>(row)];
    }

private:
    struct Range {
        int i0, i1, j0, j1;
    };
    Range cellRange(const Octagon& o) const;
    int cellIndex(double lo, double v, double margin, double size, int count) const;
    void setSize(int cols, int rows);

    double m_loX = 0.0, m_loY = 0.0, m_hiX = 0.0, m_hiY = 0.0;
    int m_cols = 1;
    int m_rows = 1;
    double m_cellW = 1.0;
    double m_cellH = 1.0;
    std::vector<std::vector<OverlapEntry*>> m_cells; // column-major: column * rows + row
    std::size_t m_refs = 0;
};

} // namespace apx
