#pragma once
// The prepared cutter's drop onto a height grid (mcToolCutter::DropOntoMesh), answered alike but
// without visiting every cell under the tool.  The highest height is kept per square tile, per
// block of 4 x 4 cells and per strip of 4 cells of a row; each is read only while the height it
// could lift the tool to (its highest cell at its nearest point to the axis, the tool's surface
// taken from a table of the lowest it comes at that distance or farther out) beats the best touch
// found so far, and only a cell that passes the same test pays for the tool's exact surface.  The
// search starts from the cells around the last drop's contact and visits tiles from the most
// promising, so along a path the first guess mostly stands and few cells are read.  Exact for
// every surface that never dips below its tip: the closed forms, which rise away from the axis
// (ball nose, end mill, V-bit, radiused end mill, tapered ball nose, engraving tool), and sampled
// ones that may fall again (a form tool's cove or ledge); small tools touching by ring samples,
// surfaces below their tip and points off the grid go to the cutter itself.  The grid must not
// change between Prepare and the last Drop.
// Along a line of constant Y (a raster, from its second drop on) the drops share their rows: for a
// ball nose, an end mill or a radiused end mill the surface at squared distances a across plus q
// down never lies below the surface at a plus the surface at q (it is convex in the squared
// distance and zero on the axis), so a group of rows of a column is bounded by the highest of its
// heights less the surface at their row's distance, once per line, as the tool first reaches the
// column.  A drop then tests blocks
// of columns, columns and groups by that bound less the surface at their distance across, and
// only the cells of the groups that pass.  For a ball nose the split is exact (the surface at q
// plus that of a smaller ball, of squared radius R^2 - q, at a), which bounds a group tightly at
// its nearest row.  A ball tests four groups of a column, and four cells of a group or of a strip,
// at once by the ball's own formula in float, a rounding margin below the best touch, without a
// branch per group or cell; the few cells that pass still get the cutter's exact surface.
// Along a slanted segment the caller names (ExpectSegment), a ball's cells near it are sorted into
// buckets of distance along it, one cell of each grid row (or column) per bucket, so that the
// squared distance of a cell to a drop on the segment splits into its distance along, which the
// drop varies, and across, fixed for the segment: the buckets then play the columns' part.  A block
// of kBlockColumns buckets shares its rows, so that a row's cells of four buckets lie side by side
// in the grid (along X) and are bounded four buckets at a time; cells out of reach never count.  The
// search goes by group of rows rather than by bucket: a block of buckets tests its groups by the
// largest ball that splits off in each, and a group that passes is tested in the block's buckets
// four at a time.  Where the tool rests far across its path, the whole ball's rise bounds a bucket
// loosely, and a bucket that passes has only a group or two near the contact worth reading.  As a
// drop lies farther from a block, its buckets farther on are bounded lower, and so are a group's
// rows farther across as the ball's rise steepens: each by a fall kept with the bound.
// A segment at 45 degrees over square cells runs along the grid's anti-diagonals: the cells with
// i + j (or i - j) fixed lie at one distance along it, those with j - i (or j + i) fixed at one
// distance across.  A ball's drops on it are answered as along a line, the anti-diagonals taking
// the columns' part and the diagonals the rows'; a column holds every other diagonal (the cells of
// one parity of i + j), so the columns of either parity have their own rows, half a row apart.
// Drops lie on the segment only to within the rounding of their coordinates: the rows are taken
// that much nearer, and a cell that passes pays for the cutter's exact surface at its own place.
#include "machining/mcCutListener.h"
#include "machining/mcHeightGrid.h"

#include <cstddef>
#include <vector>

class mcHeightGrid;
class mcToolCutter;

class mcDropAccelerator {
public:
    static constexpr int kTileShift = 4;  // 16 x 16 cells
    static constexpr int kStripShift = 2; // rows of a tile in strips of 4 cells, in blocks of 4 x 4
    // Buckets of squared distance in the table of the tool's surface below each bucket.
    static constexpr int kBuckets = 4096;
    // Rows of a column along a line bounded together.
    static constexpr int kGroupRows = 8;
    // The same on a diagonal line: its drops test more columns, each shorter along, so that groups
    // half as long, passing fewer cells that then fail, save more than their extra bounds cost.
    static constexpr int kDiagonalGroupRows = 4;
    static_assert(kGroupRows % 4 == 0 && kDiagonalGroupRows % 4 == 0,
                  "a ball's groups are tested four rows at a time");
    static constexpr int GroupRows(bool diagonal) { return diagonal ? kDiagonalGroupRows : kGroupRows; }
    // Buckets along a segment bounded together.
    static constexpr int kBlockColumns = 8;
    // Columns along a line bounded together: a drop tests its blocks four at a time, then a
    // passing block's columns four at a time; longer blocks than a segment's buckets pay.
    static constexpr int kLineBlockColumns = 16;
    static_assert(kLineBlockColumns % 4 == 0, "a line's columns are tested four at a time");
    // The steepness (how much faster than the split ball a smaller one rises, per unit its radius
    // falls short) at which a slanted group's bound is lowered whole; below it, in proportion.
    static constexpr double kRowsSteep = 0.5;

    // How many lanes the tests along lines take at once: the widest the processor has, or four
    // (the same answers; for comparing the two).
    enum class Lanes { Widest, Four };

    // Keeps the cutter (prepared for `grid`) and the tiles' heights.  False (every drop then
    // goes to the cutter) for tools it cannot bound.
    bool Prepare(const mcToolCutter& cutter, const mcHeightGrid& grid, Lanes lanes = Lanes::Widest);
    // The highest height (the grid's own, without its Z origin) of the tile (1 << kTileShift cells a
    // side) or block (1 << kStripShift) at column and row ti, tj of tiles or blocks; the lowest float
    // where it has none.  Kept by Prepare for every tool, bounded or not.
    int TilesAcross() const { return m_tilesX; }
    int TilesDown() const { return m_tilesY; }
    float TileMax(int ti, int tj) const { return m_tileMax[size_t(tj) * size_t(m_tilesX) + size_t(ti)]; }
    float BlockMax(int bi, int bj) const { return m_blockMax[size_t(bj) * size_t(m_stripsX) + size_t(bi)]; }
    // As cutter.DropOntoMesh(p, outsideCounts).
    float Drop(const mcCutPoint& p, bool outsideCounts) const;
    // The drops that follow lie on the segment from (x0, y0) to (x1, y1) (grid units), sampled in
    // order; drops off it are answered all the same.  A segment counts as diagonal where its ends
    // differ as much in X as in Y to within their coordinates' rounding.
    void ExpectSegment(double x0, double y0, double x1, double y1);

private:
    // Four cells of a column along a line that could lift the tool (bit k for row0 + k).
    struct LineHit {
        float across; // squared distance across to the column
        int column;
        int row0;
        unsigned cells;
    };
    // Eight cells of a group of rows in a bucket along a segment that could lift the tool (bit k for
    // the index across across0 + k).
    struct SlantHit {
        int bucket;
        int across0;
        unsigned cells;
    };
    struct Candidate {
        float bound;
        double dx2; // squared distance across to the tile's nearest column
        int tx, ty;
    };
    // The lowest the tool's surface comes from the start of d2's bucket on: never above
    // SurfaceHeight(d2) or the surface farther out.
    float SurfaceBelow(float d2) const {
        const float k = d2 * m_bucketsPerArea;
        return m_surfaceBelow[k < float(kBuckets + 1) ? size_t(k) : size_t(kBuckets + 1)];
    }

    // A line of constant Y (or of constant X when `alongY`) at `at` (grid units), its rows (or
    // columns) from lo to hi across it; its columns (or rows) are bounded as the tool reaches them.
    void StartLine(bool alongY, float at, int lo, int hi) const;
    // The line's group balls (per parity of its columns: one, or two on a diagonal line, whose row
    // tables are set) and its columns' tables, column i at firstAt + i columnStep along.
    void LayOutLine(int parities, double firstAt, double columnStep) const;
    // Bounds the columns from i0 to i1 (and any between them and those bounded already).  Inline,
    // as most drops find their columns bounded.
    void BoundColumns(int i0, int i1) const {
        if (i0 < m_boundLo || i1 > m_boundHi)
            BoundMoreColumns(i0, i1);
    }
    void BoundMoreColumns(int i0, int i1) const;
    void BoundColumnRange(int i0, int i1) const;
    // Column i's groups' bounds from their highest heights less the surface (`stride` apart), and
    // the column's and its block's bounds.
    void FinishColumn(int i, const float* highest, size_t stride) const;
    // Column i's bound, and its block's raised to it.
    void RaiseColumnBound(int i, float bound) const;
    // The expected diagonal segment's columns (anti-diagonals) and rows (diagonals), for a ball:
    // false (and the segment left to the slanted path) when they would take too much memory.
    bool StartDiagonal() const;
    // The grid cell of row r of column c of the diagonal line.
    void DiagonalCell(int c, int r, int& i, int& j) const;
    // Bounds the diagonal line's columns i0 to i1, as BoundColumnRange.
    void GatherDiagonal(int i0, int i1) const;
    // A ball's drop at (x, y), `along` a line (or a diagonal line) over its columns i0 to i1, as
    // DropOnLine.
    template <bool kDiagonal>
    float DropBallOnLine(double along, double x, double y, int i0, int i1, int ci, int cj, float best) const;
    // The same sixteen lanes at a time, where the processor has them.
    template <bool kDiagonal>
    float DropBallOnSixteenLanes(double along, double x, double y, int i0, int i1, int ci, int cj,
                                 float best) const;
    // DropBallOnLine or DropBallOnSixteenLanes, as prepared.
    template <bool kDiagonal>
    float DropBall(double along, double x, double y, int i0, int i1, int ci, int cj, float best) const;
    // Raises `best` to a touch's `lift` where that is higher, and moves the contact to its cell
    // (di, dj from the axis's).
    void KeepHigher(float lift, int di, int dj, float& best) const {
        if (lift > best) {
            best = lift;
            m_contactI = di;
            m_contactJ = dj;
        }
    }
    // The cells of the first `count` line hits by the tool's exact surface, from `best`.
    float TouchLineHits(size_t count, int ci, int cj, float best) const;
    // The same on a diagonal line, each cell at its own place from the drop at (x, y), within the
    // drop's window (m_window).
    float TouchDiagonalHits(size_t count, double x, double y, int ci, int cj, float best) const;
    // The drop at `along` (grid units) over columns i0 to i1 along the line, from the best touch so
    // far; ci and cj are the axis's cell.
    float DropOnLine(double along, int i0, int i1, int ci, int cj, float best) const;
    // The expected segment's buckets, for a ball: false (and the segment left to the tiles) when
    // they would take too much memory.
    bool StartSlant() const;
    void BoundSlantRange(int b0, int b1) const;
    // The first index across the cells of a block of kBlockColumns buckets (its buckets share it).
    int FirstAcross(int block) const;
    // The drop at (x, y), `along` the segment from its start (grid units), over buckets b0 to b1.
    float DropOnSlant(double along, double x, double y, int b0, int b1, int ci, int cj, float best) const;
    // The cells of `count` slant hits by the tool's exact surface over (x, y), from `best`.
    float TouchSlantHits(const SlantHit* hits, size_t count, double x, double y, int ci, int cj,
                         float best) const;

    const mcToolCutter* m_cutter = nullptr;
    const mcHeightGrid* m_grid = nullptr;
    mcHeightGridFrame m_frame{}; // the grid's, read once
    bool m_bounded = false;
    bool m_sixteenLanes = false;
    int m_tilesX = 0;
    int m_tilesY = 0;
    std::vector<float> m_tileMax; // lowest float where a tile has no height
    // The same per strip of 1 << kStripShift cells of a row: strips across, grid rows down.
    std::vector<float> m_stripMax;
    // The same per block of as many rows of a strip as it is long: strips across, blocks down.
    std::vector<float> m_blockMax;
    int m_stripsX = 0;
    std::vector<float> m_surfaceBelow;
    float m_bucketsPerArea = 0.0f;
    mutable std::vector<Candidate> m_candidates;
    mutable std::vector<float> m_across;
    mutable std::vector<float> m_stripAcross;
    mutable std::vector<float> m_down;
    mutable std::vector<float> m_blockDown;
    // The cells the cutter's own search weighs for the drop (its window within the grid), and the
    // grid's heights: set per drop for the touches along a diagonal line, many per drop.
    struct CellWindow {
        const float* cells = nullptr;
        int nx = 0;
        int i0 = 0, iSpan = -1; // columns i0 to i0 + iSpan
        int j0 = 0, jSpan = -1; // rows
    };
    mutable CellWindow m_window;
    // The last contact's cell relative to the axis's cell.
    mutable int m_contactI = 0;
    mutable int m_contactJ = 0;

    // Shared along a line of constant Y (when the tool's surface allows it).
    bool m_lines = false;
    float m_margin = 0.0f;      // added to a group's bound for float rounding
    double m_ballRadius2 = 0.0; // a ball nose's squared radius; 0 for other tools
    // Per group of rows, the squared radius and the radius of the ball that splits off at its
    // nearest row.
    mutable std::vector<double> m_groupBall2;
    mutable std::vector<double> m_groupBall;
    // The same in float, padded to whole fours of groups.
    mutable std::vector<float> m_groupBall2F;
    mutable std::vector<float> m_groupBallF;
    mutable bool m_onLine = false;
    mutable bool m_hadLast = false;
    mutable mcCutPoint m_last{};
    // The line: along Y (constant X) or along X, the constant, the first row (or column) across
    // it, and how the grid is read along and across it.
    mutable bool m_lineAlongY = false;
    mutable float m_lineAt = 0.0f;
    mutable int m_lineLo = 0;
    mutable int m_alongCount = 0;
    mutable size_t m_alongStride = 1;
    mutable size_t m_acrossStride = 1;
    mutable int m_lineRows = 0;
    mutable int m_lineGroups = 0;
    // On a diagonal line: the first column's anti-diagonal, and per parity of the anti-diagonals
    // the first row's diagonal; rows are two diagonals apart.  The row tables (m_lineDown,
    // m_lineBelow, m_groupBall*) hold the even columns' rows, then the odd ones'.
    mutable bool m_lineDiagonal = false;
    mutable int m_lineFirst = 0;
    mutable int m_lineRowFirst[2] = {};
    mutable int m_rowStride = 0;   // rows per column, padded to whole groups
    mutable int m_groupStride = 0; // groups per column, padded to whole fours
    mutable int m_boundLo = 0;     // columns bounded so far: m_boundLo to m_boundHi
    mutable int m_boundHi = -1;
    mutable std::vector<float> m_lineDown;         // squared distance down to each row
    mutable std::vector<float> m_lineBelow;        // the table's surface at that distance
    mutable std::vector<float> m_columnBound;      // the highest of its groups' bounds; whole blocks
    mutable std::vector<float> m_columnBlockBound; // per block of columns (or of buckets)
    mutable std::vector<float> m_groupBound;       // per column, per group of kGroupRows rows
    mutable std::vector<float> m_groupsOfRange;    // the same per group, per column being bounded
    mutable std::vector<float> m_columns;          // heights (origin Z added) column by column
    mutable std::vector<double> m_columnAt;        // each column's place along; whole blocks and 3
    mutable std::vector<LineHit> m_lineHits;       // a ball's drop's cells to touch in a column

    // The expected segment at 45 degrees: the grid's anti-diagonals along it are i + turn * j, and
    // drops up to m_diagonalFrom and m_diagonalTo along it (from its start) count.
    mutable bool m_segmentDiagonal = false;
    int m_diagonalTurn = 1;
    double m_diagonalFrom = 0.0;
    double m_diagonalTo = 0.0;
    // The reach of the drop's float search radius, in columns of the diagonal line.
    mutable double m_diagonalReachColumns = 0.0;
    // How far off the segment a drop may lie and count as on it (the rounding of its coordinates).
    double m_segmentOff = 0.0;

    // The expected segment (start and end), and the buckets along it: along the grid axis nearer
    // its direction (A) and across (C), its unit direction and normal in those axes, the
    // bucket's width and where the first starts (a drop counts as on it within m_segmentOff).
    bool m_segmentSet = false;
    mutable bool m_segmentSlanted = false; // neither along X nor along Y, long enough, for a ball
    double m_segment[4] = {};
    double m_segmentDir[2] = {};
    double m_segmentLength = 0.0;
    mutable bool m_slant = false;
    mutable bool m_slantAlongY = false;
    mutable double m_slantOrigin[2] = {}; // A, C
    mutable double m_slantDir[2] = {};
    mutable double m_slantNormal[2] = {};
    mutable double m_slantWidth = 0.0;
    mutable double m_slantStart = 0.0;
    mutable double m_slantHalf = 0.0;        // half the extent across of a block's cells, with spare
    mutable double m_slantUStep = 0.0;       // the distance across of an index across, a bucket on
    mutable int m_slantBase = 0;             // the first index across of the per-index tables
    mutable std::vector<int> m_slantShift;   // per index across: the bucket of index 0 along
    mutable std::vector<float> m_slantAlong; // per index across: distance along in its bucket
    // Per index across: the least and the greatest of those distances over it and the rest of a
    // group of rows starting at it.
    mutable std::vector<float> m_slantNear;
    mutable std::vector<float> m_slantFar;
    mutable std::vector<double> m_slantU;     // per index across: distance across in bucket 0
    mutable std::vector<int> m_slantFirst;    // per block of buckets: its first index across
    mutable std::vector<float> m_slantAcross; // per cell: squared distance across, a hair short
    // Per group of rows, per bucket (m_slantGroupStride apart): the group's bound and the ball that
    // splits off at its nearest row (radius and squared radius, as m_groupBallF and m_groupBall2F).
    mutable size_t m_slantGroupStride = 0;
    mutable std::vector<float> m_slantGroup;
    mutable std::vector<float> m_slantGroupBall;
    mutable std::vector<float> m_slantGroupBall2;
    // ... and how far below its bound the group's rows lie at steepness kRowsSteep: each row's own
    // bound less kRowsSteep times how far its ball falls short of the split one.
    mutable std::vector<float> m_slantGroupDrop;
    // The same per block of kBlockColumns buckets, per group (m_groupStride apart): the highest of
    // its buckets'.
    mutable std::vector<float> m_slantBlockGroup;
    mutable std::vector<float> m_slantBlockBall;
    mutable std::vector<float> m_slantBlockBall2;
    // ... and how far below its bound its buckets lie when each bucket's bound is lowered by a
    // bucket's width for each bucket it lies past the block's first (for a drop ahead of the block)
    // or before its last (behind it).
    mutable std::vector<float> m_slantBlockAhead;
    mutable std::vector<float> m_slantBlockBehind;
    // The same per block, over its groups (beside m_columnBlockBound).
    mutable std::vector<float> m_slantAhead;
    mutable std::vector<float> m_slantBehind;
    // Per index across: its cell's offset in the grid, less that of its bucket's (sign * bucket
    // along the grid axis A).
    mutable std::vector<std::ptrdiff_t> m_slantCell;
};
