#pragma once
// 3D roughing and finishing over the document's composite model, inside a boundary: the selected
// vectors, or the material rectangle when nothing is selected.  Roughing runs the relief roughing
// manager (Z levels or draped raster layers, leaving an allowance); finishing clears the boundary
// with an ordinary offset or raster pocket and drapes every move over the model with the tool's
// shape.  Headless: the model, block, units and sink are handed in.  A failed calculation never
// touches a stored toolpath; it says why (interactive calls through the sink).
#include "machining/mcToolpathPosData.h"
#include "util/utJobContext.h"

#include <QString>
#include <memory>

class calcRecalcDriverRegistry;
class cmMeshModel;
class mcHeightGrid;
class mcMaterialBlock;
class mcPocketParameterData;
class mcRoughMachineData;
class mcTool;
class mcToolpath;
class utDiagnosticSink;
class zdContourGroup;
class zdProgress;

inline constexpr const char* kCalcRoughingEditingDialog = "uiRoughMachineForm";
inline constexpr const char* kCalcFinishingEditingDialog = "uiFinishMachineForm";
inline constexpr const char* kCalcCompositeModelEmptyId = "CompositeModelEmpty";
inline constexpr const char* kCalcCompositeModelEmptyText =
    "<h2><font color='maroon'>The composite model is empty</font></h2>\n\nYou must have a 3D model before "
    "attempting to create 3D toolpaths";
inline constexpr const char* kCalcLargeAllowanceId = "LargeMachiningAllowance";
inline constexpr const char* kCalcLargeAllowanceText =
    "<h2><font color='maroon'>Large machining allowance selected ...</font></h2><br><hr><br>\nThe allowance "
    "left "
    "on is greater than 20% of the tool diameter\n\nLeaving large allowances slows down the toolpath "
    "calculation "
    "time and may lead to finishing tool breakages.";
// The number the user's "Do not show this message again" answer to it is kept under.
inline constexpr int kCalcLargeAllowanceRememberedAs = 1378;
// An allowance above this fraction of the tool's radius (a fifth of its diameter) is large.
inline constexpr double kCalcLargeAllowanceRadiusFraction = 0.41;
inline constexpr const char* kCalcNoZLevelRoughingId = "NoZLevelRoughing";
inline constexpr const char* kCalcNoZLevelRoughingText =
    "<h2><font color='maroon'>WARNING - No toolpath created</font></h2><br><hr><br>\nCheck that the stepdown "
    "for "
    "the tool does not exceed the depth of the model being machined\nand that the tool actually fits inside "
    "the "
    "model and selected boundary.\n\nThe depth of the Z level passes is controlled by the stepdown value for "
    "the "
    "tool";
inline constexpr const char* kCalcNoRasterRoughingId = "NoRasterRoughing";
inline constexpr const char* kCalcNoRasterRoughingText =
    "<h2><font color='maroon'>WARNING - No toolpath created</font></h2><br><hr><br>\nCheck that the "
    "boundaries and "
    "tool values are correct.";

struct calc3dRequest {
    utJobContext job = utJobContext::Millimetres();
    const mcMaterialBlock* block = nullptr; // the job's material; not owned
    mcToolpathPosData posData{utJobContext::Millimetres()};
    const mcTool* tool = nullptr;
    // The selected vectors; null or empty: the material rectangle.
    const zdContourGroup* boundary = nullptr;
    // The document's composite model (not owned); null: none.
    mcHeightGrid* model = nullptr;
    bool interactive = false;
    bool wrappedDrawing = false; // rotary jobs skip the cut-through check
    zdProgress* progress = nullptr;
    utDiagnosticSink* diagnostics = nullptr; // null: only logged
};

struct calc3dResult {
    std::unique_ptr<mcToolpath> toolpath;
    const char* messageId = ""; // why there is none
};

// The roughing tolerance: the job's 3D default, a fifth of it on a block under 75 mm (3 inches)
// both ways.
double calcRoughingTolerance(const utJobContext& job, const mcMaterialBlock& block);
// The allowance left on the model: the record's, at least twice the tolerance.
double calcRoughingAllowance(double recordAllowance, double tolerance);

// Asked interactively, with the record's allowance large for the request's tool: whether to go
// on, through the request's diagnostics; true to go on (and when there is nothing to ask).  A
// form asks before it starts the work, so the question never waits behind a running progress
// bar; the calculation itself does not ask.
bool calcConfirmRoughingAllowance(const mcRoughMachineData& record, const calc3dRequest& request);
calc3dResult CreateRoughingToolpath(const mcRoughMachineData& record, const calc3dRequest& request);
// The record (when stored) and a copy of the tool; false without either.
bool GetRoughingParametersFromToolpath(mcToolpath& toolpath, mcRoughMachineData& record,
                                       std::unique_ptr<mcTool>& tool);
void StoreRoughingParameters(const QString& typeText, mcToolpath& toolpath, const mcRoughMachineData& record);

// The boundary of a 3D calculation: the request's vectors at Z 0, or the material rectangle when
// there are none; null without either.
std::unique_ptr<zdContourGroup> calc3dBoundary(const calc3dRequest& request);

// Finishing inside `boundary` (grown by the record's allowance): the flat offset or raster pocket,
// draped over the model by ProjectFinishToolpath, checked for cutting through and given the
// record's settings.  `request.boundary` is not read: callers resolve it (calc3dBoundary).
calc3dResult CalculateFinishToolpath(const zdContourGroup& boundary, const mcPocketParameterData& record,
                                     const calc3dRequest& request);
// Every move of the flat toolpath dropped onto the model with its tool's shape (points off the
// model at the model's base, lifted clear); null when nothing lies on it.  `tolerance` in the
// job's units.
std::unique_ptr<mcToolpath> ProjectFinishToolpath(mcToolpath& flat, cmMeshModel& model, double tolerance,
                                                  const utJobContext& job, const mcMaterialBlock& block,
                                                  zdProgress* progress);
bool GetFinishParametersFromToolpath(mcToolpath& toolpath, mcPocketParameterData& record,
                                     std::unique_ptr<mcTool>& tool);
void StoreFinishParameters(const QString& typeText, mcToolpath& toolpath,
                           const mcPocketParameterData& record);

// Recalculation under "uiRoughMachineForm" and "uiFinishMachineForm".
void calcRegister3dMachiningDrivers(calcRecalcDriverRegistry& registry);
