#include "model/cmMeshModel.h"

#include "geometry/geBox2.h"
#include "model/cmMeshBlockCodec.h"
#include "platform/Archive.h"
#include "platform/LzmaCodec.h"
#include "util/utTaskPool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Interpolation next to an undefined corner: a positive height stays defined within this
// fraction of a cell of its sample, falling towards 0 (by at most 5 %).
constexpr float kMeshEdgeFraction = 0.05f;
// Heights at or below this count as "not positive" for that rule.
constexpr float kMeshPositiveHeight = 0.00001f;
// The interpolated fraction is resolved to 1/65536 of a cell.
constexpr double kFractionResolution = 65536.0;
// Smallest cell size a box constructor accepts (job units).
constexpr float kMinCellSize = 1e-10f;
constexpr int kMinCellsPerSide = 10;

bool IsDefined(float h) {
    return h != utFloatGrid::kNoHeight;
}

enum class NanHeights { Skip, Take };

// Cells per piece of the range scan: large enough that a thread's start-up is paid back.
constexpr int64_t kScanChunkCells = int64_t(1) << 18;

// One piece of the range scan: the first defined height met (NaN included) and the range of the
// defined heights that are not NaN.  Sixteen running lanes with no branch and no flag: a cell left
// out counts as +inf for the low and -inf for the high, and a lane took a cell when its high is
// not below its low.  The compiler turns the lanes into vector min/max, so the scan runs at
// about the memory's pace.
struct ScanPiece {
    bool found = false;
    float first = 0.0f;
    bool ranged = false;
    float low = 0.0f;
    float high = 0.0f;
};

ScanPiece ScanPieceOf(const float* heights, int64_t n) {
    ScanPiece piece;
    int64_t k = 0;
    for (; k < n && !piece.found; ++k)
        if (IsDefined(heights[k])) {
            piece.found = true;
            piece.first = heights[k];
        }
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr int kLanes = 16;
    float lo[kLanes], hi[kLanes];
    for (int q = 0; q < kLanes; ++q) {
        lo[q] = kInf;
        hi[q] = -kInf;
    }
    if (piece.found && !std::isnan(piece.first))
        lo[0] = hi[0] = piece.first;
    auto take = [&lo, &hi](int q, float z) {
        // NaN fails z == z and the undefined marker is left out.
        const bool taken = IsDefined(z) && z == z;
        const float forLow = taken ? z : kInf, forHigh = taken ? z : -kInf;
        lo[q] = forLow < lo[q] ? forLow : lo[q];
        hi[q] = forHigh > hi[q] ? forHigh : hi[q];
    };
    for (; k + kLanes <= n; k += kLanes)
        for (int q = 0; q < kLanes; ++q)
            take(q, heights[k + q]);
    for (; k < n; ++k)
        take(0, heights[k]);
    for (int q = 0; q < kLanes; ++q)
        if (hi[q] >= lo[q]) {
            piece.low = piece.ranged ? std::min(piece.low, lo[q]) : lo[q];
            piece.high = piece.ranged ? std::max(piece.high, hi[q]) : hi[q];
            piece.ranged = true;
        }
    return piece;
}

// Lowest and highest defined height of the n cells; false when none is defined.  Taken NaNs
// follow std::min/max: one met first makes the whole range NaN, later ones are passed over.
// Pieces of the grid are scanned on all cores (OpenMP; handed out one by one, so that a busy
// core does not hold the others up) and joined in order.
bool ScanHeightRange(const float* heights, int64_t n, NanHeights nan, float& low, float& high) {
    const int64_t pieces = n > 0 ? (n + kScanChunkCells - 1) / kScanChunkCells : 0;
    std::vector<ScanPiece> found(static_cast<size_t>(pieces));
#pragma omp parallel for schedule(dynamic) if (pieces > 1)
    for (int64_t p = 0; p < pieces; ++p) {
        const int64_t begin = p * kScanChunkCells;
        found[size_t(p)] = ScanPieceOf(heights + begin, std::min(kScanChunkCells, n - begin));
    }
    bool anyFound = false, ranged = false;
    float first = 0.0f;
    for (const ScanPiece& piece : found) {
        if (piece.found && !anyFound) {
            anyFound = true;
            first = piece.first;
        }
        if (piece.ranged) {
            low = ranged ? std::min(low, piece.low) : piece.low;
            high = ranged ? std::max(high, piece.high) : piece.high;
            ranged = true;
        }
    }
    if (nan == NanHeights::Take && anyFound && std::isnan(first)) {
        low = high = first;
        return true;
    }
    return ranged;
}

// Up to kRunTiles consecutive tiles of one tile row, taken row by row: per column the lowest and
// highest defined height that is not NaN (a cell left out counts as +inf for the low and -inf for
// the high, so no branch), and whether a NaN was met.  Each grid row is read as one contiguous
// piece (a kilobyte for a full run), so the memory is streamed rather than visited a cache line
// per row; the column lanes stay in the first-level cache and the compiler vectorises the loop.
constexpr int kRunTiles = 8;
constexpr int kRunColumns = kRunTiles * cmMeshModel::kRangeTileCells;

struct RunColumns {
    float low[kRunColumns];
    float high[kRunColumns];
    int nan[kRunColumns];
};

// The columns c0 .. c0 + width - 1 (width at most kRunColumns) of rows r0 .. r1 - 1; inlined, so
// that the rescan's loop is built for its callers' runs.
[[gnu::always_inline]] inline void TakeColumnRun(const float* heights, int nx, int r0, int r1, int c0,
                                                 int width, RunColumns& columns) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (int q = 0; q < width; ++q) {
        columns.low[q] = kInf;
        columns.high[q] = -kInf;
        columns.nan[q] = 0;
    }
    for (int r = r0; r < r1; ++r) {
        const float* row = heights + size_t(r) * size_t(nx) + size_t(c0);
        for (int q = 0; q < width; ++q) {
            const float z = row[q];
            const bool isNan = z != z;
            const bool taken = IsDefined(z) && !isNan;
            const float forLow = taken ? z : kInf, forHigh = taken ? z : -kInf;
            columns.low[q] = forLow < columns.low[q] ? forLow : columns.low[q];
            columns.high[q] = forHigh > columns.high[q] ? forHigh : columns.high[q];
            columns.nan[q] |= int(isNan);
        }
    }
}

// The range of one tile of a run (its columns first .. first + count - 1); false when a NaN was met.
bool TakeTileOfRun(const RunColumns& columns, int first, int count, float& low, float& high) {
    low = *std::min_element(columns.low + first, columns.low + first + count);
    high = *std::max_element(columns.high + first, columns.high + first + count);
    return std::find(columns.nan + first, columns.nan + first + count, 1) == columns.nan + first + count;
}

float LerpDefined(float p, float q, float t) {
    if (!IsDefined(p)) {
        if (IsDefined(q) && q > kMeshPositiveHeight && t > 1.0f - kMeshEdgeFraction)
            p = 0.0f;
        else
            return utFloatGrid::kNoHeight;
    } else if (!IsDefined(q)) {
        if (p > kMeshPositiveHeight && t < kMeshEdgeFraction)
            q = 0.0f;
        else
            return utFloatGrid::kNoHeight;
    }
    return p + t * (q - p);
}

void PutU32(uint8_t* at, uint32_t v) {
    std::memcpy(at, &v, 4);
}
void PutF32(uint8_t* at, float v) {
    std::memcpy(at, &v, 4);
}
uint32_t GetU32(const uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}
float GetF32(const uint8_t* at) {
    float v;
    std::memcpy(&v, at, 4);
    return v;
}

const char* LzmaText(int code, bool writing) {
    switch (code) {
    case 2:
        return writing ? "cmMeshModel::WriteToArchive - LZMA insufficient memory"
                       : "cmMeshModel::ReadFromArchive - LZMA insufficient memory";
    case 5:
        return writing ? "cmMeshModel::WriteToArchive - LZMA incorrect parameter"
                       : "cmMeshModel::ReadFromArchive - LZMA incorrect parameter";
    case 7:
        return writing ? "cmMeshModel::WriteToArchive - LZMA output buffer overflow"
                       : "cmMeshModel::ReadFromArchive - LZMA output buffer overflow";
    case 12:
        return writing ? "cmMeshModel::WriteToArchive - LZMA thread error"
                       : "cmMeshModel::ReadFromArchive - LZMA thread error";
    default:
        return writing ? "cmMeshModel::WriteToArchive - LZMA unknown return value"
                       : "cmMeshModel::ReadFromArchive - LZMA unknown return value";
    }
}

constexpr const char* kReadNoMemory = "cmMeshModel::ReadFromArchive - insufficient memory";
constexpr const char* kReadNoMemoryPacked =
    "cmMeshModel::ReadFromArchive - insufficient memory for decompression";
constexpr const char* kReadPackedTooShort =
    "cmMeshModel::ReadFromArchive - the packed block is too short for its size";
constexpr const char* kReadHeaderAgainstSize =
    "cmMeshModel::ReadFromArchive - the block's header does not match its announced size";

// Version 1 blocks: tile records from this offset, 5 bytes (uniform) to 1025 bytes (full) each.
constexpr int64_t kTileStart = 72;
constexpr int64_t kUniformTileBytes = 5;
constexpr int64_t kFullTileBytes = 1 + 4 * 16 * 16;

// The columns and rows a block header (its first kBlockHeaderBytes) announces, when its version
// is 1 or 2 with the word 1 after it, and nx, ny >= 1 with nx * ny below the cell cap (in 64
// bits, so that 4 * nx * ny cannot wrap).
std::optional<std::pair<int32_t, int32_t>> HeaderGridSize(const uint8_t* header) {
    const uint32_t version = GetU32(header);
    if ((version != 1 && version != 2) || GetU32(header + 4) != 1)
        return std::nullopt;
    const int32_t nx = int32_t(GetU32(header + 8));
    const int32_t ny = int32_t(GetU32(header + 12));
    if (nx < 1 || ny < 1 || int64_t(nx) * int64_t(ny) >= utFloatGrid::kMaxCells)
        return std::nullopt;
    return std::pair{nx, ny};
}

// The tiles across and down a version 1 header announces, when they cover its nx x ny cells
// and their shortest records still fit a block whose size is a 32-bit word.
std::optional<std::pair<int64_t, int64_t>> HeaderTiles(const uint8_t* header, int32_t nx, int32_t ny) {
    const int64_t across = GetU32(header + 16), down = GetU32(header + 20);
    const int64_t maxTiles = (int64_t(std::numeric_limits<uint32_t>::max()) - kTileStart) / kUniformTileBytes;
    // Dividing keeps the product of two 32-bit counts from overflowing.
    if (across < 1 || down < 1 || down > maxTiles / across || across * cmMeshModel::kTileCells < nx ||
        down * cmMeshModel::kTileCells < ny)
        return std::nullopt;
    return std::pair{across, down};
}

// Whether a block of `length` bytes can be the one its header starts: version 2 holds exactly
// its heights, version 1 one record of 5 to 1025 bytes per tile.  Tested on a packed block as
// soon as its header is out, before anything of the announced size is allocated.
bool HeaderFitsLength(const uint8_t* header, size_t length) {
    const auto size = HeaderGridSize(header);
    if (!size)
        return false;
    const int64_t cells = int64_t(size->first) * size->second;
    if (GetU32(header) == 2)
        return uint64_t(length) == uint64_t(cmMeshModel::kBlockHeaderBytes + 4 * cells);
    const auto tiles = HeaderTiles(header, size->first, size->second);
    if (!tiles)
        return false;
    const int64_t count = tiles->first * tiles->second;
    return int64_t(length) >= kTileStart + kUniformTileBytes * count &&
           int64_t(length) <= kTileStart + kFullTileBytes * count;
}

// Whether a whole version 1 block of `length` bytes can hold the tiles its header announces: the
// tile words after the header name 16 x 16 cells of 4 bytes, and every tile has at least its
// shortest record.  Tested before the grid is allocated: a few hundred bytes announcing a grid
// of gigabytes are refused for the tiles they lack, not after the grid was made.
bool TiledBlockFits(const uint8_t* block, int64_t length, int32_t nx, int32_t ny) {
    if (length <= kTileStart || GetU32(block + 60) != uint32_t(cmMeshModel::kTileCells) ||
        GetU32(block + 64) != 4 || GetU32(block + 68) != uint32_t(cmMeshModel::kTileCells - 1))
        return false;
    const auto tiles = HeaderTiles(block, nx, ny);
    return tiles && tiles->second <= (length - kTileStart) / kUniformTileBytes / tiles->first;
}

} // namespace

cmMeshModel::cmMeshModel() = default;

cmMeshModel::cmMeshModel(int nx, int ny, double width, double height) {
    SetSize(nx, ny, width, height);
}

cmMeshModel::cmMeshModel(const geBox2& box, float cellSize) {
    if (box.IsInvalid() || !(cellSize >= kMinCellSize))
        return;
    const double w = box.max.x - box.min.x;
    const double h = box.max.y - box.min.y;
    const double across = w / cellSize + 0.5, down = h / cellSize + 0.5;
    // No grid has more cells than kMaxCells: a side beyond it stays empty, and is not cast to int.
    if (!(across < double(kMaxCells) && down < double(kMaxCells)))
        return;
    const int columns = int(across);
    const int rows = int(down);
    SetSize(std::max(columns, kMinCellsPerSide), std::max(rows, kMinCellsPerSide),
            columns >= kMinCellsPerSide ? w : kMinCellsPerSide * double(cellSize),
            rows >= kMinCellsPerSide ? h : kMinCellsPerSide * double(cellSize));
    m_originX = float(box.min.x);
    m_originY = float(box.min.y);
}

cmMeshModel::~cmMeshModel() = default;

bool cmMeshModel::SetSize(int nx, int ny, double width, double height, float level) {
    m_originX = m_originY = 0.0f;
    InvalidateHeightRange();
    if (!Allocate(nx, ny)) {
        m_width = m_height = m_cellX = m_cellY = 0.0f;
        return false;
    }
    SetExtent(float(width > 0.0 ? width : nx), float(height > 0.0 ? height : ny));
    if (level == kNoHeight)
        Fill(kNoHeight);
    else
        FillHeights(level);
    return true;
}

void cmMeshModel::SetExtent(float width, float height) {
    m_width = width;
    m_height = height;
    m_cellX = m_nx > 0 ? width / float(m_nx) : 0.0f;
    m_cellY = m_ny > 0 ? height / float(m_ny) : 0.0f;
}

void cmMeshModel::SetOrigin(float x, float y, float z) {
    m_originX = x;
    m_originY = y;
    m_originZ = z;
}

void cmMeshModel::SetMaterial(float thickness, float top) {
    m_materialThickness = thickness;
    m_materialTop = top;
}

std::unique_ptr<cmMeshModel> cmMeshModel::Clone(bool withHeights) const {
    auto copy = std::make_unique<cmMeshModel>(m_nx, m_ny, m_width, m_height);
    if (!copy->IsAllocated())
        return nullptr;
    copy->SetOrigin(m_originX, m_originY, m_originZ);
    copy->SetMaterial(m_materialThickness, m_materialTop);
    if (withHeights && m_heights)
        std::copy_n(Heights(), GetCellCount(), copy->Heights());
    return copy;
}

std::unique_ptr<cmMeshModel> cmMeshModel::CreateEmpty(int nx, int ny, float width, float height) const {
    auto grid = std::make_unique<cmMeshModel>(nx, ny, width, height);
    return grid->IsAllocated() ? std::move(grid) : nullptr;
}

void cmMeshModel::Swap(cmMeshModel& other) noexcept {
    std::swap(m_heights, other.m_heights);
    std::swap(m_nx, other.m_nx);
    std::swap(m_ny, other.m_ny);
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_cellX, other.m_cellX);
    std::swap(m_cellY, other.m_cellY);
    std::swap(m_originX, other.m_originX);
    std::swap(m_originY, other.m_originY);
    std::swap(m_originZ, other.m_originZ);
    std::swap(m_minHeight, other.m_minHeight);
    std::swap(m_maxHeight, other.m_maxHeight);
    std::swap(m_materialThickness, other.m_materialThickness);
    std::swap(m_materialTop, other.m_materialTop);
    std::swap(m_tilesKept, other.m_tilesKept);
    std::swap(m_tilesAcross, other.m_tilesAcross);
    std::swap(m_tilesDown, other.m_tilesDown);
    m_tileLows.swap(other.m_tileLows);
    m_tileHighs.swap(other.m_tileHighs);
    m_loweredTiles.swap(other.m_loweredTiles);
    m_rowCovers.swap(other.m_rowCovers);
}

void cmMeshModel::SetHeight(int col, int row, float value) {
    InvalidateHeightRange();
    At(col, row) = value;
}

void cmMeshModel::FillHeights(float value) {
    InvalidateHeightRange();
    Fill(value);
    if (!IsAllocated() || std::isnan(value))
        return;
    // Every tile holds the one value (or nothing), so the tiles are known without a scan too.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    m_tilesAcross = (m_nx + kRangeTileCells - 1) >> kRangeTileShift;
    m_tilesDown = (m_ny + kRangeTileCells - 1) >> kRangeTileShift;
    const size_t tiles = size_t(m_tilesAcross) * size_t(m_tilesDown);
    m_tileLows.assign(tiles, IsDefined(value) ? value : kInf);
    m_tileHighs.assign(tiles, IsDefined(value) ? value : -kInf);
    m_loweredTiles.assign(tiles, 0);
    ClearFlatCover();
    m_tilesKept = true;
    if (IsDefined(value)) {
        m_minHeight = std::min(value, 0.0f);
        m_maxHeight = value;
    }
}

void cmMeshModel::FillUndefined(float value) {
    InvalidateHeightRange();
    float* h = Heights();
    for (int64_t k = 0, n = GetCellCount(); k < n; ++k)
        if (!IsDefined(h[k]))
            h[k] = value;
}

void cmMeshModel::OffsetHeights(float delta) {
    InvalidateHeightRange();
    float* h = Heights();
    for (int64_t k = 0, n = GetCellCount(); k < n; ++k)
        if (IsDefined(h[k]))
            h[k] += delta;
}

void cmMeshModel::ScaleHeights(float factor) {
    InvalidateHeightRange();
    float* h = Heights();
    for (int64_t k = 0, n = GetCellCount(); k < n; ++k)
        if (IsDefined(h[k]))
            h[k] *= factor;
}

void cmMeshModel::RaiseToLevel(float level, bool levelIsAbsolute, bool keepUndefined) {
    InvalidateHeightRange();
    if (levelIsAbsolute)
        level -= m_originZ;
    float* h = Heights();
    for (int64_t k = 0, n = GetCellCount(); k < n; ++k) {
        if (!IsDefined(h[k])) {
            if (!keepUndefined)
                h[k] = level;
        } else if (h[k] < level) {
            h[k] = level;
        }
    }
}

bool cmMeshModel::ReplaceBelow(float threshold, float value) {
    InvalidateHeightRange();
    bool changed = false;
    float* h = Heights();
    for (int64_t k = 0, n = GetCellCount(); k < n; ++k)
        if (IsDefined(h[k]) && h[k] < threshold) {
            h[k] = value;
            changed = true;
        }
    return changed;
}

geBox2 cmMeshModel::GetExtentBox() const {
    geBox2 box;
    if (m_heights) {
        box.Merge(m_originX, m_originY);
        box.Merge(double(m_originX) + m_width, double(m_originY) + m_height);
    }
    return box;
}

int64_t cmMeshModel::GetMemorySize() const {
    return 4 * GetCellCount() + int64_t(sizeof(cmMeshModel));
}

bool cmMeshModel::FindDataExtent(float value, int& left, int& bottom, int& right, int& top, int& columns,
                                 int& rows, int margin) const {
    constexpr float kSameValue = 1e-6f;
    int first = -1, last = -1, low = -1, high = -1;
    for (int j = 0; j < m_ny; ++j)
        for (int i = 0; i < m_nx; ++i)
            if (std::abs(At(i, j) - value) > kSameValue) {
                first = first < 0 ? i : std::min(first, i);
                last = std::max(last, i);
                low = low < 0 ? j : low;
                high = j;
            }
    left = std::clamp((first < 0 ? 0 : first) - margin, 0, std::max(0, m_nx - 1));
    right = std::clamp((last < 0 ? m_nx - 1 : last) + margin, 0, std::max(0, m_nx - 1));
    bottom = std::clamp((low < 0 ? 0 : low) - margin, 0, std::max(0, m_ny - 1));
    top = std::clamp((high < 0 ? m_ny - 1 : high) + margin, 0, std::max(0, m_ny - 1));
    columns = right >= left ? right - left + 1 : 0;
    rows = top >= bottom ? top - bottom + 1 : 0;
    return left > 0 || bottom > 0 || right < m_nx - 1 || top < m_ny - 1;
}

void cmMeshModel::ConvertUnits(bool toMillimetres) {
    const float factor = toMillimetres ? 25.4f : 0.03937008f;
    m_width *= factor;
    m_height *= factor;
    m_cellX *= factor;
    m_cellY *= factor;
    m_originX *= factor;
    m_originY *= factor;
    m_originZ *= factor;
    m_materialThickness *= factor;
    m_materialTop *= factor;
    const bool rangeKnown = IsDefined(m_minHeight) && IsDefined(m_maxHeight);
    const float low = m_minHeight * factor, high = m_maxHeight * factor;
    ScaleHeights(factor);
    if (rangeKnown) {
        m_minHeight = low;
        m_maxHeight = high;
    }
}

bool cmMeshModel::IsEmpty() const {
    const float* h = Heights();
    for (int64_t k = 0, n = GetCellCount(); k < n; ++k)
        if (IsDefined(h[k]))
            return false;
    return true;
}

mcHeightGridFrame cmMeshModel::GetFrame() const {
    return {m_originX, m_originY, m_originZ, m_cellX, m_cellY};
}

float cmMeshModel::GetHeightAt(double x, double y) const {
    if (!m_heights || !(m_cellX > 0.0f) || !(m_cellY > 0.0f))
        return kNoHeight;
    const double u = std::floor((x - m_originX) / m_cellX * kFractionResolution) / kFractionResolution;
    const double v = std::floor((y - m_originY) / m_cellY * kFractionResolution) / kFractionResolution;
    const double fi = std::floor(u), fj = std::floor(v);
    // Written to fail for NaN too (a point or an origin that is not a number), before the casts.
    if (!(fi >= 0.0 && fj >= 0.0 && fi < m_nx && fj < m_ny))
        return kNoHeight;
    const int i = int(fi), j = int(fj);
    const int i1 = i + 1 < m_nx ? i + 1 : i;
    const int j1 = j + 1 < m_ny ? j + 1 : j;
    const float fu = float(u - fi), fv = float(v - fj);
    const float a = At(i, j), b = At(i1, j), c = At(i, j1), d = At(i1, j1);
    const float first = LerpDefined(LerpDefined(a, b, fu), LerpDefined(c, d, fu), fv);
    const float second = LerpDefined(LerpDefined(a, c, fv), LerpDefined(b, d, fv), fu);
    if (!IsDefined(first))
        return second;
    if (!IsDefined(second))
        return first;
    return 0.5f * (first + second);
}

double cmMeshModel::ComputeVolume() const {
    double sum = 0.0;
    const float* h = Heights();
    for (int64_t k = 0, n = GetCellCount(); k < n; ++k)
        if (IsDefined(h[k]))
            sum += h[k];
    return sum * m_cellX * m_cellY;
}

bool cmMeshModel::GetHeightRange(float& low, float& high) {
    if (RefreshHeightRange(low, high))
        return true;
    float lo = kNoHeight, hi = kNoHeight;
    // Kept tiles (no NaN) without a height: nothing to scan for.
    if (m_tilesKept || !ScanHeightRange(Heights(), GetCellCount(), NanHeights::Skip, lo, hi)) {
        low = high = kNoHeight;
        return false;
    }
    lo = std::min(lo, 0.0f);
    m_minHeight = low = lo;
    m_maxHeight = high = hi;
    return true;
}

bool cmMeshModel::RefreshHeightRange(float& low, float& high) {
    if (GetCachedHeightRange(low, high))
        return true;
    float lo = kNoHeight, hi = kNoHeight;
    if (!RefreshTileRanges() || !JoinTileRanges(lo, hi))
        return false;
    m_minHeight = low = std::min(lo, 0.0f);
    m_maxHeight = high = hi;
    return true;
}

bool cmMeshModel::RefreshTileRanges() {
    if (!m_heights)
        return false;
    const int across = (m_nx + kRangeTileCells - 1) >> kRangeTileShift;
    const int down = (m_ny + kRangeTileCells - 1) >> kRangeTileShift;
    const size_t tiles = size_t(across) * size_t(down);
    if (m_tilesKept && across == m_tilesAcross && down == m_tilesDown && m_tileLows.size() == tiles)
        return true;
    m_tilesAcross = across;
    m_tilesDown = down;
    m_tileLows.assign(tiles, 0.0f);
    m_tileHighs.assign(tiles, 0.0f);
    m_loweredTiles.assign(tiles, 1);
    ClearFlatCover();
    return RescanTiles(-std::numeric_limits<float>::infinity());
}

void cmMeshModel::ForEachTileRow(const std::function<void(int tileRow)>& perRow) const {
    // Waking the pool's threads costs tens of microseconds: worth it only over many tiles.
    const size_t tiles = size_t(m_tilesAcross) * size_t(m_tilesDown);
    utTaskPool::Options options;
    options.threads = tiles >= m_minTilesForThreads ? 0 : 1;
    options.callerTakesTasks = true;
    utTaskPool::Run(
        size_t(m_tilesDown), [&perRow](size_t ty, const std::atomic<bool>&) { perRow(int(ty)); }, options);
}

bool cmMeshModel::RescanTiles(float above) {
    const int across = m_tilesAcross, down = m_tilesDown;
    std::vector<int64_t> chosenInRow(size_t(down), 0);
    ForEachTileRow([&](int ty) {
        const size_t rowStart = size_t(ty) * size_t(across);
        int64_t chosen = 0;
        // Both tests on every tile: the count needs no branch.
        const uint8_t* marks = m_loweredTiles.data();
        const float* highs = m_tileHighs.data();
        for (size_t t = rowStart; t < rowStart + size_t(across); ++t)
            chosen += int64_t(marks[t] != 0) & int64_t(highs[t] > above);
        chosenInRow[size_t(ty)] = chosen;
    });
    int64_t chosen = 0;
    for (int64_t inRow : chosenInRow)
        chosen += inRow;
    if (chosen == 0)
        return true;
    m_tilesKept = false;
    const float* heights = Heights();
    const int nx = m_nx, ny = m_ny;
    // Tile rows on all cores when the chosen tiles are worth it, on the task pool (whose idle
    // workers sleep, so that they leave the cores to the cutting threads that follow).
    std::vector<uint8_t> nanInRow(size_t(down), 0);
    auto scanTileRow = [&](size_t ty, const std::atomic<bool>&) {
        if (chosenInRow[ty] == 0)
            return;
        const size_t rowStart = ty * size_t(across);
        uint8_t* marks = m_loweredTiles.data() + rowStart;
        float* lows = m_tileLows.data() + rowStart;
        float* highs = m_tileHighs.data() + rowStart;
        auto chosenTile = [&](int t) { return marks[t] && highs[t] > above; };
        const int r0 = int(ty) << kRangeTileShift, r1 = std::min(ny, r0 + kRangeTileCells);
        RunColumns columns;
        for (int tx = 0; tx < across;) {
            if (!chosenTile(tx)) {
                ++tx;
                continue;
            }
            // A run of chosen tiles, read together.
            int end = tx + 1;
            while (end < across && end - tx < kRunTiles && chosenTile(end))
                ++end;
            const int c0 = tx << kRangeTileShift, width = std::min(nx, end << kRangeTileShift) - c0;
            TakeColumnRun(heights, nx, r0, r1, c0, width, columns);
            for (int t = tx; t < end; ++t) {
                const int first = (t - tx) << kRangeTileShift;
                const int count = std::min(width - first, kRangeTileCells);
                if (!TakeTileOfRun(columns, first, count, lows[t], highs[t]))
                    nanInRow[ty] = 1;
                marks[t] = 0;
            }
            tx = end;
        }
    };
    utTaskPool::Options options;
    options.threads = chosen * kRangeTileCells * kRangeTileCells > kScanChunkCells ? 0 : 1;
    options.callerTakesTasks = true;
    utTaskPool::Run(size_t(down), scanTileRow, options);
    const bool nanSeen = std::find(nanInRow.begin(), nanInRow.end(), uint8_t(1)) != nanInRow.end();
    // NaN heights: the tiles are dropped (and rebuilt by the next refresh).
    m_tilesKept = !nanSeen;
    return m_tilesKept;
}

bool cmMeshModel::JoinTileRanges(float& low, float& high) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    const int across = m_tilesAcross, down = m_tilesDown;
    // The lowest is exact in every tile; the highest only in the tiles not lowered since their
    // scan, and a lowered tile's bound matters only where it lies above all of those.  Each tile
    // row is read on its own (in parallel) and the rows are joined in order, ties going to the
    // first tile as in one pass over them all, so the answer never depends on the threads.
    struct RowHighs {
        float exact = -kInf; // the highest of the row's exact tiles
        size_t top = kNone;  // the row's lowered tile of the highest bound (the first such)
    };
    std::vector<RowHighs> rows(static_cast<size_t>(down));
    const bool covered = m_rowCovers.size() == size_t(m_ny);
    ForEachTileRow([&](int ty) {
        if (covered)
            TakeFlatCover(ty);
        // Kept in locals: written through the vector, each would be stored and read back per tile
        // (the compiler cannot tell them from the tiles' floats).
        RowHighs row;
        float topHigh = 0.0f;
        for (size_t t = size_t(ty) * size_t(across), end = t + size_t(across); t < end; ++t)
            if (!m_loweredTiles[t]) {
                row.exact = std::max(row.exact, m_tileHighs[t]);
            } else if (row.top == kNone || m_tileHighs[t] > topHigh) {
                row.top = t;
                topHigh = m_tileHighs[t];
            }
        rows[size_t(ty)] = row;
    });
    float exact = -kInf;
    for (const RowHighs& row : rows)
        exact = std::max(exact, row.exact);
    // The lowered tile of the highest bound alone first: where the cuts' flat cover bounded the
    // tiles closely (a sheet cut all over to one depth), its exact highest leaves every other
    // bound at or below it, and nothing else is read.
    size_t top = kNone;
    for (const RowHighs& row : rows)
        if (row.top != kNone && m_tileHighs[row.top] > exact &&
            (top == kNone || m_tileHighs[row.top] > m_tileHighs[top]))
            top = row.top;
    if (top != kNone) {
        if (!RescanTile(top))
            return false;
        exact = std::max(exact, m_tileHighs[top]);
    }
    if (!RescanTiles(exact))
        return false;
    struct RowRange {
        float low = kInf;
        float high = -kInf;
    };
    std::vector<RowRange> ranges(static_cast<size_t>(down));
    ForEachTileRow([&](int ty) {
        RowRange range; // in locals, as above
        for (size_t t = size_t(ty) * size_t(across), end = t + size_t(across); t < end; ++t) {
            range.low = m_tileHighs[t] >= m_tileLows[t] ? std::min(range.low, m_tileLows[t]) : range.low;
            range.high = m_loweredTiles[t] ? range.high : std::max(range.high, m_tileHighs[t]);
        }
        ranges[size_t(ty)] = range;
    });
    float lo = kInf, hi = -kInf;
    for (const RowRange& range : ranges) {
        lo = std::min(lo, range.low);
        hi = std::max(hi, range.high);
    }
    if (!(hi >= lo))
        return false;
    low = lo;
    high = hi;
    return true;
}

bool cmMeshModel::GetTileHeightRange(int tileColumn, int tileRow, float& low, float& high) {
    if (!RefreshTileRanges() || tileColumn < 0 || tileRow < 0 || tileColumn >= m_tilesAcross ||
        tileRow >= m_tilesDown)
        return false;
    const size_t t = size_t(tileRow) * size_t(m_tilesAcross) + size_t(tileColumn);
    if (m_loweredTiles[t] && !RescanTile(t))
        return false;
    bool highIsExact = false;
    return GetTileHeightBounds(tileColumn, tileRow, low, high, highIsExact);
}

bool cmMeshModel::RescanTile(size_t t) {
    const int tileRow = int(t / size_t(m_tilesAcross)), tileColumn = int(t % size_t(m_tilesAcross));
    const int r0 = tileRow << kRangeTileShift, c0 = tileColumn << kRangeTileShift;
    const int width = std::min(m_nx - c0, kRangeTileCells);
    RunColumns columns;
    TakeColumnRun(Heights(), m_nx, r0, std::min(m_ny, r0 + kRangeTileCells), c0, width, columns);
    if (!TakeTileOfRun(columns, 0, width, m_tileLows[t], m_tileHighs[t])) {
        m_tilesKept = false;
        return false;
    }
    m_loweredTiles[t] = 0;
    return true;
}

void cmMeshModel::TakeFlatCover(int ty) {
    // The columns every row of the tile row has covered, and the highest z there; the rows'
    // cover starts afresh.
    const int r0 = ty << kRangeTileShift, r1 = std::min(m_ny, r0 + kRangeTileCells);
    int first = 0, last = m_nx - 1;
    float z = -std::numeric_limits<float>::infinity();
    for (int r = r0; r < r1; ++r) {
        mcRowCover& cover = m_rowCovers[size_t(r)];
        first = std::max(first, cover.first);
        last = std::min(last, cover.last);
        z = std::max(z, cover.z);
        cover = mcRowCover{};
    }
    // Tiles whose every column lies within.
    for (int tx = (first + kRangeTileCells - 1) >> kRangeTileShift;
         first <= last && tx < m_tilesAcross && std::min(m_nx, (tx + 1) << kRangeTileShift) - 1 <= last;
         ++tx) {
        const size_t t = size_t(ty) * size_t(m_tilesAcross) + size_t(tx);
        if (m_loweredTiles[t])
            m_tileHighs[t] = std::min(m_tileHighs[t], z);
    }
}

void cmMeshModel::ClearFlatCover() {
    m_rowCovers.assign(size_t(m_ny), mcRowCover{});
}

bool cmMeshModel::GetTileHeightBounds(int tileColumn, int tileRow, float& low, float& high,
                                      bool& highIsExact) const {
    if (!m_tilesKept || tileColumn < 0 || tileRow < 0 || tileColumn >= m_tilesAcross ||
        tileRow >= m_tilesDown)
        return false;
    const size_t t = size_t(tileRow) * size_t(m_tilesAcross) + size_t(tileColumn);
    if (!(m_tileHighs[t] >= m_tileLows[t]))
        return false;
    low = m_tileLows[t];
    high = m_tileHighs[t];
    highIsExact = !m_loweredTiles[t];
    return true;
}

void cmMeshModel::BeginLowering() {
    m_minHeight = kNoHeight;
    m_maxHeight = kNoHeight;
}

mcLoweringMarks cmMeshModel::GetLoweringMarks() {
    if (!m_tilesKept || !m_heights || m_tilesAcross != (m_nx + kRangeTileCells - 1) >> kRangeTileShift ||
        m_tilesDown != (m_ny + kRangeTileCells - 1) >> kRangeTileShift)
        return {};
    return {m_loweredTiles.data(), m_tileLows.data(), m_tilesAcross, kRangeTileShift,
            m_rowCovers.size() == size_t(m_ny) ? m_rowCovers.data() : nullptr};
}

bool cmMeshModel::ComputeHeightRange(float& low, float& high) const {
    float lo = 0.0f, hi = 0.0f;
    if (!ScanHeightRange(Heights(), GetCellCount(), NanHeights::Take, lo, hi))
        return false;
    low = std::min(lo, 0.0f);
    high = hi;
    return true;
}

bool cmMeshModel::GetHeightRangeInRect(float& low, float& high, const cmCellRect& cells) {
    return ComputeHeightRangeInRect(low, high, cells);
}

bool cmMeshModel::ComputeHeightRangeInRect(float& low, float& high, const cmCellRect& cells) const {
    if (!m_heights || cells.left < 0 || cells.right >= m_nx || cells.bottom < 0 || cells.top >= m_ny ||
        cells.right < cells.left || cells.top < cells.bottom)
        return false;
    bool found = false;
    float lo = 0.0f, hi = 0.0f;
    for (int row = cells.bottom; row <= cells.top; ++row)
        for (int column = cells.left; column <= cells.right; ++column) {
            const float h = At(column, row);
            if (!IsDefined(h))
                continue;
            lo = found ? std::min(lo, h) : h;
            hi = found ? std::max(hi, h) : h;
            found = true;
        }
    if (!found)
        return false;
    low = std::min(lo, 0.0f);
    high = hi;
    return true;
}

bool cmMeshModel::GetCachedHeightRange(float& low, float& high) const {
    if (!IsDefined(m_minHeight) || !IsDefined(m_maxHeight) || std::isnan(m_minHeight) ||
        std::isnan(m_maxHeight))
        return false;
    low = m_minHeight;
    high = m_maxHeight;
    return true;
}

void cmMeshModel::InvalidateHeightRange() {
    m_minHeight = kNoHeight;
    m_maxHeight = kNoHeight;
    m_tilesKept = false;
}

bool cmMeshModel::Combine(const cmMeshModel& other, cmCombineMode mode) {
    if (!m_heights || !other.m_heights || !IsSameGrid(other))
        return false;
    InvalidateHeightRange();
    float* mine = Heights();
    const float* theirs = other.Heights();
    for (int64_t k = 0, n = GetCellCount(); k < n; ++k) {
        const bool aDefined = IsDefined(mine[k]);
        const bool bDefined = IsDefined(theirs[k]);
        const float a = aDefined ? mine[k] + m_originZ : kNoHeight;
        const float b = bDefined ? theirs[k] + other.m_originZ : kNoHeight;
        float result = a;
        if (mode == cmCombineMode::Replace) {
            result = b;
        } else if (bDefined) {
            switch (mode) {
            case cmCombineMode::Add:
                result = aDefined ? a + b : b;
                break;
            case cmCombineMode::Subtract:
                result = aDefined ? a - b : -b;
                break;
            case cmCombineMode::Merge:
                result = !aDefined || b > a ? b : a;
                break;
            case cmCombineMode::Low:
                result = !aDefined || b < a ? b : a;
                break;
            case cmCombineMode::Multiply:
                result = aDefined ? a * b : a;
                break;
            case cmCombineMode::Replace:
                break;
            }
        }
        mine[k] = IsDefined(result) ? result - m_originZ : kNoHeight;
    }
    InvalidateHeightRange();
    return true;
}

std::unique_ptr<cmMeshModel> cmMeshModel::ExtractRegion(int left, int bottom, int right, int top) const {
    if (!m_heights || left < 0 || left >= right || right >= m_nx || bottom < 0 || bottom >= top ||
        top >= m_ny)
        return nullptr;
    const int nx = right - left + 1, ny = top - bottom + 1;
    auto out = CreateEmpty(nx, ny, float(nx) * m_cellX, float(ny) * m_cellY);
    if (!out)
        return nullptr;
    out->SetOrigin(float(left) * m_cellX + m_originX, float(bottom) * m_cellY + m_originY, m_originZ);
    for (int j = 0; j < ny; ++j)
        std::copy_n(Heights() + size_t(bottom + j) * size_t(m_nx) + size_t(left), nx, &out->At(0, j));
    return out;
}

bool cmMeshModel::Crop(int left, int bottom, int right, int top) {
    if (!m_heights || left < 0 || left > right || right >= m_nx || bottom < 0 || bottom > top || top >= m_ny)
        return false;
    const int nx = right - left + 1, ny = top - bottom + 1;
    auto out = CreateEmpty(nx, ny, float(nx) * m_cellX, float(ny) * m_cellY);
    if (!out)
        return false;
    out->SetOrigin(float(left) * m_cellX + m_originX, float(bottom) * m_cellY + m_originY, m_originZ);
    out->SetMaterial(m_materialThickness, m_materialTop);
    for (int j = 0; j < ny; ++j)
        std::copy_n(Heights() + size_t(bottom + j) * size_t(m_nx) + size_t(left), nx, &out->At(0, j));
    Swap(*out);
    return true;
}

bool cmMeshModel::CheckValid() {
    bool valid = true;
    bool found = false;
    float lo = kNoHeight, hi = kNoHeight;
    float* h = Heights();
    for (int64_t k = 0, n = GetCellCount(); k < n; ++k) {
        if (std::isnan(h[k])) {
            h[k] = kNoHeight;
            valid = false;
            continue;
        }
        if (!IsDefined(h[k]))
            continue;
        lo = found ? std::min(lo, h[k]) : h[k];
        hi = found ? std::max(hi, h[k]) : h[k];
        found = true;
    }
    if (!valid || !found) {
        InvalidateHeightRange();
        return valid;
    }
    m_minHeight = lo;
    m_maxHeight = hi;
    return true;
}

// ---- block --------------------------------------------------------------------------------------

int64_t cmMeshModel::GetBlockSize() const {
    return kBlockHeaderBytes + 4 * GetCellCount();
}

void cmMeshModel::GetBlockData(uint8_t* b) const {
    PutU32(b + 0, kBlockVersion);
    PutU32(b + 4, 1);
    PutU32(b + 8, uint32_t(m_heights ? m_nx : 0));
    PutU32(b + 12, uint32_t(m_heights ? m_ny : 0));
    PutU32(b + 16, 0);
    PutU32(b + 20, 0);
    PutF32(b + 24, m_width);
    PutF32(b + 28, m_height);
    PutF32(b + 32, m_cellX);
    PutF32(b + 36, m_cellY);
    PutF32(b + 40, m_originX);
    PutF32(b + 44, m_originY);
    PutF32(b + 48, m_originZ);
    PutF32(b + 52, m_minHeight);
    PutF32(b + 56, m_maxHeight);
    PutU32(b + 60, 1);
    if (m_heights)
        std::memcpy(b + kBlockHeaderBytes, Heights(), size_t(4 * GetCellCount()));
}

QByteArray cmMeshModel::GetBlockData() const {
    QByteArray block(qsizetype(GetBlockSize()), Qt::Uninitialized);
    GetBlockData(reinterpret_cast<uint8_t*>(block.data()));
    return block;
}

// Checked in order: the header fits; version 1 or 2 with the word 1 after it; nx, ny >= 1 and
// nx * ny below the cell cap (in 64 bits, so that 4 * nx * ny cannot wrap); a grid that already
// has heights keeps its size; the block covers every announced height (version 2) or holds a
// record for each tile of a layout that covers the grid (version 1), both before the grid is
// allocated; sizes and origin are finite.  Nothing changes on a refusal; a grid that had no
// heights gets exactly the block's.
bool cmMeshModel::SetBlockData(const uint8_t* block, int64_t length) {
    if (!block || length < kBlockHeaderBytes)
        return false;
    const auto size = HeaderGridSize(block);
    if (!size)
        return false;
    const uint32_t version = GetU32(block);
    const auto [nx, ny] = *size;
    if (m_heights && (nx != m_nx || ny != m_ny))
        return false;
    if (version == 2 && length < kBlockHeaderBytes + 4 * int64_t(nx) * int64_t(ny))
        return false;
    if (version == 1 && !TiledBlockFits(block, length, nx, ny))
        return false;
    // Sizes and origin (offsets 24 to 48) must be numbers: every cell index is derived from them.
    for (int at = 24; at <= 48; at += 4)
        if (!std::isfinite(GetF32(block + at)))
            return false;

    cmMeshModel read;
    if (!read.Allocate(nx, ny))
        return false;
    read.m_width = GetF32(block + 24);
    read.m_height = GetF32(block + 28);
    read.m_cellX = GetF32(block + 32);
    read.m_cellY = GetF32(block + 36);
    read.m_originX = GetF32(block + 40);
    read.m_originY = GetF32(block + 44);
    read.m_originZ = GetF32(block + 48);
    read.m_minHeight = GetF32(block + 52);
    read.m_maxHeight = GetF32(block + 56);
    if (std::isnan(read.m_minHeight) || std::isnan(read.m_maxHeight))
        read.InvalidateHeightRange();
    if (version == 2)
        std::memcpy(read.Heights(), block + kBlockHeaderBytes, size_t(4 * read.GetCellCount()));
    else if (!read.SetBlockVersion1(block, length))
        return false;
    read.m_materialThickness = m_materialThickness;
    read.m_materialTop = m_materialTop;
    Swap(read);
    return true;
}

// The block's layout has passed TiledBlockFits: what is left to refuse is a tile record of an
// unknown kind or one cut short.
bool cmMeshModel::SetBlockVersion1(const uint8_t* block, int64_t length) {
    const int64_t across = GetU32(block + 16), down = GetU32(block + 20);
    Fill(kNoHeight);
    int64_t at = kTileStart;
    for (int64_t t = 0; t < across * down; ++t) {
        if (at >= length)
            return false;
        const uint8_t kind = block[at++];
        const int i0 = int(t % across) * kTileCells, j0 = int(t / across) * kTileCells;
        const int64_t need = kind == 1 ? 4 : kind == 2 ? 4 * kTileCells * kTileCells : -1;
        if (need < 0 || length - at < need)
            return false;
        for (int r = 0; r < kTileCells; ++r)
            for (int c = 0; c < kTileCells; ++c) {
                const float v =
                    kind == 1 ? GetF32(block + at) : GetF32(block + at + 4 * (r * kTileCells + c));
                if (i0 + c < m_nx && j0 + r < m_ny)
                    At(i0 + c, j0 + r) = v;
            }
        at += need;
    }
    return true;
}

// ---- archive record -----------------------------------------------------------------------------

bool cmMeshModel::WriteToArchive(Archive& ar, const cmMeshBlockCodec* codec) const {
    const_cast<cmMeshModel*>(this)->CheckValid();
    const int64_t blockSize = GetBlockSize();
    if (blockSize > int64_t(std::numeric_limits<uint32_t>::max()))
        throw ArchiveError("cmMeshModel::WriteToArchive - insufficient memory");
    std::vector<uint8_t> block(static_cast<size_t>(blockSize));
    GetBlockData(block.data());
    if (codec) {
        std::vector<uint8_t> packed(2 * block.size());
        uint8_t properties[cmMeshBlockCodec::kPropertiesSize] = {};
        size_t packedLength = packed.size();
        const int code =
            codec->Compress(block.data(), block.size(), packed.data(), &packedLength, properties);
        if (code == 0 && packedLength <= packed.size()) {
            ar << uint32_t(0) << uint32_t(blockSize) << uint32_t(cmMeshBlockCodec::kPropertiesSize);
            ar.Write(properties, sizeof properties);
            ar << uint32_t(packedLength);
            ar.Write(packed.data(), packedLength);
            return true;
        }
    }
    ar << uint32_t(blockSize);
    ar.Write(block.data(), block.size());
    return false;
}

const char* cmMeshModel::CompressionFailureText(int code) {
    return LzmaText(code, true);
}

// Beyond the record's own messages: the properties must be exactly 5 bytes and the unpacked
// length must equal the announced block size, so that no height is left unread.  Sizes are read
// as unsigned 32-bit words, and the archive's bounded reads refuse any that run past the data.
// A packed block is unpacked through UnpackAnnouncedBlock: its header must agree with the size
// announced, and the block grows only as the stream yields bytes, so a small record announcing
// gigabytes is refused for what it holds, never allocated whole.
void cmMeshModel::ReadFromArchive(Archive& ar, const cmMeshBlockCodec* codec) {
    uint32_t first = 0;
    ar >> first;
    std::vector<uint8_t> block;
    if (first != 0) {
        if (first < kBlockHeaderBytes || int64_t(first) > kBlockHeaderBytes + 4 * kMaxCells)
            throw ArchiveError(kReadNoMemory);
        ar.CheckCount(first, 1); // the block must be there before it is allocated
        try {
            block.resize(first);
        } catch (const std::bad_alloc&) {
            throw ArchiveError(kReadNoMemory);
        }
        ar.Read(block.data(), block.size());
    } else {
        uint32_t blockSize = 0, propertiesSize = 0, packedSize = 0;
        ar >> blockSize >> propertiesSize;
        if (propertiesSize != cmMeshBlockCodec::kPropertiesSize)
            throw ArchiveError(LzmaText(5, false));
        uint8_t properties[cmMeshBlockCodec::kPropertiesSize];
        ar.Read(properties, sizeof properties);
        ar >> packedSize;
        if (blockSize < kBlockHeaderBytes || int64_t(blockSize) > kBlockHeaderBytes + 4 * kMaxCells)
            throw ArchiveError(kReadNoMemory);
        // The packed bytes must be there, and able to hold the announced block, before either
        // is allocated.
        ar.CheckCount(packedSize, 1);
        if (!LzmaUnpackedSizeIsPlausible(blockSize, packedSize))
            throw ArchiveError(kReadPackedTooShort);
        std::vector<uint8_t> packed;
        try {
            packed.resize(packedSize);
        } catch (const std::bad_alloc&) {
            throw ArchiveError(kReadNoMemoryPacked);
        }
        ar.Read(packed.data(), packed.size());
        if (!codec)
            throw ArchiveError(LzmaText(-1, false));
        // The block grows only as the stream yields it, after its header has agreed with its size.
        const std::unique_ptr<BlockUnpacker> unpacker =
            codec->StartUncompress(packed.data(), packed.size(), properties);
        const PackedBlockResult unpacked =
            UnpackAnnouncedBlock(*unpacker, blockSize, {kBlockHeaderBytes, HeaderFitsLength}, block);
        switch (unpacked.status) {
        case PackedBlockStatus::Unpacked:
            break;
        case PackedBlockStatus::CoderError:
            throw ArchiveError(LzmaText(unpacked.coderCode, false));
        case PackedBlockStatus::HeaderRefused:
            throw ArchiveError(kReadHeaderAgainstSize);
        case PackedBlockStatus::StreamTooShort:
            throw ArchiveError(kReadPackedTooShort);
        case PackedBlockStatus::NoMemory:
            throw ArchiveError(kReadNoMemory);
        }
    }
    if (!SetBlockData(block.data(), int64_t(block.size())))
        throw ArchiveError(kReadNoMemory);
    CheckValid();
}
