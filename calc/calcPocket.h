#pragma once
// The pocket calculation: the closed contours first made into the outline the record asks for
// (moved in by the allowance; for the female pocket of an inlay, the inlay offsets of
// calcInlayOffsets.h), split into regions (an outer contour with its islands), each region's
// medial axis computed and cleared by the pocket generator, the results collected in one composite
// toolpath, then checked against the material's thickness.  Headless: units from the job context,
// heights from the material block given, messages to the sink.
//
// Independent regions are computed in parallel on the task pool, each with its own diagram and
// generator and nothing shared but read-only inputs; they are joined in region order before
// ordering, so the result is the same for every thread count.  Left to itself it uses threads only
// when at least two regions are large (a cold worker costs more than a small region's work).  A single region
// keeps the progress display; several report none and are cancelled through it while the caller waits.
#include "calc/calcCutter.h"
#include "machining/mcCompositeToolpath.h"
#include "machining/mcPocketGenerator.h"
#include "machining/mcToolpathPosData.h"
#include "offset/zdVoronoiDiagram.h"
#include "util/utJobContext.h"

#include <memory>
#include <string>
#include <vector>

class mcHeightGrid;
class mcMaterialBlock;
class mcPocketParameterData;
class mcSequencingData;
class utDiagnosticSink;
class zdContourGroup;
class zdProgress;

inline constexpr const char* kCalcNoToolpathId = "NoToolpathGenerated";
inline constexpr const char* kCalcNoToolpathText =
    "<h2><font color='maroon'>ERROR</font></h2>\nNo toolpath generated for current parameters.\n"
    "Check tool can fit into selected vectors at machining depth";

struct calcPocketRequest {
    utJobContext job = utJobContext::Millimetres();
    const mcMaterialBlock* block = nullptr; // the job's material; not owned
    mcToolpathPosData posData{utJobContext::Millimetres()};
    // The cutters in `job`'s units (calcResolveCutter); their tools are not owned, the toolpaths
    // get copies.
    std::optional<mcCutter> cutter;
    // With it, this larger cutter clears the inside and `cutter` only what it cannot reach along
    // the walls: two toolpaths of one group.  May be empty.
    std::optional<mcCutter> clearanceCutter;
    const mcPocketParameterData* record = nullptr;
    const mcSequencingData* sequencing = nullptr; // may be null
    bool interactive = false;                     // messages are shown and the cut-through is asked
    bool wrappedDrawing = false;                  // rotary jobs skip the cut-through check
    // Seconds 0 or less: the program's setting, read on the calling thread.
    zdVoronoiDiagram::TimeLimit timeLimit{};
    // Threads for the regions; 0 or less: every core when two or more regions are large, else one.
    int threads = 0;
    // The document's composite model, which "ProjectToolpath" drapes the toolpath over; null: none.
    mcHeightGrid* model = nullptr;
    zdProgress* progress = nullptr;          // not owned
    utDiagnosticSink* diagnostics = nullptr; // null: only logged
};

inline constexpr const char* kCalcAllowanceOffsetFailedId = "AllowanceOffsetFailed";
inline constexpr const char* kCalcAllowanceOffsetFailedText =
    "<h2><font color='maroon'>Allowance Offset Failed ...</font></h2><br><hr><br>\n"
    "Please check that the selected tool is small enough to machine the pocket";

// Ends the clearance toolpath's name.
inline constexpr const char* kCalcClearNameSuffix = " [Clear]";

struct calcPocketResult {
    std::unique_ptr<mcCompositeToolpath> toolpath; // one member per region that could be cut
    // The clearance tool's toolpath ("AreaClearToolpath"), when a clearance tool was given.
    std::unique_ptr<mcCompositeToolpath> clearanceToolpath;
    const char* messageId = "";     // why there is none
    int skippedRegions = 0;         // regions the tool could not enter
    std::vector<std::string> notes; // ids of what was told besides
};

calcPocketResult CalculatePocketToolpath(const zdContourGroup& shape, const calcPocketRequest& request);

// Writes the record and the order settings into the toolpath's parameters, with the form's keys.
void StorePocketParameters(const QString& toolpathType, mcToolpath& toolpath,
                           const mcPocketParameterData& record, const mcSequencingData* sequencing);
