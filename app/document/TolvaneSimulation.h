#pragma once
// The job's material simulation: the model manager's simulation grid over the material block
// (grown by a border so that a cutter's flank past the block edge still shows), every visible
// toolpath cut into it, and its lit surface in the 3D drawable list.  The grid's heights are relative to the
// block's bottom, so the untouched top stands at the block's top for every Z origin; the border lies at the
// bottom, so the block shows its sides.
//
// Grid size: about `cellCount` square cells over the block's X and Y (2 to 4 million for the
// higher simulation qualities); the border is the flank of a 2 degree taper over the thickness
// plus two cells, at most kMaxBorderCells.  Cost: one pass of each toolpath's moves over the
// grid (mcToolpath::Simulate); memory 4 bytes a cell.
#include "geometry/geBox3.h"
#include "model/cmMeshModel.h"
#include "view3d/z3dDrawableHeightGrid.h"

#include <memory>
#include <vector>

class mcMaterialBlock;
class mcToolpath;
class mcToolpathManager;
class utProgressBar;
class z3dDrawableList;

// Where the simulation grid lies: the grown box (job units) and its cells.
struct TolvaneSimulationGrid {
    geBox3 box; // the material block grown by the border on its four XY sides
    int nx = 0; // cells along X (0: no grid)
    int ny = 0;
    double cellSize = 0.0; // job units, square cells
    int border = 0;        // cells of the border on each side, outside the block
};

// The cutter's wire outline where a stepped preview stopped, in one colour over the material.
class TolvaneSimulationTool : public z3dDrawable {
public:
    static constexpr z3dColour kColour = 0x00202020;

    bool Draw(z3dGraphicsView* view) override;
    bool CalculateBounds() override;
    const std::vector<gePoint3>& Outline() const { return m_outline; }
    void SetOutline(std::vector<gePoint3> outline);

private:
    std::vector<gePoint3> m_outline;
};

class TolvaneSimulation {
public:
    // Cell counts of the qualities (0 standard, 1 high, 2 best); a count of at least
    // kSmallestCellCountAsked given by the caller wins.
    static constexpr int kStandardCells = 1000000;
    static constexpr int kHighCells = 2000000;
    static constexpr int kBestCells = 4000000;
    static constexpr int kMaxBorderCells = 100;
    static constexpr double kBorderTaperDegrees = 2.0;
    // "_SimulationMinZ": a toolpath carrying it is simulated as if no move went below that Z.
    static constexpr const char* kMinZParameter = "_SimulationMinZ";

    // The grid over `block`; nx = ny = 0 for an empty block.
    static TolvaneSimulationGrid ComputeGrid(const mcMaterialBlock& block, bool withBorder, int cellCount,
                                             int quality);

    // The surface of `material` (the model manager's simulation grid; must outlive this) is added
    // to `list` (not owned; must outlive this), hidden until built.
    TolvaneSimulation(z3dDrawableList& list, cmMeshModel& material);
    // Takes the surface out of the list (with a redraw).
    ~TolvaneSimulation();
    TolvaneSimulation(const TolvaneSimulation&) = delete;
    TolvaneSimulation& operator=(const TolvaneSimulation&) = delete;

    // The uncut block on `grid`: the material, which the model manager made on that grid with its
    // origin at the block's bottom and every cell at the block's top, gets its border lowered to
    // the bottom.  False when the grid is empty or the material is not of its size.
    bool CreateMaterial(const TolvaneSimulationGrid& grid, const mcMaterialBlock& block);
    // Cuts one toolpath in (honouring kMinZParameter through a clamped copy); false when the
    // simulation refused it.
    bool SimulateToolpath(mcToolpath& toolpath, bool inMM);
    // Cuts every visible toolpath of the manager in, in order; false when one failed (the rest
    // still run).
    bool SimulateAll(const mcToolpathManager& manager, bool inMM);
    // The same cut as a background run (utBackgroundWork) into a copy of the material, so the
    // window stays live and Cancel stops it; the copy becomes the material when the run ends, and
    // a cancelled run (false) leaves the material as it was.  For a caller that lets events be
    // handled meanwhile: not while a job opens.
    bool SimulateAllInBackground(const mcToolpathManager& manager, bool inMM);

    // Removes the waste around the parts cut free from the block (cut through to within a
    // thousandth of the thickness of the bottom): the material joined to the block's edge and the
    // border become undefined.  False, material unchanged, when fewer than 10 cells are cut free.
    bool DeleteWaste(const mcMaterialBlock& block);

    // The surface's colour (0x00BBGGRR).
    void SetColour(uint32_t colour) { m_surface.SetColour(colour); }
    // The cells' colours from a borrowed image of one pixel a cell (the shading's); null: the colour.
    void SetTexture(const z3dTextureImage* texture) { m_surface.SetTexture(texture); }
    // Each toolpath cut reports the time it took through the default sink.
    void SetReportTiming(bool on) { m_reportTiming = on; }
    const cmMeshModel& Model() const { return m_model; }
    // The material a player cuts into (TolvaneSimulationPlayer), and the redraw after its cuts.
    cmMeshModel& Material() { return m_model; }
    void Redraw();
    const z3dDrawableHeightGrid& Surface() const { return m_surface; }
    z3dDrawableHeightGrid& Surface() { return m_surface; }
    // The cutter's outline (model coordinates) shown over the material; empty hides it.  Hidden
    // also while the material is (the composite shows in its place).
    void ShowTool(std::vector<gePoint3> outline);
    const TolvaneSimulationTool& Tool() const { return m_tool; }
    TolvaneSimulationTool& Tool() { return m_tool; }
    // Different for every simulation the program made: a run that cuts into one checks that it is
    // still the document's before it goes on.
    uint64_t Serial() const { return m_serial; }

private:
    // Cuts `toolpath` into `grid`, reporting through `progress` (may be null; can cancel).
    bool SimulateInto(cmMeshModel& grid, mcToolpath& toolpath, bool inMM, utProgressBar* progress) const;

    z3dDrawableList& m_list;
    cmMeshModel& m_model;
    z3dDrawableHeightGrid m_surface;
    TolvaneSimulationTool m_tool;
    bool m_reportTiming = false;
    uint64_t m_serial;
};
