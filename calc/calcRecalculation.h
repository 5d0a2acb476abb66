#pragma once
// Rebuilding stored toolpaths from their parameters without a form.  Each strategy registers a
// driver under its "EditingDialog" name; the driver reads the stored records back from the old
// toolpath, runs the strategy's calculation non-interactively for the vectors the toolpath was
// made from, and hands back the new toolpath(s) under the old id and group id.  The new ones
// replace the whole old group in place, so a failed driver leaves the stored toolpath untouched.
//
// Headless: heights come from the block given, units from the job context, the vectors from the
// caller's source (the document resolves the entity group), messages go to the sink.
#include "machining/mcToolpathPosData.h"
#include "platform/Guid.h"
#include "util/utJobContext.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class mcHeightGrid;
class gxCadLayerManager;
class mcMaterialBlock;
class mcToolpath;
class mcToolpathManager;
class utDiagnosticSink;
class zdContourGroup;
class zdProgress;
class calcTabTransfer;

inline constexpr const char* kCalcUnknownRecalcId = "UnknownToolpathTypeRecalc";
inline constexpr const char* kCalcUnknownRecalcText = "Unknown toolpath type (Error:1035)";
inline constexpr const char* kCalcImportedRecalcId = "RecalcImportedToolpath";
inline constexpr const char* kCalcImportedRecalcText = "Recalculate not supported for imported toolpaths";
inline constexpr const char* kCalcNoVectorsId = "RecalcNoVectors";

struct calcRecalcRequest {
    utJobContext job = utJobContext::Millimetres();
    const mcMaterialBlock* block = nullptr; // the job's material; not owned
    // The material setup's current default, not the toolpath's own.
    mcToolpathPosData posData{utJobContext::Millimetres()};
    // The vectors a toolpath was made from; null or empty when they are gone.
    std::function<std::unique_ptr<zdContourGroup>(const mcToolpath& toolpath)> vectors;
    // The drawing.  A toolpath that keeps a geometry filter in use takes its vectors from the
    // filter applied here instead (vectors on hidden layers are left out and reported).
    gxCadLayerManager* layers = nullptr;
    // Every stored member of the toolpath's group (the toolpath alone when it has none), in list
    // order; drivers read second tools from them.
    std::vector<const mcToolpath*> group;
    // The tabs of the vectors a toolpath was made from (not owned; valid while the driver runs);
    // null, or no source, when the drawing keeps none: a profile stored with tabs is then kept,
    // never rebuilt without them.
    std::function<const calcTabTransfer*(const mcToolpath& toolpath)> tabs;
    // The document's composite model, which "ProjectToolpath" drapes the toolpath over; null: none.
    mcHeightGrid* model = nullptr;
    bool wrappedDrawing = false;             // rotary jobs skip the cut-through check
    zdProgress* progress = nullptr;          // not owned; may be null
    utDiagnosticSink* diagnostics = nullptr; // null: only logged
};

struct calcRecalcResult {
    // The first replaces the stored toolpath in place; the rest follow it.  Empty: failed.
    std::vector<std::unique_ptr<mcToolpath>> toolpaths;
    const char* messageId = ""; // why there are none
};

// A request for the application's job: the material setup's default position data, validated
// first (repairs reported), in the job's units.
calcRecalcRequest calcMakeRecalcRequest(const utJobContext& job, const mcMaterialBlock& block,
                                        utDiagnosticSink* diagnostics);

// Drivers by form name.
class calcRecalcDriverRegistry {
public:
    // Reads the records from `stored` (its parameters may gain defaults) and calculates.
    using Driver = std::function<calcRecalcResult(mcToolpath& stored, const calcRecalcRequest& request)>;

    void Register(const QString& formName, Driver driver);
    const Driver* Find(const QString& formName) const;

private:
    std::map<QString, Driver> m_drivers;
};

// The application's drivers; strategies register theirs at start-up.
calcRecalcDriverRegistry& calcAppRecalcDrivers();

// The vectors a driver calculates for: the stored filter's choice in the drawing when the
// toolpath keeps a filter in use and the request has the drawing, else the request's source.
// Null when there are none.
std::unique_ptr<zdContourGroup> calcRecalcVectors(mcToolpath& stored, const calcRecalcRequest& request);

// The contours of the drawing objects a toolpath was made from (its entity group), at the
// tolerance (job units); null without an entity group, empty when none of them is left.
std::unique_ptr<zdContourGroup> calcRecalcSourceVectors(const mcToolpath& toolpath,
                                                        const gxCadLayerManager& layers, double tolerance);

// The pocket ("uiPocketMachineForm") and drilling ("uiDrillForm") drivers of this library.
void calcRegisterPocketDriver(calcRecalcDriverRegistry& registry);
void calcRegisterDrillingDriver(calcRecalcDriverRegistry& registry);

// Rebuilds the toolpath through its registered driver and puts the result in its place (the
// rest of its old group goes).  False for null, an unknown or imported kind (reported), or a
// failing driver; the stored toolpath then stays as it was.  `request.group` is filled here.
bool RecalculateToolpath(mcToolpathManager& manager, mcToolpath* toolpath,
                         const calcRecalcDriverRegistry& drivers, calcRecalcRequest request);

struct calcRecalcAllResult {
    QString okNames;     // each name followed by "\n"
    QString failedNames; // likewise
    bool cancelled = false;
    bool allSucceeded = true;
};

// Every toolpath without a group and the first member of each group, in list order, rebuilt but
// not yet in the list.
struct calcRecalcAll {
    struct Rebuilt {
        GUID id{};
        QString name;
        std::vector<std::unique_ptr<mcToolpath>> toolpaths; // empty: failed or not calculated
    };
    std::vector<Rebuilt> rebuilt;
    bool cancelled = false;
};

// The calculating half of RecalculateAllToolpaths: reads the list and the drawing but changes
// neither, so it may run on a worker thread.  Once `cancelled` (asked before each) answers true
// the rest are not calculated.
calcRecalcAll CalculateAllToolpaths(mcToolpathManager& manager, const calcRecalcDriverRegistry& drivers,
                                    const calcRecalcRequest& request,
                                    const std::function<bool()>& cancelled = {});
// The other half, on the thread that owns the list: each rebuilt toolpath takes its old one's
// place; one without toolpaths (failed, or not calculated after a cancel) fails and stays.
calcRecalcAllResult PutAllInPlace(mcToolpathManager& manager, calcRecalcAll all);

// Both halves in place.  The caller shows the progress window and then runs the cut-depth check.
calcRecalcAllResult RecalculateAllToolpaths(mcToolpathManager& manager,
                                            const calcRecalcDriverRegistry& drivers,
                                            const calcRecalcRequest& request,
                                            const std::function<bool()>& cancelled = {});
