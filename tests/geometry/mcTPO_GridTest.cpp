/*
 * Holds the fast grid ordering of segments to a slow reference that finds the same order by
 * exhaustive scans. Both cut a box into cells, put each segment into the cell of its start, visit
 * the cells in a serpentine or nearest first, and within a cell go on to the nearest start from
 * the running position. Random and non-finite inputs compare whole orders; small layouts worked
 * out by hand check costs, ties, cell boundaries and refusals. Pieces owns the segments and the
 * others use raw pointers, so it must outlive their use.
 */
#include "geometry/mcTPO_Grid.h"
#include "geometry/mcTPO_Optimiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace mcTPO_GridTest {

namespace {

// The grid ordering written the plain way: every placement scans every cell, and every step of
// the nearest-cell walk scans every remaining cell and all its elements.  The fast grid must
// give exactly its orders.
class NaiveGrid {
public:
    // The box grows by kBoxMargin on each side and is cut into equal cells, stored in visiting
    // order, so an index is both the cell's number and its place in the serpentine. With 3
    // columns, variant 1 takes row 0 as columns 0, 1, 2 and row 1 as 2, 1, 0. Variants 0 and 2 go
    // column by column; for 2 this order settles ties and the place of empty cells.
    NaiveGrid(const geBox2& box, int columns, int rows, int variant) : m_variant(variant) {
        const double x0 = box.min.x - mcTPO_Grid::kBoxMargin;
        const double y0 = box.min.y - mcTPO_Grid::kBoxMargin;
        const double width = (box.max.x + mcTPO_Grid::kBoxMargin - x0) / columns;
        const double height = (box.max.y + mcTPO_Grid::kBoxMargin - y0) / rows;
        const auto add = [&](int c, int r) {
            m_boxes.emplace_back(gePoint2(x0 + c * width, y0 + r * height),
                                 gePoint2(x0 + (c + 1) * width, y0 + (r + 1) * height));
        };
        if (variant == 1) {
            for (int r = 0; r < rows; ++r)
                for (int k = 0; k < columns; ++k)
                    add(r % 2 == 0 ? k : columns - 1 - k, r);
        } else {
            for (int c = 0; c < columns; ++c)
                for (int k = 0; k < rows; ++k)
                    add(c, c % 2 == 0 ? k : rows - 1 - k);
        }
        m_cells.resize(m_boxes.size());
        for (size_t i = 0; i < m_boxes.size(); ++i)
            m_table.push_back(int(i));
    }
    void Add(mcTPO_Segment* s) {
        const double x = s->m_start.v[0];
        const double y = s->m_start.v[1];
        for (size_t i = 0; i < m_boxes.size(); ++i) {
            const geBox2& b = m_boxes[i];
            // Both edges count as inside, so a start on a shared line matches two cells and one on
            // a corner up to four; returning at the first match gives it to the cell visited
            // first. A NaN fails the comparisons and ends up in cell 0 below.
            if (b.min.x <= x && x <= b.max.x && b.min.y <= y && y <= b.max.y) {
                m_cells[i].push_back(s);
                return;
            }
        }
        m_cells[0].push_back(s);
    }
    std::vector<mcTPO_Segment*> Solve(const mcTPO_Point& start) {
        if (m_variant == 2)
            OrderCellsByNearest(start);
        mcTPO_Point current = start;
        // OrderCell leaves current at the end of the cell's last segment, where the next cell's
        // search begins. After OrderCellsByNearest the cells already walked come out unchanged,
        // while those it merely appended are put in order here.
        for (int cell : m_table)
            if (!m_cells[size_t(cell)].empty())
                OrderCell(m_cells[size_t(cell)], current);
        std::vector<mcTPO_Segment*> out;
        for (int cell : m_table)
            out.insert(out.end(), m_cells[size_t(cell)].begin(), m_cells[size_t(cell)].end());
        return out;
    }

private:
    static float XY2(const mcTPO_Point& a, const mcTPO_Point& b) {
        const float dx = a.v[0] - b.v[0];
        const float dy = a.v[1] - b.v[1];
        return dx * dx + dy * dy;
    }
    // Height counts when the next cell is chosen, but not within a cell, where XY2 is used.
    static float XYZ2(const mcTPO_Point& a, const mcTPO_Point& b) {
        const float dx = a.v[0] - b.v[0];
        const float dy = a.v[1] - b.v[1];
        const float dz = a.v[2] - b.v[2];
        return dx * dx + dy * dy + dz * dz;
    }
    // A selection sort from the running position. On equal distances the lower index wins, but the
    // swap moves the displaced element back, so ties do not simply follow insertion order: from x
    // = 0 with A and B at 5 and C at 1, C changes places with A, and B then comes before A.
    // Another way of removing C would give C, A, B.
    static void OrderCell(std::vector<mcTPO_Segment*>& e, mcTPO_Point& current) {
        for (size_t p = 0; p < e.size(); ++p) {
            size_t best = p;
            for (size_t k = p + 1; k < e.size(); ++k)
                if (XY2(current, e[k]->m_start) < XY2(current, e[best]->m_start))
                    best = k;
            std::swap(e[p], e[best]);
            current = e[p]->m_end;
        }
    }
    void OrderCellsByNearest(const mcTPO_Point& start) {
        std::vector<int> work = m_table;
        m_table.clear();
        mcTPO_Point current = start;
        while (!work.empty()) {
            size_t chosen = 0;
            // This lies above every finite float, so a finite distance can always be chosen, while
            // infinity and NaN fail the comparison below.
            double bound = 9.99999999999e110;
            bool found = false;
            for (size_t w = 0; w < work.size(); ++w) {
                const std::vector<mcTPO_Segment*>& e = m_cells[size_t(work[w])];
                if (e.empty())
                    continue;
                // If the first element's distance is NaN, no other start compares as smaller, so d
                // stays NaN and the whole cell is passed over while another cell has a finite
                // distance.
                mcTPO_Point nearest = e[0]->m_start;
                for (const mcTPO_Segment* s : e)
                    if (XYZ2(current, s->m_start) < XYZ2(current, nearest))
                        nearest = s->m_start;
                const float d = XYZ2(current, nearest);
                // The strict comparison leaves a tie with the cell that comes first in the
                // serpentine.
                if (d < bound) {
                    bound = d;
                    chosen = w;
                    found = true;
                }
            }
            if (!found)
                chosen = 0;
            const int cell = work[chosen];
            work.erase(work.begin() + std::ptrdiff_t(chosen));
            m_table.push_back(cell);
            // A cell chosen by distance holds elements, so an empty one here means that no
            // distance was finite and the first remaining cell was taken. The rest follow in their
            // present order, including cells whose elements have non-finite distances.
            if (m_cells[size_t(cell)].empty()) {
                m_table.insert(m_table.end(), work.begin(), work.end());
                break;
            }
            // The cell must be ordered before the next round, because the end of its last segment
            // decides which cell is nearest then.
            OrderCell(m_cells[size_t(cell)], current);
            current = m_cells[size_t(cell)].back()->m_end;
        }
    }

    // 0 is the column serpentine, 1 the row serpentine and 2 nearest cell. FastOrder casts the
    // same number to mcTPO_Grid::Variant, so the two numberings must agree.
    int m_variant;
    std::vector<geBox2> m_boxes;
    std::vector<std::vector<mcTPO_Segment*>> m_cells;
    std::vector<int> m_table;
};

struct Pieces {
    mcTPO_Segment* Add(float sx, float sy, float sz, float ex, float ey, float ez) {
        auto s = std::make_unique<mcTPO_Segment>();
        s->m_start = mcTPO_Point(sx, sy, sz, 0);
        s->m_end = mcTPO_Point(ex, ey, ez, 0);
        s->m_box = geBox2(gePoint2(sx, sy), gePoint2(ex, ey));
        segments.push_back(s.get());
        owned.push_back(std::move(s));
        return segments.back();
    }
    mcTPO_Segment* Hole(float x, float y) { return Add(x, y, 0, x, y, 0); }
    geBox2 Box() const {
        geBox2 box;
        for (const mcTPO_Segment* s : segments)
            box.Merge(s->m_box);
        return box;
    }
    std::vector<std::unique_ptr<mcTPO_Segment>> owned;
    std::vector<mcTPO_Segment*> segments;
};

std::vector<mcTPO_Segment*> FastOrder(const geBox2& box, int columns, int rows, int variant,
                                      const std::vector<mcTPO_Segment*>& segments, const mcTPO_Point& start) {
    mcTPO_Grid grid(box, columns, rows, mcTPO_Grid::Variant(variant));
    for (mcTPO_Segment* s : segments)
        EXPECT_TRUE(grid.AddSegment(s));
    EXPECT_TRUE(grid.Solve(start));
    std::vector<mcTPO_Segment*> out;
    EXPECT_TRUE(grid.GetOrderedSegments(out));
    return out;
}

TEST(mcTPO_Grid, EqualsThePlainFormOnRandomInputs) {
    std::mt19937 random(20261213);
    // The trial number drives three switches, so any 12 trials in a row cover each combination of
    // variant, lattice and segment length. Trial 7, for example, has variant 1, the lattice on (7
    // / 3 = 2, even) and segments with length (7 / 6 = 1, odd).
    for (int trial = 0; trial < 200; ++trial) {
        Pieces pieces;
        const int count = std::uniform_int_distribution<int>(1, 160)(random);
        const float size = std::uniform_real_distribution<float>(1.0f, 500.0f)(random);
        // A coarse lattice makes equal distances and shared starts common, so ties are tested.
        const float lattice = (trial / 3) % 2 == 0 ? size / 8.0f : 0.0f;
        std::uniform_real_distribution<float> coordinate(0.0f, size);
        std::uniform_int_distribution<int> level(0, 2);
        for (int i = 0; i < count; ++i) {
            float sx = coordinate(random), sy = coordinate(random);
            if (lattice > 0.0f) {
                sx = std::round(sx / lattice) * lattice;
                sy = std::round(sy / lattice) * lattice;
            }
            const float z = -3.0f * float(level(random));
            const float length = (trial / 6) % 2 == 0 ? 0.0f : coordinate(random) * 0.1f;
            pieces.Add(sx, sy, z, sx + length, sy + length * 0.5f, z);
        }
        // The box is fixed before the corner holes are added; taking it again afterwards could
        // move the cell lines away from those holes.
        const geBox2 box = pieces.Box();
        const int columns = std::uniform_int_distribution<int>(1, 12)(random);
        const int rows = std::uniform_int_distribution<int>(1, 12)(random);
        const int variant = trial % 3;
        // Some starts exactly on cell corners, where two to four cells meet.
        {
            const mcTPO_Grid probe(box, columns, rows, mcTPO_Grid::Variant(variant));
            for (int k = 0; k < 4; ++k) {
                const geBox2& cell =
                    probe.GetCellBox(std::uniform_int_distribution<int>(0, probe.GetCellCount() - 1)(random));
                pieces.Hole(float(cell.min.x), float(cell.max.y));
            }
        }
        const mcTPO_Point start(coordinate(random), coordinate(random), 5.0f, 0.0f);
        NaiveGrid naive(box, columns, rows, variant);
        for (mcTPO_Segment* s : pieces.segments)
            naive.Add(s);
        const std::vector<mcTPO_Segment*> expected = naive.Solve(start);
        ASSERT_EQ(FastOrder(box, columns, rows, variant, pieces.segments, start), expected)
            << "trial " << trial << ", " << columns << " x " << rows << ", variant " << variant;
    }
}

TEST(mcTPO_Grid, StartsThatAreNotFiniteAreOrderedAsByThePlainScan) {
    for (int variant : {0, 1, 2}) {
        Pieces pieces;
        // The pattern repeats after ten, so the 30 holes lie three deep on ten places and ties are
        // certain.
        for (int i = 0; i < 30; ++i)
            pieces.Hole(float((i * 7) % 10), float((i * 3) % 10));
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // The NaN x and the infinite y fit no cell and go to the first. The third segment has a
        // NaN only in its height, so it lands in a normal cell and upsets just the choice between
        // cells.
        pieces.Add(nan, 1, 0, nan, 1, 0);
        pieces.Add(2, inf, 0, 2, inf, 0);
        pieces.Add(3, 3, nan, 3, 3, nan);
        const geBox2 box(gePoint2(0, 0), gePoint2(10, 10));
        NaiveGrid naive(box, 4, 4, variant);
        for (mcTPO_Segment* s : pieces.segments)
            naive.Add(s);
        const mcTPO_Point start(5, 5, 0, 0);
        EXPECT_EQ(FastOrder(box, 4, 4, variant, pieces.segments, start), naive.Solve(start)) << variant;
    }
}

// Three holes or fewer: one cell, so each strategy is the nearest-start walk from the start.
TEST(mcTPO_Grid, ThreeHolesAreTakenNearestFirstByEveryGridStrategy) {
    Pieces pieces;
    mcTPO_Segment* far = pieces.Hole(90, 0);
    mcTPO_Segment* near = pieces.Hole(10, 0);
    mcTPO_Segment* middle = pieces.Hole(30, 40);
    for (int type : {kSequenceLeftToRight, kSequenceBottomToTop, kSequenceGrid}) {
        mcTPO_Optimiser optimiser;
        ASSERT_TRUE(optimiser.RunSequenceType(&pieces.segments, type, mcTPO_Point(0, 0, 0, 0)));
        int columns = 0, rows = 0;
        ASSERT_TRUE(optimiser.CalcGridSize(columns, rows));
        EXPECT_EQ(columns, 1);
        EXPECT_EQ(rows, 1);
        EXPECT_EQ(*optimiser.GetOrderedSegments(), (std::vector<mcTPO_Segment*>{near, middle, far})) << type;
        // The legs are (0, 0) to (10, 0), to (30, 40), to (90, 0), and the last 90 is the way back
        // to the start, which the cost includes.
        EXPECT_DOUBLE_EQ(optimiser.CalcCost(mcTPO_Point(0, 0, 0, 0)),
                         10 + std::sqrt(2000.0) + std::sqrt(5200.0) + 90);
    }
}

// Four corner holes from one corner: both serpentines cost 40, so the strategy listed first wins
// (run again when it was not the last), and an empty list behaves as 0, 2, 6.
TEST(mcTPO_Grid, EqualCostsKeepTheStrategyListedFirst) {
    Pieces pieces;
    mcTPO_Segment* origin = pieces.Hole(0, 0);
    mcTPO_Segment* right = pieces.Hole(10, 0);
    mcTPO_Segment* top = pieces.Hole(0, 10);
    mcTPO_Segment* far = pieces.Hole(10, 10);
    const std::vector<mcTPO_Segment*> columnOrder{origin, top, far, right};
    const std::vector<mcTPO_Segment*> rowOrder{origin, right, far, top};
    struct Case {
        std::vector<int> types;
        const std::vector<mcTPO_Segment*>& expected;
    };
    const Case cases[] = {
        {{kSequenceLeftToRight, kSequenceBottomToTop}, columnOrder},
        {{kSequenceBottomToTop, kSequenceLeftToRight}, rowOrder},
        {{kSequenceBottomToTop, kSequenceLeftToRight, kSequenceGrid}, rowOrder},
        {{}, columnOrder},
    };
    for (const Case& c : cases) {
        mcSequencingData data;
        for (int type : c.types)
            data.AddSequenceType(type);
        mcTPO_Optimiser optimiser;
        ASSERT_TRUE(optimiser.Optimise(&pieces.segments, &data, mcTPO_Point(0, 0, 0, 0)));
        EXPECT_EQ(*optimiser.GetOrderedSegments(), c.expected) << c.types.size() << " types";
        // The cost is four sides of 10, the return included, whichever serpentine wins, so only
        // the order above tells them apart.
        EXPECT_DOUBLE_EQ(optimiser.CalcCost(mcTPO_Point(0, 0, 0, 0)), 40.0);
    }
}

// A start on the line between two cells belongs to the one visited first.
TEST(mcTPO_Grid, AStartOnACellBoundaryGoesToTheCellVisitedFirst) {
    const geBox2 box(gePoint2(0, 0), gePoint2(100, 100));
    const mcTPO_Grid columns(box, 2, 2, mcTPO_Grid::Variant::ColumnSerpentine);
    const mcTPO_Grid rows(box, 2, 2, mcTPO_Grid::Variant::RowSerpentine);
    // Visiting order, column serpentine: (c0 r0), (c0 r1), (c1 r1), (c1 r0).
    const double middleX = columns.GetCellBox(0).max.x;
    const double middleY = columns.GetCellBox(0).max.y;
    EXPECT_EQ(columns.CellOf(middleX, 20), 0);
    EXPECT_EQ(columns.CellOf(middleX, 80), 1);
    EXPECT_EQ(columns.CellOf(20, middleY), 0);
    // On the right the column runs downwards, so the upper cell, 2, is visited before the lower
    // one, 3; on the left the lower cell comes first.
    EXPECT_EQ(columns.CellOf(80, middleY), 2);
    // Row serpentine: (c0 r0), (c1 r0), (c1 r1), (c0 r1): on the upper half of the vertical
    // line the right cell comes first.
    EXPECT_EQ(rows.CellOf(middleX, 80), 2);
    EXPECT_EQ(rows.CellOf(middleX, middleY), 0);
    // Outside every cell: the first cell.
    EXPECT_EQ(columns.CellOf(-50, 500), 0);
}

TEST(mcTPO_Grid, NearestCellVisitsTheCellOfTheNearestStartFirstAndEmptyCellsLast) {
    Pieces pieces;
    mcTPO_Segment* a = pieces.Hole(95, 95);
    mcTPO_Segment* b = pieces.Hole(5, 95);
    mcTPO_Segment* c = pieces.Hole(95, 5);
    mcTPO_Segment* d = pieces.Hole(60, 90);
    mcTPO_Grid grid(geBox2(gePoint2(0, 0), gePoint2(100, 100)), 3, 3, mcTPO_Grid::Variant::NearestCell);
    for (mcTPO_Segment* s : pieces.segments)
        grid.AddSegment(s);
    // From (100, 100) the nearest start is a. From a, d lies at squared distance 35² + 5² = 1250
    // and c at 8100; from d, b lies at 3050 and c at 8450, so c comes last. In serpentine numbers
    // the cells visited are 8, 3, 2 and 6.
    ASSERT_TRUE(grid.Solve(mcTPO_Point(100, 100, 0, 0)));
    std::vector<mcTPO_Segment*> order;
    grid.GetOrderedSegments(order);
    EXPECT_EQ(order, (std::vector<mcTPO_Segment*>{a, d, b, c}));
    EXPECT_EQ(grid.GetFirstPoint().v[0], 95.0f);
    EXPECT_EQ(grid.GetLastPoint().v[1], 5.0f);
    // Four cells hold elements; the other five follow in serpentine order.
    const std::vector<int> emptyTail{0, 1, 4, 5, 7};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(grid.GetVisitedCell(4 + k), emptyTail[size_t(k)]);
}

TEST(mcTPO_Grid, RefusesWhatItCannotDivide) {
    const geBox2 box(gePoint2(0, 0), gePoint2(1, 1));
    EXPECT_TRUE(mcTPO_Grid(geBox2(), 2, 2, mcTPO_Grid::Variant::NearestCell).IsInvalid());
    EXPECT_TRUE(mcTPO_Grid(box, 0, 2, mcTPO_Grid::Variant::NearestCell).IsInvalid());
    // 200 by 200, or 40000 cells, is still accepted below, while one more column is refused.
    EXPECT_TRUE(mcTPO_Grid(box, 201, 200, mcTPO_Grid::Variant::NearestCell).IsInvalid());
    EXPECT_FALSE(mcTPO_Grid(box, 200, 200, mcTPO_Grid::Variant::NearestCell).IsInvalid());
    mcTPO_Grid grid(box, 1, 1, mcTPO_Grid::Variant::ColumnSerpentine);
    EXPECT_FALSE(grid.AddSegment(nullptr));
    EXPECT_TRUE(grid.GetFirstPoint().IsUnset());
}

} // namespace

} // namespace mcTPO_GridTest
