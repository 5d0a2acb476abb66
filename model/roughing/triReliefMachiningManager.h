#pragma once
// Computes 3D roughing toolpaths over a height-grid model, one per machined side.  Each side's
// record holds a prepared copy of the grid (re-based to the base Z, void or low cells raised to
// it), its material box, the boundary inside which the tool works and its result.  Calculate
// runs the raster or the Z-level strategy for every record.  The job's material block is only
// read: each side works on a copy set up to the side's box.
#include "geometry/geBox3.h"
#include "geometry/gePoint3.h"
#include "model/roughing/triRoughingRecords.h"

#include <QString>
#include <memory>
#include <vector>

class cmMeshModel;
class mcMaterialBlock;
class mcTool;
class mcToolpath;
class utDiagnosticSink;
class utProgressBar;
class zdContourGroup;

struct triReliefMachiningSetup {
    const cmMeshModel* model = nullptr; // copied; not kept
    geBox3 box;                         // the side's material block
    // How the boundary grows before the side is machined: 1, 3, 5 by twice the radius, the
    // step-over and the allowance; 4, 6 by the radius for Z levels only; others not at all.
    int boundaryMode = 6;
    const zdContourGroup* boundary = nullptr; // copied; null: none
    float baseZ = 0.0f;                       // absolute Z of the grid's base level
    triModelMargins margins;                  // only grids without margins are supported
    const triMC_HintList* hints = nullptr;
};

struct triReliefMachiningData {
    explicit triReliefMachiningData(const triReliefMachiningSetup& setup);
    ~triReliefMachiningData();
    void SetToolpath(std::unique_ptr<mcToolpath> toolpath);

    triMC_SideData sideData;
    std::unique_ptr<cmMeshModel> grid; // null when it could not be made
    std::unique_ptr<zdContourGroup> boundary;
    int boundaryMode = 0;
    geBox3 materialBox;
    geBox3 machiningBox;
    std::unique_ptr<mcToolpath> toolpath;
};

struct triRoughingSettings {
    double allowance = 0.0;   // material left on the model, >= 0
    double rasterAngle = 0.0; // degrees
    double safeGap = 5.0;     // above the material, > 0
    double tolerance = 0.01;
    bool zLevel = true;
    int zLevelStrategy = 0;                  // 0 raster along X, 1 along Y, 2 offset
    int zLevelProfile = 1;                   // 0 first, 1 last, 2 none
    utDiagnosticSink* diagnostics = nullptr; // null: only logged
};

// The height above the material the toolpaths start from: the safe gap, plus the allowance when
// the gap does not exceed it.
double triRoughingTopZ(const geBox3& materialBox, double safeGap, double allowance);
// The toolpath name and progress text of a side code.
QString triSideToolpathName(int side);
QString triSideProgressText(int side);

class triReliefMachiningManager {
public:
    explicit triReliefMachiningManager(const triReliefMachiningSetup& setup);
    ~triReliefMachiningManager();

    // False for a null tool, a negative allowance, a safe gap not above 0, or when no side kept a
    // toolpath; the records' toolpaths are untouched when refused.
    bool Calculate(const mcTool* tool, const triRoughingSettings& settings, const mcMaterialBlock& jobBlock,
                   utProgressBar* progress);
    void Clear() { m_records.clear(); }
    void ClearToolpaths();
    int RecordCount() const { return int(m_records.size()); }
    triReliefMachiningData* GetRecord(int index) { return m_records.at(size_t(index)).get(); }
    int FindSide(int side) const;
    const mcToolpath* GetToolpath(int side) const;
    std::unique_ptr<mcToolpath> TakeToolpath(int side);

    gePoint3 homePoint; // unset until the caller sets it

private:
    std::vector<std::unique_ptr<triReliefMachiningData>> m_records;
};

// One side: null for a null tool, a negative allowance, a safe gap not above 0, a boundary that
// cannot be grown or a strategy that makes nothing.
std::unique_ptr<mcToolpath> CalculateSideRoughing(triReliefMachiningData& record, const mcTool* tool,
                                                  const triRoughingSettings& settings,
                                                  const mcMaterialBlock& jobBlock, const gePoint3& homePoint,
                                                  utProgressBar* progress);
