/*
 * Orders toolpath elements by filing them into grid cells by start point, then walking cell by
 * cell and choosing the nearest next start within each. The constructor fixes the cells,
 * AddSegment files the elements and Solve rearranges the cells' lists in place. m_visit holds the
 * cell order, either the serpentine one from the constructor or the one OrderCellsByNearest
 * builds. Results are read through m_visit, so Solve has to come after the last AddSegment.
 */
#include "geometry/mcTPO_Grid.h"

#include "geometry/mcTPO_StartIndex.h"

#include <algorithm>
#include <cmath>

namespace {
// Bound of the nearest-cell search: a cell whose nearest start is not closer is not taken.
constexpr double kNearestCellBound = 9.99999999999e110;

float GridXYDistance2(const mcTPO_Point& a, const mcTPO_Point& b) {
    const float dx = a.v[0] - b.v[0];
    const float dy = a.v[1] - b.v[1];
    return dx * dx + dy * dy;
}
} // namespace

mcTPO_Grid::mcTPO_Grid(const geBox2& box, int columns, int rows, Variant variant) : m_variant(variant) {
    // Returning early leaves m_cells empty, which AddSegment and Solve report as false. The
    // product is formed in long long so that it cannot overflow int.
    if (box.IsInvalid() || columns < 1 || rows < 1 || (long long)columns * rows > kMaxCells)
        return;
    geBox2 grown = box;
    grown.Expand(kBoxMargin);
    m_columns = columns;
    m_rows = rows;
    m_x0 = grown.min.x;
    m_y0 = grown.min.y;
    m_cellWidth = grown.XLength() / columns;
    m_cellHeight = grown.YLength() / rows;
    const size_t count = size_t(columns) * size_t(rows);
    m_cells.resize(count);
    m_serpentineOf.resize(count);
    m_visit.resize(count);
    const auto place = [&](int position, int column, int row) {
        Cell& cell = m_cells[size_t(position)];
        cell.box = geBox2(gePoint2(m_x0 + column * m_cellWidth, m_y0 + row * m_cellHeight),
                          gePoint2(m_x0 + (column + 1) * m_cellWidth, m_y0 + (row + 1) * m_cellHeight));
        m_serpentineOf[size_t(row) * size_t(columns) + size_t(column)] = position;
        m_visit[size_t(position)] = position;
    };
    int position = 0;
    // Cells are numbered along a path that turns back at each row end, so consecutive cells touch.
    // With 3 columns and 2 rows, row 0 takes columns 0, 1, 2 as positions 0 to 2 and row 1 takes
    // columns 2, 1, 0 as positions 3 to 5.
    if (variant == Variant::RowSerpentine) {
        for (int row = 0; row < rows; ++row)
            for (int k = 0; k < columns; ++k)
                place(position++, row % 2 == 0 ? k : columns - 1 - k, row);
    } else {
        for (int column = 0; column < columns; ++column)
            for (int k = 0; k < rows; ++k)
                place(position++, column, column % 2 == 0 ? k : rows - 1 - k);
    }
}

int mcTPO_Grid::CellOf(double x, double y) const {
    if (!std::isfinite(x) || !std::isfinite(y) || m_cells.empty())
        return 0;
    // The division can land one cell off the boxes' own bounds, so the neighbours are checked
    // with the same comparisons a scan of every box would make.
    const auto estimate = [](double offset, double size, int count) {
        const double k = size > 0.0 ? std::floor(offset / size) : 0.0;
        // Clamped while still a double, as a far point's quotient may not fit an int.
        return int(std::clamp(k, 0.0, double(count - 1)));
    };
    const int column = estimate(x - m_x0, m_cellWidth, m_columns);
    const int row = estimate(y - m_y0, m_cellHeight, m_rows);
    int best = -1;
    for (int c = std::max(column - 1, 0); c <= std::min(column + 1, m_columns - 1); ++c) {
        for (int r = std::max(row - 1, 0); r <= std::min(row + 1, m_rows - 1); ++r) {
            const int position = m_serpentineOf[size_t(r) * size_t(m_columns) + size_t(c)];
            const geBox2& b = m_cells[size_t(position)].box;
            // Bounds are inclusive, so a point on a shared edge lies in more than one cell and the
            // lowest position wins.
            if (b.min.x <= x && x <= b.max.x && b.min.y <= y && y <= b.max.y && (best < 0 || position < best))
                best = position;
        }
    }
    // A point outside every box goes to cell 0, not to the cell closest to it.
    return best < 0 ? 0 : best;
}

bool mcTPO_Grid::AddSegment(mcTPO_Segment* segment) {
    if (!segment || m_cells.empty())
        return false;
    m_cells[size_t(CellOf(segment->m_start.v[0], segment->m_start.v[1]))].elements.push_back(segment);
    return true;
}

// Greedy selection in place, quadratic in the cell's size. With from at x = 0 and elements running
// 5 to 6, 1 to 9 and 8 to 8, it takes the second, then from 9 the third, then the first, and from
// ends at 6. A tie keeps the element listed earlier. An empty cell returns false and leaves from
// unchanged.
bool mcTPO_Grid::OrderNearestNeighbour(Cell& cell, mcTPO_Point& from) {
    std::vector<mcTPO_Segment*>& e = cell.elements;
    if (e.empty())
        return false;
    for (size_t position = 0; position < e.size(); ++position) {
        size_t best = position;
        float bestDistance = GridXYDistance2(from, e[position]->m_start);
        for (size_t k = position + 1; k < e.size(); ++k) {
            const float d = GridXYDistance2(from, e[k]->m_start);
            if (d < bestDistance) {
                bestDistance = d;
                best = k;
            }
        }
        std::swap(e[position], e[best]);
        from = e[position]->m_end;
    }
    return true;
}

void mcTPO_Grid::OrderCellsByNearest(const mcTPO_Point& start) {
    std::vector<mcTPO_StartIndex::Entry> entries;
    for (size_t position = 0; position < m_cells.size(); ++position)
        for (const mcTPO_Segment* s : m_cells[position].elements)
            entries.push_back({s->m_start, int(position)});
    mcTPO_StartIndex index(std::move(entries), int(m_cells.size()));
    std::vector<bool> taken(m_cells.size(), false);
    size_t firstRemaining = 0;
    m_visit.clear();
    mcTPO_Point current = start;
    while (m_visit.size() < m_cells.size()) {
        int chosen = index.NearestGroup(current, kNearestCellBound);
        // No start lies within the bound, so the lowest cell left is taken. The loop condition
        // guarantees that there is one, which keeps the scan inside the array.
        if (chosen < 0) {
            while (taken[firstRemaining])
                ++firstRemaining;
            chosen = int(firstRemaining);
        }
        taken[size_t(chosen)] = true;
        index.RemoveGroup(chosen);
        m_visit.push_back(chosen);
        // Reaching an empty cell ends the search; the loop below appends the untaken cells so that
        // m_visit still lists each cell once.
        if (!OrderNearestNeighbour(m_cells[size_t(chosen)], current))
            break;
    }
    for (size_t position = 0; position < m_cells.size(); ++position)
        if (!taken[position])
            m_visit.push_back(int(position));
}

bool mcTPO_Grid::Solve(const mcTPO_Point& start) {
    if (m_cells.empty())
        return false;
    if (m_variant == Variant::NearestCell) {
        // Each cell is ordered as it is taken, from the point where the one before it ended;
        // ordering it again from that same point would give the same order.
        OrderCellsByNearest(start);
        return true;
    }
    // The point is carried through the cells: each begins where the last non-empty one ended.
    mcTPO_Point current = start;
    for (int position : m_visit) {
        Cell& cell = m_cells[size_t(position)];
        if (!cell.elements.empty())
            OrderNearestNeighbour(cell, current);
    }
    return true;
}

bool mcTPO_Grid::GetOrderedSegments(std::vector<mcTPO_Segment*>& ordered) const {
    for (int position : m_visit) {
        const Cell& cell = m_cells[size_t(position)];
        ordered.insert(ordered.end(), cell.elements.begin(), cell.elements.end());
    }
    return true;
}

// Empty cells are skipped; with no elements at all the result is a default point.
mcTPO_Point mcTPO_Grid::GetFirstPoint() const {
    for (int position : m_visit)
        if (!m_cells[size_t(position)].elements.empty())
            return m_cells[size_t(position)].elements.front()->m_start;
    return {};
}

mcTPO_Point mcTPO_Grid::GetLastPoint() const {
    for (auto it = m_visit.rbegin(); it != m_visit.rend(); ++it)
        if (!m_cells[size_t(*it)].elements.empty())
            return m_cells[size_t(*it)].elements.back()->m_end;
    return {};
}

// Prices the order as it stands; a start other than the one given to Solve does not rearrange it.
double mcTPO_Grid::CalcCost(const mcTPO_Point& start) const {
    std::vector<mcTPO_Segment*> ordered;
    GetOrderedSegments(ordered);
    return mcTPO_WalkCost(ordered, start);
}
