/*
 * Sorts tolerance parts into a uniform grid and shrinks those that overlap until each tested pair
 * is apart or one cannot be resolved. resolveCurves drives it: it wraps the parts in entries,
 * sizes a grid from averages over all points, coarsens it, inserts the entries and resolves cell
 * by cell. The order matters, because resizing empties the cells. Shrinking alters the parts
 * themselves, so after a failure the parts already shrunk stay that way.
 */
#include "offset/apx/OverlapGrid.h"

#include "offset/apx/ApxCurve.h"
#include "offset/apx/OverlapEntry.h"
#include "offset/apx/TPart.h"
#include "offset/apx/TPartPair.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace apx {
namespace {

// Subtracted from lower bounds and added to upper ones, so parts that touch exactly on a cell
// border share a cell.
constexpr double kCellMargin = 1e-12;

// Cell size per point by the number of points: finer for few points.
double cellFactor(std::size_t n) {
    if (n < 3000)
        return 0.008;
    if (n < 10000)
        return 0.0015;
    if (n < 30000)
        return 0.001;
    if (n < 100000)
        return 0.0008;
    return 0.0004;
}

// A count from a double, at least 1 and at most cap, NaN giving 1.
int clampCount(double v, double cap) {
    if (!(v >= 1.0))
        return 1;
    return static_cast<int>(std::min(v, cap));
}

} // namespace

OverlapGrid::OverlapGrid(std::size_t pointCount, double avgSegment, double avgWidth, const Octagon& bounds,
                         std::size_t entryCount) {
    if (!bounds.isEmpty()) {
        m_loX = bounds.minX();
        m_loY = bounds.minY();
        m_hiX = bounds.maxX();
        m_hiY = bounds.maxY();
    }
    const double w = m_hiX - m_loX;
    const double h = m_hiY - m_loY;
    // Column and row factors with e * f = 1, following the covered area's aspect ratio.
    double e = 1.0;
    double f = 1.0;
    if (w > 0.0 && h > 0.0)
        e = std::sqrt(w / h);
    else if (w > 0.0)
        e = 10.0;
    else if (h > 0.0)
        e = 0.1;
    if (e < 0.1) {
        e = 0.1;
        f = 10.0;
    } else if (e > 10.0) {
        e = 10.0;
        f = 0.1;
    } else {
        f = 1.0 / e;
    }
    // For 10000 points on a 100 by 100 area with avgSegment + avgWidth = 0.1, m = 0.001 * 200 /
    // 0.1 = 2 and root = 100, which gives 200 by 200 cells if the cap allows.
    const double m = cellFactor(pointCount) * (w + h) / (avgSegment + avgWidth);
    const double root = std::sqrt(static_cast<double>(pointCount));
    const double maxCells = static_cast<double>(kMaxCellsPerEntry * std::max<std::size_t>(entryCount, 1));
    // A flat area gets one row (or column): cells of no height would hold nothing apart.
    double cols = w > 0.0 ? e * m * root : 1.0;
    double rows = h > 0.0 ? f * m * root : 1.0;
    if (!std::isfinite(cols) || !std::isfinite(rows) || cols * rows > maxCells) {
        // Too many cells for the input, or none computable (no segment length nor band width):
        // keep the aspect ratio and cap the count.
        if (w > 0.0 && h > 0.0) {
            // Since e * f = 1, the product of the two counts is maxCells again.
            cols = e * std::sqrt(maxCells);
            rows = f * std::sqrt(maxCells);
        } else {
            cols = w > 0.0 ? maxCells : 1.0;
            rows = h > 0.0 ? maxCells : 1.0;
        }
    }
    setSize(clampCount(cols, maxCells), clampCount(rows, maxCells));
}

void OverlapGrid::setSize(int cols, int rows) {
    m_cols = std::max(1, cols);
    m_rows = std::max(1, rows);
    // A flat area gives a cell size of 0 here, which cellIndex answers with index 0 instead of
    // dividing by it.
    m_cellW = (m_hiX - m_loX) / m_cols;
    m_cellH = (m_hiY - m_loY) / m_rows;
    m_cells.assign(cellCount(), {});
    m_refs = 0;
}

int OverlapGrid::cellIndex(double lo, double v, double margin, double size, int count) const {
    if (!(size > 0.0) || count <= 1)
        return 0;
    // With lo 0 and size 1, the value 1 falls in cell 0 as a lower bound and in cell 1 as an upper
    // bound.
    const double raw = (v + margin - lo) / size;
    int i = raw <= 0.0 ? 0 : (raw >= count - 1 ? count - 1 : static_cast<int>(raw));
    // The division may round across a border, so the index is checked against borders computed by
    // multiplication and moved by one cell at most.
    if (i > 0 && v < i * size + lo)
        --i;
    else if (i < count - 1 && v > (i + 1) * size + lo)
        ++i;
    return i;
}

OverlapGrid::Range OverlapGrid::cellRange(const Octagon& o) const {
    return {cellIndex(m_loX, o.minX(), -kCellMargin, m_cellW, m_cols),
            cellIndex(m_loX, o.maxX(), kCellMargin, m_cellW, m_cols),
            cellIndex(m_loY, o.minY(), -kCellMargin, m_cellH, m_rows),
            cellIndex(m_loY, o.maxY(), kCellMargin, m_cellH, m_rows)};
}

void OverlapGrid::fitTo(const std::vector<OverlapEntry*>& entries) {
    const std::size_t budget = kMaxRefsPerEntry * std::max<std::size_t>(entries.size(), 1);
    // Ends at the latest with a single cell, where each entry has one reference and the budget of
    // 64 per entry holds.
    while (m_cols > 1 || m_rows > 1) {
        std::size_t refs = 0;
        for (const OverlapEntry* en : entries) {
            const Range r = cellRange(en->octagon());
            refs += static_cast<std::size_t>(r.i1 - r.i0 + 1) * static_cast<std::size_t>(r.j1 - r.j0 + 1);
            if (refs > budget)
                break;
        }
        if (refs <= budget)
            return;
        // Halving rounds up, so 5 columns become 3, then 2, then 1, and a count never reaches 0.
        setSize((m_cols + 1) / 2, (m_rows + 1) / 2);
    }
}

void OverlapGrid::insert(OverlapEntry* entry) {
    const Range r = cellRange(entry->octagon());
    for (int i = r.i0; i <= r.i1; ++i) {
        for (int j = r.j0; j <= r.j1; ++j) {
            m_cells[static_cast<std::size_t>(i) * m_rows + j].push_back(entry);
            ++m_refs;
        }
    }
}

bool OverlapGrid::resolveAll(bool sameSideOnly) {
    for (auto& cell : m_cells) {
        for (std::size_t i = 0; i < cell.size(); ++i) {
            // Two parts sharing several cells meet again in each of them, which costs a test but
            // no shrinking once they are apart.
            for (std::size_t j = i + 1; j < cell.size(); ++j) {
                OverlapEntry* a = cell[i];
                OverlapEntry* b = cell[j];
                if (sameSideOnly && a->side() != b->side())
                    continue;
                if (!a->octagon().overlaps(b->octagon()))
                    continue;
                if (!TPartPair::resolvePair(*a, *b))
                    return false;
                // The next comparison needs the reduced octagon; refresh returns at once for the
                // part that was left alone. The cell references stay as inserted.
                a->refresh();
                b->refresh();
            }
        }
    }
    return true;
}

bool OverlapGrid::resolveCurves(const std::vector<ApxCurve*>& curves) {
    std::deque<OverlapEntry> entries; // stable addresses for the cells
    Octagon bounds;
    std::size_t points = 0;
    double segSum = 0.0;
    double widthSum = 0.0;
    for (ApxCurve* c : curves) {
        const std::size_t n = c->points().size();
        points += n;
        // Averages are weighted by point count, so a long curve influences the cell size more than
        // a short one.
        segSum += static_cast<double>(n) * c->m_avgSegment;
        // A band on both sides counts with half its span, the mean width of one side.
        const double width = c->bandOnOneSide() ? c->m_dl - c->m_dr : (c->m_dl - c->m_dr) / 2.0;
        widthSum += static_cast<double>(n) * width;
        for (ApxPoint* p = c->points().first(); !p->isEnd(); p = p->next) {
            for (TPart* part : {p->vertexPart.get(), p->leftPart.get(), p->rightPart.get()}) {
                if (part != nullptr) {
                    entries.emplace_back(part);
                    // The entry's constructor has already computed the octagon, so the bounds are
                    // complete when the grid is built.
                    bounds.unite(entries.back().octagon());
                }
            }
        }
    }
    if (entries.empty())
        return true;
    const double n = static_cast<double>(std::max<std::size_t>(points, 1));
    OverlapGrid grid(points, segSum / n, widthSum / n, bounds, entries.size());
    std::vector<OverlapEntry*> refs;
    refs.reserve(entries.size());
    for (OverlapEntry& en : entries)
        refs.push_back(&en);
    grid.fitTo(refs);
    for (OverlapEntry* en : refs)
        grid.insert(en);
    // Parts on opposite sides are skipped only when the run consists of one closed curve; with
    // several curves either side can meet another curve's band.
    return grid.resolveAll(curves.size() == 1 && curves.front()->m_closed);
}

} // namespace apx
