#pragma once
// Grid ordering: a grid of cells over the elements' box, visited in a fixed serpentine order
// (column by column or row by row) or nearest cell first; inside a cell the elements are taken
// greedily by nearest start.  An element belongs to the first cell in visiting order whose box
// holds its start XY (boundary included), or to the first cell when none does.
//
// Units: the job's (the box margin below is in them).  Choices compare squared distances
// computed in float from the float points; costs are in double.
// Cost: placing an element is O(1) (direct cell index); the serpentine walks are
// O(cells + sum of k^2) for k elements per cell; the nearest-cell walk adds a kd-tree query per
// cell, O(n log n) overall, instead of rescanning every remaining cell at every step.
#include "geometry/mcTPO_Base.h"

#include <vector>

class mcTPO_Grid : public mcTPO_Base {
public:
    enum class Variant : int {
        ColumnSerpentine = 0, // "Left to Right": columns from the left, rows alternating
        RowSerpentine = 1,    // "Bottom to Top": rows from the bottom, columns alternating
        NearestCell = 2       // "Grid": cells by nearest element start, column serpentine on ties
    };
    // Margin added on every side of the box before it is divided, job units.
    static constexpr double kBoxMargin = 0.01;
    // Bound on columns x rows; a larger grid is refused as invalid.
    static constexpr long long kMaxCells = 200LL * 200LL;

    // Invalid for an empty box, fewer than one column or row, or more than kMaxCells cells.
    mcTPO_Grid(const geBox2& box, int columns, int rows, Variant variant);

    bool IsInvalid() const override { return m_cells.empty(); }
    // Always true for an element; false for none.
    bool AddSegment(mcTPO_Segment* segment) override;
    bool Solve(const mcTPO_Point& start) override;
    bool GetOrderedSegments(std::vector<mcTPO_Segment*>& ordered) const override;
    mcTPO_Point GetFirstPoint() const override;
    mcTPO_Point GetLastPoint() const override;
    double CalcCost(const mcTPO_Point& start) const override;

    int GetCellCount() const { return int(m_cells.size()); }
    // Serpentine position of the cell in visiting place `position` (the identity until a
    // nearest-cell solve rearranges the visit).
    int GetVisitedCell(int position) const { return m_visit[size_t(position)]; }
    // Serpentine position of the cell that receives a start at (x, y).
    int CellOf(double x, double y) const;
    const geBox2& GetCellBox(int cell) const { return m_cells[size_t(cell)].box; }
    const std::vector<mcTPO_Segment*>& GetCellSegments(int cell) const {
        return m_cells[size_t(cell)].elements;
    }

private:
    struct Cell {
        geBox2 box;
        std::vector<mcTPO_Segment*> elements;
    };
    // Reorders the cell's elements by nearest start from `from`; false for an empty cell.
    static bool OrderNearestNeighbour(Cell& cell, mcTPO_Point& from);
    void OrderCellsByNearest(const mcTPO_Point& start);

    std::vector<Cell> m_cells;       // in serpentine order
    std::vector<int> m_serpentineOf; // row * columns + column -> serpentine position
    std::vector<int> m_visit;        // visiting order, serpentine positions
    int m_columns = 0;
    int m_rows = 0;
    double m_x0 = 0.0, m_y0 = 0.0, m_cellWidth = 0.0, m_cellHeight = 0.0;
    Variant m_variant;
};
