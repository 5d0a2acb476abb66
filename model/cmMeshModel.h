#pragma once
// The program's height-grid model: nx x ny float heights over a rectangle of the XY plane, row 0
// at the lowest Y.  Sample (i, j) stands at (origin x + i * cell x, origin y + j * cell y); a stored
// height h is the absolute height h + origin z; kNoHeight (9999999) marks "no height here".
// Lengths are in the job's units.  Every writer invalidates the cached height range first, except
// the cutters' lowering: the grid also keeps the range of each tile of kRangeTileCells cells a side.
// The cutters mark the tiles they lower and keep each one's lowest height exact; a lowered tile's
// highest stays as a bound (heights only fall; flat cuts covering the tile whole bring it down to
// their depth), rescanned only when it could be the grid's highest or the tile's own exact range
// is asked for.
//
// Grid block (GetBlockData / SetBlockData), little-endian, 64 + 4 * nx * ny bytes:
//   0 u32 version 2 | 4 u32 1 | 8 i32 nx | 12 i32 ny | 16 u32 0 | 20 u32 0 (tiles, version 1 only)
//   24 f32 width | 28 height | 32 cell x | 36 cell y | 40 origin x | 44 origin y | 48 origin z
//   52 f32 cached min | 56 cached max | 60 u32 1 | 64 f32 heights, row 0 first.
// Version 1 (read only) holds 16 x 16 tiles from offset 72: byte 1 + one float for a uniform
// tile, byte 2 + 256 floats for a full one.
//
// Archive record: u32 0, u32 block size, u32 properties size (5), the properties, u32 packed size,
// the packed block (compressed form); or u32 block size (never 0) and the raw block.  Compression
// goes through a cmMeshBlockCodec (see there); without one the raw form is written.
//
// Not locked: parallel loops may read one grid and write another, each worker its own cells.
#include "geometry/gePoint3.h"
#include "geometry/geVector3.h"
#include "machining/mcHeightGrid.h"
#include "model/cmIndexedImage.h"
#include "util/utFloatGrid.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Archive;
class cmMeshBlockCodec;
struct geBox2;
class utProgressBar;

// A rectangle of cells, inclusive on every side; `top` is the higher row index.
struct cmCellRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Combination of another grid into this one (cell by cell, by index).
enum class cmCombineMode : int { Add = 0, Subtract = 1, Merge = 2, Low = 3, Multiply = 4, Replace = 5 };

class cmMeshModel : public utFloatGrid, public mcHeightGrid {
public:
    static constexpr int kBlockHeaderBytes = 64;
    static constexpr uint32_t kBlockVersion = 2;
    // Version 1 tiles are 16 x 16 cells.
    static constexpr int kTileCells = 16;
    // Tiles of the kept height ranges are kRangeTileCells cells a side.
    static constexpr int kRangeTileShift = 5;
    static constexpr int kRangeTileCells = 1 << kRangeTileShift;

    cmMeshModel();
    cmMeshModel(int nx, int ny, double width, double height);
    // Cells of `cellSize` (>= 1e-10) over the box, at least 10 a side; empty for an invalid box or
    // one of more than kMaxCells cells a side.
    cmMeshModel(const geBox2& box, float cellSize);
    cmMeshModel(cmMeshModel&& other) noexcept : cmMeshModel() { Swap(other); }
    ~cmMeshModel() override;

    // nx x ny cells at `level` (undefined unless given), filled once; a width (height) not above 0
    // becomes nx (ny).  Origin x, y = 0.
    bool SetSize(int nx, int ny, double width, double height, float level = kNoHeight);
    void SetExtent(float width, float height);
    void SetOrigin(float x, float y, float z);
    // Same size, extent and origin; null when the array cannot be allocated.
    std::unique_ptr<cmMeshModel> Clone(bool withHeights) const;
    std::unique_ptr<cmMeshModel> CreateEmpty(int nx, int ny, float width, float height) const;
    void Swap(cmMeshModel& other) noexcept;

    // ---- element-wise edits --------------------------------------------------------------------
    void SetHeight(int col, int row, float value);
    // Every cell; the cached range (and every tile's) becomes that of the single value (no scan
    // needed).
    void FillHeights(float value);
    void FillUndefined(float value);
    void OffsetHeights(float delta);
    void ScaleHeights(float factor);
    // Defined heights below `level` become it, undefined ones too unless `keepUndefined`;
    // `levelIsAbsolute` first takes off origin z.
    void RaiseToLevel(float level, bool levelIsAbsolute, bool keepUndefined);
    // Defined heights below `threshold` become `value`; true when any changed.
    bool ReplaceBelow(float threshold, float value);

    // ---- queries -------------------------------------------------------------------------------
    bool IsEmpty() const;
    bool IsSameGrid(const cmMeshModel& other) const { return m_nx == other.m_nx && m_ny == other.m_ny; }
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    float GetCellX() const { return m_cellX; }
    float GetCellY() const { return m_cellY; }
    float GetOriginX() const { return m_originX; }
    float GetOriginY() const { return m_originY; }
    float GetOriginZ() const { return m_originZ; }
    float GetAverageCellSize() const { return 0.5f * (m_cellX + m_cellY); }
    // The column and row of the cell holding (x, y) (job units), floored: outside the grid they
    // lie outside 0..nx-1 and 0..ny-1 (kept within +-2^30; a grid without cell sizes gives 0, 0).
    void GetCellIndex(double x, double y, int& column, int& row) const;
    // Bilinear height at (x, y), averaged over both interpolation orders; kNoHeight outside.
    float GetHeightAt(double x, double y) const override;
    double ComputeVolume() const;
    // The box from the origin to origin + extent (invalid for an empty grid).
    geBox2 GetExtentBox() const;
    // Bytes of the heights plus the object.
    int64_t GetMemorySize() const;
    // The rectangle of cells differing from `value` by more than 1e-6, grown by `margin` and
    // clamped to the grid (the whole grid when none differ); true when it is smaller than the grid.
    bool FindDataExtent(float value, int& left, int& bottom, int& right, int& top, int& columns, int& rows,
                        int margin) const;

    // ---- mcHeightGrid --------------------------------------------------------------------------
    utFloatGrid& GetHeightArray() override { return *this; }
    const utFloatGrid& GetHeightArray() const override { return *this; }
    mcHeightGridFrame GetFrame() const override;
    bool GetHeightRange(float& low, float& high) override;
    bool ComputeHeightRange(float& low, float& high) const override;
    void InvalidateHeightRange() override;
    void BeginLowering() override;
    mcLoweringMarks GetLoweringMarks() override;
    bool RefreshHeightRange(float& low, float& high) override;
    // The range of the defined heights in the cells of `cells`, scanned every time (no cache), the
    // lowest end taken to 0 when above it.  False, outputs untouched, when the rectangle is not
    // within the grid (or turned inside out) or holds no defined height.  Reliefs clip the first.
    virtual bool GetHeightRangeInRect(float& low, float& high, const cmCellRect& cells);
    bool ComputeHeightRangeInRect(float& low, float& high, const cmCellRect& cells) const;
    // The cached range (as GetHeightRange gives it) when it is known without a scan; false
    // otherwise.  It leaves NaN heights out, so it equals ComputeHeightRange on grids without NaN.
    bool GetCachedHeightRange(float& low, float& high) const;
    // The range of the defined heights of tile (column, row) of kRangeTileCells cells a side,
    // brought up to date as RefreshHeightRange does (a lowered tile is rescanned); false when the
    // tile holds none or the tiles cannot be kept (NaN heights).
    bool GetTileHeightRange(int tileColumn, int tileRow, float& low, float& high);
    // The kept range of the tile as it stands, without a scan: the lowest exact, the highest at
    // least the true one (`highIsExact` false when cuts lowered the tile since its last scan).
    // False when the tiles are not kept or the tile holds no defined height.
    bool GetTileHeightBounds(int tileColumn, int tileRow, float& low, float& high, bool& highIsExact) const;
    // Grids of fewer tiles than this bring their tiles up to date on one thread: the walk over
    // the tiles takes about 2.5 ns a tile, a 1 x 1 m sheet at 0.1 mm (100 000 tiles) a quarter
    // of a millisecond, about what waking the other threads costs, and a woken thread that
    // another process keeps from its core holds the whole refresh up for milliseconds.
    static constexpr size_t kMinTilesForThreads = size_t(1) << 19;
    void SetMinTilesForThreads(size_t tiles) { m_minTilesForThreads = tiles; }
    float GetMaterialThickness() const override { return m_materialThickness; }
    float GetMaterialTop() const override { return m_materialTop; }
    // The material block this grid simulates (thickness 0: none).
    void SetMaterial(float thickness, float top);

    // ---- structure -----------------------------------------------------------------------------
    // False unless both grids have the same nx and ny.
    bool Combine(const cmMeshModel& other, cmCombineMode mode);
    // At least two columns and rows: 0 <= left < right < nx, 0 <= bottom < top < ny; else null.
    std::unique_ptr<cmMeshModel> ExtractRegion(int left, int bottom, int right, int top) const;
    // A single row or column allowed; false (grid unchanged) outside the grid.
    bool Crop(int left, int bottom, int right, int top);
    // Millimetres to inches or back: lengths, origin, cached range and heights.
    void ConvertUnits(bool toMillimetres);
    // Recomputes the cached range; NaN heights become kNoHeight and the answer is false.
    bool CheckValid();

    // ---- algorithms ----------------------------------------------------------------------------
    // The surface the centre of a ball of `radius` reaches rolled over the grid (square kernel
    // of the average cell size).  Cost (2d + 1)^2 per cell, d = radius / cell; rows in parallel.
    // Null on allocation failure or when `progress` cancels.
    std::unique_ptr<cmMeshModel> CreateOffsetModel(double radius, utProgressBar* progress) const;
    // The 16-bit packed heights of the 3D sibling's files (zlib): float base, float range, then
    // nx * ny values; 0 undefined, else base + range * (v - 1) / 65000.  False, grid unchanged,
    // unless the block inflates to exactly 8 + 2 * nx * ny bytes.
    bool LoadPackedHeights(const void* packed, int packedLength);
    // The heights as palette indices firstIndex + (h - low) / step (step = range / (last - first),
    // capped at 255; the range 0..1 when flat), 0 and the transparent `undefinedColour` where
    // undefined; palette 1..255 ramps `rampColour` (0x00BBGGRR) up from black.  False for a missing
    // image, one not 8-bit or not nx x ny, no heights, or indices not 1 <= first < last <= 255.
    bool RenderToImage(cmIndexedImage* image, int firstIndex, int lastIndex, uint32_t rampColour,
                       uint32_t undefinedColour);
    // The shading normal at an inner cell from central differences (an undefined neighbour takes
    // the cached lowest height, or the centre over a shorter span); +Z on a flat cell.  False on
    // the border or at an undefined cell.
    bool GetNormalAt(int col, int row, geVector3& normal, bool normalise) const;
    // Rasterises the triangle (job coordinates, absolute heights) at the samples inside it, each
    // where it stands (origin + i * cell; edges within 0.005 of the cell sizes count): undefined
    // samples take its height, others only a higher (`keepHigher`) or lower one.  Cost: the
    // triangle's box of cells.  A degenerate triangle adds nothing (true); false only without
    // heights.
    bool AddTriangle(const gePoint3& p1, const gePoint3& p2, const gePoint3& p3, bool keepHigher);
    // Keeps the islands above `level` that do not touch the border and sets every other cell to
    // `value`; false, grid unchanged, when fewer than 10 island cells remain or memory runs out.
    bool RemoveWaste(float level, float value);
    // Sets to `value` the cells within `tolerance` of `level` (or undefined) connected to the
    // border; false only when memory runs out.
    bool ReplaceBorderLevel(float level, float value, float tolerance);

    // ---- persistence ---------------------------------------------------------------------------
    int64_t GetBlockSize() const;
    // Writes the block into `buffer` (GetBlockSize bytes).
    void GetBlockData(uint8_t* buffer) const;
    QByteArray GetBlockData() const;
    // False, grid unchanged, for a malformed block (see the .cpp for every check).
    bool SetBlockData(const uint8_t* block, int64_t length);
    // True when the compressed form was written; false when the raw form was (no codec, or the
    // codec failed: a failed compression is not an error, the caller may warn).  Throws
    // ArchiveError only when the block cannot be built.  `codec` may be null.
    bool WriteToArchive(Archive& ar, const cmMeshBlockCodec* codec) const;
    // The record's text for a compressor return code.
    static const char* CompressionFailureText(int code);
    // Throws ArchiveError with the record's message on every failure; `codec` may be null.
    void ReadFromArchive(Archive& ar, const cmMeshBlockCodec* codec);

private:
    bool SetBlockVersion1(const uint8_t* block, int64_t length);
    // Keeps the tiles, every one scanned when none were kept; false, tiles dropped, when a NaN
    // height was met.
    bool RefreshTileRanges();
    // Rescans the lowered tiles whose kept highest lies above `above` (every tile when none were
    // kept); false, tiles dropped, when a NaN height was met.
    bool RescanTiles(float above);
    // The range of every defined height from the kept tiles, rescanning only the lowered tiles
    // whose bound lies above every exact tile's highest; false when none is defined or a NaN was
    // met.
    bool JoinTileRanges(float& low, float& high);
    // Rescans tile t alone; false, tiles dropped, when a NaN height was met.
    bool RescanTile(size_t t);
    // Calls perRow for every tile row, on several threads when the tiles are many; each call
    // writes only its own tile row.
    void ForEachTileRow(const std::function<void(int tileRow)>& perRow) const;
    // Takes the flat cover the cuts noted in the rows of tile row `ty` into its lowered tiles'
    // bounds, and starts the cover of those rows afresh.
    void TakeFlatCover(int ty);
    // Sizes the flat cover for the rows, with nothing covered.
    void ClearFlatCover();

    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_cellX = 0.0f;
    float m_cellY = 0.0f;
    float m_originX = 0.0f;
    float m_originY = 0.0f;
    float m_originZ = 0.0f;
    float m_minHeight = kNoHeight;
    float m_maxHeight = kNoHeight;
    float m_materialThickness = 0.0f;
    float m_materialTop = 0.0f;
    // Kept only while every change since the last scan was a marked lowering.
    bool m_tilesKept = false;
    int m_tilesAcross = 0;
    int m_tilesDown = 0;
    // Per tile the lowest and highest defined height (+inf and -inf when it has none); the
    // highest of a tile marked in m_loweredTiles is a bound.
    std::vector<float> m_tileLows;
    std::vector<float> m_tileHighs;
    std::vector<uint8_t> m_loweredTiles;
    // Per row the cuts' flat cover since the last refresh (see mcLoweringMarks).
    std::vector<mcRowCover> m_rowCovers;
    size_t m_minTilesForThreads = kMinTilesForThreads;
};

// Whether p lies in the triangle abc, on x and y only: by barycentric weights, a weight within
// `tolerance` of 0 counting as on that edge, so edges and corners count and the extension of an
// edge beyond a corner does not.  False for a degenerate triangle.
bool IsPointInTriangle(const gePoint3& a, const gePoint3& b, const gePoint3& c, const gePoint3& p,
                       double tolerance);
