#include "model/rlfDrawableRelief.h"

#include "geometry/z3dGraphicsView.h"
#include "geometry/z3dShadingModel.h"
#include "model/cmLzmaMeshBlockCodec.h"
#include "model/cmObjectNode.h"
#include "model/rlfRowWorkers.h"
#include "model/z3dTextureImage.h"
#include "platform/Archive.h"
#include "util/utTaskPool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

GX_IMPLEMENT_SERIAL_VERSIONABLE(rlfDrawableRelief, z3dDrawable, 1)

namespace {
// The drawn box reaches this far (job units) above and below the heights.
constexpr double kBoundsMargin = 0.00001;
} // namespace

void rlfDrawableRelief::ClipHeightRange(float& low, float& high) const {
    if (m_clipDepth > 0.0f) {
        if (m_clipTopLevel > high)
            high = m_clipTopLevel;
        if (high - m_clipDepth < low)
            low = high - m_clipDepth;
    }
}

bool rlfDrawableRelief::GetHeightRange(float& low, float& high) {
    if (!cmMeshModel::GetHeightRange(low, high))
        return false;
    ClipHeightRange(low, high);
    return true;
}

bool rlfDrawableRelief::GetHeightRangeInRect(float& low, float& high, const cmCellRect& cells) {
    if (!cmMeshModel::GetHeightRangeInRect(low, high, cells))
        return false;
    ClipHeightRange(low, high);
    return true;
}

void rlfDrawableRelief::InvalidateHeightRange() {
    cmMeshModel::InvalidateHeightRange();
    InvalidateBounds();
}

void rlfDrawableRelief::SetLevels(float topLevel, float depth) {
    m_clipTopLevel = topLevel;
    m_clipDepth = depth;
    InvalidateHeightRange();
    HeightsChanged(false);
}

void rlfDrawableRelief::HeightsChanged(bool sizeChanged) {
    InvalidateBounds();
    if (sizeChanged && m_texture)
        m_texture->SetGridSize(GetNX(), GetNY());
}

std::unique_ptr<rlfDrawableRelief> rlfDrawableRelief::CreateExtendedCopy(double left, double right,
                                                                         double bottom, double top,
                                                                         float fillHeight) const {
    const int nx = GetNX(), ny = GetNY();
    if (!IsAllocated() || !(GetCellX() > 0.0f) || !(GetCellY() > 0.0f))
        return nullptr;
    auto cells = [](double margin, float cell) { return std::trunc(margin / double(cell) + 0.5); };
    const double l = cells(left, GetCellX()), r = cells(right, GetCellX());
    const double b = cells(bottom, GetCellY()), t = cells(top, GetCellY());
    const double newX = nx + l + r, newY = ny + b + t;
    // NaN margins fail the first test; more than 2^31 cells could never be allocated.
    constexpr double kMostCells = double(int64_t(1) << 31);
    if (!(newX >= 10.0 && newY >= 10.0) || newX * newY > kMostCells)
        return nullptr;
    auto copy =
        std::make_unique<rlfDrawableRelief>(int(newX), int(newY), newX * GetCellX(), newY * GetCellY());
    if (!copy->IsAllocated())
        return nullptr;
    const int dx = int(l), dy = int(b);
    // The copied cells keep their place: the origin goes out by the cells grown left and below.
    copy->SetOrigin(float(GetOriginX() - dx * double(GetCellX())),
                    float(GetOriginY() - dy * double(GetCellY())), GetOriginZ());
    copy->m_clipTopLevel = m_clipTopLevel;
    copy->m_clipDepth = m_clipDepth;
    copy->FillHeights(fillHeight != kNoHeight ? fillHeight - GetOriginZ() : fillHeight);
    for (int row = std::max(0, -dy); row < ny && row + dy < copy->GetNY(); ++row)
        for (int column = std::max(0, -dx); column < nx && column + dx < copy->GetNX(); ++column)
            copy->At(column + dx, row + dy) = At(column, row);
    copy->InvalidateHeightRange();
    return copy;
}

rlfDrawableRelief::~rlfDrawableRelief() = default;

void rlfDrawableRelief::SetTexture(z3dTextureImage* texture) {
    ReleaseTexture();
    m_texture = texture;
    if (m_texture)
        m_texture->SetGridSize(GetNX(), GetNY());
}

void rlfDrawableRelief::ReleaseTexture() {
    m_texture = nullptr;
    m_ownedTexture.reset();
    m_textureFile.clear();
}

bool rlfDrawableRelief::LoadTexture(const QString* file) {
    if (m_texture && !m_ownedTexture)
        return true;
    if (!file) {
        ReleaseTexture();
        return true;
    }
    // Every draw asks again: the same file is not read twice.
    if (m_ownedTexture) {
        if (m_ownedTexture->LoadFileIfChanged(*file, m_textureReader))
            m_textureFile = *file;
        return true;
    }
    auto texture = std::make_unique<z3dTextureImage>();
    texture->SetName(QStringLiteral("Default"));
    if (!texture->LoadFile(*file, m_textureReader)) {
        ReleaseTexture();
        return false;
    }
    texture->SetGridSize(GetNX(), GetNY());
    m_ownedTexture = std::move(texture);
    m_texture = m_ownedTexture.get();
    m_textureFile = *file;
    return true;
}

bool rlfDrawableRelief::CalculateBounds() {
    float low = 0.0f, high = 0.0f;
    if (!GetHeightRange(low, high))
        low = high = 0.0f;
    m_bounds.SetInvalid();
    if (!IsAllocated())
        return true;
    const double z = GetOriginZ();
    m_bounds.Merge(gePoint3(GetOriginX(), GetOriginY(), low - kBoundsMargin + z));
    m_bounds.Merge(gePoint3(GetOriginX() + GetWidth(), GetOriginY() + GetHeight(), high + kBoundsMargin + z));
    return true;
}

void rlfDrawableRelief::Serialize(Archive& ar) {
    const cmLzmaMeshBlockCodec codec;
    if (ar.IsStoring()) {
        ar << kVersion << m_solidColour << m_textureFile << m_clipDepth << m_clipTopLevel;
        WriteToArchive(ar, &codec);
        ar << uint8_t(m_lighting ? 1 : 0) << m_planeAmount << m_planeColour;
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "mcToolpath::rlfDrawableRelief");
    ar >> m_solidColour >> m_textureFile >> m_clipDepth >> m_clipTopLevel;
    ReadFromArchive(ar, &codec);
    if (version >= 2) {
        m_lighting = ar.Read<uint8_t>() != 0;
        ar >> m_planeAmount >> m_planeColour;
    } else if (version == 1) {
        m_lighting = false;
        m_planeAmount = kVersion1PlaneAmount;
    }
    HeightsChanged(true);
}

// ---- drawing -----------------------------------------------------------------------------------

namespace {
// The lowest height drawn without a clip slab (model-local).
constexpr double kLowestVisibleHeight = -999999.875;
// Half the length of a pixel's line of sight on either side of its view-plane point.
constexpr double kRayHalfLength = 10000.0;
// A ray entering within this (job units) of the box's floor enters through the bottom face.
constexpr double kBottomFaceTolerance = 0.001;
// The light models' shininess and specular intensity, and the ambient, diffuse and specular
// shares of the model light (the cells' colours) and of the fill light (the global fill colour).
constexpr int kShininess = 7;
constexpr double kSpecularIntensity = 140.0;
constexpr double kAmbient = 0.4, kDiffuse = 0.55, kSpecular = 0.6;
constexpr double kFillAmbient = 0.3, kFillDiffuse = 0.7, kFillSpecular = 0.8;
// Heights this far (job units) below the clip top level count as machined.
constexpr double kClipPlaneBelowTop = 0.001;

// A frame's rows run on every processor this process may run on, or only on the calling thread.
int DrawThreads(bool parallel) {
    return parallel ? utTaskPool::ThreadsFor(0) : 1;
}

uint32_t SwapRedBlue(uint32_t c) {
    return (c & 0x0000FF00) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
}

uint32_t BlendColour(uint32_t a, uint32_t b, float t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float v = std::floor(t * float((a >> shift) & 0xFF) + (1.0f - t) * float((b >> shift) & 0xFF));
        out |= uint32_t(std::clamp(v, 0.0f, 255.0f)) << shift;
    }
    return out;
}

geVector3 Unit(const geVector3& v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0 ? geVector3(v.x / length, v.y / length, v.z / length) : geVector3(0.0, 0.0, 1.0);
}

// The parameters where the segment a + t (b - a), t in 0..1, is inside the box; false if never.
bool ClipToBox(const gePoint3& a, const gePoint3& b, const geBox3& box, double& t0, double& t1) {
    t0 = 0.0;
    t1 = 1.0;
    const double from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
    const double lo[3] = {box.min.x, box.min.y, box.min.z}, hi[3] = {box.max.x, box.max.y, box.max.z};
    for (int axis = 0; axis < 3; ++axis) {
        const double d = to[axis] - from[axis];
        if (d == 0.0) {
            if (from[axis] < lo[axis] || from[axis] > hi[axis])
                return false;
            continue;
        }
        const double per = 1.0 / d;
        double u0 = (lo[axis] - from[axis]) * per, u1 = (hi[axis] - from[axis]) * per;
        if (u0 > u1)
            std::swap(u0, u1);
        t0 = std::max(t0, u0);
        t1 = std::min(t1, u1);
        if (t0 > t1)
            return false;
    }
    return true;
}
} // namespace

void rlfDrawableRelief::ApplyViewMaterial(const z3dGraphicsView& view) {
    QString file;
    if (view.GetSimulationTextureFile(file)) {
        LoadTexture(&file);
        return;
    }
    LoadTexture(nullptr);
    if (z3dColour fill = 0; view.GetGlobalFillColour(fill))
        m_solidColour = SwapRedBlue(fill);
}

bool rlfDrawableRelief::Draw(z3dGraphicsView* view) {
    if (!view || !view->IsShaded())
        return true;
    DrawAll(*view);
    return true;
}

bool rlfDrawableRelief::DrawAll(z3dGraphicsView& view) {
    z3dImageBuffer buffer;
    if (!view.GetImageBuffer(buffer))
        return false;
    return DrawRect(0, 0, buffer.width - 1, buffer.height - 1, view, true);
}

bool rlfDrawableRelief::DrawBox(const geBox3& box, z3dGraphicsView& view, z3dPixelRect* drawn) {
    z3dPixelRect rect;
    if (box.IsInvalid() || !view.ProjectBoxToScreen(box, rect, false))
        return false;
    rect.left -= 1;
    rect.top -= 1;
    rect.right += 1;
    rect.bottom += 1;
    if (drawn)
        *drawn = rect;
    return DrawRect(rect.left, rect.top, rect.right, rect.bottom, view, false);
}

bool rlfDrawableRelief::DrawRect(int x0, int y0, int x1, int y1, z3dGraphicsView& view, bool parallel) {
    z3dImageBuffer buffer;
    if (!view.GetImageBuffer(buffer) || !buffer.rgba)
        return false;
    view.ClampSpan(x0, y0, x1, y1);
    x1 = std::min(x1, buffer.width - 1); // the frame image has the window's size
    y1 = std::min(y1, buffer.height - 1);
    if (x0 > x1 || y0 > y1)
        return true;
    // While the camera moves, one ray a 2 x 2 block over the draft grid keeps the view responsive:
    // its colour is written once, into the view's image of one pixel a block.
    const int block = view.IsNavigating() ? 2 : 1;
    z3dImageBuffer target = buffer;
    int targetX = 0, targetY = 0; // the window pixel of the target's top-left pixel
    if (block == 2) {
        if (!view.GetBlockImageBuffer((x1 - x0) / block + 1, (y1 - y0) / block + 1, target) || !target.rgba)
            return false;
        targetX = x0;
        targetY = y0;
    }
    ApplyViewMaterial(view);
    z3dColour topColour = 0, bottomColour = 0;
    view.GetBackgroundColours(topColour, bottomColour);
    const uint32_t top = SwapRedBlue(topColour), bottom = SwapRedBlue(bottomColour);
    double lowest = 0.0;
    const geBox3 rayBox = RayBox(lowest);
    // The light over the box's far-left corner, as high as the box is large; following the
    // viewer, that point is read in window coordinates.
    geVector3 toLight(0.0, 0.0, 1.0);
    if (!rayBox.IsInvalid()) {
        const double extent =
            std::max({rayBox.max.x - rayBox.min.x, rayBox.max.y - rayBox.min.y, rayBox.max.z - rayBox.min.z});
        const gePoint3 centre((rayBox.min.x + rayBox.max.x) / 2, (rayBox.min.y + rayBox.max.y) / 2,
                              (rayBox.min.z + rayBox.max.z) / 2);
        gePoint3 at(rayBox.min.x, rayBox.max.y, extent);
        if (view.IsLightFollowingViewer())
            at = view.WindowToModel(at.x, at.y, at.z);
        toLight = Unit(geVector3(at.x - centre.x, at.y - centre.y, at.z - centre.z));
    }
    const geVector3 viewDirection = Unit(view.GetViewDirection());
    const gePoint3 towardsViewer(-viewDirection.x, -viewDirection.y, -viewDirection.z);
    // The model light shades the cells' colours; machined cells (at or below the clip plane) in
    // the view's global fill mode show the fill light's own colour.
    const z3dShadingModel modelLight(m_solidColour, kDiffuse, kSpecular, kShininess, kAmbient, toLight,
                                     kSpecularIntensity, towardsViewer);
    z3dColour fillColour = 0;
    const bool globalFill =
        !m_noFillColouring && view.IsGlobalFillMode() && view.GetGlobalFillColour(fillColour);
    const z3dShadingModel fillLight(SwapRedBlue(fillColour), kFillDiffuse, kFillSpecular, kShininess,
                                    kFillAmbient, toLight, kSpecularIntensity, towardsViewer);
    const double clipPlaneZ = double(m_clipTopLevel) - kClipPlaneBelowTop + GetOriginZ();
    const auto cellColour = [&](int c, int r) {
        if (m_texture && m_texture->HasImage())
            return SwapRedBlue(m_texture->GetTexelColour(c, r));
        return m_solidColour;
    };
    const CellGrid cells = block == 2 ? MakeDraftCells(parallel) : OwnCells();
    // Draft normals take an undefined neighbour at the grid's lowest height, as the relief's do.
    float lowestHeight = 0.0f, highestHeight = 0.0f;
    if (block == 2)
        cmMeshModel::GetHeightRange(lowestHeight, highestHeight);
    const BlockHeights blocks = MakeBlockHeights(cells, parallel);
    const auto renderPixel = [&](int x, int y, uint32_t background) -> uint32_t {
        gePoint3 p;
        geVector3 d;
        if (rayBox.IsInvalid() || !IsAllocated() || !view.GetPixelRay(x, y, p, d))
            return background;
        const RayHit hit = CastRay(cells, p, d, rayBox, lowest, &blocks);
        if (hit.kind == RayHit::Kind::None) {
            gePoint3 q;
            int c, r;
            if (m_planeAmount <= 0.0 || !PlanePoint(p, d, q, c, r))
                return background;
            return BlendColour(m_planeColour, BlendColour(cellColour(c, r), background, 0.5f),
                               float(m_planeAmount));
        }
        int c = hit.column, r = hit.row;
        if (!m_lighting) {
            cells.ToReliefCell(c, r);
            return cellColour(c, r);
        }
        geVector3 n(0.0, 0.0, 1.0);
        const bool surface = hit.kind == RayHit::Kind::Surface;
        if (surface && (cells.picks ? cells.NormalAt(c, r, lowestHeight, n) : GetNormalAt(c, r, n, true))) {
            if (globalFill && hit.point.z <= clipPlaneZ)
                return fillLight.Shade(n);
        } else if (surface) {
            // A border cell has no surface normal: it shows the side of the block it lies on.
            if (c <= 0) {
                n = geVector3(-1.0, 0.0, 0.0);
                c = 0;
            } else if (c >= cells.nx - 1) {
                n = geVector3(1.0, 0.0, 0.0);
                c = cells.nx - 1;
            } else if (r > 0) {
                n = geVector3(0.0, 1.0, 0.0);
                r = cells.ny - 1;
            } else {
                n = geVector3(0.0, -1.0, 0.0);
                r = 0;
            }
        }
        cells.ToReliefCell(c, r);
        return modelLight.ShadeColour(n, cellColour(c, r));
    };

    const int height = buffer.height;
    const int blockRows = (y1 - y0) / block + 1;
    const int64_t pixels = int64_t(y1 - y0 + 1) * (x1 - x0 + 1);
    rlfRowWorkers::Run(blockRows, DrawThreads(parallel && pixels >= 4096), [&](int blockRow) {
        const int y = y0 + blockRow * block;
        const uint32_t background = BlendColour(bottom, top, float(y) / float(height));
        uint8_t* out =
            target.rgba + (size_t(target.height - 1 - (y - targetY) / block) * size_t(target.width) +
                           size_t((x0 - targetX) / block)) *
                              4;
        for (int x = x0; x <= x1; x += block, out += 4) {
            const uint32_t colour = renderPixel(x, y, background);
            out[0] = uint8_t(colour >> 16);
            out[1] = uint8_t(colour >> 8);
            out[2] = uint8_t(colour);
            out[3] = 255;
        }
    });
    if (block == 2)
        view.BlitImageBlocks(x0, y0, x1, y1, block);
    else
        view.BlitImageBuffer(x0, y0, x1, y1);
    return true;
}

geBox3 rlfDrawableRelief::RayBox(double& lowest) {
    const double originZ = GetOriginZ();
    lowest = m_clipDepth > 0.0f ? m_clipTopLevel - 0.999 * m_clipDepth + originZ : kLowestVisibleHeight;
    geBox3 box = GetBounds();
    if (!box.IsInvalid() && m_clipDepth > 0.0f)
        box.Merge(gePoint3(box.min.x, box.min.y, m_clipTopLevel - 0.001 + originZ));
    return box;
}

bool rlfDrawableRelief::CellOf(double x, double y, int& column, int& row) const {
    const double u = std::floor((x - GetOriginX()) / GetCellX()),
                 v = std::floor((y - GetOriginY()) / GetCellY());
    if (!(u >= 0.0 && v >= 0.0 && u < GetNX() && v < GetNY()))
        return false;
    column = int(u);
    row = int(v);
    return true;
}

bool rlfDrawableRelief::PlanePoint(const gePoint3& p, const geVector3& d, gePoint3& q, int& column,
                                   int& row) const {
    if (d.z == 0.0)
        return false;
    const double t = (GetOriginZ() - p.z) / d.z;
    q = gePoint3(p.x + t * d.x, p.y + t * d.y, GetOriginZ());
    return CellOf(q.x, q.y, column, row);
}

rlfDrawableRelief::CellGrid rlfDrawableRelief::OwnCells() const {
    if (!IsAllocated())
        return {};
    return {Heights(), nullptr, GetNX(), GetNY(), GetCellX(), GetCellY()};
}

rlfDrawableRelief::CellGrid rlfDrawableRelief::MakeDraftCells(bool parallel) {
    if (!IsAllocated())
        return {};
    const int nx = GetNX(), ny = GetNY();
    const int draftX = (nx + 1) / 2, draftY = (ny + 1) / 2;
    m_draftHeights.resize(size_t(draftX) * size_t(draftY));
    m_draftPicks.resize(m_draftHeights.size());
    const float* heights = Heights();
    rlfRowWorkers::Run(draftY, DrawThreads(parallel && int64_t(nx) * ny >= 65536), [&](int r) {
        const size_t at = size_t(r) * size_t(draftX);
        const float* below = heights + size_t(2 * r) * size_t(nx);
        const float* above = 2 * r + 1 < ny ? below + nx : below;
        for (int c = 0; c < draftX; ++c) {
            const int right = std::min(2 * c + 1, nx - 1);
            float highest = kCmNoHeight;
            uint8_t pick = 0;
            const float four[4] = {below[2 * c], below[right], above[2 * c], above[right]};
            for (uint8_t k = 0; k < 4; ++k)
                if (!IsUnsetHeight(four[k]) && (IsUnsetHeight(highest) || four[k] > highest)) {
                    highest = four[k];
                    pick = k;
                }
            m_draftHeights[at + size_t(c)] = highest;
            // A cut block at the far edge shows its one column or row.
            m_draftPicks[at + size_t(c)] =
                uint8_t((2 * c + 1 < nx ? pick & 1 : 0) | (2 * r + 1 < ny ? pick & 2 : 0));
        }
    });
    return {m_draftHeights.data(),    m_draftPicks.data(),     draftX, draftY,
            2.0 * double(GetCellX()), 2.0 * double(GetCellY())};
}

bool rlfDrawableRelief::CellGrid::NormalAt(int column, int row, float lowest, geVector3& normal) const {
    if (column <= 0 || column >= nx - 1 || row <= 0 || row >= ny - 1)
        return false;
    const float centre = At(column, row);
    if (IsUnsetHeight(centre))
        return false;
    const auto defined = [lowest](float h) { return IsUnsetHeight(h) ? lowest : h; };
    const double dx = double(defined(At(column + 1, row)) - defined(At(column - 1, row)));
    const double dy = double(defined(At(column, row + 1)) - defined(At(column, row - 1)));
    const geVector3 u = dx == 0.0 ? geVector3(1.0, 0.0, 0.0) : geVector3(2.0 * cellX, 0.0, dx);
    const geVector3 v = dy == 0.0 ? geVector3(0.0, 1.0, 0.0) : geVector3(0.0, 2.0 * cellY, dy);
    normal = Cross(u, v);
    normal.Normalize();
    return true;
}

rlfDrawableRelief::BlockHeights rlfDrawableRelief::MakeBlockHeights(const CellGrid& cells, bool parallel) {
    BlockHeights blocks;
    if (!cells.heights)
        return blocks;
    const auto size = [](BlockHeights::Level& level, int shift, int nx, int ny) {
        level.shift = shift;
        level.nx = ((nx - 1) >> shift) + 1;
        level.highest.assign(size_t(level.nx) * size_t(((ny - 1) >> shift) + 1),
                             -std::numeric_limits<float>::infinity());
        return int(level.highest.size() / size_t(level.nx));
    };
    constexpr int fineShift = BlockHeights::kFineShift, coarseShift = BlockHeights::kCoarseShift;
    const int nx = cells.nx, ny = cells.ny;
    const int fineRows = size(blocks.fine, fineShift, nx, ny);
    size(blocks.coarse, coarseShift, nx, ny);
    rlfRowWorkers::Run(fineRows, DrawThreads(parallel && int64_t(nx) * ny >= 65536), [&](int blockRow) {
        float* highest = blocks.fine.highest.data() + size_t(blockRow) * size_t(blocks.fine.nx);
        for (int r = blockRow << fineShift; r < std::min(ny, (blockRow + 1) << fineShift); ++r) {
            const float* heights = cells.heights + size_t(r) * size_t(nx);
            for (int c = 0; c < nx; ++c)
                if (!IsUnsetHeight(heights[c]))
                    highest[c >> fineShift] = std::max(highest[c >> fineShift], heights[c]);
        }
    });
    constexpr int ratio = coarseShift - fineShift;
    for (int blockRow = 0; blockRow < fineRows; ++blockRow)
        for (int blockColumn = 0; blockColumn < blocks.fine.nx; ++blockColumn) {
            float& coarse = blocks.coarse.highest[size_t(blockRow >> ratio) * size_t(blocks.coarse.nx) +
                                                  size_t(blockColumn >> ratio)];
            coarse = std::max(
                coarse, blocks.fine.highest[size_t(blockRow) * size_t(blocks.fine.nx) + size_t(blockColumn)]);
        }
    return blocks;
}

namespace {
// One ray's walk over the cells it crosses (a grid walk in the XY plane, the ray's height linear
// in t, from the entry at 0 to the exit at 1).  Each crossing of a cell side is worked out from
// the side's index alone, never summed along the way, so that a walk jumping over a block of
// cells arrives with the very numbers the cell-by-cell walk has there.
struct ReliefRayWalk {
    double fromX, fromY; // grid origin minus entry point
    double cellX, cellY, perCellX, perCellY;
    double perX, perY; // 1 / the segment's x and y extent (0 along none)
    double entryZ, dx, dy, dz;
    int stepX, stepY;
    int aheadX, aheadY; // column c is left by side c + aheadX, row r by r + aheadY

    double CrossX(int side) const { return dx != 0.0 ? (fromX + side * cellX) * perX : 1e300; }
    double CrossY(int side) const { return dy != 0.0 ? (fromY + side * cellY) * perY : 1e300; }
    double Z(double t) const { return entryZ + t * dz; }
};

// Where the walk stands: in cell (c, r) since t, its next x and y crossings, steps taken.
struct ReliefRayPlace {
    int c, r, step;
    double t, tMaxX, tMaxY;
};

enum class ReliefBlockPass { Below, Over, WalkEnds };

// When the ray stays above `highest` (absolute) while in the block of 2^shift cells holding the
// place (no cell's test there could hold: the margin is the last cell's tolerance), moves the
// place to the cell where the walk leaves the block, as the walk would, by the side it crosses
// first (a y side on a tie) with the other axis's sides crossed up to then.
ReliefBlockPass PassOverBlock(const ReliefRayWalk& w, int shift, double highest, int steps,
                              ReliefRayPlace& at) {
    const int side = 1 << shift;
    const int blockX = (at.c >> shift) << shift, blockY = (at.r >> shift) << shift;
    const int lastX = w.stepX > 0 ? blockX + side - 1 : blockX;
    const int lastY = w.stepY > 0 ? blockY + side - 1 : blockY;
    const double leaveX = w.CrossX(lastX + w.aheadX), leaveY = w.CrossY(lastY + w.aheadY);
    const double leaving = std::min(leaveX, leaveY);
    if (!(highest < std::min(w.Z(at.t), w.Z(std::min(leaving, 1.0))) - 0.0001))
        return ReliefBlockPass::Below;
    if (leaving >= 1.0)
        return ReliefBlockPass::WalkEnds;
    // The other axis's cell then: from an estimate, moved to where its next side is not crossed
    // yet while the one before it is.
    const auto reached = [](int from, int last, int direction, double estimate, const auto& crossed) {
        int i = int(std::clamp(estimate, double(std::min(from, last)), double(std::max(from, last))));
        while (i != last && crossed(i))
            i += direction;
        while (i != from && !crossed(i - direction))
            i -= direction;
        return i;
    };
    int column = at.c, row = at.r;
    if (leaveX < leaveY) {
        column = lastX + w.stepX;
        row = reached(at.r, lastY, w.stepY, std::floor((leaving * w.dy - w.fromY) * w.perCellY),
                      [&](int j) { return w.CrossY(j + w.aheadY) <= leaving; });
    } else {
        row = lastY + w.stepY;
        column = reached(at.c, lastX, w.stepX, std::floor((leaving * w.dx - w.fromX) * w.perCellX),
                         [&](int i) { return w.CrossX(i + w.aheadX) < leaving; });
    }
    const int taken = std::abs(column - at.c) + std::abs(row - at.r);
    if (at.step + taken >= steps)
        return ReliefBlockPass::WalkEnds;
    at = {column, row, at.step + taken, leaving, w.CrossX(column + w.aheadX), w.CrossY(row + w.aheadY)};
    return ReliefBlockPass::Over;
}
} // namespace

rlfDrawableRelief::RayHit rlfDrawableRelief::CastRay(const CellGrid& cells, const gePoint3& p,
                                                     const geVector3& direction, const geBox3& rayBox,
                                                     double lowest, const BlockHeights* blocks) const {
    RayHit hit;
    const double length = std::sqrt(direction.LengthSq());
    const double perLength = length > 0.0 ? 1.0 / length : 0.0;
    const geVector3 d =
        length > 0.0 ? geVector3(direction.x * perLength, direction.y * perLength, direction.z * perLength)
                     : geVector3(0.0, 0.0, 1.0);
    const gePoint3 a(p.x - kRayHalfLength * d.x, p.y - kRayHalfLength * d.y, p.z - kRayHalfLength * d.z);
    const gePoint3 b(p.x + kRayHalfLength * d.x, p.y + kRayHalfLength * d.y, p.z + kRayHalfLength * d.z);
    double t0, t1;
    if (rayBox.IsInvalid() || !cells.heights || !ClipToBox(a, b, rayBox, t0, t1))
        return hit;
    const auto at = [&](double t) {
        return gePoint3(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z));
    };
    const gePoint3 entry = at(t0), exit = at(t1);
    const double originZ = GetOriginZ();
    const double cellX = cells.cellX, cellY = cells.cellY, gridX = GetOriginX(), gridY = GetOriginY();
    const int nx = cells.nx, ny = cells.ny;
    const double perCellX = 1.0 / cellX, perCellY = 1.0 / cellY;
    int c = int(std::floor((entry.x - gridX) * perCellX)), r = int(std::floor((entry.y - gridY) * perCellY));
    const auto inside = [&](int column, int row) {
        return column >= 0 && row >= 0 && column < nx && row < ny;
    };
    // Through the block's floor: the cell under the entry, seen from below.
    if (std::fabs(entry.z - rayBox.min.z) < kBottomFaceTolerance && inside(c, r) &&
        !IsUnsetHeight(cells.At(c, r)) && cells.At(c, r) + originZ > lowest) {
        hit = {RayHit::Kind::Bottom, c, r, entry};
        return hit;
    }
    ReliefRayWalk w;
    w.fromX = gridX - entry.x;
    w.fromY = gridY - entry.y;
    w.cellX = cellX;
    w.cellY = cellY;
    w.perCellX = perCellX;
    w.perCellY = perCellY;
    w.entryZ = entry.z;
    w.dx = exit.x - entry.x;
    w.dy = exit.y - entry.y;
    w.dz = exit.z - entry.z;
    w.perX = w.dx != 0.0 ? 1.0 / w.dx : 0.0;
    w.perY = w.dy != 0.0 ? 1.0 / w.dy : 0.0;
    w.stepX = w.dx > 0 ? 1 : -1;
    w.stepY = w.dy > 0 ? 1 : -1;
    w.aheadX = w.stepX > 0 ? 1 : 0;
    w.aheadY = w.stepY > 0 ? 1 : 0;
    double tMaxX = w.CrossX(c + w.aheadX), tMaxY = w.CrossY(r + w.aheadY);
    double t = 0.0;
    int step = 0;
    const int steps = std::abs(int(std::floor((exit.x - gridX) * perCellX)) - c) +
                      std::abs(int(std::floor((exit.y - gridY) * perCellY)) - r) + 1;
    // The blocks last found not to lie below the ray: tested once each.
    int coarseBlock = -1, fineBlock = -1;
    while (step < steps) {
        if (inside(c, r)) {
            if (blocks) {
                const BlockHeights::Level* passed = nullptr;
                const int coarse =
                    (r >> BlockHeights::kCoarseShift) * blocks->coarse.nx + (c >> BlockHeights::kCoarseShift);
                const int fine =
                    (r >> BlockHeights::kFineShift) * blocks->fine.nx + (c >> BlockHeights::kFineShift);
                if (coarse != coarseBlock) {
                    coarseBlock = coarse;
                    passed = &blocks->coarse;
                } else if (fine != fineBlock) {
                    fineBlock = fine;
                    passed = &blocks->fine;
                }
                if (passed) {
                    ReliefRayPlace place{c, r, step, t, tMaxX, tMaxY};
                    switch (PassOverBlock(w, passed->shift, double(passed->Highest(c, r)) + originZ, steps,
                                          place)) {
                    case ReliefBlockPass::WalkEnds:
                        return hit;
                    case ReliefBlockPass::Over:
                        c = place.c;
                        r = place.r;
                        step = place.step;
                        t = place.t;
                        tMaxX = place.tMaxX;
                        tMaxY = place.tMaxY;
                        continue;
                    case ReliefBlockPass::Below:
                        if (passed == &blocks->coarse)
                            continue; // the fine block next
                        break;
                    }
                }
            }
            if (const float height = cells.At(c, r); !IsUnsetHeight(height)) {
                const double tNext = std::min(std::min(tMaxX, tMaxY), 1.0);
                const double h = height + originZ;
                if (h >= std::min(w.Z(t), w.Z(tNext)) - (step == steps - 1 ? 0.0001 : 0.0)) {
                    if (h > lowest)
                        hit = {RayHit::Kind::Surface, c, r,
                               gePoint3(gridX + c * cellX, gridY + r * cellY, h)};
                    return hit;
                }
            }
        }
        if (std::min(tMaxX, tMaxY) >= 1.0)
            break;
        if (tMaxX < tMaxY) {
            t = tMaxX;
            c += w.stepX;
            tMaxX = w.CrossX(c + w.aheadX);
        } else {
            t = tMaxY;
            r += w.stepY;
            tMaxY = w.CrossY(r + w.aheadY);
        }
        ++step;
    }
    return hit;
}

bool rlfDrawableRelief::HitTest(z3dGraphicsView* view, int x, int y, gePoint3& point, int& column, int& row,
                                bool* nearest) {
    if (nearest)
        *nearest = false;
    gePoint3 p;
    geVector3 d;
    if (!view || !view->GetPixelRay(x, y, p, d))
        return false;
    double lowest = 0.0;
    const geBox3 rayBox = RayBox(lowest);
    const RayHit hit = CastRay(OwnCells(), p, d, rayBox, lowest);
    if (hit.kind != RayHit::Kind::None) {
        point = hit.point;
        column = hit.column;
        row = hit.row;
        return true;
    }
    if (!nearest)
        return false;
    // Nothing hit: the modeling plane's point under the cursor, where it lies over the grid.
    *nearest = true;
    return PlanePoint(p, Unit(d), point, column, row);
}
