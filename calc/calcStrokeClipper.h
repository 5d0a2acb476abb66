#pragma once
// Clips straight segments to the region of closed contours (even-odd), for the many short strokes
// of a texture: the contours' facets sit in a grid of cells, so a segment meets only the facets
// of the cells it crosses and a point's inside test walks one row of cells.  The pieces keep the
// segment's direction and order.
#include "geometry/gePoint2.h"

#include <utility>
#include <vector>

class zdContourGroup;

class calcStrokeClipper {
public:
    // The closed contours of `boundary`, as facets within `tol` of their curves.
    calcStrokeClipper(const zdContourGroup& boundary, double tol);

    bool IsEmpty() const { return m_edges.empty(); }
    // Appends the pieces of a-b inside the region, from a towards b.
    void Clip(const gePoint2& a, const gePoint2& b, std::vector<std::pair<gePoint2, gePoint2>>& pieces);
    bool Contains(const gePoint2& p);

private:
    struct Edge {
        gePoint2 start, end;
    };
    int Column(double x) const;
    int Row(double y) const;
    // Visits each facet of the cells once per query.
    template <class Visit> void ForEdgesInCells(int column0, int row0, int column1, int row1, Visit visit);

    std::vector<Edge> m_edges;
    std::vector<std::vector<int>> m_cells; // facet indices by cell, rows of columns
    std::vector<unsigned> m_seen;          // the query that last met each facet
    unsigned m_query = 0;
    gePoint2 m_min;
    double m_cellSize = 1.0;
    int m_columns = 0, m_rows = 0;
};
