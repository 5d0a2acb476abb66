#pragma once
// What the cutting and simulation code needs of a height grid.  The grid classes live above
// machining (model/), so the cutters reach them through this interface; `cmMeshModel` implements
// it.  The heights themselves are handed out as a plain array so that the cutting loops stay free
// of virtual calls: fetch the frame and the array once per move, then work on the floats.
//
// Grid point (i, j) stands at (origin x + i * cell x, origin y + j * cell y); a stored height h
// is the absolute height h + origin z.  A point without a height holds utFloatGrid::kNoHeight
// and is never lowered or touched.  All lengths are in the grid's units.
#include "util/utFloatGrid.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

struct mcHeightGridFrame {
    float originX = 0.0f;
    float originY = 0.0f;
    float originZ = 0.0f;
    float cellX = 1.0f; // > 0
    float cellY = 1.0f; // > 0
    float AverageCellSize() const { return 0.5f * (cellX + cellY); }
    // A cell centre's offset from x (from y), formed as every search over the cells forms it:
    // the accelerated searches must find the very contact the cutter's own search finds.
    float OffsetX(int i, double x) const { return float((originX + double(i) * cellX) - x); }
    float OffsetY(int j, double y) const { return float((originY + double(j) * cellY) - y); }
};

// Columns of a grid row just cut flat at `z` (each defined cell there lowered to z where it lay
// above): the lowest of their tiles follows without reading the heights.  Empty when first > last.
struct mcFlatRun {
    int first = 1;
    int last = 0;
    float z = 0.0f;
};

// Columns first..last of a grid row whose defined cells all lie at or below z, from the flat runs
// cut there: overlapping or touching runs join (z their highest); of two apart the longer stays.
// Empty when first > last.
struct mcRowCover {
    int first = 1;
    int last = 0;
    float z = 0.0f;
    void Take(const mcFlatRun& run) {
        if (first > last ||
            (run.last - run.first > last - first && (run.first > last + 1 || run.last + 1 < first))) {
            *this = {run.first, run.last, run.z};
        } else if (run.first <= last + 1 && run.last + 1 >= first) {
            first = std::min(first, run.first);
            last = std::max(last, run.last);
            z = std::max(z, run.z);
        }
    }
};

// Where cutters lowered cells, for a grid that keeps its height range per tile of (1 << tileShift)
// cells a side, tile rows one after another: one byte per tile, set when a cut lowered it (its
// kept highest height is then only a bound), and per tile the lowest defined height, which the
// cuts keep exact (heights only fall, so the tile's new lowest is the lower of its old one and
// the lowest of the spans cut).  Empty (no tiles) for a grid that keeps none.
struct mcLoweringMarks {
    uint8_t* tiles = nullptr;
    float* lows = nullptr;
    int tilesAcross = 0;
    int tileShift = 0;
    // Optional, per grid row: columns that flat runs left at or below a height (see
    // mcRowCover), so that a tile covered in every row is bounded without a scan.  Rows are
    // written by the one cutter whose band holds them.
    mcRowCover* rowCovers = nullptr;
    // Marks the tiles holding columns first..last of `row` (`cells`: the row's heights, column 0
    // first) after a cut lowered cells there, and takes the lowest defined height of those
    // columns into each tile's low: read from the cells, except in `flat` (within first..last),
    // where only whether a tile has a defined cell is read.  Cutters on several threads may mark
    // the same tile at once.
    void MarkRow(int row, const float* cells, int first, int last, const mcFlatRun& flat = {}) const;
    // Notes the tiles whose every column of `row` lies in `flat` (MarkRow does so too); also for a
    // row the cut left as it was, whose cells there already lay at or below the run's z.
    void CoverRow(int row, const mcFlatRun& flat) const;
};

class mcHeightGrid {
public:
    virtual ~mcHeightGrid() = default;

    virtual utFloatGrid& GetHeightArray() = 0;
    virtual const utFloatGrid& GetHeightArray() const = 0;
    virtual mcHeightGridFrame GetFrame() const = 0;
    // The cached range (lowest raised to at most 0); false when no cell has a height.
    virtual bool GetHeightRange(float& low, float& high) = 0;
    // The range computed afresh, not cached; outputs untouched and false when no cell has a height.
    virtual bool ComputeHeightRange(float& low, float& high) const = 0;
    // The interpolated height at (x, y), relative to origin z; kNoHeight outside or undefined.
    virtual float GetHeightAt(double x, double y) const = 0;
    // Called by every writer other than the cutters' lowering before it changes a height.
    virtual void InvalidateHeightRange() = 0;
    // Cutting lowers heights through the array: BeginLowering once per cut before the range is
    // next asked for (by the caller alone when cutters run on several threads), and every row
    // span lowered marked on GetLoweringMarks (fetched afresh per move), so that the next
    // RefreshHeightRange knows the range without a full scan.  Without marks a grid forgets it.
    virtual void BeginLowering() { InvalidateHeightRange(); }
    virtual mcLoweringMarks GetLoweringMarks() { return {}; }
    // The cached range (as GetHeightRange gives it) brought up to date without a full scan where
    // the grid can (cmMeshModel rescans only the lowered tiles that could hold the highest); false
    // when a full scan is needed or no cell has a height.  Where it answers it equals
    // ComputeHeightRange, except that a range already cached leaves NaN heights out.
    virtual bool RefreshHeightRange(float& low, float& high) { return false; }
    // The material block the grid stands for: its thickness (0: none reported) and the absolute
    // Z of its top surface.
    virtual float GetMaterialThickness() const { return 0.0f; }
    virtual float GetMaterialTop() const { return 0.0f; }
};
