/*
 * Sizes a height grid over the material block, lowers its border to the block's bottom, cuts
 * toolpaths into it and shows the result as a surface in the 3D list. The order is ComputeGrid,
 * then a material made on that grid, then CreateMaterial, and only then the cuts. The single and
 * the background cuts both go through SimulateInto, directly on the shared model or on a copy.
 * DeleteWaste and the background run work on a copy and write it back at the end, so that an early
 * exit leaves the material alone.
 */
#include "app/document/TolvaneSimulation.h"

#include "app/document/TolvaneJobModelGrid.h"

#include "geometry/z3dDrawableList.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcSimulationPostProcessor.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "util/utBackgroundWork.h"
#include "util/utDiagnostics.h"
#include "util/zdProgress.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

TolvaneSimulationGrid TolvaneSimulation::ComputeGrid(const mcMaterialBlock& block, bool withBorder,
                                                     int cellCount, int quality) {
    TolvaneSimulationGrid grid;
    if (block.IsEmpty())
        return grid;
    const geBox3& box = block.GetBox();
    const double width = box.max.x - box.min.x;
    const double height = box.max.y - box.min.y;
    // Written as negated comparisons so that a NaN extent is turned away as well as a zero or
    // negative one.
    if (!(width > 0.0) || !(height > 0.0))
        return grid;
    int cells = kStandardCells;
    if (cellCount >= kSmallestCellCountAsked)
        cells = cellCount;
    else if (quality == 1)
        cells = kHighCells;
    else if (quality == 2)
        cells = kBestCells;
    // Square cells whose columns times rows come to about `cells`. A block 200 by 50 at 1000000
    // cells gives sqrt(1000000 * 4) = 2000 columns, so a cell of 0.1 and 500 rows.
    const double cell = width / std::sqrt(double(cells) * width / height);
    int border = 0;
    if (withBorder) {
        const double taper = std::tan(kBorderTaperDegrees * std::numbers::pi / 180.0);
        // With that 0.1 cell and a thickness of 20, the taper spans 0.698, which rounds to 7
        // cells, and two more make 9. The grid is then 2018 by 518.
        border = std::min(int(std::floor(taper * (box.max.z - box.min.z) / cell + 0.5)) + 2, kMaxBorderCells);
    }
    grid.cellSize = cell;
    grid.border = border;
    grid.box = box;
    grid.box.min.x -= border * cell;
    grid.box.min.y -= border * cell;
    grid.box.max.x += border * cell;
    grid.box.max.y += border * cell;
    grid.nx = 2 * border + int(std::floor(width / cell + 0.5));
    grid.ny = 2 * border + int(std::floor(height / cell + 0.5));
    return grid;
}

TolvaneSimulation::TolvaneSimulation(z3dDrawableList& list, cmMeshModel& material)
    : m_list(list), m_model(material), m_surface(&m_model) {
    // Numbers start at 1, so 0 never marks a simulation. Unlike an address, a number does not come
    // back when a new simulation takes the place of a destroyed one.
    static uint64_t made = 0;
    m_serial = ++made;
    m_list.Add(&m_surface, false, true);
    m_list.Add(&m_tool, false, true);
}

TolvaneSimulation::~TolvaneSimulation() {
    // The list holds pointers to two members, so both must leave it before they are destroyed.
    // Only the second removal asks for the redraw.
    m_list.Remove(&m_tool, false);
    m_list.Remove(&m_surface, true);
}

void TolvaneSimulation::ShowTool(std::vector<gePoint3> outline) {
    // Decided before the move below, which takes the points out of `outline`.
    const bool shown = !outline.empty() && m_surface.IsVisible();
    m_tool.SetOutline(std::move(outline));
    m_tool.SetVisible(shown, true);
}

bool TolvaneSimulationTool::Draw(z3dGraphicsView* view) {
    if (!view)
        return false;
    view->SetDrawColour(kColour);
    view->DrawPolyline(m_outline.data(), int(m_outline.size()));
    return true;
}

bool TolvaneSimulationTool::CalculateBounds() {
    m_bounds.SetInvalid();
    for (const gePoint3& p : m_outline)
        m_bounds.Merge(p.x, p.y, p.z);
    // An empty outline merges no point, so the bounds stay invalid and the result is false.
    return !m_bounds.IsInvalid();
}

void TolvaneSimulationTool::SetOutline(std::vector<gePoint3> outline) {
    m_outline = std::move(outline);
    InvalidateBounds();
}

bool TolvaneSimulation::CreateMaterial(const TolvaneSimulationGrid& grid, const mcMaterialBlock& block) {
    if (grid.nx < 1 || grid.ny < 1 || block.IsEmpty() || m_model.GetNX() != grid.nx ||
        m_model.GetNY() != grid.ny || !m_model.Heights())
        return false;
    // The model manager made every cell at the block's top; the border lies at its bottom, a
    // height of 0, set a run of cells at a time (the sanitizer builds check a run once, a loop of
    // stores at every cell): the rows above and below the block, and between its rows each row's
    // left border joined with the right border of the row before.
    static_assert(std::numeric_limits<float>::is_iec559, "0.0f is all bits zero");
    float* const heights = m_model.Heights();
    const auto lower = [heights](size_t from, size_t to) {
        if (to > from)
            std::memset(heights + from, 0, (to - from) * sizeof(float));
    };
    const size_t nx = size_t(grid.nx), ny = size_t(grid.ny), border = size_t(std::max(grid.border, 0));
    // Both limits keep a border wider than the grid inside it: `side` never exceeds a row, and
    // with too few rows `endInner` equals `firstInner`, so the loop is skipped and the two
    // full-row runs cover everything.
    const size_t side = std::min(border, nx);
    const size_t firstInner = std::min(border, ny),
                 endInner = std::max(firstInner, ny > border ? ny - border : 0);
    lower(0, firstInner * nx);
    // For 6 by 5 cells with a border of 1, the runs are 0-5, 6, 11-12, 17-18, 23 and 24-29. The
    // first inner row has no right border before it to join, as the row above is already lowered
    // whole.
    for (size_t row = firstInner; row < endInner; ++row)
        lower(row == firstInner ? row * nx : row * nx - side, row * nx + side);
    if (endInner > firstInner)
        lower(endInner * nx - side, endInner * nx);
    lower(endInner * nx, ny * nx);
    // The heights were written through the raw pointer, so the model has to be told that its
    // height range is out of date.
    m_model.InvalidateHeightRange();
    m_surface.SetGrid(&m_model);
    m_surface.SetVisible(true, false);
    return true;
}

namespace {
// Keeps the manager's order, which is the order of cutting. The pointers are borrowed, so the
// toolpaths must outlive the use of the list.
std::vector<mcToolpath*> VisibleToolpaths(const mcToolpathManager& manager) {
    std::vector<mcToolpath*> visible;
    for (int i = 0; i < manager.GetCount(); ++i)
        if (mcToolpath* toolpath = manager.GetToolpath(i); toolpath && toolpath->IsVisible())
            visible.push_back(toolpath);
    return visible;
}
} // namespace

bool TolvaneSimulation::SimulateToolpath(mcToolpath& toolpath, bool inMM) {
    return SimulateInto(m_model, toolpath, inMM, nullptr);
}

bool TolvaneSimulation::SimulateInto(cmMeshModel& grid, mcToolpath& toolpath, bool inMM,
                                     utProgressBar* progress) const {
    mcSimulationOptions options;
    options.job = utJobContext::InUnits(inMM);
    options.showTimingInfo = m_reportTiming;
    options.diagnostics = &utDefaultDiagnosticSink();
    options.progress = progress;
    if (!toolpath.ParameterExists(QString::fromLatin1(kMinZParameter), UTP_DOUBLE))
        return toolpath.Simulate(grid, options);
    // The clamp changes the toolpath it is called on, so it is applied to a clone and the job's
    // own toolpath keeps its depths.
    std::unique_ptr<mcToolpath> clamped = mcToolpathManager::CloneToolpath(&toolpath);
    if (!clamped)
        return false;
    clamped->ClampMinZ(toolpath.GetDouble(QString::fromLatin1(kMinZParameter), 0.0, false));
    return clamped->Simulate(grid, options);
}

bool TolvaneSimulation::DeleteWaste(const mcMaterialBlock& block) {
    constexpr float kWasteThicknessShare = 0.999f;
    const geBox3& box = block.GetBox();
    const float thickness = float(box.max.z - box.min.z);
    const int nx = m_model.GetNX(), ny = m_model.GetNY();
    std::unique_ptr<cmMeshModel> trial = m_model.Clone(true);
    if (!trial || nx < 1 || ny < 1 || !(thickness > 0.0f))
        return false;
    // The border at the block's bottom is no material: raised to the top, it joins the block's
    // uncut edge to the grid's, so that the waste outside the parts reaches the grid's border.
    const int borderX = int(std::lround((box.min.x - m_model.GetOriginX()) / m_model.GetCellX()));
    // The border width is worked out from the distance between the block's corner and the grid's
    // origin, rounded to whole cells, and taken to be the same on the opposite side.
    const int borderY = int(std::lround((box.min.y - m_model.GetOriginY()) / m_model.GetCellY()));
    float* heights = trial->Heights();
    for (int row = 0; row < ny; ++row)
        for (int column = 0; column < nx; ++column)
            if (column < borderX || column >= nx - borderX || row < borderY || row >= ny - borderY)
                heights[size_t(row) * size_t(nx) + size_t(column)] = thickness;
    // Heights run from the block's bottom, so the level is the same for every Z origin.
    const float level = thickness - thickness * kWasteThicknessShare;
    // For a thickness of 20 the level is 20 - 19.98 = 0.02. Until this call succeeds only the
    // trial copy has been altered, raised border included.
    if (!trial->RemoveWaste(level, utFloatGrid::kNoHeight))
        return false;
    std::copy(heights, heights + size_t(nx) * size_t(ny), m_model.Heights());
    m_model.InvalidateHeightRange();
    m_surface.InvalidateBounds();
    Redraw();
    return true;
}

void TolvaneSimulation::Redraw() {
    m_list.Invalidate();
}

bool TolvaneSimulation::SimulateAll(const mcToolpathManager& manager, bool inMM) {
    bool allCut = true;
    for (mcToolpath* toolpath : VisibleToolpaths(manager))
        if (!SimulateToolpath(*toolpath, inMM))
            allCut = false;
    m_list.Invalidate();
    return allCut;
}

// A false result has more than one meaning: after a cancel or a failed copy the material is
// unchanged, but after a refused toolpath the other cuts are still taken over. The visible
// toolpaths are gathered once before the run and must stay alive until it ends.
bool TolvaneSimulation::SimulateAllInBackground(const mcToolpathManager& manager, bool inMM) {
    const std::vector<mcToolpath*> visible = VisibleToolpaths(manager);
    std::unique_ptr<cmMeshModel> cut = m_model.Clone(true);
    if (!cut)
        return false;
    bool allCut = true;
    const utBackgroundOutcome outcome =
        utBackgroundWork::Run(QString::fromLatin1(mcSimulationPostProcessor::kCaption), [&] {
            for (mcToolpath* toolpath : visible) {
                // Stops between toolpaths; within one, the progress reporter passed below carries
                // the cancel.
                if (utBackgroundWork::CancelRequested())
                    return;
                if (!SimulateInto(*cut, *toolpath, inMM, &zdProgress::Reporter()))
                    allCut = false;
            }
        });
    if (outcome == utBackgroundOutcome::Cancelled)
        return false;
    std::copy(cut->Heights(), cut->Heights() + size_t(cut->GetCellCount()), m_model.Heights());
    m_model.InvalidateHeightRange();
    m_surface.InvalidateBounds();
    m_list.Invalidate();
    return allCut;
}
