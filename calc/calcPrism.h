#pragma once
// Prism carving: with a V-bit, a bevelled shape inside every closed region of the vectors.  The
// final pass runs the bit's tip along the region's own contours at the prism depth, so that its
// flank leaves faces rising from the boundary towards the region's middle; the material above
// those faces is cleared first, level by level from the top, by pocketing at each level the band
// between the boundary and the line where the faces cross that level.  When the prism depth
// reaches the depth at which the bit is as wide as the largest circle the regions hold, the faces
// meet in a ridge; with less the top stays flat (a truncated prism, which the user is asked to
// confirm).  A prism deeper than the bit's cone keeps the flank's slope: the levels clear out to the
// faces' line and the flank forms the faces between them.  Lengths in the job's units.
#include "calc/calcCutter.h"
#include "machining/mcCompositeToolpath.h"
#include "machining/mcToolpathPosData.h"
#include "util/utJobContext.h"

#include <memory>

class calcRecalcDriverRegistry;
class mcBevelCarveParameterData;
class mcMaterialBlock;
class mcSequencingData;
class utDiagnosticSink;
class zdContourGroup;
class zdProgress;

inline constexpr const char* kCalcPrismEditingDialog = "uiBevelCarveForm";
inline constexpr const char* kCalcPrismTruncatedId = "PrismWillBeTruncated";
// %1: the depth a fully formed prism needs, %2 the unit text.
inline constexpr const char* kCalcPrismTruncatedText =
    "<h2><font color='maroon'>The prism will be truncated with the current settings</font></h2>\n\n"
    "With the current tool you will need a minimum Prism Depth of %1 %2\n"
    "if you want to create a fully formed prism across all the vectors.\n\n"
    "Do you want to continue with the current settings?";
inline constexpr const char* kCalcNoPrismStepdownId = "PrismToolHasNoPassDepth";
inline constexpr const char* kCalcNoPrismStepdownText =
    "The tool's pass depth must be greater than 0 to carve a prism in levels.";

struct calcPrismRequest {
    utJobContext job = utJobContext::Millimetres();
    const mcMaterialBlock* block = nullptr; // the job's material; not owned
    mcToolpathPosData posData{utJobContext::Millimetres()};
    // The V-bit in `job`'s units (calcResolveCutter); the toolpath gets a copy of its tool.
    std::optional<mcCutter> cutter;
    const mcBevelCarveParameterData* record = nullptr;
    const mcSequencingData* sequencing = nullptr; // orders regions and members; may be null
    // Asks before carving a truncated prism; recalculation and scripts carve it as set.
    bool interactive = false;
    bool wrappedDrawing = false;
    zdProgress* progress = nullptr;          // not owned; may be null
    utDiagnosticSink* diagnostics = nullptr; // null: only logged
};

struct calcPrismResult {
    std::unique_ptr<mcCompositeToolpath> toolpath;
    const char* messageId = ""; // why there is none
    bool userCancelled = false; // the user declined the truncated prism
};

// The depth at which the V-bit is as wide as the largest circle inside the closed vectors: the
// depth of a fully formed prism.  0 when the diagram cannot be built or there is nothing.
double CalculateFullPrismDepth(const zdContourGroup& closedVectors, const mcCutter& cutter,
                               const utJobContext& job);

// The vectors' closed contours (numbered in selection order) carved as prisms.
calcPrismResult CalculateBevelCarveToolpath(const zdContourGroup& vectors, const calcPrismRequest& request);

// The record and the order settings into the toolpath's parameters, with its form's name.
void StoreBevelCarveParameters(const QString& typeText, mcToolpath& toolpath,
                               const mcBevelCarveParameterData& record, const mcSequencingData* sequencing,
                               const utJobContext& job);

void calcRegisterPrismDriver(calcRecalcDriverRegistry& registry);
