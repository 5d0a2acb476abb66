/*
 * Stands in the tree for the component being edited and takes its heights from the tree's working
 * grid, with an optional overlay combined in. The constructor renders the taken node's plain shape
 * into that grid and keeps a digest, which HasChanged later compares. BeginEvaluation fetches the
 * grids, CombineLocalHeightAt reads them point by point and EndEvaluation lets go of them, so
 * heights may be asked for only between the two.
 */
#include "model/cmActiveComponentNode.h"

#include "model/cmMeshModel.h"
#include "model/cmModelTree.h"
#include "model/cmParallelWork.h"
#include "platform/Archive.h"
#include "util/utMD5.h"
#include "util/utProgressBar.h"

#include <atomic>
#ifdef _OPENMP
#include <omp.h>
#endif

GX_IMPLEMENT_SERIAL(cmActiveComponentNode, cmObjectNode, 1)

namespace {
QString DigestOf(const cmMeshModel& grid) {
    utMD5 md5;
    return QString::fromLatin1(md5.DigestMesh(grid));
}

// Without OpenMP the only thread is number 0, so the progress test in RenderNodeIntoModel still
// passes.
int ActiveThreadNumber() {
#ifdef _OPENMP
    return omp_get_thread_num();
#else
    return 0;
#endif
}
} // namespace

cmActiveComponentNode::cmActiveComponentNode() {
    m_id = kActiveComponentId;
}

cmActiveComponentNode::cmActiveComponentNode(cmObjectNode* taken, cmModelTree* tree) {
    m_id = kActiveComponentId;
    if (!taken)
        return;
    m_takenMode = taken->GetCombineMode();
    CopyPropertiesFrom(*taken);
    // Set again so that the active id holds whatever the copied properties brought along.
    m_id = kActiveComponentId;
    if (m_takenMode == kCmSubtract)
        m_combineMode = kCmAdd; // the edited shape is seen raised
    m_heightScale = 1.0f;
    // The active node works in job coordinates: its tilt and fade move there with it.
    const gePoint2 t1 = m_tilt1.IsInvalid() ? m_tilt1 : m_transform * m_tilt1;
    const gePoint2 t2 = m_tilt2.IsInvalid() ? m_tilt2 : m_transform * m_tilt2;
    const gePoint2 f1 = m_fade1.IsInvalid() ? m_fade1 : m_transform * m_fade1;
    const gePoint2 f2 = m_fade2.IsInvalid() ? m_fade2 : m_transform * m_fade2;
    ResetTransform();
    if (m_tiltPlane)
        BuildTilt(t1, t2, m_tiltAngle);
    if (m_fadePlane)
        BuildFade(f1.x, f1.y, f2.x, f2.y, m_fadeAmount);
    m_tree = tree;
    if (!m_tree) {
        cmGroupNode* parent = taken->GetParent();
        if (!parent || !parent->GetOwningTree())
            return;
        m_tree = parent->GetOwningTree();
    }
    cmMeshModel* grid = m_tree->GetWorkingModel();
    if (!grid)
        return;
    // The node is combined into what the grid already holds, so the grid has to start undefined. A
    // null reference leaves it that way.
    grid->FillHeights(kCmNoHeight);
    if (!taken->IsReferenceNull())
        RenderNodeIntoModel(taken, grid, nullptr);
    // Taken after the render, so a component nobody has edited compares as unchanged.
    m_digest = DigestOf(*grid);
    m_parentBox = grid->GetExtentBox();
}

cmActiveComponentNode::~cmActiveComponentNode() = default;

void cmActiveComponentNode::Serialize(Archive&) {
    throw ArchiveError("cmActiveComponentNode::Serialize - should not be serialized!");
}

// Found through the parent, so it is null until the node is placed in a group that belongs to a
// tree. The constructor runs before that and uses m_tree instead.
cmModelTree* cmActiveComponentNode::ActiveTree() const {
    const cmGroupNode* parent = GetParent();
    return parent ? parent->GetOwningTree() : nullptr;
}

void cmActiveComponentNode::ComputeBounds(geBox2& out) {
    out.SetInvalid();
    cmModelTree* tree = ActiveTree();
    if (!tree)
        return;
    if (cmMeshModel* grid = tree->GetWorkingModel())
        out = grid->GetExtentBox();
    // Both boxes are the same because the node already works in job coordinates.
    m_localBox = out;
    m_parentBox = out;
}

void cmActiveComponentNode::BeginEvaluation() {
    cmModelTree* tree = ActiveTree();
    if (!tree)
        return;
    m_working = tree->GetWorkingModel();
    m_overlay = tree->GetOverlayModel();
    m_overlayMode = tree->GetOverlayMode();
    // An overlay on a different grid is ignored for this evaluation.
    if (m_overlay && (!m_working || !m_overlay->IsSameGrid(*m_working)))
        m_overlay = nullptr;
}

void cmActiveComponentNode::EndEvaluation() {
    m_working = nullptr;
    m_overlay = nullptr;
}

float cmActiveComponentNode::CombineLocalHeightAt(const gePoint2& p, float current, uint32_t* colourOut, bool,
                                                  bool, const int*) const {
    if (!m_working)
        return current;
    float a = m_working->GetHeightAt(p.x, p.y);
    if (m_overlay)
        a = CombineHeight(a, m_overlay->GetHeightAt(p.x, p.y), m_overlayMode, 1.0f, 0.0f, kCmNoColour,
                          nullptr);
    // Where neither grid gives a height, the current one passes through untouched, before fade and
    // tilt are applied.
    if (IsUnsetHeight(a))
        return current;
    float base = m_baseHeight;
    ApplyFadeAndTilt(a, base, p);
    uint32_t colour = kCmNoColour;
    if (m_appearance == kCmOwnColour)
        colour = m_colour;
    else if (m_appearance == kCmKeepColour && colourOut)
        colour = *colourOut;
    return CombineHeight(current, a, m_combineMode, m_heightScale, base, colour, colourOut);
}

// The flag is tested first because the digest has to read the whole grid. Without the flag,
// heights edited and then restored exactly count as unchanged.
bool cmActiveComponentNode::HasChanged() {
    if (m_modified)
        return true;
    cmModelTree* tree = ActiveTree();
    cmMeshModel* grid = tree ? tree->GetWorkingModel() : nullptr;
    return grid && DigestOf(*grid) != m_digest;
}

bool cmActiveComponentNode::RenderNodeIntoModel(cmObjectNode* node, cmMeshModel* grid,
                                                utProgressBar* progress) {
    if (!node || !grid || node->IsReferenceNull() || !grid->IsAllocated())
        return false;
    if (grid->GetExtentBox().IsInvalid())
        return false;
    // The grid takes the plain shape: no combine mode (a subtracting node would leave its heights
    // negated, a multiplying one nothing, as each combines into undefined heights), tilt, fade or
    // base.  The node gets its base back exactly as it was stored (its effective base would come
    // back scaled by the XY scale the active node copied).
    const float storedBase = node->GetStoredBaseHeight();
    const int mode = node->GetCombineMode();
    node->SetTiltEnabled(false);
    node->SetFadeEnabled(false);
    node->SetBaseHeight(0.0f);
    node->cmObjectNodeProperties::SetCombineMode(kCmMerge); // for the render only: no notice
    if (progress)
        progress->SetPercent(0);
    node->BeginEvaluation();
    const int nx = grid->GetNX(), ny = grid->GetNY();
    grid->InvalidateHeightRange();
    // Rows finish in any order on several threads, so they are counted atomically and only thread
    // 0 reports: 50 finished rows of 200 show 25 percent. Each cell is written by one thread
    // alone.
    std::atomic<int> finished{0};
#pragma omp parallel for schedule(static) if (cmWorthParallel(int64_t(nx) * ny))
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            const gePoint2 p(grid->GetOriginX() + i * double(grid->GetCellX()),
                             grid->GetOriginY() + j * double(grid->GetCellY()));
            const int cell[2] = {i, j};
            grid->At(i, j) = node->CombineHeightAt(p, grid->At(i, j), nullptr, false, false, cell);
        }
        const int done = ++finished;
        if (progress && ActiveThreadNumber() == 0)
            progress->SetPercent(int(double(done) / ny * 100.0));
    }
    node->EndEvaluation();
    // Heights were written directly through At, so any range worked out meanwhile is stale.
    grid->InvalidateHeightRange();
    node->SetTiltEnabled(HasTilt());
    node->SetFadeEnabled(HasFade());
    node->SetStoredBaseHeight(storedBase);
    node->cmObjectNodeProperties::SetCombineMode(mode);
    return true;
}
