/*
 * Checks the two grid classes: a height grid of floats and a byte grid with a four-way flood fill.
 * Small fills are written as rows of digits, turned into a grid, filled and turned back into text,
 * so a failure prints as a picture. Larger or random fills are judged by counting cells or by a
 * second, simpler fill run on a copy of the same cells. Both classes are also held to the same
 * rule for bad sizes: no array, zero dimensions, and later calls that do nothing.
 */
#include "util/utFloatGrid.h"
#include "util/utFloodFillGrid.h"

#include <gtest/gtest.h>

#include <queue>
#include <random>
#include <string>
#include <vector>

namespace FloatGridTest {

namespace {

// A grid drawn as rows of digits, top row first: row y of the text is grid row y.
std::unique_ptr<utFloodFillGrid> GridFromText(const std::vector<std::string>& rows) {
    // The width comes from the first row, so there must be at least one row and the others must be
    // as long as it.
    auto grid = std::make_unique<utFloodFillGrid>(int(rows[0].size()), int(rows.size()));
    for (int y = 0; y < grid->GetHeight(); ++y)
        for (int x = 0; x < grid->GetWidth(); ++x)
            grid->At(x, y) = uint8_t(rows[size_t(y)][size_t(x)] - '0');
    return grid;
}

// The inverse of GridFromText for cell values 0 to 9; a larger value would come out as some
// character after '9'.
std::vector<std::string> TextFromGrid(const utFloodFillGrid& grid) {
    std::vector<std::string> rows;
    for (int y = 0; y < grid.GetHeight(); ++y) {
        std::string row;
        for (int x = 0; x < grid.GetWidth(); ++x)
            row += char('0' + grid.At(x, y));
        rows.push_back(row);
    }
    return rows;
}

// The plain breadth-first fill the scanline fill must agree with.
void ReferenceFill(std::vector<uint8_t>& cells, int width, int height, int x, int y, uint8_t value) {
    // The old value is read before anything is written, since it defines the region. When it
    // equals the new value the fill must stop here: a filled cell would still look unfilled, and
    // neighbours would queue each other without end.
    const uint8_t old = cells[size_t(y * width + x)];
    if (old == value)
        return;
    std::queue<std::pair<int, int>> queue;
    queue.push({x, y});
    // A cell is marked when it is queued, not when it is taken out, so it can enter the queue only
    // once even if several neighbours reach it.
    cells[size_t(y * width + x)] = value;
    while (!queue.empty()) {
        const auto [cx, cy] = queue.front();
        queue.pop();
        const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k) {
            const int nx = cx + dx[k], ny = cy + dy[k];
            // The bounds tests come first, because the index is only meaningful for a cell inside
            // the grid: at width 5, (-1, 1) would give 4, the end of the row above.
            if (nx < 0 || ny < 0 || nx >= width || ny >= height || cells[size_t(ny * width + nx)] != old)
                continue;
            cells[size_t(ny * width + nx)] = value;
            queue.push({nx, ny});
        }
    }
}

} // namespace

TEST(utFloatGrid, AllocateRefusesSizesThatAreNotPositiveOrTooLarge) {
    // The last two cases differ in kind: 2^15 * 2^15 = 2^30 still fits an int and must be refused
    // as too large, while 2^20 * 2^20 = 2^40 does not fit 32 bits and would wrap to 0 there.
    struct Case {
        const char* name;
        int nx, ny;
    } cases[] = {{"zero columns", 0, 5},
                 {"zero rows", 5, 0},
                 {"negative columns", -3, 2},
                 {"negative rows", 3, -2},
                 {"both negative", -1, -1},
                 {"2^30 cells", 1 << 15, 1 << 15},
                 {"int overflow", 1 << 20, 1 << 20}};
    for (const Case& c : cases) {
        utFloatGrid grid;
        EXPECT_FALSE(grid.Allocate(c.nx, c.ny)) << c.name;
        EXPECT_FALSE(grid.IsAllocated()) << c.name;
        EXPECT_EQ(grid.GetCellCount(), 0) << c.name;
        grid.Fill(1.0f); // must not touch a missing array
    }
}

TEST(utFloatGrid, AllocateAndFill) {
    utFloatGrid grid;
    ASSERT_TRUE(grid.Allocate(3, 2));
    EXPECT_EQ(grid.GetNX(), 3);
    EXPECT_EQ(grid.GetNY(), 2);
    grid.Fill(1.5f);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(grid.Heights()[i], 1.5f);
    grid.At(2, 1) = utFloatGrid::kNoHeight;
    EXPECT_EQ(grid.Heights()[1 * 3 + 2], 9999999.0f); // cell (i, j) lies at j * nx + i
}

TEST(utFloatGrid, FillSetsEveryCellOfEveryShape) {
    // Single cells, single rows and columns, and both small and large counts, so that a fill
    // working in blocks would show a mistake in its remainder.
    struct Case {
        int nx, ny;
    } cases[] = {{1, 1}, {1, 7}, {7, 1}, {3, 2}, {230, 230}, {1000, 3}};
    for (const Case& c : cases) {
        utFloatGrid grid;
        ASSERT_TRUE(grid.Allocate(c.nx, c.ny));
        for (const float value : {-2.25f, 0.0f, utFloatGrid::kNoHeight}) {
            grid.Fill(value);
            // Mismatches are counted and checked once, so a broken fill of 230 x 230 gives one
            // failure instead of up to 52900.
            int wrong = 0;
            for (int64_t i = 0; i < grid.GetCellCount(); ++i)
                wrong += grid.Heights()[i] != value;
            EXPECT_EQ(wrong, 0) << c.nx << " x " << c.ny << " filled with " << value;
        }
    }
}

TEST(utFloatGrid, ReallocatingReplacesTheArrayAndAFailureLeavesNone) {
    utFloatGrid grid;
    ASSERT_TRUE(grid.Allocate(4, 4));
    grid.Fill(2.0f);
    ASSERT_TRUE(grid.Allocate(2, 3));
    EXPECT_EQ(grid.GetCellCount(), 6);
    // A refused size also drops the 2 x 3 array held until now; a caller can't go on using the old
    // heights after a failed Allocate.
    EXPECT_FALSE(grid.Allocate(0, 3));
    EXPECT_FALSE(grid.IsAllocated());
    EXPECT_EQ(grid.GetNX(), 0);
}

TEST(utFloodFillGrid, ConstructorZeroesAndRefusesBadSizes) {
    utFloodFillGrid grid(4, 3);
    ASSERT_TRUE(grid.IsAllocated());
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(grid.Cells()[i], 0);
    // INT32_MAX squared wraps to 1 in 32 bits, so a check made on a wrapped product would take it
    // for a tiny grid.
    for (auto [w, h] :
         {std::pair{0, 3}, {3, 0}, {-5, 4}, {4, -5}, {1 << 15, 1 << 15}, {INT32_MAX, INT32_MAX}}) {
        utFloodFillGrid bad(w, h);
        EXPECT_FALSE(bad.IsAllocated()) << w << " x " << h;
        EXPECT_EQ(bad.GetWidth(), 0);
        EXPECT_EQ(bad.GetHeight(), 0);
        // Both calls must cope with a grid that has no cells; (0, 0) lies outside when width and
        // height are 0.
        bad.Clear();
        bad.FloodFill(0, 0, 1);
    }
}

TEST(utFloodFillGrid, FloodFromACornerStopsAtARingAndLeavesTheHole) {
    const auto owner = GridFromText({
        "0000000",
        "0111110",
        "0100010",
        "0101010",
        "0100010",
        "0111110",
        "0000000",
    });
    utFloodFillGrid& grid = *owner;
    grid.FloodFill(0, 0, 2);
    EXPECT_EQ(TextFromGrid(grid), (std::vector<std::string>{
                                      "2222222",
                                      "2111112",
                                      "2100012",
                                      "2101012",
                                      "2100012",
                                      "2111112",
                                      "2222222",
                                  }));
    // The enclosed cells are the ones still 0; flooding one of them fills the whole hole only.
    grid.FloodFill(2, 2, 3);
    EXPECT_EQ(TextFromGrid(grid)[3], "2131312");
    EXPECT_EQ(grid.At(3, 3), 1); // the island inside the hole is another region
}

TEST(utFloodFillGrid, DiagonalCellsDoNotConnect) {
    // Each 0 touches the others only at corners. The first fill therefore changes (0, 0) alone,
    // and the centre needs a fill of its own.
    const auto owner = GridFromText({
        "010",
        "101",
        "010",
    });
    utFloodFillGrid& grid = *owner;
    grid.FloodFill(0, 0, 5);
    EXPECT_EQ(TextFromGrid(grid), (std::vector<std::string>{"510", "101", "010"}));
    grid.FloodFill(1, 1, 5);
    EXPECT_EQ(TextFromGrid(grid), (std::vector<std::string>{"510", "151", "010"}));
}

TEST(utFloodFillGrid, RegionsThatWindBackUpAndDownAreFilledWhole) {
    // A serpentine corridor: runs must be revisited from both the row above and the row below.
    const auto owner = GridFromText({
        "00000001",
        "11111101",
        "00000101",
        "01110101",
        "01000101",
        "01011101",
        "01000001",
        "01111111",
    });
    utFloodFillGrid& grid = *owner;
    // The path runs along the top, down column 6, left along row 6, up column 2, over row 4, up
    // column 4, left along row 2 and down column 0. Cell (0, 7) is its far end, so a fill that
    // only worked downwards would miss it.
    grid.FloodFill(0, 0, 7);
    for (int y = 0; y < grid.GetHeight(); ++y)
        for (int x = 0; x < grid.GetWidth(); ++x)
            EXPECT_NE(grid.At(x, y), 0) << x << "," << y;
    EXPECT_EQ(grid.At(2, 4), 7);
    EXPECT_EQ(grid.At(0, 7), 7);
}

TEST(utFloodFillGrid, FillingWithTheSameValueOrOutsideChangesNothing) {
    const auto owner = GridFromText({"0110", "0010"});
    utFloodFillGrid& grid = *owner;
    const auto before = TextFromGrid(grid);
    // Cell (1, 0) already holds 1. The three calls after it start just outside: left of column 0,
    // at y equal to the height and at x equal to the width.
    grid.FloodFill(1, 0, 1);
    grid.FloodFill(-1, 0, 4);
    grid.FloodFill(0, 2, 4);
    grid.FloodFill(4, 0, 4);
    EXPECT_EQ(TextFromGrid(grid), before);
}

TEST(utFloodFillGrid, OneCellGrid) {
    utFloodFillGrid grid(1, 1);
    grid.FloodFill(0, 0, 9);
    EXPECT_EQ(grid.At(0, 0), 9);
    grid.Clear();
    EXPECT_EQ(grid.At(0, 0), 0);
}

TEST(utFloodFillGrid, WholeLargeGridNeedsNoDeepRecursion) {
    utFloodFillGrid grid(2000, 2000);
    grid.FloodFill(1000, 1000, 1);
    // Filling with 1 makes the sum of the cells equal to the number of cells reached, here
    // 4,000,000.
    int64_t filled = 0;
    for (int64_t i = 0; i < 2000 * 2000; ++i)
        filled += grid.Cells()[i];
    EXPECT_EQ(filled, 2000 * 2000);
}

TEST(utFloodFillGrid, AgreesWithABreadthFirstFillOnRandomGrids) {
    // The fixed seed gives the same 200 grids on each run, so a reported round can be repeated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 200; ++round) {
        const int width = 1 + int(random() % 23), height = 1 + int(random() % 19);
        utFloodFillGrid grid(width, height);
        std::vector<uint8_t> expected(size_t(width * height));
        // Three cell values on grids of at most 23 x 19 give ragged regions. The fill value may
        // also be 3, which no cell holds, or the start cell's own value, which must change
        // nothing.
        for (int i = 0; i < width * height; ++i)
            expected[size_t(i)] = grid.Cells()[i] = uint8_t(random() % 3);
        const int x = int(random() % unsigned(width)), y = int(random() % unsigned(height));
        const uint8_t value = uint8_t(random() % 4);
        grid.FloodFill(x, y, value);
        ReferenceFill(expected, width, height, x, y, value);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), grid.Cells())) << "round " << round;
    }
}

} // namespace FloatGridTest
