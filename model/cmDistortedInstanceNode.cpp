/*
 * Shows a model bent through an envelope, as heights drawn once into a grid of the node's own.
 * Construction lays an envelope around the source instance's box and fixes m_mapping, which takes
 * model points to the envelope's unit coordinates. Rebuild sizes the grid from the envelope's
 * current box, and RasteriseModel sends every set sample through the mapping and the envelope and
 * draws the triangles between them. Changing or moving the envelope leaves m_mapping alone and
 * only redraws the grid. CombineHeightAt then reads that grid directly, and a node without one
 * contributes nothing.
 */
#include "model/cmDistortedInstanceNode.h"

#include "geometry/zdEnvelopeDistorter.h"
#include "model/cmLzmaMeshBlockCodec.h"
#include "model/cmMeshModel.h"
#include "model/cmModelNode.h"
#include "model/cmModelTree.h"
#include "model/cmParallelWork.h"
#include "platform/Archive.h"

#include <cmath>
#include <vector>

GX_IMPLEMENT_SERIAL(cmDistortedInstanceNode, cmInstanceNode, 1)

namespace {
// Grid sides past this many cells are refused (no grid holds more cells than an int counts).
constexpr double kMaxCellsPerSide = double(1 << 30);

// Rounds half up and truncates towards zero, as the grid sizes are rounded; -1 for a count that is
// negative, not a number or past kMaxCellsPerSide (a resolution or box read from a file may be
// anything), checked before the cast.
int RoundCells(double cells) {
    // The comparison is written so that a value that is not a number fails it and gives -1. A
    // count of 9.6 becomes 10.1 and truncates to 10.
    const double rounded = cells + 0.5;
    return rounded >= 0.0 && rounded < kMaxCellsPerSide ? int(rounded) : -1;
}

// Area in plan: z is ignored, and the absolute value makes the corner order irrelevant. (0,0),
// (4,0), (0,3) gives 6.
double TriangleArea(const gePoint3& a, const gePoint3& b, const gePoint3& c) {
    return 0.5 * std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

// Every property group but the id and the parent link.
constexpr unsigned kDistortedCopyGroups = kCmCopyName | kCmCopyCombineMode | kCmCopyAppearance |
                                          kCmCopyScales | kCmCopyTilt | kCmCopyFade | kCmCopyAttributes |
                                          kCmCopyTransform;
} // namespace

cmDistortedInstanceNode::cmDistortedInstanceNode() = default;

// Every early return leaves the node without an envelope or grid, so a caller has to check the
// node after construction.
cmDistortedInstanceNode::cmDistortedInstanceNode(const cmInstanceNode& source, double resolution)
    : cmInstanceNode(source.GetModelId(), &source, source.GetTree()), m_resolution(resolution) {
    cmModelTree* tree = source.GetTree();
    if (!(resolution > 0.0) || !tree)
        return;
    CopyFrom(source, kDistortedCopyGroups);
    geBox2 box;
    const_cast<cmInstanceNode&>(source).ComputeBounds(box);
    if (box.IsInvalid())
        return;
    const double r = resolution;
    const int columns = RoundCells(box.XLength() / r), rows = RoundCells(box.YLength() / r);
    if (columns < 0 || rows < 0)
        return;
    // Adds a margin of two cells and makes each side a whole number of cells. A box of 10 x 6 at
    // resolution 0.5 has 20 x 12 cells; its lower corner moves out by 1 and the sides become 0.5 x
    // 24 = 12 and 0.5 x 16 = 8. The upper corner is computed from the moved lower one, so the
    // order matters.
    box.min.x -= 2.0 * r;
    box.min.y -= 2.0 * r;
    box.max.x = box.min.x + r * (4 + columns);
    box.max.y = box.min.y + r * (4 + rows);
    auto distorter = std::make_unique<zdEnvelopeDistorter>(box, kEnvelopeResolution);
    if (!distorter->HasEdgeCurves())
        return;
    m_distorter = std::move(distorter);
    const double sx = box.XLength() > 0.0 ? 1.0 / box.XLength() : 1.0;
    const double sy = box.YLength() > 0.0 ? 1.0 / box.YLength() : 1.0;
    // Read from right to left: the instance's transform places the model point, the shift makes it
    // relative to the box corner, and the scaling brings it to 0..1. In a box 12 wide, a point 3
    // from the left edge gets u = 0.25. It must use the enlarged box, the one the envelope was
    // made with.
    m_mapping = ScalingMatrix2D({sx, sy}) * TranslationMatrix2D({-box.min.x, -box.min.y}) * GetTransform();
    Rebuild(tree);
}

cmDistortedInstanceNode::~cmDistortedInstanceNode() = default;

// Copies the finished grid instead of drawing it again, and clones the envelope so that later
// edits to one node do not bend the other. The extra model reference is taken because the copy
// names the same model.
std::unique_ptr<cmObjectNode> cmDistortedInstanceNode::Clone() const {
    if (IsInvalid())
        return nullptr;
    auto copy = std::make_unique<cmDistortedInstanceNode>();
    copy->SetModelId(GetModelId());
    if (cmModelTree* tree = GetTree())
        tree->AddReference(GetModelId());
    copy->CopyPropertiesFrom(*this);
    copy->m_distorter = m_distorter->Clone();
    copy->m_resolution = m_resolution;
    if (m_grid)
        copy->m_grid = m_grid->Clone(true);
    copy->m_mapping = m_mapping;
    if (copy->IsInvalid())
        return nullptr;
    return copy;
}

// An envelope equal to the present one succeeds without redrawing. Otherwise the boundary is
// adopted first, since both the grid and the bounds are derived from it. A refused boundary
// returns before the grid is touched.
bool cmDistortedInstanceNode::SetEnvelope(const zdEnvelopeDistorter& envelope) {
    if (IsInvalid())
        return false;
    if (!m_distorter->DiffersFrom(&envelope))
        return true;
    std::array<int, 4> corners{};
    const zdContour* boundary = envelope.GetBoundary(corners);
    if (!boundary || !m_distorter->SetBoundary(boundary, corners))
        return false;
    RebuildDistortedGrid();
    UpdateBounds();
    if (cmModelTree* tree = GetTree())
        tree->UpdateRootBounds();
    return true;
}

// The envelope moves before the grid is rebuilt, because Rebuild takes the box and the mapped
// positions from it. m_mapping needs no change: a model point keeps its place within the envelope.
void cmDistortedInstanceNode::ApplyTransform(const geMatrix3& m, bool notify) {
    if (m_distorter)
        m_distorter->Transform(m);
    cmInstanceNode::ApplyTransform(m, notify);
    RebuildDistortedGrid();
}

bool cmDistortedInstanceNode::RebuildDistortedGrid() {
    return Rebuild(GetTree());
}

bool cmDistortedInstanceNode::Rebuild(const cmModelTree* tree) {
    if (!m_distorter || !m_distorter->HasEdgeCurves())
        return false;
    const geBox2 box = m_distorter->GetBoundaryBox();
    if (box.IsInvalid())
        return false;
    // From here a failure leaves the node with no grid, while the returns above keep the former
    // one.
    m_grid.reset();
    if (!(m_resolution > 0.0))
        return false;
    const int nx = RoundCells(box.XLength() / m_resolution);
    const int ny = RoundCells(box.YLength() / m_resolution);
    if (nx < 1 || ny < 1)
        return false;
    // The sides are the resolution times the rounded counts, not the box's exact lengths, so the
    // cells keep exactly the requested size.
    auto grid = std::make_unique<cmMeshModel>(nx, ny, m_resolution * nx, m_resolution * ny);
    if (!grid->IsAllocated())
        return false;
    grid->SetOrigin(float(box.min.x), float(box.min.y), 0.0f);
    grid->InvalidateHeightRange();
    // RasteriseModel draws into m_grid, so the blank grid is installed first and dropped again
    // below if drawing fails.
    m_grid = std::move(grid);
    if (RasteriseModel(tree))
        return true;
    m_grid.reset();
    return false;
}

// Needs the tree to find the model by its id. Returns false, with nothing drawn, when the tree,
// the model node or its allocated grid is lacking.
bool cmDistortedInstanceNode::RasteriseModel(const cmModelTree* tree) {
    if (!m_grid || !m_grid->IsAllocated() || !tree)
        return false;
    const auto* model = dynamic_cast<const cmModelNode*>(tree->FindModelNode(GetModelId()));
    const cmMeshModel* grid = model ? model->GetModel() : nullptr;
    if (!grid || !grid->IsAllocated())
        return false;
    const int nx = grid->GetNX(), ny = grid->GetNY();
    const double cx = grid->GetCellX(), cy = grid->GetCellY();
    const double ox = grid->GetOriginX(), oy = grid->GetOriginY();
    // The envelope's mapping is the costly part: it runs once a sample, in parallel; the
    // keep-higher rasterisation then runs in one fixed order, so the result never depends on
    // the threads.
    std::vector<gePoint3> mapped(size_t(nx) * size_t(ny));
#pragma omp parallel for schedule(static) if (cmWorthParallel(int64_t(nx) * ny))
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            const float h = grid->At(i, j);
            gePoint3& out = mapped[size_t(j) * size_t(nx) + size_t(i)];
            // The entry is only a filler: the triangles below are chosen by the source grid's own
            // heights, so it is never drawn.
            if (IsUnsetHeight(h)) {
                out = gePoint3(0.0, 0.0, double(kCmNoHeight));
                continue;
            }
            const gePoint2 uv = m_mapping * gePoint2(ox + i * cx, oy + j * cy);
            gePoint2 d;
            m_distorter->MapUV(d, uv.x, uv.y);
            out = gePoint3(d.x, d.y, double(h));
        }
    }
    auto source = [&](int i, int j) { return gePoint3(ox + i * cx, oy + j * cy, 0.0); };
    auto at = [&](int i, int j) -> const gePoint3& { return mapped[size_t(j) * size_t(nx) + size_t(i)]; };
    auto defined = [&](int i, int j) { return !IsUnsetHeight(grid->At(i, j)); };
    double plainArea = 0.0, bentArea = 0.0;
    // Each cell is cut along the diagonal from d0 to d2 into the triangles d0 d1 d2 and d0 d2 d3.
    // Both use d0, so a cell without it is skipped.
    for (int i = 0; i + 1 < nx; ++i) {
        for (int j = 1; j < ny; ++j) {
            if (!defined(i, j - 1))
                continue;
            const gePoint3 &d0 = at(i, j - 1), &d1 = at(i + 1, j - 1), &d2 = at(i + 1, j), &d3 = at(i, j);
            const bool has1 = defined(i + 1, j - 1), has2 = defined(i + 1, j), has3 = defined(i, j);
            // A triangle is drawn only when all three of its corners are set. Without d2 neither
            // can be, hence the early continue; without d1 the second may still be drawn.
            if (has1) {
                if (!has2)
                    continue;
                m_grid->AddTriangle(d0, d1, d2, true);
                plainArea += TriangleArea(source(i, j - 1), source(i + 1, j - 1), source(i + 1, j));
                bentArea += TriangleArea(d0, d1, d2);
            }
            if (has2 && has3) {
                m_grid->AddTriangle(d0, d2, d3, true);
                plainArea += TriangleArea(source(i, j - 1), source(i + 1, j), source(i, j));
                bentArea += TriangleArea(d0, d2, d3);
            }
        }
    }
    // Heights grow with the square root of the change in plan area, that is, like a length: 100
    // bent to 400 doubles them. The plain area is measured in model coordinates, so the instance's
    // own scaling is part of the ratio. Without area on both sides the heights stay as drawn,
    // which avoids dividing by zero or flattening them.
    if (plainArea > 0.0 && bentArea > 0.0)
        m_grid->ScaleHeights(float(std::sqrt(bentArea / plainArea)));
    return true;
}

float cmDistortedInstanceNode::CombineHeightAt(const gePoint2& p, float current, uint32_t* colourOut,
                                               bool /*includeHidden*/, bool markedOnly,
                                               const int* /*cell*/) const {
    // A node without a parent is not held back by markedOnly.
    if (!IsVisible() || (markedOnly && GetParent() && !IsMarked()) || !m_grid)
        return current;
    // The grid already lies in its bent position, so p is looked up without the inverse transform.
    // Only the fade and tilt below need the local point.
    float h = m_grid->GetHeightAt(p.x, p.y);
    if (IsUnsetHeight(h))
        return current;
    // The stored base height follows the instance's plan scale: 2 at a scale of 1.5 counts as 3.
    float base = GetStoredBaseHeight() * GetXYScale();
    if (IsTiltEnabled() || IsFadeEnabled())
        ApplyFadeAndTilt(h, base, GetInverseTransform() * p);
    uint32_t colour = kCmNoColour;
    if (GetAppearance() == kCmOwnColour)
        colour = GetColour();
    else if (GetAppearance() == kCmKeepColour && colourOut)
        colour = *colourOut;
    return CombineHeight(current, h, GetCombineMode(), GetHeightScale(), base, colour, colourOut);
}

// The box handed back by the base class is dropped: this node's extent is its envelope's boundary
// box. It is also kept in m_parentBox, which GetRealWorldBounds requires to be valid.
void cmDistortedInstanceNode::ComputeBounds(geBox2& out) {
    geBox2 local;
    cmInstanceNode::ComputeBounds(local); // the local box
    out.SetInvalid();
    if (!m_distorter)
        return;
    out = m_distorter->GetBoundaryBox();
    m_parentBox = out;
}

bool cmDistortedInstanceNode::GetRealWorldBounds(geBox2& box, geMatrix3& ancestors) const {
    box.SetInvalid();
    if (m_localBox.IsInvalid() || m_parentBox.IsInvalid() || !m_distorter)
        return false;
    // The envelope's box is returned with an identity matrix, so no ancestor's transform is left
    // for the caller to apply.
    ancestors = IdentityMatrix2D();
    box = m_distorter->GetBoundaryBox();
    return true;
}

int64_t cmDistortedInstanceNode::GetMemorySize() const {
    return int64_t(sizeof(cmDistortedInstanceNode)) + (m_grid ? m_grid->GetMemorySize() : 0);
}

// Both branches must go through the same fields in the same order, the base class's first. The
// drawn grid is stored with the node, so loading does not need the model to draw it again.
void cmDistortedInstanceNode::Serialize(Archive& ar) {
    cmInstanceNode::Serialize(ar);
    const cmLzmaMeshBlockCodec codec;
    if (ar.IsStoring()) {
        ar << kVersion;
        ar.WriteObject(m_distorter.get());
        ar << m_resolution;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                ar << m_mapping[r][c];
        // This byte tells the reader whether a grid follows, as a node may have none.
        ar << uint8_t(m_grid ? 1 : 0);
        if (m_grid)
            m_grid->WriteToArchive(ar, &codec);
        return;
    }
    if (ar.Read<int32_t>() > kVersion)
        throw ArchiveError("cmDistortedInstanceNode::Serialize - wrong version");
    m_distorter.reset(ar.ReadObject<zdEnvelopeDistorter>());
    ar >> m_resolution;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            ar >> m_mapping[r][c];
    m_grid.reset();
    if (ar.Read<uint8_t>() != 0) {
        // Read into a local first: if reading throws, m_grid stays empty and does not hold a
        // half-read grid.
        auto grid = std::make_unique<cmMeshModel>();
        grid->ReadFromArchive(ar, &codec);
        m_grid = std::move(grid);
    }
}
